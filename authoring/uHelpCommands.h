#pragma once
// The Help menu: the about box, the help book started in a second
// instance of the program, the examples opened in this window, the maker's
// web pages, and the help that the F1 key and the help buttons of every
// window ask for (the window sets itself as the HelpRequest handler).
// The about box ("TFabout" from the dialog factory registry) opens modally
// with its OK button shown; it reads the properties "ShowOk" and
// "OkCaption".
#include "authoring/uCommandGroup.h"

#include <string>

class QWidget;

class THelpCommands : public TCommandGroup {
public:
    explicit THelpCommands(TMainForm& form);
    ~THelpCommands() override;

    // `fromMainWindow`: asked for by the main window itself (its dialogs'
    // about items) rather than by the menu: the button reads "Cerrar".
    void HelpAbout(bool fromMainWindow);
    void DownloadImageEditingSoftware();

    // The help book in a second instance of the program, started in
    // help-viewer mode; a missing book is named in a box and the online
    // help opens instead.
    void Help1Click();
    // The same, but not in help-viewer mode.
    void Esempi1Click();
    // The help book opened in this window like any file.
    void OpenHelpBookInEditor();
    // What F1 and the help buttons of the windows end in.
    void OpenHelp(QWidget* asker);
    void OpenOnlineHelp();
    void OtherProducts();

    // The help book: "indexE.nxh" in the examples folder, else
    // "quick_indexE.nxh" there, else "index.nxh" there (returned even when
    // it is missing too).
    static std::string HelpBookPath();
    // The box that names a missing help book.
    static std::string MissingHelpText(const std::string& path);
    // The maker's pages: picture-editing programs, its other programs, the
    // online help, the forum and the contact page.
    static std::string ImageEditingPage();
    static std::string OtherProductsPage();
    static std::string OnlineHelpPage();
    static std::string ForumPage();
    static std::string ContactPage();
};
