#include "dialogs/uFiles.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHtext.h"
#include "dialogs/uDialogControls.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "platform/Process.h"
#include "platform/ProgramKind.h"
#include "platform/QtText.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <array>

namespace {

using tome::text::qs;
using tome::text::ss;

std::function<int(TFFiles&)>& FilesRunner()
{
    static std::function<int(TFFiles&)> runner;
    return runner;
}

std::function<std::string(const std::string&)>& FilesSaveChooser()
{
    static std::function<std::string(const std::string&)> chooser;
    return chooser;
}

std::string FilesBaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FilesExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : tome::text::asciiLower(name.substr(dot));
}

} // namespace

void TFFiles::SetRunner(std::function<int(TFFiles&)> runner) { FilesRunner() = std::move(runner); }

void TFFiles::SetSaveChooser(std::function<std::string(const std::string&)> chooser)
{
    FilesSaveChooser() = std::move(chooser);
}

bool TFFiles::IsProgram(const std::string& name, const std::string& head)
{
    static const std::array<const char*, 30> kinds = {
        ".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".msi", ".cpl", ".vbs", ".vbe", ".js",  ".jse", ".wsf", ".wsh", ".ps1",
        ".sh",  ".bash", ".zsh", ".csh", ".py", ".pl",  ".rb",  ".php", ".jar", ".desktop", ".run", ".bin", ".appimage", ".lnk", ".reg"};
    const std::string ext = FilesExtension(name);
    for (const char* k : kinds)
        if (ext == k)
            return true;
    return head.rfind("#!", 0) == 0 || head.rfind("\x7F" "ELF", 0) == 0 || head.rfind("MZ", 0) == 0;
}

TFFiles::TFFiles(QWidget* parent) : QDialog(parent)
{
    InstallHelpKey(this);
    setObjectName("FFiles");
    setWindowTitle(QStringLiteral("Enlace al archivo"));
    Label1 = new QLabel(QStringLiteral("El enlace que se ha escogido apunta al archivo:"), this);
    Label1->setObjectName("Label1");
    LabelFile = new QLabel(this);
    LabelFile->setObjectName("LabelFile");
    Label2 = new QLabel(QStringLiteral("Escoger acci\u00F3n:"), this);
    Label2->setObjectName("Label2");
    Besegui = DialogButton(this, "Besegui", QStringLiteral("&Executar"));
    Bsalva = DialogButton(this, "Bsalva", QStringLiteral("&Guardar..."));
    Bsalva->setDefault(true);
    Bavanzate = DialogButton(this, "Bavanzate", QStringLiteral("A&vanzado..."));
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Besegui);
    buttons->addWidget(Bsalva);
    buttons->addWidget(Bavanzate);
    buttons->addStretch();
    buttons->addWidget(BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LabelFile);
    layout->addWidget(Label2);
    layout->addLayout(buttons);
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(Besegui, &QPushButton::clicked, this, [this] { BeseguiClick(); });
    connect(Bsalva, &QPushButton::clicked, this, [this] { BsalvaClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    connect(Bavanzate, &QPushButton::clicked, this, [this] {
        if (platform::isReadingProgram())
            return;
        std::unique_ptr<QDialog> options = DialogFactories::Create("TFopzProg", this, nullptr);
        if (!options)
            return;
        options->setProperty("ActivePage", QStringLiteral("TShelper"));
        options->exec();
    });
}

TFFiles::~TFFiles() = default;

std::string TFFiles::StoredName() const { return FileObject ? FilesBaseName(FileObject->GetFileName()) : std::string(); }

bool TFFiles::ProgramFile()
{
    const std::string data = FileObject ? FileObject->ReadDataBytes() : std::string();
    return IsProgram(StoredName(), data.substr(0, 4));
}

std::string TFFiles::Unpack()
{
    if (!FileObject)
        return {};
    const std::string path = FileObject->UnpackToDisk();
    if (path.empty())
        return {};
    // Nothing unpacked from a book may be run as a program.
    QFile file(qs(path));
    file.setPermissions(file.permissions()
                        & ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    return path;
}

bool TFFiles::Confirmed(const std::string& name) const
{
    return AskYesNo("\u00BFAbrir el archivo " + name + "?") == idYes;
}

int TFFiles::ShowDialog() { return FilesRunner() ? FilesRunner()(*this) : exec(); }

void TFFiles::OpenIncludedFile()
{
    if (!FileObject)
        return;
    LabelFile->setText(qs(StoredName()));
    // The reading program asks, whatever the book or the settings say.
    if (platform::isReadingProgram()) {
        ShowDialog();
        return;
    }
    const uint8_t action = FileObject->Rec().Get(RecFile::RunWithoutAsking);
    if (action == 1) {
        BeseguiClick();
        return;
    }
    if (action != 0)
        return;
    switch (GetExtensionAction(FilesExtension(StoredName()), 0)) {
    case 1:
        BsalvaClick();
        return;
    case 2:
        BeseguiClick();
        return;
    case 3:
        RunConfigured();
        return;
    case 0:
        ShowDialog();
        return;
    default:
        return;
    }
}

void TFFiles::RunConfigured()
{
    if (ProgramFile()) {
        BsalvaClick();
        return;
    }
    const std::string program = GetExtensionAppPath(FilesExtension(StoredName()));
    if (program.empty() || !Confirmed(StoredName()))
        return;
    const std::string path = Unpack();
    if (path.empty())
        return;
    if (platform::startProgram(program, {path}) < 0)
        ShowError("Error al abrir el archivo: " + FilesBaseName(path));
}

void TFFiles::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Bavanzate->setVisible(!platform::isReadingProgram());
    LabelFile->setText(qs(StoredName()));
    m_front->Start();
}

void TFFiles::BeseguiClick()
{
    if (!FileObject)
        return;
    // A program or a script is only saved.
    if (ProgramFile()) {
        BsalvaClick();
        return;
    }
    const std::string name = StoredName();
    if (!Confirmed(name)) {
        done(2);
        return;
    }
    const std::string path = Unpack();
    if (path.empty()) {
        ShowError("Error al abrir el archivo: " + name);
        done(2);
        return;
    }
    if (!platform::openDocument(path)) {
        ShowError("It seems the viewer for the file is not present. File: " + FilesBaseName(path));
        done(2);
        return;
    }
    done(1);
}

void TFFiles::BsalvaClick()
{
    if (!FileObject)
        return;
    const std::string name = StoredName();
    std::string target;
    if (FilesSaveChooser()) {
        target = FilesSaveChooser()(name);
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Todos los archivos (*.*)"));
        dialog.selectFile(qs(name));
        const std::string ext = FilesExtension(name);
        if (!ext.empty())
            dialog.setDefaultSuffix(qs(ext.substr(1)));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            target = ss(dialog.selectedFiles().front());
    }
    if (target.empty()) {
        done(1);
        return;
    }
    QDir().mkpath(QFileInfo(qs(target)).absolutePath());
    if (!FileObject->SaveDataToFile(target)) {
        ShowError("Error al guardar el archivo: " + target);
        return;
    }
    done(1);
}

void TFFiles::done(int result)
{
    m_front->Stop();
    QDialog::done(result);
}
