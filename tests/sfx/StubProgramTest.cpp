// The stub program end to end (the real tomesfx with an archive behind
// it), and its dialogs through their widgets.
#include "SfxTestUtil.h"
#include "TestEnv.h"
#include "sfx/uSFXdialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace stubProgramTest {

using namespace sfx;
using namespace sfxtest;

namespace {

std::string S(const QString& q) { return q.toStdString(); }

// A reading program that writes its folder and arguments down.
const std::string kRecorder = "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";

// How an e-book is run: from which folder, with files limited to a size.
struct TRunOptions {
    QString workDir;
    rlim_t fileSizeLimit = 0;
    int timeoutMs = 60000;
};

// Runs an e-book unattended; returns its exit code (-1 when it did not end
// in time or crashed), stderr in *err.
int RunEbook(const QString& exe, const QString& installDir, QByteArray* err, const TRunOptions& options = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOMESFX_AUTO", "1");
    env.insert("TOMESFX_INSTALLDIR", installDir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    if (!options.workDir.isEmpty())
        p.setWorkingDirectory(options.workDir);
    if (const rlim_t limit = options.fileSizeLimit) {
        // Only the limit: the program itself meets it as a failed write.
        p.setChildProcessModifier([limit] {
            const rlimit files{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &files);
        });
    }
    p.start(exe, {});
    if (!p.waitForFinished(options.timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

#ifdef TOMESFX_PATH
// Writes an e-book of the stub program and the archive, cut short by
// cutBy bytes at its end; returns its path.
QString WriteEbookProgram(const QString& path, const std::string& zip, size_t cutBy = 0)
{
    std::string bytes = MakeEbook(ReadAll(TOMESFX_PATH), zip);
    bytes.resize(bytes.size() - cutBy);
    WriteAll(path, bytes);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}
#endif

std::string WaitForFile(const QString& path)
{
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    QThread::msleep(50);
    return QFile::exists(path) ? ReadAll(path) : std::string();
}

} // namespace

#ifdef TOMESFX_PATH
TEST(StubEndToEnd, InstallsAndStartsTheReadingProgram)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString src = tometest::newScratchSubdir("src");
    WriteAll(src + "/tomeviewer", kRecorder);
    WriteAll(src + "/!!licenseE.txt", "a=tomeviewer /INIT mi libro.nxh\r\nLicencia\r\n");
    WriteAll(src + "/mi libro.nxh", MixedBytes(200000, 8));
    ASSERT_EQ(RunTool("zip", {"-q", "-X", "-9", "a.zip", "tomeviewer", "!!licenseE.txt", "mi libro.nxh"}, src), 0);
    const std::string stub = ReadAll(TOMESFX_PATH);
    const std::string zip = ReadAll(src + "/a.zip");

    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = dir + "/libro.exe";
    WriteAll(exe, MakeEbook(stub, zip));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    const QString inst = dir + "/instalado";
    QByteArray err;
    EXPECT_EQ(RunEbook(exe, inst, &err), 0) << err.toStdString();
    EXPECT_EQ(WaitForFile(inst + "/args.txt"), S(inst) + "\n/INIT\nmi libro.nxh\n");
    EXPECT_TRUE(ReadAll(inst + "/mi libro.nxh") == MixedBytes(200000, 8));

    // A bare program name: "/INIT" and "/SELF=" with the e-book's path.
    WriteAll(src + "/!!licenseE.txt", "a=tomeviewer\r\nLicencia\r\n");
    ASSERT_EQ(RunTool("zip", {"-q", "-X", "b.zip", "tomeviewer", "!!licenseE.txt"}, src), 0);
    const QString exe2 = dir + "/otro.exe";
    WriteAll(exe2, MakeEbook(stub, ReadAll(src + "/b.zip")));
    QFile::setPermissions(exe2, QFile::permissions(exe2) | QFile::ExeOwner);
    const QString inst2 = dir + "/otro";
    EXPECT_EQ(RunEbook(exe2, inst2, &err), 0) << err.toStdString();
    EXPECT_EQ(WaitForFile(inst2 + "/args.txt"), S(inst2) + "\n/INIT\n/SELF=" + S(exe2) + "\n");

    // Cut short by more than 1023 bytes: the size message, a CRC error, and
    // the reading program is not started.
    const std::string whole = MakeEbook(stub, zip);
    const QString cut = dir + "/cortado.exe";
    WriteAll(cut, whole.substr(0, whole.size() - 5000));
    QFile::setPermissions(cut, QFile::permissions(cut) | QFile::ExeOwner);
    const QString inst3 = dir + "/cortado";
    EXPECT_EQ(RunEbook(cut, inst3, &err), 2);
    EXPECT_TRUE(err.contains("Error: Error en el tamaño del directorio. Repítase el download")) << err.toStdString();
    EXPECT_TRUE(err.contains("Error: Error CRC")) << err.toStdString();
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(inst3 + "/args.txt"));
    EXPECT_FALSE(QFile::exists(inst3 + "/mi libro.nxh"));

    // Cut by less: no size message.
    const QString cut2 = dir + "/poco.exe";
    WriteAll(cut2, whole.substr(0, whole.size() - 22));
    QFile::setPermissions(cut2, QFile::permissions(cut2) | QFile::ExeOwner);
    RunEbook(cut2, dir + "/poco", &err);
    EXPECT_FALSE(err.contains("Error en el tama")) << err.toStdString();
}

// Whole entries lost at the end of the archive, less than the size field
// notices: reported, not complete, and the reading program is not started.
TEST(StubEndToEnd, LostEntriesAreReportedAndNothingStarts)
{
    const std::string zip = StoredZip({{"!!licenseE.txt", "a=tomeviewer /INIT mi libro.nxh\r\nLicencia\r\n"},
                                       {"tomeviewer", kRecorder},
                                       {"mi libro.nxh", "libro"},
                                       {"notas.txt", "notas"}});
    const size_t cutBy = zip.size() - (zip.find("notas.txtnotas") - 30 + 12);
    ASSERT_LT(cutBy, 1023u);
    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = WriteEbookProgram(dir + "/libro.exe", zip, cutBy);
    QByteArray err;
    EXPECT_EQ(RunEbook(exe, dir + "/inst", &err), 2);
    EXPECT_TRUE(err.contains("Error: Error en el tamaño del directorio. Repítase el download")) << err.toStdString();
    QThread::msleep(300);
    EXPECT_EQ(ListFiles(dir + "/inst"), (QStringList{"!!licenseE.txt", "mi libro.nxh", "tomeviewer"}));
    EXPECT_FALSE(QFile::exists(dir + "/inst/args.txt"));
}

// A file larger than the system lets a file be (ulimit -f): the write
// that passes the limit fails and is told, the program ends with its
// failure code instead of being killed, and the reading program is not
// started.
TEST(StubEndToEnd, AFileSizeLimitIsToldAndNothingStarts)
{
    const std::string zip = StoredZip({{"!!licenseE.txt", "a=tomeviewer /INIT mi libro.nxh\r\nLicencia\r\n"},
                                       {"tomeviewer", kRecorder},
                                       {"mi libro.nxh", MixedBytes(300000, 3)}});
    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = WriteEbookProgram(dir + "/libro.exe", zip);
    QByteArray err;
    TRunOptions limited;
    limited.fileSizeLimit = 100 * 1024;
    EXPECT_EQ(RunEbook(exe, dir + "/inst", &err, limited), 2) << "(-1: killed or stuck) " << err.toStdString();
    EXPECT_TRUE(err.contains("Error al cerrar...")) << err.toStdString();
    EXPECT_TRUE(err.contains("mi libro.nxh")) << err.toStdString();
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(dir + "/inst/args.txt"));
}

// Sizes that would send the walk back to an earlier header: the program
// ends (it ran without end before) and reports the damage.
TEST(StubEndToEnd, WalkThatWouldLeadBackEnds)
{
    const uint64_t back = ~uint64_t(0) + 1 - 65; // from the second entry's data to offset 0
    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = WriteEbookProgram(dir + "/libro.exe", Zip64Zip({{"a", "uno", {}}, {"b", "dos", back}}));
    QByteArray err;
    EXPECT_EQ(RunEbook(exe, dir + "/inst", &err, {{}, 0, 20000}), 2);
    EXPECT_TRUE(err.contains("Error: Error en el tamaño del directorio. Repítase el download")) << err.toStdString();
    EXPECT_EQ(ListFiles(dir + "/inst"), QStringList{"a"});
}

// The install folder as given, relative or long: the files land in that
// very folder, and the reading program starts from it. A name the system
// cannot take is refused with a message, never cut.
TEST(StubEndToEnd, InstallFolderIsTakenWhole)
{
    const std::string zip = StoredZip(
        {{"!!licenseE.txt", "a=tomeviewer /INIT b.nxh\r\nLicencia\r\n"}, {"tomeviewer", kRecorder}, {"b.nxh", "b"}});
    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = WriteEbookProgram(dir + "/libro.exe", zip);
    const QString part(100, 'c');
    struct {
        const char* label;
        QString given;   // as typed
        QString folder;  // where the files land
    } cases[] = {
        {"relative", "rel/inst", dir + "/rel/inst"},
        {"long", dir + "/" + part + "/" + part + "/" + part, dir + "/" + part + "/" + part + "/" + part},
        {"long and relative", part + "/" + part + "/" + part + "/x", dir + "/" + part + "/" + part + "/" + part + "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray err;
        EXPECT_EQ(RunEbook(exe, c.given, &err, {dir}), 0) << err.toStdString();
        EXPECT_EQ(WaitForFile(c.folder + "/args.txt"), S(c.folder) + "\n/INIT\nb.nxh\n");
        EXPECT_EQ(ReadAll(c.folder + "/b.nxh"), "b");
    }
    // One folder name longer than the system takes.
    const QString tooLong = dir + "/largo/" + QString(300, 'n');
    QByteArray err;
    EXPECT_EQ(RunEbook(exe, tooLong, &err, {dir}), 2);
    EXPECT_TRUE(err.contains(("Error al cambiar de directorio: " + tooLong).toUtf8())) << err.toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(ListFiles(dir + "/largo").isEmpty());
}

// A reading program that does not start is reported.
TEST(StubEndToEnd, AStartThatFailsIsReported)
{
    const std::string zip = StoredZip({{"!!licenseE.txt", "a=noexiste /INIT b.nxh\r\nLicencia\r\n"}, {"b.nxh", "b"}});
    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = WriteEbookProgram(dir + "/libro.exe", zip);
    QByteArray err;
    EXPECT_EQ(RunEbook(exe, dir + "/inst", &err), 2);
    EXPECT_TRUE(err.contains(("No se pudo ejecutar...: " + dir + "/inst/noexiste").toUtf8())) << err.toStdString();
    EXPECT_EQ(ReadAll(dir + "/inst/b.nxh"), "b");
}

// An entry that declares 10 bytes and decodes to 16 MB, with files limited
// to 1 MB: refused by its size, not by a write that failed on the way.
TEST(StubEndToEnd, DecodingStopsAtTheDeclaredSize)
{
    const std::string zip = StoredZip({{"grande.bin", DeflateTextAndZeros("x", 16u << 20), 8, 10}, {"b.nxh", "b"}});
    const QString dir = tometest::newScratchSubdir("ebook");
    const QString exe = WriteEbookProgram(dir + "/libro.exe", zip);
    QByteArray err;
    EXPECT_EQ(RunEbook(exe, dir + "/inst", &err, {{}, 1u << 20}), 2);
    EXPECT_TRUE(err.contains("Error: Error CRC")) << err.toStdString();
    EXPECT_FALSE(err.contains("Error al cerrar")) << err.toStdString();
    EXPECT_EQ(ListFiles(dir + "/inst"), QStringList{"b.nxh"});
}
#endif

TEST(StubDialogs, PasswordDialogOnlyLeavesThroughOk)
{
    TStubPasswordDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Insertar Contraseña..."));
    EXPECT_EQ(dialog.Field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.Field()->maxLength(), 79);
    EXPECT_EQ(dialog.OkButton()->text(), "&OK");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    dialog.show();
    dialog.reject(); // Esc
    EXPECT_TRUE(dialog.isVisible());
    dialog.Field()->setText("secreto");
    dialog.OkButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Password(), "secreto");
}

TEST(StubDialogs, OverwriteQuestion)
{
    struct {
        bool yes, tick;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        TStubFileExistDialog dialog("libro.nxh");
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Confirmar la sustitución de..."));
        EXPECT_EQ(dialog.Text()->text(), QString::fromUtf8("libro.nxh...ya existe, ¿remplazar?"));
        EXPECT_TRUE(dialog.YesButton()->isDefault());
        EXPECT_EQ(dialog.YesButton()->text(), QString::fromUtf8("&Sí"));
        EXPECT_EQ(dialog.NoButton()->text(), "&No");
        EXPECT_EQ(dialog.DontAskBox()->text(), "No volver a p&reguntar");
        dialog.show();
        dialog.DontAskBox()->setChecked(c.tick);
        (c.yes ? dialog.YesButton() : dialog.NoButton())->click();
        EXPECT_EQ(dialog.Answer(), c.yes);
        EXPECT_EQ(dialog.DontAskAgain(), c.tick);
    }
}

namespace {

// The main window with its modal boxes answered by the test.
class TTestMainDialog : public TStubMainDialog {
public:
    using TStubMainDialog::TStubMainDialog;
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + "|" + text);
    }
    std::string AskPassword() override { return "clave"; }
    std::vector<std::string> messages;
};

} // namespace

TEST(StubDialogs, MainWindowListsInstallsAndStarts)
{
    const std::string zip =
        StoredZip({{"!!licenseE.txt", "a=tomeviewer /INIT b.nxh\r\nTexto de la licencia \x80"}, {"tomeviewer", "x"}});
    const QString path = tometest::newScratchSubdir("ebook") + "/e.exe";
    WriteAll(path, MakeEbook(std::string(3000, 'S'), zip));
    TSFXStub stub;
    ASSERT_TRUE(stub.OpenOwnFile(S(path), 3008));
    TTestMainDialog dialog(stub);
    std::vector<std::string> started;
    dialog.Program().Starter = [&](const std::string& p, const std::vector<std::string>& a, const std::string&) {
        started.push_back(p + " " + a.at(0) + " " + a.at(1));
        return true;
    };
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Configuración Elibro/Ebook"));
    EXPECT_EQ(dialog.FolderField()->text(), QString::fromStdString(DefaultInstallFolder()));
    EXPECT_EQ(dialog.InstallButton()->text(), "&Instalar");
    EXPECT_EQ(dialog.QuitButton()->text(), "S&alir");
    EXPECT_EQ(dialog.Label(100)->text(), QString::fromUtf8("&Ruta de Instalación:"));
    EXPECT_EQ(dialog.Label(132)->text(), ".");
    EXPECT_EQ(dialog.Label(120)->text(), "Si oprime Instalar, ");
    EXPECT_EQ(dialog.Label(121)->text(), "usted acepta esta licencia:");
    EXPECT_TRUE(dialog.LicenceBox()->isReadOnly());
    EXPECT_TRUE(dialog.StatusLine()->isReadOnly());
    dialog.show();
    for (int i = 0; i < 20 && dialog.LicenceBox()->toPlainText().isEmpty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(dialog.LicenceBox()->toPlainText(), QString::fromUtf8("Texto de la licencia €"));
    EXPECT_EQ(stub.OverwriteMode, 2);
    const QString inst = tometest::newScratchSubdir("inst");
    dialog.FolderField()->setText(inst);
    dialog.InstallButton()->click();
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_EQ(started, std::vector<std::string>{S(inst) + "/tomeviewer /INIT b.nxh"});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // "S&alir" before installing writes nothing.
    TSFXStub stub2;
    ASSERT_TRUE(stub2.OpenOwnFile(S(path), 3008));
    TTestMainDialog quit(stub2);
    quit.show();
    QCoreApplication::processEvents();
    const QString inst2 = tometest::newScratchSubdir("inst");
    quit.FolderField()->setText(inst2);
    quit.reject(); // Esc
    EXPECT_FALSE(quit.isVisible());
    EXPECT_TRUE(ListFiles(inst2).isEmpty());
}

// A folder typed in the window is taken whole, however long, and made
// absolute from the current folder before the install.
TEST(StubDialogs, FolderFieldTakesTheWholeName)
{
    const std::string zip = StoredZip({{"!!licenseE.txt", "a=tomeviewer /INIT b.nxh\r\nL"}, {"tomeviewer", "x"}});
    const QString path = tometest::newScratchSubdir("ebook") + "/e.exe";
    WriteAll(path, MakeEbook(std::string(3000, 'S'), zip));
    TSFXStub stub;
    ASSERT_TRUE(stub.OpenOwnFile(S(path), 3008));
    TTestMainDialog dialog(stub);
    std::vector<std::string> started;
    dialog.Program().Starter = [&](const std::string& p, const std::vector<std::string>&, const std::string&) {
        started.push_back(p);
        return true;
    };
    dialog.show();
    QCoreApplication::processEvents();
    const QString old = QDir::currentPath();
    const QString cwd = tometest::newScratchSubdir("cwd");
    QDir::setCurrent(cwd);
    const QString typed = QString(120, 'a') + "/" + QString(120, 'b') + "/" + QString(120, 'c');
    dialog.FolderField()->setText(typed);
    EXPECT_EQ(dialog.FolderField()->text(), typed);
    dialog.InstallButton()->click();
    QDir::setCurrent(old);
    const QString folder = cwd + "/" + typed;
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_EQ(dialog.FolderField()->text(), folder);
    EXPECT_EQ(ReadAll(folder + "/tomeviewer"), "x");
    EXPECT_EQ(started, std::vector<std::string>{S(folder) + "/tomeviewer"});
}

} // namespace stubProgramTest
