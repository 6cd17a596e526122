/*
 * Copies a font description field by field into a destination picked by its run-time type; a type
 * it does not know goes to the base class's AssignTo.
 */
#include "textengine/u3MyFont.h"

#include "platform/Font.h"

void TMyFont::AssignTo(TPersistent& dest) const
{
    if (auto* font = dynamic_cast<TFont*>(&dest)) {
        font->Name = Name;
        font->Size = Size;
        font->Style = Style;
        font->Color = Color;
        return;
    }
    if (auto* my = dynamic_cast<TMyFont*>(&dest)) {
        my->Name = Name;
        my->Style = Style;
        my->Color = Color;
        my->Size = Size;
        my->Position = Position;
        return;
    }
    TPersistent::AssignTo(dest);
}
