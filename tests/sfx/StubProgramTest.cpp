// The stub program end to end (the real tomesfx with an archive behind
// it), and its dialogs through their widgets.
#include "SfxTestUtil.h"
#include "TestEnv.h"
#include "sfx/uSFXdialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

using namespace sfx;
using namespace sfxtest;

namespace {

std::string S(const QString& q) { return q.toStdString(); }

// A reading program that writes its folder and arguments down.
const std::string kRecorder = "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";

// Runs an e-book unattended; returns its exit code, stderr in *err.
int RunEbook(const QString& exe, const QString& installDir, QByteArray* err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOMESFX_AUTO", "1");
    env.insert("TOMESFX_INSTALLDIR", installDir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(exe, {});
    p.waitForFinished(60000);
    *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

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
