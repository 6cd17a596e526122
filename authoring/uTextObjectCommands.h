#pragma once
// The text objects placed at the caret ("TFcommenti" from the dialog
// factory registry): code in the text, annotations and window commands.
// The dialog reads "StartTab" (0 code, 1 annotation, 2 window command) and
// hands a new object back in "EditedObject".
#include "authoring/uCommandGroup.h"

class TTextObjectCommands : public TCommandGroup {
public:
    explicit TTextObjectCommands(TMainForm& form);

    void InsertTextObject(int tag);
};
