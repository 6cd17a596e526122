#pragma once
// The program options command: it opens the program options dialog
// ("TFopzProg", from the dialog factory registry) modally on its editor
// sheet. The dialog reads the property "formLim" (the window's form limit)
// and "ActivePage" (the sheet, "TSeditor"); after OK the window takes the
// form limit back, and the dialog's ProgramOptionsSaved signal makes the
// window load the options again.
#include "authoring/uCommandGroup.h"

class TOptionsCommands : public TCommandGroup {
public:
    explicit TOptionsCommands(TMainForm& form);

    void ProgramOptions(const char* sheet);
};
