// The export dialog driven offscreen over a fake export host: choosing the
// format by a file name, each format's settings kept and shown again, the
// tick button, Esc, the folder made before any converter runs, an export
// with its closing question, a conversion that is not available, Cancel in
// the middle of an export, and the dialog opened by name through the
// factory table with its properties. Also the office converter's run and
// its judging of targets, with a stand-in program.
#include "ExportFixture.h"

#include "convert/u3expF.h"
#include "convert/uNXHexp_list.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace exportDialogTest {

using namespace exportfixture;

namespace {

class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("exportdlg").toStdString() + "/";
        WriteOption("ExpDir", folder);
        for (const TExportFormat& f : ExportFormats())
            DeleteSettingsSection("exp\\" + std::to_string(f.Code));
        Open();
    }
    void Open()
    {
        auto made = std::make_unique<ExportTestHost>(fixture.book);
        host = made.get();
        host->shownPage = fixture.notes->Index();
        dialog = std::make_unique<TFexp>(nullptr, std::move(made));
    }
    void Choose(int code)
    {
        dialog->CBformato->setCurrentIndex(dialog->CBformato->findData(code));
        emit dialog->CBformato->activated(dialog->CBformato->currentIndex());
    }
    int Ticked() const
    {
        int n = 0;
        for (int r = 0; r < dialog->NXHListHtmlToTx1->Count(); ++r)
            n += dialog->NXHListHtmlToTx1->Ticked(r) ? 1 : 0;
        return n;
    }
    bool Exists(const std::string& path) const { return QFileInfo::exists(QString::fromStdString(path)); }

    ScopedUserFolders userFolders;
    ExportBook fixture;
    ExportTestHost* host = nullptr;
    std::unique_ptr<TFexp> dialog;
    std::string folder;
    platform::MessageBoxAnswerer boxes;
};

} // namespace

TEST_F(ExportDialog, FormatChosenByFileName)
{
    EXPECT_EQ(dialog->FormatCode(), 9); // before any choice
    struct Case {
        const char* file;
        int code;
        const char* eprinc;
    };
    const Case cases[] = {
        {"/home/ana/Libro.RTF", 2, "Libro.RTF"}, {"ayuda.hs", 11, "ayuda.hs"}, {"libro.opf", 9, "libro.opf"},
        {"x.mobi", 9, "x.mobi"},                 {"sitio.HTML", 0, "sitio.HTML"}, {"notas.cpp", 5, "notas.cpp"},
        {"carta.wpd", 6, "carta.wpd"},           {"raro.xyz", 6, "carta.wpd"}, // no match: nothing changes
    };
    for (const Case& c : cases) {
        dialog->SelectFormatByFile(c.file);
        EXPECT_EQ(dialog->FormatCode(), c.code) << c.file;
        EXPECT_EQ(dialog->CBformato->currentData().toInt(), c.code) << c.file;
        EXPECT_EQ(dialog->Eprinc->text().toStdString(), c.eprinc) << c.file;
        EXPECT_FALSE(dialog->Updating());
    }
}

TEST_F(ExportDialog, TheOptionsPageGoesWithTheDialogBeforeAndAfterItJoinsTheTabs)
{
    // Closed before any format was shown: the page is not among the tabs yet.
    ASSERT_LT(dialog->PageControl1->indexOf(dialog->TSopzioni), 0);
    EXPECT_FALSE(dialog->TSopzioni->isVisibleTo(dialog.get()));
    QPointer<QWidget> page = dialog->TSopzioni;
    dialog.reset();
    EXPECT_TRUE(page.isNull());

    // Shown: the page is the third tab, and goes with the dialog too.
    Open();
    dialog->SelectFormatByFile("Libro.rtf");
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->PageControl1->indexOf(dialog->TSopzioni), 2);
    dialog->PageControl1->setCurrentIndex(2);
    EXPECT_TRUE(dialog->TSopzioni->isVisible());
    EXPECT_TRUE(dialog->CBhcp->isVisible());
    page = dialog->TSopzioni;
    dialog.reset();
    EXPECT_TRUE(page.isNull());
}

TEST_F(ExportDialog, EachFormatShowsItsOwnLastSettings)
{
    dialog->SelectFormatByFile("Libro.rtf");
    ASSERT_EQ(dialog->FormatCode(), 2);
    const std::string two = folder + "dos/";
    QDir().mkpath(QString::fromStdString(two));
    dialog->Edit1->setText(QString::fromStdString(two));
    dialog->MemoWater->setPlainText("Copia de Ana\nsegunda línea");
    dialog->CBhcp->setChecked(false);
    dialog->CBtitKey->setChecked(true);
    dialog->RBpath->setChecked(true);

    Choose(5);
    EXPECT_EQ(dialog->FormatCode(), 5);
    EXPECT_EQ(dialog->MemoWater->toPlainText(), "");
    // Defaults of a format never used: its folder in the user's data folder.
    EXPECT_EQ(dialog->Edit1->text().toStdString(), platform::userDataFolder() + "_tmp_export/");
    EXPECT_TRUE(platform::folderExists(platform::userDataFolder() + "_tmp_export/"));
    EXPECT_TRUE(dialog->CBhcp->isChecked());
    EXPECT_TRUE(dialog->RBusaReg->isChecked());
    EXPECT_EQ(dialog->Eprinc->text(), "Libro de prueba.txt");
    dialog->MemoWater->setPlainText("texto");
    dialog->CBimg->setChecked(true);

    Choose(2);
    EXPECT_EQ(dialog->Edit1->text().toStdString(), two);
    EXPECT_EQ(dialog->MemoWater->toPlainText(), "Copia de Ana\nsegunda línea");
    EXPECT_FALSE(dialog->CBhcp->isChecked());
    EXPECT_TRUE(dialog->CBtitKey->isChecked());
    EXPECT_FALSE(dialog->CBimg->isChecked());
    EXPECT_TRUE(dialog->RBpath->isChecked());

    // Reopened: the same values, read back from the settings.
    dialog.reset();
    Open();
    dialog->SelectFormatByFile("Libro.rtf");
    EXPECT_EQ(dialog->MemoWater->toPlainText(), "Copia de Ana\nsegunda línea");
    EXPECT_TRUE(dialog->CBtitKey->isChecked());
    EXPECT_TRUE(dialog->RBpath->isChecked());
    dialog->SetFormat(5);
    EXPECT_EQ(dialog->MemoWater->toPlainText(), "texto");
    EXPECT_TRUE(dialog->CBimg->isChecked());

    // A value that is no number reads as 0.
    WriteSetting("exp\\4", "runHcp", "si");
    dialog->SetFormat(4);
    EXPECT_FALSE(dialog->CBhcp->isChecked());
}

TEST_F(ExportDialog, AllButtonAndTicksPerFormat)
{
    dialog->SetFormat(3);
    EXPECT_EQ(Ticked(), 0);
    EXPECT_EQ(dialog->BscegliTutte->text(), "All");
    dialog->SetFormat(0);
    EXPECT_EQ(Ticked(), dialog->NXHListHtmlToTx1->Count());
    EXPECT_EQ(dialog->NXHListHtmlToTx1->Count(), 7); // two extra entries in an HTML list
    EXPECT_EQ(dialog->BscegliTutte->text(), "None");
    dialog->BscegliTutte->click();
    EXPECT_EQ(Ticked(), 0);
    EXPECT_EQ(dialog->BscegliTutte->text(), "All");

    // "Navegar..." ticks the pages chosen there and keeps the others.
    dialog->SetFormat(7);
    dialog->NXHListHtmlToTx1->SetTicked(0, true);
    host->chosen = {fixture.text->GetId(), fixture.menu->GetId()};
    dialog->Bscegli->click();
    EXPECT_EQ(Ticked(), 3);
}

TEST_F(ExportDialog, EscClosesAndTheExportButtonThenStartsNothing)
{
    dialog->SelectFormatByFile("Libro.txt");
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    EXPECT_EQ(host->helpShown, 1);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->CancelPressed());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog->BOkClick();
    EXPECT_FALSE(Exists(folder + "Libro.txt"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ExportDialog, ExportMakesTheFolderFirstAndAsksToOpenIt)
{
    dialog->SelectFormatByFile("Libro.htm");
    dialog->show();
    const std::string target = folder + "nueva/sub/";
    dialog->Edit1->setText(QString::fromStdString(target));
    bool madeFirst = false;
    host->onPageNumber = [&](int32_t page) {
        if (page == -1)
            madeFirst = platform::folderExists(target);
    };
    boxes.answerNext(platform::msgresult::Yes);
    dialog->BOk->click();
    EXPECT_TRUE(madeFirst);
    EXPECT_TRUE(Exists(target + "lp_style.css"));
    EXPECT_TRUE(Exists(target + host->html.ObjectFileName(fixture.text, 0)));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Los archivos exportados se encuentran en " + target +
                                         ", ¿quieres ver la carpeta ahora?");
    EXPECT_EQ(host->opened, std::vector<std::string>{target});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->EbookDataStored()); // no e-book data after another format
    EXPECT_EQ(host->shownPage, fixture.notes->Index());
    EXPECT_EQ(ReadSetting("exp\\0", "expPathInWindow"), target);
}

TEST_F(ExportDialog, UnavailableConversionIsReportedWithoutTheFolderQuestion)
{
    dialog->SelectFormatByFile("Libro.doc");
    dialog->show();
    host->fake.available = false;
    boxes.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
    dialog->BOk->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kOfficeUnavailableText);
    EXPECT_TRUE(dialog->isVisible());

    // A conversion that fails (it reported itself): no question either.
    host->fake.available = true;
    host->fake.failAt = 0;
    dialog->BOk->click();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
}

// A file a page in RTF or Word opens with no page ticked: exporting then
// says so, writes nothing and asks nothing about exported files.
TEST_F(ExportDialog, OneFilePerPageWithNoPageTickedSaysSoAndReportsNoFiles)
{
    for (int code : {3, 7}) {
        SCOPED_TRACE(code);
        boxes.clearShown();
        dialog->SelectFormatByFile("Libro.rtf");
        dialog->SetFormat(code);
        dialog->show();
        dialog->Edit1->setText(QString::fromStdString(folder));
        ASSERT_EQ(Ticked(), 0);
        boxes.answerNext(platform::msgresult::Ok);
        dialog->BOk->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "No se ha elegido ninguna página para exportar.");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(host->fake.sources.empty());
    }
    // With a page ticked the same export writes its file and says where.
    dialog->NXHListHtmlToTx1->SetTicked(0, true);
    boxes.clearShown();
    boxes.answerNext(platform::msgresult::No);
    dialog->BOk->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.rfind("Los archivos exportados se encuentran en ", 0), 0u) << boxes.shown()[0].text;
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList({"*.doc"}, QDir::Files).size(), 1);
}

// The one-file exports of the ticked pages (RTF, WinHelp, text, Word) open
// with every page ticked; with all of them unticked the export says so,
// writes nothing and runs no conversion.
TEST_F(ExportDialog, OneFileWithEveryPageUntickedSaysSoAndWritesNothing)
{
    for (int code : {2, 4, 5, 6}) {
        SCOPED_TRACE(code);
        boxes.clearShown();
        dialog->SelectFormatByFile("Libro.rtf");
        dialog->SetFormat(code);
        dialog->show();
        dialog->Edit1->setText(QString::fromStdString(folder));
        ASSERT_GT(Ticked(), 0);
        dialog->BscegliTutte->click(); // "None"
        ASSERT_EQ(Ticked(), 0);
        boxes.answerNext(platform::msgresult::Ok);
        dialog->BOk->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "No se ha elegido ninguna página para exportar.");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(host->fake.sources.empty());
    }
}

TEST_F(ExportDialog, CancelMidwayStopsAtTheNextReport)
{
    dialog->SelectFormatByFile("x.doc");
    dialog->SetFormat(7);
    dialog->BscegliTutte->click(); // all five pages
    dialog->show();
    std::vector<std::string> progressTexts;
    host->fake.beforeFile = [&](int i) {
        ASSERT_NE(dialog->ProgressDialog(), nullptr);
        EXPECT_TRUE(dialog->ProgressDialog()->isModal());
        progressTexts.push_back(dialog->ProgressDialog()->labelText().toStdString());
        if (i == 1)
            dialog->ProgressDialog()->cancel(); // the author presses Cancel
    };
    boxes.answerNext(platform::msgresult::Ok);
    dialog->BOk->click();
    // The second file was converted before the next report saw the Cancel.
    EXPECT_EQ(host->fake.sources.size(), 2u);
    ASSERT_GE(progressTexts.size(), 2u);
    EXPECT_EQ(progressTexts[0], "Exportando, fase 3: 0%");
    EXPECT_EQ(progressTexts[1], "Exportando, fase 3: 20%");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("cancelada"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_EQ(dialog->ProgressDialog(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(host->shownPage, fixture.notes->Index());
    // Written files stay; the temporary RTF files are gone.
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList({"*.doc"}, QDir::Files).size(), 2);
    EXPECT_TRUE(QDir(QString::fromStdString(fixture.book.GetTempFolder() + "/rtftmp"))
                    .entryList(QDir::Files)
                    .isEmpty());
    EXPECT_TRUE(dialog->LabelStatus->text().isEmpty());

    // A report of nothing to do reads 0 %.
    dialog->ExportProgress(nullptr, 4, 0, 2);
    EXPECT_EQ(dialog->LabelStatus->text(), "Exportando, fase 2: 0%");
}

TEST_F(ExportDialog, OpenedByNameWithProperties)
{
    RegisterPrintServices();
    ASSERT_TRUE(DialogFactories::Registered("TFexp"));
    std::unique_ptr<QDialog> byName = DialogFactories::Create("TFexp", nullptr, nullptr);
    ASSERT_NE(byName, nullptr);
    byName->setProperty("Eprinc", QStringLiteral("/tmp/Manual.hhp"));
    EXPECT_EQ(byName->property("FormatCode").toInt(), 1);
    EXPECT_EQ(byName->property("Eprinc").toString(), "Manual.hhp");
    byName->setProperty("FormatCode", 5);
    EXPECT_EQ(byName->property("FormatCode").toInt(), 5);
    EXPECT_FALSE(byName->property("EbookDataStored").toBool());
    EXPECT_FALSE(byName->property("CancelPressed").toBool());
}

// ---- the office converter -------------------------------------------------------

namespace {

// A stand-in office program: logs its arguments, then makes the output of
// the first `make` files named after --outdir.
std::string StandInOffice(const std::string& dir, int make)
{
    const std::string path = dir + "office.sh";
    const std::string script = "#!/bin/sh\n"
                               "printf '%s\\n' \"$@\" > \"" + dir + "args.txt\"\n"
                               "out=''; n=0; files=0\n"
                               "while [ $# -gt 0 ]; do\n"
                               "  case \"$1\" in\n"
                               "    --outdir) out=\"$2\"; shift 2; continue;;\n"
                               "    --convert-to) ext=\"$2\"; shift 2; continue;;\n"
                               "    -*) shift; continue;;\n"
                               "  esac\n"
                               "  if [ $n -lt " + std::to_string(make) + " ]; then\n"
                               "    b=$(basename \"$1\"); cp \"$1\" \"$out/${b%.*}.$ext\"\n"
                               "  fi\n"
                               "  n=$((n+1)); shift\n"
                               "done\n";
    tometest::writeFile(QString::fromStdString(path), QByteArray::fromStdString(script));
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(OfficeConverter, FirstMissingTargetIsReportedAndLaterFilesCountAsNotConverted)
{
    ScopedUserFolders userFolders;
    const std::string dir = tometest::newScratchSubdir("office").toStdString() + "/";
    std::vector<std::string> sources, targets;
    for (const char* name : {"uno", "dos con blanco", "tres"}) {
        sources.push_back(dir + name + ".rtf");
        tometest::writeFile(QString::fromStdString(sources.back()), "{\\rtf1 x}");
        targets.push_back(dir + "salida/" + name + ".doc");
    }
    WriteOption(kOfficeProgramOption, StandInOffice(dir, 1));
    EXPECT_TRUE(OfficeConversionAvailable());
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TSofficeConverter office;
    std::vector<int> reports;
    const int made = office.Convert(sources, targets, "doc",
                                    [&](QObject*, int pag, int, int phase) { reports.push_back(phase * 100 + pag); },
                                    3);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(targets[0])));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.rfind("Errore - ", 0), 0u);
    EXPECT_NE(boxes.shown()[0].text.find(sources[1]), std::string::npos) << boxes.shown()[0].text;
    EXPECT_EQ(boxes.shown()[0].text.find(sources[2]), std::string::npos);
    EXPECT_EQ(reports.front(), 300);
    // One run takes the whole list, as separate arguments; the profile is private.
    const QStringList args = QString::fromUtf8(tometest::readFile(QString::fromStdString(dir + "args.txt")))
                                 .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 11);
    EXPECT_TRUE(args[0].startsWith("-env:UserInstallation=file://"));
    EXPECT_TRUE(args[0].contains(QString::fromStdString(platform::userCacheFolder())));
    EXPECT_TRUE(args.contains("--headless"));
    EXPECT_EQ(args[args.indexOf("--convert-to") + 1], "doc");
    // It works in a private folder on copies named each its own way; the
    // targets' folder gets only finished conversions.
    const QString outdir = args[args.indexOf("--outdir") + 1];
    EXPECT_FALSE(outdir.startsWith(QString::fromStdString(dir))) << outdir.toStdString();
    EXPECT_TRUE(args[9].endsWith("/2-dos con blanco.rtf")) << args[9].toStdString();
    EXPECT_EQ(QDir(QString::fromStdString(dir + "salida")).entryList(QDir::Files | QDir::Hidden), QStringList{"uno.doc"});
    EXPECT_FALSE(QFileInfo::exists(outdir)) << "the private folder goes";

    // The stored path must name a program; else soffice is looked up on PATH.
    WriteOption(kOfficeProgramOption, dir + "uno.rtf");
    EXPECT_EQ(OfficeProgram(), QStandardPaths::findExecutable("soffice").toStdString());
    WriteOption(kOfficeProgramOption, "");
}

TEST(OfficeConverter, NoProgramMeansNotAvailable)
{
    tometest::ScopedEnv env;
    env.set("PATH", tometest::newScratchSubdir("emptypath"));
    WriteOption(kOfficeProgramOption, "");
    EXPECT_FALSE(OfficeConversionAvailable());
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TSofficeConverter office;
    EXPECT_EQ(office.Convert({"/tmp/a.rtf"}, {"/tmp/a.doc"}, "doc", {}, 3), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kOfficeUnavailableText);
}

} // namespace exportDialogTest
