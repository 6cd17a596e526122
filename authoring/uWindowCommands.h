#pragma once
// The Options menu's window list ("TFFinestre"), toolbar visibility
// ("TFtoolbar") and e-mail settings ("TFemail"), each a modal dialog of the
// dialog factory table with no properties.
#include "authoring/uCommandGroup.h"

class TWindowCommands : public TCommandGroup {
public:
    explicit TWindowCommands(TMainForm& form);

    void Finestre1Click();
    void Toolbars1Click();
    void Emailoptions1Click();

private:
    void RunDialog(const char* name, unsigned scopeOptions);
};
