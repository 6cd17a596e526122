/*
 * Looks up a toolbar button's icon name in a fixed table and puts the theme's icon on the button's
 * action. ShowToolbarIcon relies on ToolbarIconName for the name and on the platform theme for the
 * picture. Its result tells the caller whether the icon was set.
 */
#include "authoring/uToolbarIcons.h"

#include "platform/IconTheme.h"

#include <QAction>
#include <QIcon>

namespace {

// Both names are string literals, so the pointers handed out stay valid for the whole run.
struct TToolbarIcon {
    const char* button;
    const char* icon;
};

// Buttons with a picture, by freedesktop icon names. A button missing here,
// or whose icon the theme lacks, shows its caption.
const TToolbarIcon kToolbarIcons[] = {
    // file
    {"NewButton", "document-new"},
    {"BFileOpen", "document-open"},
    {"BfileSave", "document-save"},
    {"PrintButton", "document-print"},
    {"EditButton", "document-print-preview"},
    // edit
    {"UndoButton", "edit-undo"},
    {"RedoButton", "edit-redo"},
    {"CutButton", "edit-cut"},
    {"CopyButton", "edit-copy"},
    {"PasteButton", "edit-paste"},
    {"CercaKeyButton", "edit-find"},
    {"NuovaPagina", "list-add"},
    {"BpropPagina", "document-properties"},
    // format
    {"FontButton", "preferences-desktop-font"},
    {"BoldButton", "format-text-bold"},
    {"ItalicButton", "format-text-italic"},
    // paragraphs
    {"LeftAlign", "format-justify-left"},
    {"CenterAlign", "format-justify-center"},
    {"RightAlign", "format-justify-right"},
    {"Justify", "format-justify-fill"},
    {"BulletsButton", "format-list-unordered"},
    {"NumberButton", "format-list-ordered"},
    {"RiduciRientroButton", "format-indent-less"},
    {"AumentaRientroButton", "format-indent-more"},
    // pages visited
    {"BPrecedente", "go-previous"},
    {"Bseguente", "go-next"},
    {"CoverButton", "go-home"},
    // insertions
    {"LinkButton", "insert-link"},
    {"ImageButton", "insert-image"},
    {"TableButton", "insert-table"},
    // picture, floating frame, table
    {"ImageProp", "document-properties"},
    {"FloatProp", "document-properties"},
    {"PrecFloating", "go-previous"},
    {"TableProp", "document-properties"},
};

} // namespace

const char* ToolbarIconName(const std::string& button)
{
    // The match is exact, case included, and the first entry wins, so a second row for the same
    // button would have no effect. Icons may repeat: "ImageProp" and "TableProp" both give
    // "document-properties".
    for (const TToolbarIcon& entry : kToolbarIcons)
        if (button == entry.button)
            return entry.icon;
    return nullptr;
}

bool ShowToolbarIcon(QAction* action, const std::string& button)
{
    const char* name = ToolbarIconName(button);
    if (!action || !name)
        return false;
    const QIcon icon = platform::ThemeIcon(name);
    // Checked before the action is touched, so on a false return it keeps whatever icon and
    // caption it had.
    if (icon.isNull())
        return false;
    action->setIcon(icon);
    return true;
}
