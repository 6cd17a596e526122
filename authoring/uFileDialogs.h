#pragma once
// The open and save dialogs of the file commands, run through one function
// that tests replace to answer them without a person.
#include <functional>
#include <string>

struct TFileDialogRequest {
    bool save = false;
    std::string filter;        // "description|pattern|..." pairs
    std::string defaultExt;
    std::string initialDir;
    std::string fileName;
    int filterIndex = 1;
    bool overwritePrompt = false;
    // An open dialog that takes only a file it finds. Off where the
    // command itself says why a file cannot be opened (a folder that
    // refuses the user is no missing file).
    bool mustExist = true;
};

struct TFileDialogAnswer {
    bool ok = false;
    std::string fileName;
    int filterIndex = 1;
};

// Runs the dialog (the program's book file dialogs unless replaced).
TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request);

// Test seam: while set, RunFileDialog asks it instead of showing a dialog.
using TFileDialogRunner = std::function<TFileDialogAnswer(const TFileDialogRequest&)>;
void SetFileDialogRunner(TFileDialogRunner runner);
