// The contents dialog: the entries it collects on each tab, the click mode
// and the frame name it gives back through its properties.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHorderedTree.h"
#include "dialogs/u3indiceF.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVariant>

namespace indexDialogTest {

using namespace dialogfixture;

namespace {

class IndexDialog : public LinkDialogFixture {
protected:
    std::unique_ptr<TFindice> Open()
    {
        // Shown before it is returned, so the tests start from the state that opening gives. The
        // caller owns the dialog.
        auto d = std::make_unique<TFindice>(nullptr, &editor);
        d->show();
        return d;
    }
    // The entries as "text@page name" lines.
    static std::string Entries(const TFindice& d)
    {
        std::string all;
        // An entry may have no page, as a plain heading does; it is written with "-" for the name.
        for (const auto& [text, page] : d.EntryList())
            all += text + "@" + (page ? page->GetName() : std::string("-")) + "\n";
        return all;
    }
};

} // namespace

TEST_F(IndexDialog, TheFlatListTakesEveryPageOrTheSelectedOnesByName)
{
    auto d = Open();
    // The tab is hidden for this book, yet code can still make it current, as the last part of the
    // test does.
    EXPECT_FALSE(d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TSgerarchico)));
    d->PageControl1->setCurrentWidget(d->TSlineare);
    EXPECT_EQ(d->RGcoll->checkedId(), 1) << "the current frame by default";
    d->BokClick();
    // In the list's order.
    EXPECT_EQ(Entries(*d), "1.@Capa\n1.@Mapa de capas\n1.@\xCDndice\n");
    EXPECT_EQ(d->result(), QDialog::Accepted);

    d->CBsel->setChecked(true);
    // The third row is selected before the first, but the entries must still come out in the order
    // of the list.
    d->NXHListViewPag->topLevelItem(2)->setSelected(true);
    d->NXHListViewPag->topLevelItem(0)->setSelected(true);
    d->CollectEntries();
    EXPECT_EQ(Entries(*d), "1.@Capa\n1.@\xCDndice\n");

    d->NXHListViewPag->clearSelection();
    d->CollectEntries();
    EXPECT_EQ(Entries(*d), "") << "only the selected pages, and none is";

    // Another tab gives nothing.
    d->PageControl1->setCurrentWidget(d->TSgerarchico);
    d->CBsel->setChecked(false);
    d->CollectEntries();
    EXPECT_EQ(Entries(*d), "");
}

TEST_F(IndexDialog, TheChapterTreeGivesItsOutline)
{
    // Each line holds a depth, an object id and a text. The -2 line is the book itself and gives
    // no entry; -3 is a heading without a page, which keeps its text. A page's line shows the
    // page's name, not the "x" stored there. Depth a1 becomes "1." and a2 becomes "2.". The data
    // must be in place before the dialog opens.
    book.GetChapterTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>(
        "a0,-2,libro.nxh\r\na1," + std::to_string(mapa->GetId()) + ",x\r\na1,-3,Cap\xEDtulo uno\r\na2," +
        std::to_string(capa->GetId()) + ",x\r\n"));
    auto d = Open();
    QTreeWidgetItem* first = d->NXHorderedTree1->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_EQ(d->NXHorderedTree1->currentItem(), first);
    EXPECT_FALSE(d->NXHorderedTree1->Editable());
    d->PageControl1->setCurrentWidget(d->TSpredef);
    // The position of the button in the group is what Mode returns: 0 here, 2 in the next test.
    d->RGcoll->button(0)->setChecked(true);
    d->BokClick();
    EXPECT_EQ(Entries(*d), "1.Mapa de capas@Mapa de capas\n1.Cap\xEDtulo uno@-\n2.Capa@Capa\n");
    EXPECT_EQ(d->property("Mode").toInt(), 0);
}

TEST_F(IndexDialog, ThePropertiesCarryTheEntriesTheModeAndTheFrame)
{
    auto d = Open();
    d->PageControl1->setCurrentWidget(d->TSlineare);
    d->CBsel->setChecked(true);
    d->NXHListViewPag->topLevelItem(1)->setSelected(true);
    d->RGcoll->button(2)->setChecked(true);
    d->Eframe->setText(QStringLiteral("derecha"));
    d->BokClick();
    const QVariantList entries = d->property("Entries").toList();
    ASSERT_EQ(entries.size(), 1);
    // Each entry travels as a map: "text" as bytes, because book strings are single-byte, and
    // "object" as an untyped pointer to the page. Row 1 of the list is the page mapa.
    const QVariantMap entry = entries[0].toMap();
    EXPECT_EQ(entry.value("text").toByteArray().toStdString(), "1.");
    EXPECT_EQ(entry.value("object").value<void*>(), static_cast<void*>(mapa));
    EXPECT_EQ(d->property("Mode").toInt(), 2);
    EXPECT_EQ(d->property("Eframe").toString(), QStringLiteral("derecha"));
}

} // namespace indexDialogTest
