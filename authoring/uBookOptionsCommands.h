#pragma once
// The commands over the book as a whole: its options and global page
// passwords (one dialog), and the spelling checks of the page and of the
// book through the speller's dialog.
#include "authoring/uCommandGroup.h"

class TBookOptionsCommands : public TCommandGroup {
public:
    explicit TBookOptionsCommands(TMainForm& form);

    // The book options dialog, opened on its passwords tab when asked.
    void BookOptions(bool passwords);
    // The spelling dialog over the page shown, or over every page.
    void CheckSpelling(bool wholeBook);
};
