// The page view prints the page it shows through the main window's
// page-setup dialog (its printer profile, the printer dialog, the margins)
// and writes the page's text out as plain text; neither touches the book.
#include "PrintFixture.h"

#include "book/uNXHfile.h"
#include "book/uNXHset.h"
#include "convert/PageSetup.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterConvert.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "TestEnv.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace pagePrintTest {

using namespace printtest;

// A recording printer that hands what it recorded to the test when the
// job is done with it.
class KeptPrinter : public RecordingPrinter {
public:
    // Keeps references to the caller's vectors, which therefore have to outlive the printer.
    KeptPrinter(std::vector<std::string>& events, std::vector<std::string>& texts, std::vector<int>& xs)
        : m_events(events), m_texts(texts), m_xs(xs)
    {
    }
    // The print job owns the device and destroys it, so this is the last moment to hand over the
    // record. The test's vectors stay unchanged until then.
    ~KeptPrinter() override
    {
        m_events = events;
        // Without a started sheet there is no sheet 0 to read. The texts are those of the first
        // sheet.
        if (!sheetStarts.empty())
            m_texts = SheetTexts(0);
        // Positions are appended, while events and texts are replaced, so xs gathers the positions
        // of successive jobs.
        for (const auto& op : canvas.ops)
            if (op.kind == faketext::CanvasOp::Text)
                m_xs.push_back(op.x);
    }

private:
    std::vector<std::string>& m_events;
    std::vector<std::string>& m_texts;
    std::vector<int>& m_xs;
};

// A file that cannot be opened gives "<missing>", which keeps it apart from an empty one.
std::string FileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// Where two saved files differ; one past the end when their sizes differ.
std::vector<size_t> DifferingBytes(const std::string& a, const std::string& b)
{
    // Sizes 10 and 12 give the single entry 12, with no comparison byte by byte.
    if (a.size() != b.size())
        return {std::max(a.size(), b.size())};
    std::vector<size_t> at;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

// Shows one page of a new book in a view and replaces both the printer dialog and the print
// device, so a test can count the dialogs and read what was drawn. The two replacements are global
// hooks and must be taken back in TearDown.
class PagePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        RegisterConvertServices();
        WriteOption("printscale", "2500");
        dir = tometest::newScratchSubdir("pageprint").toStdString();
        book.NewBook();
        page = NewPage(book, "Capitulo", "<Z S0 >Primera linea impresa<Z S0 >Segunda linea");
        view.resize(800, 600);
        view.SetLinkedNXHset(&book);
        // Printing needs a read-only view; the test with editable pages covers the other case.
        view.SetReadOnly(true);
        view.SetMainPageNumber(page->Index());
        // Counts the calls and answers with accept, which a test may change between two prints.
        SetPrinterDialogRunner([this](QPrinter&, QWidget*) {
            ++dialogs;
            return accept;
        });
        // Makes a new recorder for each device asked for, and they report into the same three
        // vectors.
        SetPrintDeviceMaker([this](QPrinter&) -> std::unique_ptr<TPrintDevice> {
            return std::make_unique<KeptPrinter>(events, texts, xs);
        });
    }
    void TearDown() override
    {
        // Both hooks captured this fixture, so leaving them set would let later code call into a
        // destroyed object.
        SetPrinterDialogRunner(nullptr);
        SetPrintDeviceMaker(nullptr);
        view.ClearView();
    }
    // The main window's dialog, its profiles in an ini file.
    TPageSetupDialog* AssignPageSetup(QPrinter* printer = nullptr)
    {
        // The view is the Qt parent and deletes the dialog, unless a test deletes it earlier.
        auto* setup = new TPageSetupDialog(&view, printer);
        setup->IniFile = dir + "/perfiles.ini";
        view.SetPageSetupDialog(setup);
        return setup;
    }
    // What the printer-setup command leaves behind: the profile saved.
    static void SaveProfile(TPageSetupDialog& setup, int32_t leftMargin)
    {
        // The profile is loaded by name first because SavePrinterSettings takes no name; the
        // margin is then changed and written back.
        setup.LoadPrinterSettings(kPrinterProfileName);
        setup.SetMarginLeft(leftMargin);
        setup.SavePrinterSettings();
    }

    TNXHset book;
    TInsiemeCornici view;
    TNXHtesto* page = nullptr;
    std::string dir;
    int dialogs = 0;
    bool accept = true;
    std::vector<std::string> events, texts;
    std::vector<int> xs;
};

TEST_F(PagePrint, WithoutTheSavedProfileAWarningShowsAndNothingPrints)
{
    // Assigned without SaveProfile, so the ini file holds no profile to print with.
    AssignPageSetup();
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    view.PrintCurrentPage(true, nullptr);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Usar \"Configuraci\xC3\xB3n de la impresora\"");
    // The missing profile is noticed before the printer dialog would open.
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(PagePrint, ThePrintedPageTakesTheProfileAndLeavesTheSavedBookAlone)
{
    TPageSetupDialog* setup = AssignPageSetup();
    SaveProfile(*setup, 3000); // 30 mm
    // Two saves in a row differ only in what every save changes (its
    // count); a save after printing must differ from the last one in just
    // those bytes.
    const std::string file = dir + "/libro.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    const std::string first = FileBytes(file);
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    const std::string before = FileBytes(file);
    // The positions that change from one save to the next even when nothing was done to the book.
    const std::vector<size_t> perSave = DifferingBytes(first, before);
    // Keeps the comparison meaningful: if many bytes changed with every save, a change made by
    // printing could hide among them.
    ASSERT_LE(perSave.size(), 4u);
    const int pagesBefore = book.ObjectCount(T(TOggettiHel::testoHtml));
    const bool modifiedBefore = book.Modified();

    // Cancelled in the printer dialog: nothing prints.
    accept = false;
    view.PrintCurrentPage(true, nullptr);
    // The dialog did open; it was the refusal that stopped the job.
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(events.empty());

    accept = true;
    // Changes the dialog in memory while the ini file still says 3000, so printing has to load the
    // profile again to pass the margin check.
    setup->SetMarginLeft(0); // the profile's margin is the one printed with
    view.PrintCurrentPage(true, nullptr);
    EXPECT_EQ(dialogs, 2);
    ASSERT_FALSE(events.empty());
    // "end" as the last event shows that the job was finished and not broken off.
    EXPECT_EQ(events.back(), "end");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Primera"), texts.end());
    ASSERT_FALSE(xs.empty());
    // 10 printer pixels per millimetre: nothing left of the 30 mm margin.
    EXPECT_GE(*std::min_element(xs.begin(), xs.end()), 300);

    EXPECT_EQ(book.ObjectCount(T(TOggettiHel::testoHtml)), pagesBefore) << "no page slot left behind";
    // Compared with the earlier flag, not with a fixed value, since creating the page may already
    // have set it.
    EXPECT_EQ(book.Modified(), modifiedBefore);
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // The same positions as between the first two saves: a change made by printing would add a
    // position or alter the size.
    EXPECT_EQ(DifferingBytes(before, FileBytes(file)), perSave);
}

TEST_F(PagePrint, EditablePagesDoNotPrint)
{
    TPageSetupDialog* setup = AssignPageSetup();
    // With a valid profile in place, the editable view is the one reason left for not printing.
    SaveProfile(*setup, 1000);
    view.SetReadOnly(false);
    view.PrintCurrentPage(true, nullptr);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(PagePrint, ThePrintedPageReadsBackFromAPdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
    // Drops the recorder from SetUp, so the page is really drawn on the PDF printer.
    SetPrintDeviceMaker(nullptr);
    const std::string pdf = dir + "/pagina.pdf";
    std::unique_ptr<QPrinter> printer = MakePdfPrinter(pdf, 600);
    TPageSetupDialog* setup = AssignPageSetup(printer.get());
    SaveProfile(*setup, 1000);
    view.PrintCurrentPage(true, nullptr);
    // The order matters: the view lets go of the dialog, the dialog goes before the printer it was
    // given, and destroying the printer completes the PDF before pdftotext reads it.
    view.SetPageSetupDialog(nullptr);
    delete setup;
    printer.reset();
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const int first = text.indexOf("Primera linea impresa");
    EXPECT_GE(first, 0) << text.toStdString();
    // Compared with the place of the first line, so the lines must also come in page order.
    EXPECT_GT(text.indexOf("Segunda linea"), first) << text.toStdString();
}

TEST_F(PagePrint, ThePageTextIsWrittenAsPlainTextAndTheSelectionStays)
{
    TNXHbox* box = view.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    view.SelectControl(box);
    // A selection away from the start, characters 2 to 7 of the first paragraph, so a reset or a
    // "select all" during the export would show.
    box->SetSelection({0, 2}, {0, 7});
    TMemoryStream out;
    view.SavePageAsText(out);
    // Built from pointer and size, since the stream's bytes need not end in a zero.
    const std::string text(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    EXPECT_NE(text.find("Primera linea impresa"), std::string::npos) << text;
    EXPECT_NE(text.find("Segunda linea"), std::string::npos) << text;
    EXPECT_LT(text.find("Primera"), text.find("Segunda"));
    EXPECT_EQ(text.find('<'), std::string::npos) << "no markup: " << text;
    EXPECT_EQ(box->GetSelStart().paragraph, 0);
    EXPECT_EQ(box->GetSelStart().character, 2);
    EXPECT_EQ(box->GetSelEnd().character, 7);

    TMemoryStream none;
    view.SetReadOnly(false);
    // An editable view writes nothing, so the stream keeps its size of 0.
    view.SavePageAsText(none);
    EXPECT_EQ(none.Size(), 0);
}

} // namespace pagePrintTest
