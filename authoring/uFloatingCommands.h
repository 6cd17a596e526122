#pragma once
// The main window's independent frame commands: insert a new independent
// frame at the caret, open the properties of one, make the editor show the
// page an independent frame shows, and step back in it. The dialog comes
// from the dialog factory registry ("TFFloat"): "Object" (nil for a new
// frame; after OK the object made, handed over to the command), "Control"
// (the frame's control) and "ExcludedPage" (the page that holds the frame).
#include "authoring/uCommandGroup.h"

class QObject;
class TMyyFloating;

class TFloatingCommands : public TCommandGroup {
public:
    explicit TFloatingCommands(TMainForm& form);

    // The independent frame a command acts on: the one the independent
    // frame popup was opened on, or the one whose inner view holds the
    // control it was opened on (the popup then forgets it); otherwise the
    // editor's selected control when it is an independent frame.
    TMyyFloating* FloatingTarget();
    // The independent frame whose inner view holds the control, or the
    // control itself when it is one.
    static TMyyFloating* FloatingOf(QObject* control);

    void FloatingButtonClick();
    void ProprietaFloatingClick();
    void EditaFloatingClick();
    void PrecedenteFloatClick();
};
