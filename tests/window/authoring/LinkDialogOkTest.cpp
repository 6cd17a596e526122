// A link made through the link dialog ("Enlace a ...") with "Ok" on a page
// of the book: the editor then shows that page, and the link stays on what
// was selected (a word of the text, a word in a table cell, a picture in
// the text, a clickable zone of a picture). With "Ok, pero no se salta
// ahora" the editor stays where it was. Either way the book is changed,
// Guardar stores the link, and in a new main window the link is there and
// is followed to its page. The quick link to a page ("Enlace especial
// rápida a") links a word of the text and a word of a table cell alike.
#include "AuthoringWindow.h"
#include "LinkDialogs.h"
#include "PopupMenus.h"
#include "WordClicks.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHspecLink.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace linkDialogOkTest {

using namespace authwin;

// The examples book's pages that the cases use.
constexpr int32_t kCover = 0;
constexpr int32_t kStyles = 2;  // "Los estilos del libro"
constexpr int32_t kObjects = 5; // the picture with its zones and the table

enum class Source { Word, CellWord, Picture, Zone, NewZone };

const char* Name(Source s)
{
    switch (s) {
    case Source::Word: return "a word of the page's text";
    case Source::CellWord: return "a word in a table cell";
    case Source::Picture: return "a picture in the text";
    case Source::Zone: return "a clickable zone";
    case Source::NewZone: return "a zone just added";
    }
    return "?";
}

int32_t PageOf(Source s) { return s == Source::Word ? kCover : kObjects; }

// Where a new zone is asked for: the middle panel of the picture, which has
// none.
const QPoint kNewZoneAt(110, 40);

class LinkDialogOkTest : public AuthoringWindowTest {
protected:
    LinkDialogOkTest() : AuthoringWindowTest("linkok") {}

    void SetUp() override
    {
        file = authtest::S(env.dir + "/ejemplos.nxh");
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }

    // A new start of the program on the saved book, showing that page.
    void StartAgainOn(int32_t page)
    {
        form.reset();
        StartWindow(file);
        Reopen(page);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        ASSERT_EQ(form->Editor()->MainPageNumber(), page);
    }

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TNXHbox* Cell()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0]->CellBox(1, 2) : nullptr; // "Ordenar datos"
    }
    TNXHbox* BoxOf(Source s) { return s == Source::CellWord ? Cell() : Box(); }

    static std::string WordOf(Source s) { return s == Source::CellWord ? "datos" : "practicar"; }

    // A double click on the word, as the window system gives it, that
    // selects the word.
    void DoubleClickWord(TNXHbox* box, const std::string& word)
    {
        ASSERT_NO_FATAL_FAILURE(tometest::DoubleClickWord(box, word));
        ASSERT_EQ(box->GetTextAttributes()->GetSelectionText().rfind(word, 0), 0u)
            << box->GetTextAttributes()->GetSelectionText();
    }

    // A click that puts the caret into the word.
    void ClickIntoWord(TNXHbox* box, const std::string& word)
    {
        ASSERT_NE(box, nullptr);
        const QPoint point = tometest::PointOfWord(box, word);
        ASSERT_GE(point.x(), 0) << word << " is not in " << authtest::Texts(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, point);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }))
            << "the click did not put the caret into the text box";
    }

    // The zone of the picture at that point of the picture.
    TMyyZona* ZoneAt(QPoint at)
    {
        TMyyImage* picture = Picture();
        return picture ? qobject_cast<TMyyZona*>(picture->childAt(at)) : nullptr;
    }

    QPoint ZonePoint(Source s) const { return s == Source::NewZone ? newZonePoint : QPoint(40, 40); }
    QPoint newZonePoint;

    // Selects the source and gives the link command that opens the dialog.
    void SelectAndCommand(Source s)
    {
        switch (s) {
        case Source::Word:
        case Source::CellWord:
            DoubleClickWord(BoxOf(s), WordOf(s));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5, Qt::ControlModifier);
            break;
        case Source::Picture:
            QTest::mouseClick(Picture(), Qt::LeftButton, {}, QPoint(120, 80));
            ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Picture(); }));
            ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Definir enlace..."}));
            break;
        case Source::Zone:
            QTest::mouseClick(Picture(), Qt::LeftButton, {}, QPoint(120, 80));
            ASSERT_NE(ZoneAt(ZonePoint(s)), nullptr);
            tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), ZoneAt(ZonePoint(s)), QPoint(5, 5), "DefCollZone");
            break;
        case Source::NewZone: {
            // Added from the picture's pop-up menu where it was clicked.
            TMyyImage* picture = Picture();
            QTest::mouseClick(picture, Qt::LeftButton, {}, kNewZoneAt);
            ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == picture; }));
            const std::vector<TMyyZona*> before = picture->Zones();
            tometest::ChooseFromPopup(form->Popup("PopupMenuImmagine"), picture, kNewZoneAt, "AggiungiZona2");
            ASSERT_TRUE(tometest::waitUntil([&] { return picture->Zones().size() == before.size() + 1; }));
            TMyyZona* made = nullptr;
            for (TMyyZona* z : picture->Zones())
                if (std::find(before.begin(), before.end(), z) == before.end())
                    made = z;
            ASSERT_NE(made, nullptr);
            // A point of the new zone that no older zone covers.
            newZonePoint = made->pos() + QPoint(5, 5);
            ASSERT_EQ(ZoneAt(ZonePoint(s)), made);
            tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), ZoneAt(ZonePoint(s)), QPoint(5, 5), "DefCollZone");
            break;
        }
        }
    }

    // The link that the source holds in the window shown.
    TNXHoggetto* LinkOf(Source s)
    {
        switch (s) {
        case Source::Word:
        case Source::CellWord: {
            TNXHbox* box = BoxOf(s);
            ClickIntoWord(box, WordOf(s));
            return box ? box->GetTextAttributes()->GetLink() : nullptr;
        }
        case Source::Picture: {
            // The picture reads its link from the text run that holds it.
            TMyyImage* picture = Picture();
            if (!picture)
                return nullptr;
            picture->ApplyObject();
            return picture->LinkObject();
        }
        case Source::Zone:
        case Source::NewZone: {
            TMyyZona* zone = ZoneAt(ZonePoint(s));
            return zone ? zone->LinkObject() : nullptr;
        }
        }
        return nullptr;
    }

    // Follows the source's link as a user does.
    void Follow(Source s)
    {
        switch (s) {
        case Source::Word:
        case Source::CellWord: {
            // A double click on a link follows it.
            TNXHbox* box = BoxOf(s);
            ASSERT_NE(box, nullptr);
            tometest::DoubleClickAt(box, tometest::PointOfWord(box, WordOf(s)));
            break;
        }
        case Source::Picture:
            QTest::mouseDClick(Picture(), Qt::LeftButton, {}, QPoint(120, 80));
            break;
        case Source::Zone:
        case Source::NewZone:
            tometest::ChooseFromPopup(form->Popup("PopupMenuZona"), ZoneAt(ZonePoint(s)), QPoint(5, 5), "SeguiCollZone");
            break;
        }
    }
};

// One source and one of the two buttons.
class LinkDialogOkCase : public LinkDialogOkTest, public ::testing::WithParamInterface<std::tuple<Source, bool>> {};

TEST_P(LinkDialogOkCase, LinksTheSelectionAndTheLinkIsSavedAndFollowed)
{
    const auto [source, jump] = GetParam();
    SCOPED_TRACE(::testing::Message() << Name(source) << (jump ? ", Ok" : ", Ok without jumping"));
    OpenWindowOn(file);
    const int32_t home = PageOf(source);
    if (home != kCover) {
        form->Editor()->SetMainPageNumber(home);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(form->Editor()->MainPageNumber(), home);
    ASSERT_FALSE(form->IsModified());
    const bool isZone = source == Source::Zone || source == Source::NewZone;
    if (source != Source::Word) {
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible(); }));
    }

    {
        tometest::TLinkDialogAnswer answer(kStyles, jump ? QStringLiteral("Ok") : QStringLiteral("Ok, pero no se salta ahora"));
        SelectAndCommand(source);
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }))
            << "the link dialog did not open";
        ASSERT_EQ(answer.failure(), "");
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == (jump ? kStyles : home); }))
        << "the editor shows page " << form->Editor()->MainPageNumber();
    EXPECT_TRUE(form->IsModified()) << "the book is not marked changed";
    if (!jump) {
        TNXHoggetto* link = LinkOf(source);
        ASSERT_NE(link, nullptr) << "no link at once";
        EXPECT_TRUE(link->IsPage() && link->Index() == kStyles);
    }

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_FALSE(form->IsModified());

    StartAgainOn(home);
    if (source != Source::Word) {
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible(); }));
    }
    if (source == Source::NewZone) {
        EXPECT_EQ(Picture()->Zones().size(), 3u) << "the new zone was not kept";
    }
    TNXHoggetto* link = LinkOf(source);
    ASSERT_NE(link, nullptr) << "the saved book has no link there";
    EXPECT_TRUE(link->IsPage() && link->Index() == kStyles)
        << "the link goes to object " << link->GetId() << (isZone ? " (a zone)" : "");
    Follow(source);
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == kStyles; }))
        << "following the link shows page " << form->Editor()->MainPageNumber();
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Source, bool>>& info)
{
    static const char* const names[] = {"Word", "CellWord", "Picture", "Zone", "NewZone"};
    return std::string(names[static_cast<int>(std::get<0>(info.param))]) + (std::get<1>(info.param) ? "Ok" : "OkNoJump");
}

INSTANTIATE_TEST_SUITE_P(EachSourceAndButton, LinkDialogOkCase,
                         ::testing::Combine(::testing::Values(Source::Word, Source::CellWord, Source::Picture,
                                                              Source::Zone, Source::NewZone),
                                            ::testing::Bool()),
                         CaseName);

// The quick link on a word selected in the page's text or in a table cell.
class QuickLinkCase : public LinkDialogOkTest, public ::testing::WithParamInterface<Source> {};

TEST_P(QuickLinkCase, TheQuickLinkToAPageLinksTheSelectedWord)
{
    const Source source = GetParam();
    SCOPED_TRACE(Name(source));
    OpenWindowOn(file);
    const int32_t home = PageOf(source);
    if (home != kCover) {
        form->Editor()->SetMainPageNumber(home);
        QCoreApplication::processEvents();
    }
    DoubleClickWord(BoxOf(source), WordOf(source));
    QString said;
    tometest::ModalAnswer box(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
        said = static_cast<QMessageBox*>(w)->text();
        static_cast<QMessageBox*>(w)->accept();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", QString::fromUtf8("Enlace especial rápida a"),
                                                 "Los estilos del libro (@2)"}));
    QTest::qWait(0);
    EXPECT_FALSE(box.answered()) << "the quick link said: " << said.toStdString();
    EXPECT_TRUE(form->IsModified()) << "the book is not marked changed";

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    StartAgainOn(home);
    TNXHoggetto* link = LinkOf(source);
    ASSERT_NE(link, nullptr) << "the saved book has no link on the word";
    ASSERT_EQ(link->Type(), static_cast<int>(TOggettiHel::speclink));
    const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
    EXPECT_EQ(r.Subtype, SpecialLink::LinkToTarget);
    TNXHoggetto* target = form->mainNXHset().FindObjectById(r.Target);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsPage() && target->Index() == kStyles);
    Follow(source);
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == kStyles; }))
        << "following the link shows page " << form->Editor()->MainPageNumber();
}

INSTANTIATE_TEST_SUITE_P(TextAndCell, QuickLinkCase, ::testing::Values(Source::Word, Source::CellWord),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return std::string(info.param == Source::Word ? "Word" : "CellWord");
                         });

} // namespace linkDialogOkTest
