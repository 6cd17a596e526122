// The new-page tabs of the link target dialog on files on disk: a page
// exported by this program names its book and page and is copied from the
// book; a template's cover page becomes a new page.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "convert/uNXHtoHtml.h"
#include "dialogs/u3CollegaF.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uflview_controls.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace newPageTabsTest {

using namespace dialogfixture;

namespace {

// Picks the row whose text is exactly `name`. FAIL() returns from this function alone, which is
// why it must be void; the calling test records the failure and goes on.
void NewPagePick(TKoFileListView* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name) {
            list->setCurrentItem(list->topLevelItem(i));
            // The row is made both current and selected. The tests then call the dialog's own
            // change method themselves, so they do not depend on a signal from the list.
            list->topLevelItem(i)->setSelected(true);
            return;
        }
    FAIL() << name.toStdString();
}

// Joins the paragraphs with nothing between them, so a text found at position 0 opens the page's
// first non-empty paragraph.
std::string NewPageText(TNXHbox* box)
{
    std::string text;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        text += box->Model().Paragraph(i).text;
    return text;
}

// Saves the book "x.nxh" of three pages in `folder` and exports its
// page 2 there; the exported page's file name.
QString ExportedThirdPage(const std::string& folder)
{
    SaveBookFile(folder + "x.nxh", {"X0", "X1", "X2"});
    // The set and the converter live only in this function. The caller is left with the files on
    // disk, so the dialog must get everything it knows from them.
    TNXHset x;
    EXPECT_TRUE(x.SetNXHFileName(folder + "x.nxh"));
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&x);
    conv.SetExportPath(folder);
    // Pages count from 0, so page 2 is the third one, with the text "X2".
    conv.ExportPages({2});
    // The exported file name carries the page number in six digits. If no name matches, the empty
    // result is caught by the caller's ASSERT_FALSE.
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList({"*.html"}, QDir::Files))
        if (name.contains(QStringLiteral("000002")))
            return name;
    return {};
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class NewPageTabs : public LinkDialogFixture {};

} // namespace

TEST_F(NewPageTabs, AnExportedPageIsCopiedFromItsBook)
{
    const std::string folder = Folder("htmltab");
    const QString exported = ExportedThirdPage(folder);
    ASSERT_FALSE(exported.isEmpty());

    auto d = std::make_unique<TFCollega>(nullptr, &editor);
    // Mode is set before show(), as in the other tests of this suite.
    d->Mode = 9;
    d->show();
    d->PageControl1->setCurrentWidget(d->TShtml);
    d->HtmlFiles->SetDirectory(folder);
    NewPagePick(d->HtmlFiles, exported);
    d->HtmlFileChanged();
    // isVisibleTo() tells whether the label would show inside the dialog, whatever the state of
    // the window on screen.
    EXPECT_TRUE(d->LabelHtml->isVisibleTo(d.get()));
    EXPECT_TRUE(d->BHyp->isVisibleTo(d.get()));
    EXPECT_NE(d->LabelHtml->text().toStdString().find("Esta p\xC3\xA1gina HTML viene del hipertexto \""),
              std::string::npos);
    EXPECT_NE(d->LabelHtml->text().toStdString().find("x.nxh\" Tomescribe sugiere"), std::string::npos);
    // Opens the source book in the other-book tab and selects the exported page there: object 2,
    // the number the page had when it was exported.
    d->BHypClick();
    ASSERT_EQ(d->PageControl1->currentWidget(), d->TSaltroIpertestoC);
    EXPECT_EQ(d->NXHListViewAI->SelectedObjectId(), 2);
    EXPECT_EQ(d->OtherBook().NXHFileName(), folder + "x.nxh");
    ASSERT_TRUE(d->BOk->isEnabled());
    // Type 0 holds the pages. Counting before and after OK shows that exactly one page was added
    // to the target book.
    const int before = book.LiveObjectCount(0);
    d->BOkClick();
    ASSERT_EQ(d->result(), 1);
    EXPECT_EQ(book.LiveObjectCount(0), before + 1);
    // Position 0, not merely found: the copied text starts the new page.
    EXPECT_EQ(NewPageText(editor.GetMainTextBox()).find("X2"), 0u);
}

TEST_F(NewPageTabs, AMovedSourceBookIsLookedForWithTheFindFileDialog)
{
    const std::string folder = Folder("htmlmoved");
    const QString exported = ExportedThirdPage(folder);
    ASSERT_FALSE(exported.isEmpty());
    // The book has moved away from its page.
    QDir().mkpath(QString::fromStdString(folder + "otro"));
    // From here on the folder that holds the exported page no longer holds its book, so following
    // the page's own record cannot succeed.
    ASSERT_TRUE(QFile::rename(QString::fromStdString(folder + "x.nxh"), QString::fromStdString(folder + "otro/x.nxh")));

    // Static, so that the factory and its timer can use them without capturing; they run later,
    // from inside BHypClick().
    static std::string answer;
    static QString caption, name;
    static bool single = false;
    DialogFactories::Register("TFTrovaFile", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto find = std::make_unique<QDialog>(parent);
        // The timer fires once the dialog's event loop runs. By then the caller has set the title
        // and properties, which do not exist yet while the factory is still building the dialog.
        QTimer::singleShot(0, find.get(), [d = find.get()] {
            caption = d->windowTitle();
            name = d->property("Edit1").toString();
            single = d->property("RBuno").toBool();
            // An empty answer plays the user who cancels the search.
            if (answer.empty()) {
                d->reject();
                return;
            }
            d->setProperty("FoundFile", QString::fromStdString(answer));
            d->accept();
        });
        return find;
    });
    // An ASSERT leaves the test early, but this destructor still runs, so the factory does not
    // stay registered for later tests.
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFTrovaFile"); }
    } unregister;

    for (bool found : {false, true}) {
        SCOPED_TRACE(found);
        answer = found ? folder + "otro/x.nxh" : std::string();
        // A new dialog for each round, so the search that found nothing leaves no state behind for
        // the one that succeeds.
        auto d = std::make_unique<TFCollega>(nullptr, &editor);
        d->Mode = 9;
        d->show();
        d->PageControl1->setCurrentWidget(d->TShtml);
        d->HtmlFiles->SetDirectory(folder);
        NewPagePick(d->HtmlFiles, exported);
        d->HtmlFileChanged();
        ASSERT_TRUE(d->BHyp->isVisibleTo(d.get()));
        d->BHypClick();
        EXPECT_EQ(caption, QString::fromUtf8("No se encontró el archivo. Busque el archivo:"));
        // The search is given the bare file name, without the folder where the book used to be.
        EXPECT_EQ(name, QStringLiteral("x.nxh"));
        EXPECT_TRUE(single);
        // The tab changes even when the search was cancelled; the difference is an empty list and
        // a disabled OK.
        ASSERT_EQ(d->PageControl1->currentWidget(), d->TSaltroIpertestoC);
        if (found) {
            EXPECT_EQ(d->OtherBook().NXHFileName(), folder + "otro/x.nxh");
            EXPECT_EQ(d->NXHListViewAI->SelectedObjectId(), 2);
            EXPECT_TRUE(d->BOk->isEnabled());
        } else {
            EXPECT_EQ(d->NXHListViewAI->topLevelItemCount(), 0) << "nothing usable";
            EXPECT_FALSE(d->BOk->isEnabled());
        }
    }
}

TEST_F(NewPageTabs, ATemplatesCoverBecomesANewPage)
{
    const std::string folder = Folder("templatetab");
    SaveBookFile(folder + "patron.nxh", {"Plantilla"});
    tometest::writeFile(QString::fromStdString(folder + "otro.txt"), "x");
    auto d = std::make_unique<TFCollega>(nullptr, &editor);
    d->Mode = 9;
    d->show();
    d->PageControl1->setCurrentWidget(d->TSmodelli);
    d->ModelliList->SetDirectory(folder);
    NewPagePick(d->ModelliList, QStringLiteral("patron.nxh"));
    d->TemplateChanged();
    ASSERT_TRUE(d->BOk->isEnabled());
    const int before = book.LiveObjectCount(0);
    d->BOkClick();
    ASSERT_EQ(d->result(), 1);
    EXPECT_EQ(book.LiveObjectCount(0), before + 1);
    // After OK the editor has left the page it started on and shows the new one.
    EXPECT_NE(editor.MainPageNumber(), indice->Index());
    // The comparison is with the whole text, so the new page holds the template's cover and
    // nothing else.
    EXPECT_EQ(NewPageText(editor.GetMainTextBox()), "Plantilla");
}

} // namespace newPageTabsTest
