// The stub program: window states, the start of the reading program and
// the program entry.
//
// Unattended mode, for scripted installs and the end-to-end tests: with
// the environment variable TOMESFX_AUTO set, no window opens; the listing
// runs, then "&Instalar" is pressed at once with the folder named by
// TOMESFX_INSTALLDIR (the default folder when unset). Message boxes go to
// the standard error as "caption: text". The password dialog takes the
// lines of TOMESFX_PASSWORDS in turn (empty answers when they run out);
// the overwrite question is answered by TOMESFX_OVERWRITE: "yes", "no",
// "yesall" or "noall" (the last two tick "No volver a preguntar"; "no"
// when unset). The exit code is 0 when the install went through and the
// reading program, when there is one, started; else 2.
#include "uSFXmain.h"

#include "uSFXdialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <cstdio>

namespace sfx {

bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& dir)
{
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list, QString::fromStdString(dir));
}

std::string DefaultInstallFolder()
{
    std::string folder = "/tsc/";
    if (folder[0] == '/')
        folder = QDir::homePath().toStdString() + folder;
    return folder;
}

void TStubProgram::Opening()
{
    m_stub.OverwriteMode = 2;
    m_stub.ProcessArchive(m_window, true);
    m_stub.SetAllMarks();
}

bool TStubProgram::Install(std::string& folderText)
{
    if (m_state != psWaiting)
        return false;
    m_state = psInstalling;
    // The whole name is taken, however long; one the system cannot take is
    // refused with a message when its folder is made. A relative name is
    // made absolute here, once: the reading program starts from it after
    // the current folder has become the install folder.
    const std::string current = QDir::currentPath().toStdString();
    if (folderText.empty())
        folderText = current;
    else if (folderText[0] != '/')
        folderText = current + (current.empty() || current.back() == '/' ? "" : "/") + folderText;
    m_stub.InstallDir = folderText;
    m_stub.ProcessArchive(m_window, false);
    m_completed = m_stub.InstallSucceeded();
    // The reading program starts only after an install that went through.
    if (!m_stub.RunCommand.empty() && m_stub.InstallSucceeded()) {
        QDir::setCurrent(QString::fromStdString(m_stub.InstallDir));
        m_started = Starter && Starter(m_stub.RunProgram(), m_stub.RunArguments(), m_stub.InstallDir);
        if (!m_started) {
            m_window.MessageBox(m_stub.RunProgram(), "No se pudo ejecutar...");
            m_completed = false;
        }
    }
    m_state = psFinished;
    return true;
}

bool TStubProgram::Quit()
{
    if (m_state != psWaiting)
        return false;
    m_state = psFinished;
    return true;
}

namespace {

// The window of the unattended mode.
class TAutoWindow : public TStubWindow {
public:
    TAutoWindow()
    {
        const QString pw = qEnvironmentVariable("TOMESFX_PASSWORDS");
        if (!pw.isEmpty())
            m_passwords = pw.split('\n');
        m_overwrite = qEnvironmentVariable("TOMESFX_OVERWRITE", "no");
    }
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    std::string AskPassword() override
    {
        if (m_next < m_passwords.size())
            return m_passwords[m_next++].left(79).toStdString();
        return {};
    }
    bool AskOverwrite(const std::string&, bool& dontAskAgain) override
    {
        dontAskAgain = m_overwrite.endsWith("all");
        return m_overwrite.startsWith("yes");
    }
    void SetStatus(const std::string&) override {}
    void SetLicence(const std::string&) override {}
    void SetLabel(int, const std::string&) override {}
    void PostInstall() override {}

private:
    QStringList m_passwords;
    qsizetype m_next = 0;
    QString m_overwrite;
};

} // namespace

int RunStubProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool unattended = qEnvironmentVariableIsSet("TOMESFX_AUTO");
    const std::string own = QCoreApplication::applicationFilePath().toStdString();
    TSFXStub stub;
    auto box = [&](const std::string& text, const std::string& caption) {
        if (unattended)
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        else
            QMessageBox(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok)
                .exec();
    };
    if (!stub.OpenOwnFile(own)) {
        box(own, "No se pudo abrir...");
        return 1;
    }
    MakeCrcTable();
    int code = 0;
    if (unattended) {
        TAutoWindow window;
        TStubProgram program(stub, window);
        program.Opening();
        std::string folder = qEnvironmentVariable("TOMESFX_INSTALLDIR", QString::fromStdString(DefaultInstallFolder()))
                                 .toStdString();
        program.Install(folder);
        code = program.Completed() ? 0 : 2;
    } else {
        TStubMainDialog dialog(stub);
        dialog.exec();
    }
    if (!stub.CloseOwnFile())
        box("Error al cerrar...", "Error");
    return code;
}

} // namespace sfx
