// The window's printing commands with the printer profile they keep: the
// first print without a profile runs printer setup afterwards; the page
// shown prints with its unsaved edits (read back from a PDF with
// pdftotext); every page prints in the book's order; a printer that fails
// gives the error box; Insert > Símbolo types the chosen character once
// its dialog is registered.
#include "AuthoringFixture.h"
#include "PdfCheck.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHorderedTree.h"
#include "convert/PageSetup.h"
#include "convert/uRegisterConvert.h"
#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "tests/convert/PrintFixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace mainFormPrintTest {

namespace {

// The device a job prints on, drawing on the test's recording printer,
// which outlives the job.
class ForwardingPrinter : public TPrintDevice {
public:
    // Holds a reference only, so each job can own and destroy its device while the recording stays
    // with the fixture; every override passes straight on and keeps no state here.
    explicit ForwardingPrinter(printtest::RecordingPrinter& to) : m_to(to) {}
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

// Each test starts with a three-page book open in a shown window and the printer dialog replaced
// by a runner that picks a PDF file. No printer profile is saved yet; a test that wants to print
// at once calls SaveProfile first, and one that wants to look at the drawing calls RecordInstead.
class MainFormPrintTest : public ::testing::Test {
protected:
    // GoogleTest sets the current test before it constructs the fixture, so the name is already
    // available here.
    MainFormPrintTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("demoShown", "1");
        RegisterConvertServices();
        pdf = env.dir + "/impreso.pdf";
        file = authtest::WriteBook(env.dir + "/libro.nxh", {"Primera pagina", "Segunda pagina", "Tercera pagina"},
                                   &pages);
        // Stands in for the user accepting the dialog. It has to be set before any command can
        // open printer setup, and its count tells the tests whether and when setup ran.
        SetPrinterDialogRunner([this](QPrinter& printer, QWidget*) {
            ++printerDialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        form = authtest::ShownFormOn(file);
    }
    ~MainFormPrintTest() override
    {
        // The window goes before the hooks and the members it may still use. Both hooks capture
        // this fixture, so leaving them set would let a later test call into a destroyed object.
        form.reset();
        SetPrinterDialogRunner(nullptr);
        SetPrintDeviceMaker(nullptr);
        // The program's printer goes back to a PDF printer without a file:
        // a later test's printer must not print into this test's file.
        ProgramPrinter().setOutputFileName(QString());
        // Has to follow the clearing of the file name: Qt switches a printer to its native format
        // when it gets an empty output name.
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    }
    QAction* Item(const char* name) { return form->Item(name); }
    // The profile saved as the printer-setup command saves it.
    void SaveProfile()
    {
        // The assertion expects exactly one dialog so far, so this can be called once per test and
        // before anything else opens setup. When it fails it leaves only this helper, not the test
        // that called it.
        form->Impostastampante1Click();
        ASSERT_EQ(printerDialogs, 1);
    }
    // From here on jobs go to the recorder instead of the PDF file. With failBegin set, starting
    // the document fails, which is how the error path is reached.
    void RecordInstead(bool failBegin = false)
    {
        recorder.failBegin = failBegin;
        SetPrintDeviceMaker([this](QPrinter&) -> std::unique_ptr<TPrintDevice> {
            ++jobs;
            // A new wrapper for each job, all of them feeding the same recorder, so its events add
            // up over the jobs of one test.
            return std::make_unique<ForwardingPrinter>(recorder);
        });
    }
    static QString PdfText(const QString& path) { return tometest::PdfText(path, 0, true); }

    // Declared first and so destroyed last, after the members declared below it.
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    QString pdf;
    std::string file;
    std::vector<int32_t> pages;
    std::unique_ptr<TMainForm> form;
    int printerDialogs = 0;
    // Declared after form and so destroyed before it, which is one reason the destructor resets
    // the window by hand.
    printtest::RecordingPrinter recorder;
    int jobs = 0;
};

} // namespace

TEST_F(MainFormPrintTest, WithoutAProfileTheCommandIsFollowedByPrinterSetup)
{
    for (const char* name : {"FilePrintItem", "PrintButton", "Stampatutte1", "Stampapaginacorrente1",
                             "Ordinepredefinitopagine1", "Impostastampante1", "Impostamargini1"})
        EXPECT_TRUE(Item(name)->isEnabled()) << name;
    RecordInstead();
    Item("Stampapaginacorrente1")->trigger();
    EXPECT_EQ(printerDialogs, 0) << "after the command, not inside it";
    EXPECT_EQ(jobs, 0) << "nothing printed";
    QCoreApplication::processEvents();
    EXPECT_EQ(printerDialogs, 1);
    // A separate object that shares nothing with the window, so a successful load shows that the
    // profile was stored and not just remembered by the form. RegString has to be set before the
    // load, because it says where to look.
    TPageSetupDialog probe(nullptr);
    probe.RegString = "\\Software\\BM\\printerProfiles";
    EXPECT_TRUE(probe.LoadPrinterSettings(kPrinterProfileName)) << "the choice is kept";
    // Now the command prints.
    Item("Stampapaginacorrente1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(printerDialogs, 1);
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(recorder.events.back(), "end");
}

TEST_F(MainFormPrintTest, ThePageShownPrintsWithItsUnsavedEdits)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
    // Besides saving the profile, this points the program's printer at the PDF file that is read
    // back below; without a profile the command would lead to setup and print nothing.
    SaveProfile();
    TNXHbox* box = form->Editor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, "Nuevo ");
    // Nothing is saved after this point, so the typed word can reach the PDF only from the
    // editor's unsaved state.
    ASSERT_TRUE(form->IsModified());
    Item("Stampapaginacorrente1")->trigger();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Nuevo Primera pagina")) << text.toStdString();
    EXPECT_FALSE(text.contains("Segunda")) << text.toStdString();
}

TEST_F(MainFormPrintTest, EveryPageListedInThePrintDialogIsOnePdfInOrderUnderItsOwnTitles)
{
    if (!tometest::HasPdfTools())
        GTEST_SKIP() << "pdfinfo and pdftotext are not installed (poppler-utils): the PDF check is skipped";
    // Page names in the book's code page, accented.
    const std::vector<std::pair<std::string, std::string>> plan = {
        {"Enlaces entre p\xE1ginas", "Texto alfa"}, {"Segunda", "Texto beta"}, {"\xDAltima", "Texto gamma"}};
    {
        // The inner block ends this book's life before the window opens the file written from it.
        TNXHset book;
        book.NewBook();
        for (const auto& [title, text] : plan) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            // The closing zero byte is added as a one-character string, because a "\0" literal
            // would append nothing.
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
            page->Rec().Set(RecPage::Title, title);
        }
        ASSERT_TRUE(SaveBook(book, authtest::S(env.dir) + "/acentos.nxh", 2, false));
    }
    form->OpenFileByExtension(authtest::S(env.dir) + "/acentos.nxh", false);
    QCoreApplication::processEvents();
    SaveProfile();

    // Archivo > Imprimir..., "Todo", "Imprimir".
    QStringList listed;
    bool printed = false;
    // The print command blocks in the dialog's modal loop, so the answer is queued beforehand and
    // runs inside that loop. The captured locals stay alive because trigger returns only after the
    // dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("PagScelte"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BOk")), Qt::LeftButton);
        printed = true;
    });
    Item("FilePrintItem")->trigger();
    ASSERT_TRUE(printed);
    // The titles were stored as single bytes, E1 and DA, and must come out of the list as U+00E1
    // and U+00DA.
    EXPECT_EQ(listed, (QStringList{QString::fromUtf8("Enlaces entre p\u00E1ginas"), QStringLiteral("Segunda"),
                                   QString::fromUtf8("\u00DAltima")}));

    // One document of three sheets, in the list's order, titled after its
    // first page.
    const QString meta = tometest::PdfInfo(pdf);
    EXPECT_EQ(tometest::PdfPageCount(pdf), 3) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QString::fromUtf8("from pag: Enlaces entre p\u00E1ginas"))) << meta.toStdString();
    // Sheets count from 1 and the plan from 0: i = 0 checks sheet 1 for "Texto alfa", i = 2 checks
    // sheet 3 for "Texto gamma".
    for (int i = 0; i < 3; ++i) {
        const QString sheet = tometest::PdfText(pdf, i + 1);
        EXPECT_TRUE(sheet.contains(QString::fromStdString(plan[static_cast<size_t>(i)].second)))
            << "sheet " << i + 1 << ": " << sheet.toStdString();
    }
}

TEST_F(MainFormPrintTest, PrintAllFollowsTheBooksPageOrder)
{
    SaveProfile();
    // The book's own page order: the third page first.
    {
        // The tree works on the window's own book in memory, so the order stored here is what the
        // print command finds later, with no file saved or reopened.
        TNXHorderedTree order;
        order.SetLinkedNXHset(&form->mainNXHset());
        order.SetEditable(true);
        order.Reload();
        // Every page in page order at first; the third moves up twice.
        const int32_t third = form->mainNXHset().FindObject(0, pages[2])->GetId();
        // The wildcard with the recursive flag returns the nodes at every depth, so the page is
        // found by its id wherever it sits in the tree.
        const QList<QTreeWidgetItem*> nodes = order.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
        for (QTreeWidgetItem* node : nodes)
            if (TNXHorderedTree::NodeId(node) == third)
                order.setCurrentItem(node);
        ASSERT_EQ(TNXHorderedTree::NodeId(order.currentItem()), third);
        // The order goes from 1, 2, 3 to 1, 3, 2 with the first move and to 3, 1, 2 with the
        // second.
        order.MoveSelectedUp();
        order.MoveSelectedUp();
        order.StoreTree();
        std::vector<TNXHoggetto*> inOrder;
        order.GetPagesInOrder(inOrder);
        ASSERT_EQ(inOrder.size(), 3u);
        ASSERT_EQ(inOrder[0]->GetId(), third);
        // Unlinked before the tree is destroyed, since the book belongs to the window and lives
        // on.
        order.SetLinkedNXHset(nullptr);
    }
    RecordInstead();
    Item("Stampatutte1")->trigger();
    ASSERT_EQ(recorder.sheetStarts.size(), 3u) << "three sheets";
    // Joins the pieces of text drawn on one sheet, so the checks don't depend on how a line was
    // split into draw calls.
    auto sheet = [&](size_t n) {
        std::string all;
        for (const std::string& t : recorder.SheetTexts(n))
            all += t + " ";
        return all;
    };
    EXPECT_NE(sheet(0).find("Tercera"), std::string::npos) << sheet(0);
    EXPECT_NE(sheet(1).find("Primera"), std::string::npos) << sheet(1);
    EXPECT_NE(sheet(2).find("Segunda"), std::string::npos) << sheet(2);
}

TEST_F(MainFormPrintTest, APrinterThatFailsGivesTheErrorBox)
{
    SaveProfile();
    RecordInstead(true);
    // Queued before the command, because the box is shown and answered while trigger is still
    // running.
    boxes.answerNext(platform::msgresult::Ok);
    Item("Stampapaginacorrente1")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the sentence; the cause may stand anywhere after it.
    EXPECT_EQ(boxes.shown()[0].text.rfind("No printers available in Windows.", 0), 0u) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("(begin failed)"), std::string::npos);
}

// "tomescribe /PRINT libro.nxh": once the window shows, the print command
// runs on the book it opened; the pages reach the printer.
TEST_F(MainFormPrintTest, ThePrintSwitchPrintsTheBookItOpens)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
    SaveProfile();
    // The first window goes away so that the new one has to work from the stored profile.
    form.reset();
    // Setup alone writes no file, so whatever is read from the PDF at the end was printed by the
    // switch.
    ASSERT_FALSE(QFileInfo::exists(pdf));
    bool printed = false;
    // The moment the dialog appears is not known here, so a repeating timer looks for it every 10
    // ms instead of a single shot.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFprint*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || printed)
            return;
        // Set before the click, because printing may run the event loop and let the timer fire
        // again while the dialog is still up.
        printed = true;
        dialog->BOk->click();
    });
    poll.start();
    auto window = std::make_unique<TMainForm>(std::vector<std::string>{"/PRINT", file});
    window->show();
    QElapsedTimer wait;
    wait.start();
    // Both conditions are needed to stop early: the start action has reached 7 and the dialog has
    // been answered. The limit of ten seconds turns a hang into failed expectations.
    while ((window->StartAction() != 7 || !printed) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    EXPECT_TRUE(printed) << "the print dialog came up";
    EXPECT_EQ(window->StartAction(), 7);
    EXPECT_EQ(printerDialogs, 1) << "the kept printer, no second setup";
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Primera pagina")) << text.toStdString();
    window.reset();
}

TEST_F(MainFormPrintTest, TheSymbolDialogTypesItsCharacterAtTheCaret)
{
    // Checked before the registration below, as it holds only while the process has no factory
    // under "TFInsSym".
    EXPECT_FALSE(Item("Simbolo1")->isEnabled()) << "no symbol dialog registered";
    // A bare dialog is enough here: the chosen character travels in the "Character" property. The
    // timer accepts it once its event loop runs, and being tied to the dialog it cannot fire after
    // the dialog is gone.
    DialogFactories::Register("TFInsSym", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto dialog = std::make_unique<QDialog>(parent);
        dialog->setProperty("Character", 0xF1); // ñ
        QTimer::singleShot(0, dialog.get(), &QDialog::accept);
        return dialog;
    });
    // Registering a factory does not by itself refresh the menu in this test; the item's state is
    // worked out again here.
    form->UpdatePrintItems();
    ASSERT_TRUE(Item("Simbolo1")->isEnabled());
    TNXHbox* box = form->Editor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QCoreApplication::processEvents();
    Item("Simbolo1")->trigger();
    // The model holds one byte per character, F1 for ñ. The escape ends at the P because that is
    // no hex digit; a text starting with a letter from A to F would be swallowed by it.
    EXPECT_EQ(box->Model().Paragraph(0).text, "\xF1Primera pagina");
    // Had the caret stayed in front of the inserted character, the result would start with x and
    // then ñ.
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->Model().Paragraph(0).text, "\xF1xPrimera pagina") << "the caret moved past it";
}

} // namespace mainFormPrintTest
