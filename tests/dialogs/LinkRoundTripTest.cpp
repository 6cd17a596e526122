// Links made through the dialogs on an edited page, saved, loaded again and
// exported: the page carries each kind of link as it was made, and the
// exported page's hrefs and window features are those stored (checked with
// tidy when it is installed).
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/uNXHtoHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/u3linkSpecF.h"
#include "foundation/KoSpin.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHpag.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

namespace linkRoundTripTest {

using namespace dialogfixture;

namespace {

// Joins the HTML files directly inside the folder into one string, so a search finds a link
// whichever file the export wrote it to. A folder with no such files gives an empty string, and
// the searches that follow then fail.
std::string RoundTripSite(const std::string& folder)
{
    std::string all;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList({"*.htm", "*.html"}, QDir::Files))
        all += tometest::readFile(QString::fromStdString(folder) + "/" + name).toStdString();
    return all;
}

// The link of the page's text box on the characters from..to.
void RoundTripSelect(TInsiemeCornici& editor, int from, int to)
{
    TNXHbox* box = editor.GetMainTextBox();
    // A failed assertion here leaves only this helper. The test goes on with the old selection, so
    // later failures may start here.
    ASSERT_NE(box, nullptr);
    editor.SelectControl(box);
    // Both ends lie in paragraph 0 and the end is exclusive: in "popup ventana web libro pagina
    // fin", 0 to 5 is "popup" and 14 to 17 is "web".
    box->SetSelection({0, from}, {0, to});
}

// What the link command does with the link target dialog's result.
void RoundTripApply(TInsiemeCornici& editor, TNXHoggetto* target)
{
    TNXHbox* box = editor.GetMainTextBox();
    TNXHpage* page = nullptr;
    // Climbs the parent chain from the text box to the nearest page. If the chain ends first, page
    // stays null and the assertion below reports it.
    for (QObject* o = box; o && !page; o = o->parent())
        page = qobject_cast<TNXHpage*>(o);
    ASSERT_NE(page, nullptr);
    target->IsContainedIn(page->PageInstance());
    // No range is passed, so the link relies on the selection that RoundTripSelect made just
    // before.
    box->GetTextAttributes()->SetLink(target);
}

} // namespace

// Makes five links on five words of one page, saves the book, then checks them twice: as objects
// in a second book loaded from the file, and as text in the exported HTML. The word offsets depend
// on the start page's exact text, so changing that text means changing the selections too.
TEST(LinkRoundTrip, EachLinkKindSavedReloadedAndExported)
{
    RegisterPageViewServices();
    platform::MessageBoxAnswerer answers;
    const std::string folder = Folder("roundtrip");
    SaveBookFile(folder + "otros/guia.nxh", {"G0", "G1"});
    {
        // This book lives in its own block and is gone before the file is opened, so the editing
        // below starts from what was saved.
        TNXHset first;
        first.NewBook();
        TNXHtesto* start = NewPage(first, "Inicio", "<Z S0 >popup ventana web libro pagina fin");
        NewPage(first, "Destino", "<Z S0 >destino");
        first.Header().Set(BookHdr::CoverPage, start->Index());
        ASSERT_TRUE(SaveBook(first, folder + "libro.nxh", 2, false));
    }
    TNXHset book;
    ASSERT_TRUE(book.SetNXHFileName(folder + "libro.nxh"));
    const int32_t start = book.GetCoverPageId();
    int32_t destino = -1;
    // The page is looked up by name in the loaded book, passing over slots that return null. If no
    // name matches, destino stays -1 and the check below stops the test.
    for (int i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* p = book.FindObject(0, i); p && p->GetName() == "Destino")
            destino = p->GetId();
    ASSERT_GE(destino, 0);
    TInsiemeCornici editor;
    editor.resize(500, 400);
    editor.SetLinkedNXHset(&book);
    editor.SetSaveOnExit(true);
    editor.SetMainPageNumber(start);

    // Takes the place of running the nested target dialog modally: it shows the dialog, picks the
    // page, accepts and hands back the result code.
    auto pickDestino = [&](TFCollega& target) {
        target.show();
        target.NXHListViewPag->SelectObject(destino);
        target.NXHListViewPagClick();
        target.BOkClick();
        return target.result();
    };
    // A popup of 320 x 240 on "popup", a named window on "ventana".
    struct Window {
        // The choice is the popup group's item index. After reloading, 1 shows up as Display 4
        // ("pop1:4") and 0 as Display 2 ("ayuda:2").
        int from, to, choice;
        const char* name;
    };
    for (const Window w : {Window{0, 5, 1, "pop1"}, Window{6, 13, 0, "ayuda"}}) {
        RoundTripSelect(editor, w.from, w.to);
        TFLinkSpec linkDialog(nullptr, &editor);
        linkDialog.Kind = 0;
        linkDialog.show();
        linkDialog.PageControl1->setCurrentWidget(linkDialog.TSfinestra);
        linkDialog.RGpopup->SetItemIndex(w.choice);
        linkDialog.DatiFinPanel1->Enome->setText(QString::fromLatin1(w.name));
        linkDialog.DatiFinPanel1->Ewidth->setText(QStringLiteral("320"));
        linkDialog.DatiFinPanel1->Eheight->setText(QStringLiteral("240"));
        linkDialog.DatiFinPanel1->CBresiz->setChecked(true);
        // Has to be set before OK is clicked. No RoundTripApply follows in this loop: the link
        // dialog puts its link on the selection itself.
        linkDialog.RunLinkDialog = pickDestino;
        linkDialog.BOkClick();
        ASSERT_EQ(linkDialog.result(), 1) << w.name;
    }
    // A web address on "web".
    RoundTripSelect(editor, 14, 17);
    {
        TFCollega d(nullptr, &editor);
        d.Mode = 0;
        d.PreferredTab = 1;
        d.show();
        TNXHoggetto* entry = d.NXHListViewInt->SelectedObject();
        ASSERT_NE(entry, nullptr);
        entry->SetName("http://example.org/a?b=1&c=2");
        // The new entry's caption is still open for editing, and an OK in that state would only
        // end the edit. Closing it first lets the single click below accept the dialog.
        d.NXHListViewInt->CancelLabelEdit(false);
        d.BOkClick();
        ASSERT_EQ(d.result(), 1);
        RoundTripApply(editor, d.ResultObject);
    }
    // A page of another book on "libro".
    RoundTripSelect(editor, 18, 23);
    {
        TFCollega d(nullptr, &editor);
        d.Mode = 0;
        d.show();
        d.PageControl1->setCurrentWidget(d.TSaltroIpertesto);
        d.FileListAI->SetDirectory(folder + "otros/");
        for (int i = 0; i < d.FileListAI->topLevelItemCount(); ++i)
            if (d.FileListAI->topLevelItem(i)->text(0) == QStringLiteral("guia.nxh")) {
                d.FileListAI->setCurrentItem(d.FileListAI->topLevelItem(i));
                d.FileListAI->topLevelItem(i)->setSelected(true);
            }
        // Selecting the row in code is not a click, so the handler is called by hand. No page of
        // that book is chosen, yet OK is enabled.
        d.FileListAIClick();
        ASSERT_TRUE(d.BOk->isEnabled());
        d.BOkClick();
        ASSERT_EQ(d.result(), 1);
        // A starts-with test: the folder separator must have become a backslash, while the page
        // number after the bar is left open.
        EXPECT_EQ(d.ResultObject->GetName().rfind("vorta://otros\\guia.nxh|", 0), 0u) << d.ResultObject->GetName();
        RoundTripApply(editor, d.ResultObject);
    }
    // A page of this book on "pagina".
    RoundTripSelect(editor, 24, 30);
    {
        TFCollega d(nullptr, &editor);
        d.Mode = 0;
        d.show();
        d.NXHListViewPag->SelectObject(destino);
        d.NXHListViewPagClick();
        // Accepts without moving the editor. The other OK button would show the target page, and
        // RoundTripApply would then look for its text box on the wrong page.
        d.BokNotChangeClick();
        ASSERT_EQ(d.result(), 1);
        RoundTripApply(editor, d.ResultObject);
    }
    editor.SetMainPageNumber(-1); // the page goes back into the book
    ASSERT_TRUE(SaveBook(book, folder + "libro.nxh", 2, false));
    editor.ClearView();

    TNXHset again;
    // A second book object reads the file, so the checks see what was stored and not what the
    // edited book still holds in memory.
    ASSERT_TRUE(again.SetNXHFileName(folder + "libro.nxh"));
    std::vector<std::string> windows;
    int webLinks = 0;
    for (int i = 0; i < again.ObjectCount(T(TOggettiHel::speclink)); ++i)
        if (TNXHoggetto* o = again.FindObject(T(TOggettiHel::speclink), i); o && !o->IsFree()) {
            const TSpecialLinkRecord r = TSpecialLinkRecord::Read(o->Rec());
            windows.push_back(r.Name + ":" + std::to_string(r.Display));
            bool found = false;
            const TWindowData data = SpecialLinkWindow(*o, found);
            EXPECT_TRUE(found);
            EXPECT_EQ(data.Width, 320);
            EXPECT_EQ(data.Height, 240);
            EXPECT_EQ(data.Resizable, 1);
            // An id that finds nothing becomes an empty name, so a broken target fails the
            // comparison instead of crashing the test.
            EXPECT_EQ(again.FindObjectById(r.Target) ? again.FindObjectById(r.Target)->GetName() : "", "Destino");
        }
    // Sorted because the order in which the links are stored does not matter here.
    std::sort(windows.begin(), windows.end());
    EXPECT_EQ(windows, (std::vector<std::string>{"ayuda:2", "pop1:4"}));
    for (int i = 0; i < again.ObjectCount(T(TOggettiHel::internetLink)); ++i)
        if (TNXHoggetto* o = again.FindObject(T(TOggettiHel::internetLink), i);
            o && !o->IsFree() && o->GetName() == "http://example.org/a?b=1&c=2")
            ++webLinks;
    // At least one, not exactly one: the dialog links a copy of the address entry, so entry and
    // copy can both carry this address.
    EXPECT_GE(webLinks, 1);

    const std::string site = folder + "site/";
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&again);
    conv.SetExportPath(site);
    // The variable start holds an id while the export wants an index, hence the conversion. Only
    // this page is asked for.
    conv.ExportPages({IdIndex(start)});
    const std::string html = RoundTripSite(site);
    EXPECT_NE(html.find("'pop1','dependent=0,fullscreen=0,location=0,menubar=0,resizable=1,scrollbars=0,status=0,"
                        "toolbar=0,height=240,width=320'"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("'ayuda','dependent=0"), std::string::npos) << html;
    // The ampersand of the address must come out as a character reference inside the attribute.
    EXPECT_NE(html.find("href=\"http://example.org/a?b=1&#38;c=2\">web</a>"), std::string::npos) << html;
    // The stored link has a backslash and names no page. In the export it becomes a forward-slash
    // path to the other book's index file, with the dot of "guia.nxh" turned into an underscore.
    EXPECT_NE(html.find("href=\"otros/guia_nxh_index.html\">libro</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"libro_nxh_000001.html\">pagina</a>"), std::string::npos) << html;

    // Skipping ends the test at this point, so the tidy part has to stay behind the other checks.
    if (QStandardPaths::findExecutable("tidy").isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    for (const QString& name : QDir(QString::fromStdString(site)).entryList({"*.htm", "*.html"}, QDir::Files)) {
        QProcess tidy;
        // tidy writes its messages to standard error; merging the channels lets readAll collect
        // them.
        tidy.setProcessChannelMode(QProcess::MergedChannels);
        tidy.start("tidy", {"-errors", "-q", QString::fromStdString(site) + name});
        ASSERT_TRUE(tidy.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(tidy.readAll());
        // tidy exits with 1 for warnings and 2 for errors, so warnings are let through.
        EXPECT_LT(tidy.exitCode(), 2) << name.toStdString() << "\n" << output.toStdString();
        EXPECT_FALSE(output.contains("Error:")) << output.toStdString();
    }
}

} // namespace linkRoundTripTest
