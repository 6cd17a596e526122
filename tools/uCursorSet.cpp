/*
 * Turns the cursor option into a picture-name prefix and installs the pictures so named under
 * fixed screen-cursor numbers.
 */
#include "tools/uCursorSet.h"

#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "platform/ScreenCursors.h"
#include "textengine/uNXHbox_cursors.h"

#include <exception>

bool LoadCursorSet()
{
    // The prefix stays empty for any value but 1, 2 or 3, so an unknown choice gives the plain
    // set.
    const std::string choice = ReadOption("Cursors");
    std::string prefix;
    if (choice == "1")
        prefix = "B";
    else if (choice == "2")
        prefix = "S";
    else if (choice == "3")
        prefix = "G";
    try {
        const char* const hands[] = {"HANDPNT", "EDITHAND", "DEFMANO", "DEFMANOZ"};
        const int numbers[] = {2, 4, 5, 8};
        // Choice 2, for example, puts SHANDPNT in cursor 2 and SEDITHAND in cursor 4.
        for (int i = 0; i < 4; ++i)
            platform::SetScreenCursor(numbers[i], CursorPicture(prefix + hands[i]));
        if (prefix.empty()) {
            platform::ClearScreenCursor(9);
            platform::SetEditCursorId(platform::kSystemTextCursor);
        } else {
            platform::SetScreenCursor(9, CursorPicture(prefix + "EDIT"));
            platform::SetEditCursorId(9);
        }
        platform::SetScreenCursor(6, CursorPicture("GRABBR"));
        platform::SetScreenCursor(7, CursorPicture("FIST"));
    } catch (const std::exception&) {
        // Cursors installed before the throw stay; nothing here puts the earlier ones back.
        ShowError("Error with cursors!");
        return false;
    }
    return true;
}
