#pragma once
// The Insert menu's object commands, the insertions toolbar and the page
// view's picture-from-clipboard event: each runs the dialog that makes the
// object and inserts it at the caret of the selected text box. Dialogs of
// the dialog factory registry and their properties:
// - "TFimmagini": "Mode" 4, "RBfloat" (the floating choice preselected);
//   after OK "ChosenObjects" (a list of image objects as void*); or "Mode"
//   3 with "StartFile", after OK "ChosenObject";
// - "TFnewTab": after OK "NewTable";
// - "TFmultimedia": "ActivePage" ("TSmulti" or "TabSheet1"), "EditObject"
//   (nil: a new one), "PrototypeId" (-1), "NXHsetLib" (the component
//   library, void*); after OK "EditObject"; result 3
//   runs the picture command, 4 the Flash entry;
// - "TFimgFromClip": "InputFile" (empty: the clipboard); after OK
//   "ClipImage";
// - "TFPropImm": "PictureObject" (nil: a new one), "SourceImage" or
//   "InitialImage"; after OK
//   "PictureObject".
// An unregistered object that a dialog answers is handed over to the
// command (the page keeps it once inserted; the dialog must not free it).
#include "authoring/uCommandGroup.h"

#include <string>

class TInsertCommands : public TCommandGroup {
public:
    explicit TInsertCommands(TMainForm& form);

    void InsertPictures(QAction* sender);
    void InsertTable();
    void InsertMultimedia(QAction* sender);
    void InsertCustomComponent();
    // A picture file dropped on the page: the picture dialog on that file,
    // then the new picture's properties; placed inline at the caret.
    void InsertDroppedPicture(const std::string& file);
    // The page view's event: `object` comes in as the picture object to
    // fill (nil for a new one) and goes out as the one made.
    void EditorImageFromClip(TNXHoggetto*& object);

private:
    // The guarded start of an insert command: the text attributes of the
    // selected text box, or nil when the command does nothing.
    bool Ready() const;
    bool InsertAtCaret(TNXHoggetto* object);
    // The multimedia dialog on a tab, its object inserted on OK; its result.
    int RunMediaDialog(const char* tab, bool custom);
};
