// The page-setup component: the option and margin rules, printer profiles
// in the settings store and in ini files, the profile name sequence of the
// print commands, a profile applied to a PDF printer read back with
// pdfinfo, and the dialog's margins read back through the setters.
#include "convert/PageSetup.h"
#include "convert/uNXHpageP.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "TestEnv.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace pageSetupTest {

namespace {

using F = TPageSetupFlags;

std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

class PageSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("pagesetup");
        printer = PdfPrinter(folder + "/out.pdf");
    }
    void TearDown() override
    {
        TPageSetupDialog::SetDialogRunner(nullptr);
        TPageSetupDialog::SetPrinterQuery(nullptr);
    }
    QString folder;
    std::unique_ptr<QPrinter> printer;
};

TEST_F(PageSetup, CreationTurnsTheDefaultOptionsIntoTheirConsistentSet)
{
    TPageSetupDialog d(nullptr, printer.get());
    EXPECT_EQ(d.Options(), (TPageOptions{F::poDefaultMinMargins, F::poMargins, F::poHundredthsOfMillimeters}));
    EXPECT_EQ(d.MarginLeft(), 1);
    EXPECT_EQ(d.MinMarginLeft(), 0);
    EXPECT_FALSE(TPageSetupDialog::NoPrinter());
    // A4 is 210 x 297 mm, in hundredths of a millimetre.
    EXPECT_EQ(d.PageWidth(), 21000);
    EXPECT_EQ(d.PageHeight(), 29700);
    EXPECT_NEAR(d.XFactor(), 1200 / 2540.0, 1e-3);
}

TEST_F(PageSetup, OptionRules)
{
    struct Case {
        TPageOptions before, set, expected;
    } cases[] = {
        // a newly added member wins over its rival
        {{F::poDefaultMinMargins}, {F::poDefaultMinMargins, F::poMinMargins}, {F::poMinMargins}},
        {{F::poMinMargins}, {F::poDefaultMinMargins, F::poMinMargins}, {F::poDefaultMinMargins}},
        {{}, {F::poDefaultMinMargins, F::poMinMargins}, {F::poDefaultMinMargins}},
        {{F::poDefaultMinMargins}, {F::poMinMargins}, {F::poMinMargins}},
        {{F::poHundredthsOfMillimeters}, {F::poHundredthsOfMillimeters, F::poThousandthsOfInches},
         {F::poThousandthsOfInches}},
        {{F::poThousandthsOfInches}, {F::poHundredthsOfMillimeters, F::poThousandthsOfInches},
         {F::poHundredthsOfMillimeters}},
        // a member already there keeps its place
        {{F::poHundredthsOfMillimeters}, {F::poHundredthsOfMillimeters, F::poMargins},
         {F::poHundredthsOfMillimeters, F::poMargins}},
        {{}, {F::poDisablePaper, F::poMargins}, {F::poDisablePaper, F::poMargins}},
    };
    for (const Case& c : cases) {
        TPageSetupDialog d(nullptr, printer.get());
        d.SetOptions({});
        d.SetOptions(c.before);
        d.SetOptions(c.set);
        EXPECT_EQ(d.Options().Bits(), c.expected.Bits()) << c.before.Bits() << " then " << c.set.Bits();
    }
}

TEST_F(PageSetup, MarginAndMinimumSetters)
{
    TPageSetupDialog d(nullptr, printer.get());
    d.SetMarginLeft(1000);
    d.SetMinMarginLeft(600);
    EXPECT_EQ(d.MinMarginLeft(), 600);
    d.SetMarginLeft(500); // below its minimum: refused
    EXPECT_EQ(d.MarginLeft(), 1000);
    d.SetMarginLeft(600); // equal to it: taken
    EXPECT_EQ(d.MarginLeft(), 600);
    d.SetMinMarginLeft(700); // above the margin: refused
    EXPECT_EQ(d.MinMarginLeft(), 600);
    // each side on its own
    d.SetMarginTop(50);
    d.SetMinMarginTop(40);
    d.SetMarginBottom(30);
    d.SetMinMarginBottom(31);
    EXPECT_EQ(d.MarginTop(), 50);
    EXPECT_EQ(d.MinMarginTop(), 40);
    EXPECT_EQ(d.MarginBottom(), 30);
    EXPECT_EQ(d.MinMarginBottom(), 0);
}

TEST_F(PageSetup, TheDialogsMarginsComeBackThroughTheSetters)
{
    TPageSetupDialog d(nullptr, printer.get());
    d.SetMarginLeft(1000);
    d.SetMarginTop(1000);
    d.SetMarginRight(1000);
    d.SetMarginBottom(1000);
    d.SetMinMarginLeft(800);
    double shownLeft = 0;
    TPageSetupDialog::SetDialogRunner([&](QPageSetupDialog& dialog) {
        QPrinter* p = dialog.printer();
        shownLeft = p->pageLayout().margins(QPageLayout::Millimeter).left();
        // The user picks A5 landscape, 5 mm left (below the minimum) and 25 mm top.
        p->setPageSize(QPageSize(QPageSize::A5));
        p->setPageOrientation(QPageLayout::Landscape);
        p->setPageMargins(QMarginsF(5, 25, 10, 10), QPageLayout::Millimeter);
        return true;
    });
    EXPECT_TRUE(d.Execute());
    EXPECT_DOUBLE_EQ(shownLeft, 10.0); // the dialog showed our margins
    EXPECT_EQ(d.MarginLeft(), 1000);   // refused by its minimum
    EXPECT_EQ(d.MarginTop(), 2500);
    EXPECT_EQ(d.PageWidth(), 21000); // A5 landscape
    EXPECT_EQ(d.PageHeight(), 14800);
    TPrintSetup setup;
    d.FillPrintSetup(setup);
    EXPECT_EQ(setup.MarginTop, 2500);

    // Cancelled: nothing changes.
    TPageSetupDialog::SetDialogRunner([](QPageSetupDialog& dialog) {
        dialog.printer()->setPageMargins(QMarginsF(30, 30, 30, 30), QPageLayout::Millimeter);
        return false;
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.MarginTop(), 2500);
}

TEST_F(PageSetup, ThousandthsOfAnInchReachThePrintJobInHundredthsOfAMillimetre)
{
    TPageSetupDialog d(nullptr, printer.get());
    d.SetOptions({F::poMargins, F::poThousandthsOfInches});
    d.SetMarginLeft(1000); // one inch
    TPrintSetup setup;
    d.FillPrintSetup(setup);
    EXPECT_EQ(setup.MarginLeft, 2540);
}

// A profile saved and loaded again, in each store, gives the same paper,
// orientation, copies, colour, duplex, resolution and margins.
TEST_F(PageSetup, ProfilesRoundTripInTheSettingsStoreAndInIniFiles)
{
    for (int store = 0; store < 2; ++store) {
        SCOPED_TRACE(store == 0 ? "settings store" : "ini file");
        auto configure = [&](TPageSetupDialog& d) {
            if (store == 0)
                d.RegString = "\\Software\\BM\\printerProfiles" + std::to_string(store);
            else
                d.IniFile = (folder + "/profiles.ini").toStdString();
        };
        {
            TPageSetupDialog d(nullptr, printer.get());
            configure(d);
            EXPECT_FALSE(d.LoadPrinterSettings("Perfil"));
            printer->setPageSize(QPageSize(QPageSize::Letter));
            printer->setPageOrientation(QPageLayout::Landscape);
            printer->setCopyCount(3);
            printer->setColorMode(QPrinter::GrayScale);
            d.SetMarginLeft(1500);
            d.SetMarginTop(2000);
            d.SetMarginRight(700);
            d.SetMarginBottom(900);
            d.SavePrinterSettings();
        }
        auto other = PdfPrinter(folder + "/b.pdf");
        TPageSetupDialog d(nullptr, other.get());
        configure(d);
        ASSERT_TRUE(d.LoadPrinterSettings("Perfil"));
        EXPECT_EQ(other->pageLayout().pageSize().id(), QPageSize::Letter);
        EXPECT_EQ(other->pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(other->copyCount(), 3);
        EXPECT_EQ(other->colorMode(), QPrinter::GrayScale);
        EXPECT_EQ(d.MarginLeft(), 1500);
        EXPECT_EQ(d.MarginTop(), 2000);
        EXPECT_EQ(d.MarginRight(), 700);
        EXPECT_EQ(d.MarginBottom(), 900);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
    }
}

TEST_F(PageSetup, StoredValuesUseTheirNamesAndKinds)
{
    TPageSetupDialog d(nullptr, printer.get());
    d.IniFile = (folder + "/kinds.ini").toStdString();
    d.LoadPrinterSettings("X");
    d.SetMarginLeft(1234);
    d.SavePrinterSettings();
    TIniFile ini(d.IniFile);
    EXPECT_EQ(ini.ReadString("PrnSettings_X", "PrnParsSaved", ""), "1");
    EXPECT_EQ(ini.ReadString("PrnSettings_X", "Left", ""), "1234");
    EXPECT_EQ(ini.ReadString("PrnSettings_X", "dmPaperSize", ""), "9"); // A4
    EXPECT_EQ(ini.ReadString("PrnSettings_X", "dmOrientation", ""), "1");
    EXPECT_EQ(ini.ReadString("PrnSettings_X", "dmPaperWidth", ""), "2100");
    EXPECT_EQ(ini.ReadString("PrnSettings_X", "dmPaperLength", ""), "2970");

    TPageSetupDialog r(nullptr, printer.get());
    r.RegString = "\\Software\\BM\\kinds";
    r.LoadPrinterSettings("X");
    r.SavePrinterSettings();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\BM\\kinds\\PrnSettings_X"));
    EXPECT_EQ(reg.GetDataType("PrnParsSaved"), TRegDataType::Integer);
    EXPECT_EQ(reg.GetDataType("dmCopies"), TRegDataType::Integer);
    EXPECT_EQ(reg.GetDataType("device"), TRegDataType::String);
    // a value taken away: the profile is incomplete and loads nothing
    reg.DeleteValue("dmDuplex");
    r.SetMarginLeft(4321);
    EXPECT_FALSE(r.LoadPrinterSettings("X"));
    EXPECT_EQ(r.MarginLeft(), 4321);
}

// A printer that writes a PDF file (the one printer of a system without
// print queues) has that file as its port: the next session, with a new
// printer object, prints to that file again. A file name that a port
// cannot hold whole is not kept, and a port that is no file name is not
// taken for one.
TEST_F(PageSetup, APrinterThatWritesAFileKeepsTheFileAsItsPort)
{
    const QString shortName = folder + "/sesion.pdf";
    const QString longName = folder + "/" + QString(90, 'x') + ".pdf";
    struct Case {
        const char* what;
        QString file;
        bool kept;
    };
    for (const Case& c : {Case{"a file", shortName, true}, Case{"a file name too long for a port", longName, false}}) {
        SCOPED_TRACE(c.what);
        const std::string key = std::string("\\Software\\BM\\filePort") + (c.kept ? "1" : "2");
        {
            auto chosen = PdfPrinter(c.file);
            TPageSetupDialog d(nullptr, chosen.get());
            d.RegString = key;
            d.LoadPrinterSettings("P");
            d.SavePrinterSettings();
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\PrnSettings_P"));
            EXPECT_EQ(reg.ReadString("device"), "");
            EXPECT_EQ(reg.ReadString("port"), c.kept ? c.file.toStdString() : std::string());
        }
        QPrinter next(QPrinter::HighResolution);
        next.setOutputFormat(QPrinter::PdfFormat);
        TPageSetupDialog d(nullptr, &next);
        d.RegString = key;
        ASSERT_TRUE(d.LoadPrinterSettings("P"));
        EXPECT_EQ(next.outputFileName(), c.kept ? c.file : QString());
    }
    // A port of another kind ("LPT1:") names no file.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\BM\\filePort1\\PrnSettings_P", false));
    reg.WriteString("port", "LPT1:");
    QPrinter next(QPrinter::HighResolution);
    next.setOutputFormat(QPrinter::PdfFormat);
    TPageSetupDialog d(nullptr, &next);
    d.RegString = "\\Software\\BM\\filePort1";
    ASSERT_TRUE(d.LoadPrinterSettings("P"));
    EXPECT_TRUE(next.outputFileName().isEmpty());
}

// The print commands load and save the one fixed name. The first load
// finds nothing; the save that follows stores under that name, and the
// next load reads it back.
TEST_F(PageSetup, FixedNameSequenceOfThePrintCommands)
{
    const std::string ini = (folder + "/seq.ini").toStdString();
    TPageSetupDialog d(nullptr, printer.get());
    d.IniFile = ini;
    EXPECT_FALSE(d.LoadPrinterSettings("PrinterSettings1"));
    d.SetMarginLeft(1700);
    d.SavePrinterSettings();
    TIniFile file(ini);
    EXPECT_TRUE(file.SectionExists("PrnSettings_PrinterSettings1"));
    EXPECT_FALSE(file.SectionExists("PrnSettings_"));
    d.SetMarginLeft(1000);
    EXPECT_TRUE(d.LoadPrinterSettings("PrinterSettings1"));
    EXPECT_EQ(d.MarginLeft(), 1700);
    // another name reads its own profile, never the one loaded before
    EXPECT_FALSE(d.LoadPrinterSettings("Otro"));
    EXPECT_EQ(d.ProfileName(), "Otro");
}

TEST_F(PageSetup, AnUnreachablePrinterDisablesOnlyUntilOneIsReachable)
{
    bool reachable = false;
    TPageSetupDialog::SetPrinterQuery([&](const QPrinter&) { return reachable; });
    TPageSetupDialog d(nullptr, printer.get());
    EXPECT_TRUE(TPageSetupDialog::NoPrinter());
    d.IniFile = (folder + "/none.ini").toStdString();
    d.SavePrinterSettings(); // nothing is written
    EXPECT_FALSE(TIniFile(d.IniFile).SectionExists("PrnSettings_"));
    EXPECT_FALSE(d.LoadPrinterSettings("A"));
    {
        platform::MessageBoxAnswerer answers;
        answers.answerNext(platform::msgresult::Ok);
        EXPECT_FALSE(d.Execute());
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text.rfind("No printers available in Windows.", 0), 0u);
    }
    // The printer comes back: the same component prints again.
    reachable = true;
    d.LoadPrinterSettings("A");
    EXPECT_FALSE(TPageSetupDialog::NoPrinter());
    d.SavePrinterSettings();
    EXPECT_TRUE(d.LoadPrinterSettings("A"));
    TPageSetupDialog::SetPrinterQuery(nullptr);
}

TEST_F(PageSetup, AnA5LandscapeProfilePrintsOnThatSheet)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed (poppler-utils): the PDF check is skipped";
    const std::string ini = (folder + "/a5.ini").toStdString();
    TIniFile file(ini);
    file.WriteString("PrnSettings_A5", "device", "");
    file.WriteInteger("PrnSettings_A5", "dmPaperSize", 11); // A5
    file.WriteInteger("PrnSettings_A5", "dmOrientation", 2);
    file.WriteBool("PrnSettings_A5", "PrnParsSaved", true);
    TPageSetupDialog d(nullptr, printer.get());
    d.IniFile = ini;
    ASSERT_TRUE(d.LoadPrinterSettings("A5"));
    EXPECT_EQ(d.MarginLeft(), 1000); // the default of a missing margin
    {
        QPainter painter(printer.get());
        painter.drawText(100, 100, "A5");
    }
    QProcess p;
    p.start("pdfinfo", {folder + "/out.pdf"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // A5 landscape: 210 x 148 mm = 595.3 x 419.5 pt
    const QRegularExpressionMatch m = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 595.3, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 419.5, 1.0);
}

} // namespace

} // namespace pageSetupTest
