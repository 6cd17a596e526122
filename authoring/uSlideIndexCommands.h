#pragma once
// The slide show editor ("&Diapositivas..." of the Hypertext menu) and the
// contents insertion ("Contenidos..." of the Insert menu). Dialogs of the
// dialog factory registry and their properties:
// - "TFslides": "StartPage" (the page object shown in the editor, void*);
//   the dialog writes the chain into the book's page records on OK;
// - "TFindice": after OK "Entries" (maps of "text", the entry "level.text"
//   as book bytes, and "object", the page object as void* or nil), "Mode"
//   and "Eframe".
#include "authoring/uCommandGroup.h"

class TSlideIndexCommands : public TCommandGroup {
public:
    explicit TSlideIndexCommands(TMainForm& form);

    void Slides1Click();
    void Indice1Click();
};
