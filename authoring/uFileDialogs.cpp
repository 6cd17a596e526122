/*
 * Turns a request into a save or open dialog and returns the user's choice as a plain answer. A
 * runner set through SetFileDialogRunner takes the whole request instead, and its answer goes back
 * unaltered.
 */
#include "authoring/uFileDialogs.h"

#include "foundation/DialogsNew.h"

namespace {
TFileDialogRunner& Runner()
{
    // Built on first use and empty at the start. An empty std::function tests false, so passing
    // one to SetFileDialogRunner brings the real dialogs back.
    static TFileDialogRunner runner;
    return runner;
}
} // namespace

void SetFileDialogRunner(TFileDialogRunner runner)
{
    Runner() = std::move(runner);
}

TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request)
{
    if (Runner())
        return Runner()(request);
    TFileDialogAnswer answer;
    if (request.save) {
        TKovoSaveDialog dialog;
        dialog.SetDefaultExt(request.defaultExt);
        dialog.SetFilter(request.filter);
        dialog.SetFilterIndex(request.filterIndex);
        dialog.SetInitialDir(request.initialDir);
        dialog.SetFileName(request.fileName);
        TOpenOptions options {ofHideReadOnly};
        if (request.overwritePrompt)
            options.Include(ofOverwritePrompt);
        dialog.SetOptions(options);
        answer.ok = dialog.Execute();
        answer.fileName = dialog.FileName();
        answer.filterIndex = dialog.FilterIndex();
    } else {
        // The open branch reads neither defaultExt nor filterIndex, and the answer's filterIndex
        // stays 1.
        TKoOpenDialog dialog;
        dialog.SetFilter(request.filter);
        dialog.SetInitialDir(request.initialDir);
        dialog.SetFileName(request.fileName);
        TOpenOptions options {ofHideReadOnly};
        if (request.mustExist)
            options.Include(ofFileMustExist);
        dialog.SetOptions(options);
        answer.ok = dialog.Execute();
        answer.fileName = dialog.FileName();
    }
    // An accepted dialog without a name counts as cancelled, so ok from a real dialog means
    // fileName is not empty.
    if (answer.fileName.empty())
        answer.ok = false;
    return answer;
}
