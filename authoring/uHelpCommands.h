#pragma once
// The Help menu's about box and the web page of picture-editing programs.
// The about box ("TFabout" from the dialog factory registry) opens modally
// with its OK button shown; it reads the properties "ShowOk" and
// "OkCaption".
#include "authoring/uCommandGroup.h"

#include <string>

class THelpCommands : public TCommandGroup {
public:
    explicit THelpCommands(TMainForm& form);

    // `fromMainWindow`: asked for by the main window itself (its dialogs'
    // about items) rather than by the menu: the button reads "Cerrar".
    void HelpAbout(bool fromMainWindow);
    void DownloadImageEditingSoftware();

    // The maker's page about picture-editing programs.
    static std::string ImageEditingPage();
};
