#pragma once
// The program options commands: they open the program options dialog
// ("TFopzProg", from the dialog factory registry) modally on its editor
// sheet or (the Publish menu's options) on its browser sheet "TSbrowse";
// after the editor sheet the speller is set up again. The dialog reads the
// property "formLim" (the window's form limit) and "ActivePage" (the
// sheet); after OK the window takes the
// form limit back, and the dialog's ProgramOptionsSaved signal makes the
// window load the options again.
#include "authoring/uCommandGroup.h"

class TOptionsCommands : public TCommandGroup {
public:
    explicit TOptionsCommands(TMainForm& form);

    void ProgramOptions(const char* sheet);
    // The speller from the options; the spelling items enabled exactly
    // when it is ready.
    void SetUpSpellerAgain();
};
