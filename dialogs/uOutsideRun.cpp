/*
 * Finds the program for a file and starts it through TProcDoneThread, which gets the caller's
 * handler. OpenWithEditor takes its command from FindEditorFor, which looks at the file's
 * extension and may ask the user through ChooseApplication; RunProgramWith is given its program
 * directly. An empty command or program ends in nullptr and nothing is started.
 */
#include "dialogs/uOutsideRun.h"

#include "foundation/u3Utils_settings.h"
#include "platform/QtText.h"
#include "tools/uATShell.h"
#include "tools/uProcDoneThread.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The function-local static is built on first use, so the chooser can be set at any point of
// start-up; while it is empty, ChooseApplication opens the file dialog.
std::function<std::string()>& OutsideChooser()
{
    static std::function<std::string()> chooser;
    return chooser;
}

// The result has its dot and is in lower case: "Photo.PNG" gives ".png", and a name without a
// suffix gives an empty string.
std::string OutsideExtension(const std::string& file)
{
    const QString suffix = QFileInfo(tome::text::qs(file)).suffix();
    return suffix.isEmpty() ? std::string() : "." + tome::text::asciiLower(tome::text::ss(suffix));
}

// The final slash is kept, so "/a.png" gives "/" rather than an empty folder. A path without a
// slash gives an empty string.
std::string OutsideFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> OutsideChosen()
{
    const std::string program = ChooseApplication();
    return program.empty() ? std::vector<std::string>{} : std::vector<std::string>{program};
}

} // namespace

void SetApplicationChooser(std::function<std::string()> chooser) { OutsideChooser() = std::move(chooser); }

std::string ChooseApplication()
{
    if (OutsideChooser())
        return OutsideChooser()();
    return tome::text::ss(QFileDialog::getOpenFileName(nullptr, QString::fromUtf8("Escoja una aplicaci\xC3\xB3n:")));
}

std::vector<std::string> FindEditorFor(const std::string& file)
{
    const std::string extension = OutsideExtension(file);
    switch (GetExtensionAction(extension, 2)) {
    case 0:
        return OutsideChosen();
    case 1:
    case 2: {
        TATShell shell;
        shell.SetExtension(extension);
        std::vector<std::string> command = extension.empty() ? std::vector<std::string>{}
                                                             : shell.GetAssociatedCommand();
        if (command.empty())
            return OutsideChosen();
        return command;
    }
    // Unlike actions 1 and 2, an unset program here does not lead to the chooser; the command is
    // empty.
    case 3: {
        const std::string program = GetExtensionAppPath(extension);
        return program.empty() ? std::vector<std::string>{} : std::vector<std::string>{program};
    }
    default:
        return {};
    }
}

TProcDoneThread* OpenWithEditor(const std::string& file, std::function<void()> handler)
{
    std::vector<std::string> command = FindEditorFor(file);
    if (command.empty())
        return nullptr;
    // The front of the command is the program; it is taken off so that its own arguments go first
    // and the file last.
    const std::string program = command.front();
    command.erase(command.begin());
    command.push_back(file);
    return TProcDoneThread::Start(program, command, OutsideFolder(file), std::move(handler));
}

TProcDoneThread* RunProgramWith(const std::string& program, const std::vector<std::string>& parameters,
                                const std::string& file, std::function<void()> handler)
{
    if (program.empty())
        return nullptr;
    if (!file.empty() && !parameters.empty()) {
        std::vector<std::string> arguments = parameters;
        arguments.push_back(file);
        return TProcDoneThread::Start(program, arguments, OutsideFolder(file), std::move(handler));
    }
    return TProcDoneThread::Start(program, parameters, OutsideFolder(program), std::move(handler));
}

bool StopWaiting(QPointer<TProcDoneThread>& waiter)
{
    // A QPointer turns null when its object is destroyed, so a waiter that is already gone is
    // skipped.
    if (waiter)
        waiter->StopWaiting();
    waiter.clear();
    return true;
}
