// The reading window's printing with the printer profile it keeps: without
// a profile a print command runs printer setup instead; the page shown and
// every page in the book's order print on the printer of the profile; the
// print dialog opens to print or for its options; a printer that fails
// gives the error box.
#include "ReaderTestUtil.h"
#include "PdfCheck.h"
#include "TestEnv.h"

#include "convert/PageSetup.h"
#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"
#include "pageview/uRegisterPageView.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "reader/u3MainFormR.h"
#include "tests/convert/PrintFixture.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QApplication>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace readerPrintTest {

namespace {

// The device a job prints on, drawing on the test's recording printer,
// which outlives the job.
class ReaderForwardingPrinter : public TPrintDevice {
public:
    // The maker has to hand each job a device of its own in a unique_ptr, but the test reads the
    // recorded sheets after that device is gone. Forwarding every call to the fixture's recorder
    // keeps the record alive.
    explicit ReaderForwardingPrinter(printtest::RecordingPrinter& to) : m_to(to) {}
    TTextCanvas& Canvas() override { return m_to.Canvas(); }
    int PageWidthPx() const override { return m_to.PageWidthPx(); }
    int PageHeightPx() const override { return m_to.PageHeightPx(); }
    double PageWidthMm() const override { return m_to.PageWidthMm(); }
    double PageHeightMm() const override { return m_to.PageHeightMm(); }
    void BeginDoc(const std::string& title) override { m_to.BeginDoc(title); }
    void NewPage() override { m_to.NewPage(); }
    void EndDoc() override { m_to.EndDoc(); }
    void Abort() override { m_to.Abort(); }

private:
    printtest::RecordingPrinter& m_to;
};

// Every test starts with a fresh book, no saved profile, a faked printer dialog and a recording
// device, so nothing reaches a real printer. The default book has three pages, whose texts are
// "uno", "dos" and "tres"; the expected sheets rest on that.
class ReaderPrintTest : public ::testing::Test {
protected:
    // Registration is process-wide and needed once, before the first SetUp opens a window that
    // shows and prints pages.
    static void SetUpTestSuite()
    {
        RegisterPageViewServices();
        RegisterPrintServices();
    }
    // Settings and profile are cleared and both hooks are in place before the window opens, so a
    // profile left by an earlier run cannot reach it.
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        dir = tometest::newScratchSubdir("print");
        readertest::WriteBook(dir + "/libro.nxh");
        // The answer is read from the fixture at each call, so a test can switch printerChosen
        // between two commands and see a cancel followed by an acceptance.
        SetPrinterDialogRunner([this](QPrinter&, QWidget*) {
            ++printerDialogs;
            return printerChosen;
        });
        // A job is counted when its device is made, so jobs staying at 0 shows that a command
        // never got as far as printing.
        SetPrintDeviceMaker([this](QPrinter&) -> std::unique_ptr<TPrintDevice> {
            ++jobs;
            return std::make_unique<ReaderForwardingPrinter>(recorder);
        });
        form = readertest::OpenWindow({(dir + "/libro.nxh").toStdString()});
    }
    void TearDown() override
    {
        // The window goes first, while the hooks it may call still exist. The hooks capture the
        // fixture, so they must be taken out before it is destroyed.
        form.reset();
        SetPrinterDialogRunner(nullptr);
        SetPrintDeviceMaker(nullptr);
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
    }
    QAction* Item(const char* name) { return form->Item(name); }
    // Loads the profile through a dialog object of its own, which is never shown. It therefore
    // tells what was stored under the key, not what the window holds in memory.
    static bool ProfileSaved()
    {
        TPageSetupDialog probe(nullptr);
        probe.RegString = "\\Software\\BM\\printerProfiles";
        return probe.LoadPrinterSettings(kPrinterProfileName);
    }
    // Joins the pieces of text recorded for sheet n, counted from 0, because a page's text need
    // not be drawn in one call.
    std::string Sheet(size_t n) const
    {
        std::string all;
        for (const std::string& t : recorder.SheetTexts(n))
            all += t;
        return all;
    }
    // The mode of the print dialog a command opens, closed at once.
    int DialogModeOf(const char* item)
    {
        // Stays -1 when no print dialog comes up, a value that matches none of the expected modes.
        int mode = -1;
        // The timer has to be queued before the trigger: the command returns only after its modal
        // dialog closes, so the dialog can be inspected and closed only from within its own event
        // loop.
        QTimer::singleShot(0, [&mode] {
            if (auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget())) {
                mode = dialog->Mode();
                dialog->reject();
            }
        });
        Item(item)->trigger();
        return mode;
    }

    platform::MessageBoxAnswerer boxes;
    QString dir;
    std::unique_ptr<TMainForm> form;
    printtest::RecordingPrinter recorder;
    int printerDialogs = 0;
    bool printerChosen = true;
    int jobs = 0;
};

TEST_F(ReaderPrintTest, WithoutAProfileAPrintCommandRunsPrinterSetupInstead)
{
    for (const char* name : {"FilePrintItem", "PrintButton", "Stampacorrente1", "Stampatutte1", "Printoptions1",
                             "FilePrintItem1", "FilePrintItem5", "printoptions2", "printoptions5"})
        EXPECT_TRUE(Item(name)->isEnabled()) << name;
    // A cancelled printer choice keeps no profile.
    printerChosen = false;
    Item("Stampacorrente1")->trigger();
    EXPECT_EQ(printerDialogs, 1);
    EXPECT_EQ(jobs, 0);
    EXPECT_FALSE(ProfileSaved());
    printerChosen = true;
    // The choice is accepted this time and the profile kept, yet the command does not go on to
    // print: jobs is still 0, and a second command is needed for paper.
    Item("FilePrintItem")->trigger();
    EXPECT_EQ(printerDialogs, 2);
    EXPECT_EQ(jobs, 0);
    EXPECT_TRUE(ProfileSaved());
    // Now the page shown prints, and no printer dialog is shown.
    Item("Stampacorrente1")->trigger();
    EXPECT_EQ(printerDialogs, 2);
    ASSERT_EQ(jobs, 1);
    EXPECT_EQ(recorder.sheetStarts.size(), 1u);
    EXPECT_EQ(Sheet(0), "uno");
    // The last event is the end of the document, so the job was closed properly and not left open
    // after its only sheet.
    EXPECT_EQ(recorder.events.back(), "end");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ReaderPrintTest, PrintAllPrintsEveryPageInTheBooksOrderAndTheDialogOpensInItsMode)
{
    // Setup comes first, since without a profile each command below would run setup instead of its
    // own work. It also accounts for the one printer dialog expected at the end.
    Item("Impostastampante1")->trigger();
    ASSERT_TRUE(ProfileSaved());
    Item("Stampatutte1")->trigger();
    ASSERT_EQ(recorder.sheetStarts.size(), 3u);
    EXPECT_EQ(Sheet(0), "uno");
    EXPECT_EQ(Sheet(1), "dos");
    EXPECT_EQ(Sheet(2), "tres");

    // Mode 0 is the dialog opened to print, mode 2 the dialog opened for its options. Several menu
    // and toolbar items share each mode, so they are checked one by one.
    EXPECT_EQ(DialogModeOf("FilePrintItem"), 0);
    EXPECT_EQ(DialogModeOf("PrintButton"), 0);
    EXPECT_EQ(DialogModeOf("FilePrintItem5"), 0);
    EXPECT_EQ(DialogModeOf("Printoptions1"), 2);
    EXPECT_EQ(DialogModeOf("printoptions5"), 2);
    EXPECT_EQ(printerDialogs, 1);
}

TEST_F(ReaderPrintTest, PrintAllAndThePrintDialogMakeOnePdfOfEveryPageInOrder)
{
    if (!tometest::HasPdfTools())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed (poppler-utils): the PDF check is skipped";
    // A book whose first page has an accented name, in the book's code page.
    readertest::TBookPlan plan;
    // The callback receives the book and its page numbers while the book is being built. The name
    // is written as the single byte E1 of the code page, not as UTF-8, so the checks below also
    // cover its conversion.
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        book.FindObject(0, pages[0])->Rec().Set(RecPage::Title, "Enlaces entre p\xE1ginas");
    };
    readertest::WriteBook(dir + "/acentos.nxh", plan);
    // The window from SetUp is destroyed before the next one is made, so the two never exist
    // together.
    form.reset();
    form = readertest::OpenWindow({(dir + "/acentos.nxh").toStdString()});
    // The printer chosen is a PDF file, as in the printer dialog.
    const QString pdf = dir + "/todo.pdf";
    // Without the recording maker the job goes to the real device, which draws on the QPrinter set
    // up by the runner below.
    SetPrintDeviceMaker(nullptr);
    // The path is captured by value, as the runner stays installed after this function's locals
    // are gone. It runs at setup, and the later prints take the output file from the saved
    // profile.
    SetPrinterDialogRunner([pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    Item("Impostastampante1")->trigger();
    ASSERT_TRUE(ProfileSaved());
    // Checks the PDF for three sheets, the page name in its title and the text of each sheet. It
    // then deletes the file, so the second call cannot pass on the output of the first print.
    const auto sheets = [&pdf](const char* what) {
        const QString meta = tometest::PdfInfo(pdf);
        EXPECT_EQ(tometest::PdfPageCount(pdf), 3) << what << meta.toStdString();
        EXPECT_TRUE(meta.contains(QString::fromUtf8("from pag: Enlaces entre p\u00E1ginas")))
            << what << meta.toStdString();
        // Sheets of a PDF are counted from 1 here, unlike the recorder's, which start at 0.
        int i = 1;
        for (const char* text : {"uno", "dos", "tres"}) {
            const QString got = tometest::PdfText(pdf, i);
            EXPECT_TRUE(got.contains(QString::fromLatin1(text))) << what << ", sheet " << i << ": " << got.toStdString();
            ++i;
        }
        QFile::remove(pdf);
    };
    Item("Stampatutte1")->trigger();
    sheets("Imprimir todo");

    // The print dialog: every page in the book's order, listed by name.
    QStringList listed;
    bool printed = false;
    // Queued before the command for the same reason as in DialogModeOf, but this dialog is
    // accepted, so a real print follows.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // This button fills the list of chosen pages. The list must be read before BOk is clicked,
        // because that click ends the dialog.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btutte")), Qt::LeftButton);
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("PagScelte"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BOk")), Qt::LeftButton);
        printed = true;
    });
    Item("FilePrintItem")->trigger();
    // Stops here if no dialog came up; otherwise the checks below would only report an empty list
    // and a missing PDF.
    ASSERT_TRUE(printed);
    EXPECT_EQ(listed, (QStringList{QString::fromUtf8("Enlaces entre p\u00E1ginas"), QStringLiteral("Pagina dos"),
                                   QStringLiteral("Pagina tres")}));
    sheets("Imprimir...");
}

TEST_F(ReaderPrintTest, APrinterThatFailsGivesTheErrorBox)
{
    Item("Impostastampante1")->trigger();
    // Set only after setup has stored a profile, so the failure comes from starting the document
    // and not from a missing profile.
    recorder.failBegin = true;
    // The answer is queued in advance, as the box appears during the trigger and the test could
    // not reply to it later.
    boxes.answerNext(platform::msgresult::Ok);
    Item("Stampacorrente1")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "No printers available in Windows.\nPlease exit from the application and use the Control Panel in order "
              "to add a printer (it is fine if non connected / non present; just need to be installed).");
    // Nothing at all was recorded: the failed start is followed by no sheet and no end of
    // document.
    EXPECT_EQ(recorder.events, std::vector<std::string>{});
}


TEST_F(ReaderPrintTest, PrintLinksRunThePrintCommandOrPrintTheWindowTheyName)
{
    Item("Impostastampante1")->trigger();
    ASSERT_TRUE(ProfileSaved());
    TNXHset& book = form->mainNXHset();
    // Builds a link object in the open book. A page of 0 or more is turned into the id of that
    // page's object, which is what the record stores; -1 means no target. The fields reach the
    // object only through Write.
    auto link = [&](uint8_t subtype, uint8_t display, const std::string& name, int page) {
        TNXHoggetto* l = book.NewObject(TOggettiHel::speclink);
        TSpecialLinkRecord r;
        r.Subtype = subtype;
        r.Display = display;
        r.Name = name;
        r.Target = page >= 0 ? book.FindObject(0, page)->GetId() : -1;
        r.Write(l->Rec());
        return l;
    };
    // Calls the window's link handler directly, with the main editor and its text box as the place
    // the link was followed from, so no mouse position has to be worked out.
    auto follow = [&](TNXHoggetto* l) { form->EditorDoLink(form->Editor, form->Editor->GetMainTextBox(), l); };

    // "_showprint" (any case) is File > Print: the print dialog to print.
    int mode = -1;
    QTimer::singleShot(0, [&mode] {
        if (auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget())) {
            mode = dialog->Mode();
            dialog->reject();
        }
    });
    // The trigger returns after the timer has rejected the dialog, so the mode is known here and
    // no sheet may have been printed.
    follow(link(SpecialLink::PrintNamed, 0, "_ShowPrint", -1));
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(recorder.sheetStarts.empty());

    // A secondary window of that name prints the page it shows, not the
    // main window's.
    follow(link(SpecialLink::LinkToTarget, SpecialLink::OwnWindow, "lateral", 2));
    // The name matches whatever its case. The main window still shows the first page, "uno", so a
    // sheet reading "tres" can only come from the secondary window opened on page 2, counted from
    // 0.
    follow(link(SpecialLink::PrintNamed, 0, "LATERAL", -1));
    ASSERT_EQ(recorder.sheetStarts.size(), 1u);
    EXPECT_EQ(Sheet(0), "tres");
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace

} // namespace readerPrintTest
