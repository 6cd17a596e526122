/*
 * Handles the commands for independent frames: inserting one at the selected text box, changing
 * its properties, opening its page in the main editor and going back inside it. Insertion starts
 * from the selected box, while the other three first ask FloatingTarget which frame is meant.
 * Insertion and properties share one dialog, which exchanges the frame's object through its
 * "Object" property: null asks for a new one, an existing object is edited.
 */
#include "authoring/uFloatingCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uCommandScope.h"
#include "authoring/uPopupMenus.h"
#include "book/uNXHoggetto.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace {

const char* const kFloatDialog = "TFFloat";
const char* const kFloatPopup = "PopupMenuFloating";

// The page that holds a text box: the stored page its page surface shows.
int32_t FloatingHolderPage(QWidget* box)
{
    // Starts at the box itself and stops at the nearest page surface above it. A null box skips
    // the loop and gives 0.
    for (QWidget* w = box; w; w = w->parentWidget())
        if (auto* surface = qobject_cast<TNXHpage*>(w)) {
            if (const TNXHtesto* page = surface->StoredPage())
                return page->Index();
            return surface->StoredPageIndex();
        }
    return 0;
}

} // namespace

TFloatingCommands::TFloatingCommands(TMainForm& form) : TCommandGroup(form)
{
    setObjectName(QStringLiteral("FloatingCommands"));
    ConnectDialog({"FloatingButton", "Corniceindipendente1"}, kFloatDialog,
                  [this](QAction*) { FloatingButtonClick(); });
    ConnectDialog({"FloatProp", "ProprietaFloating", "ProprietaFloating1"}, kFloatDialog,
                  [this](QAction*) { ProprietaFloatingClick(); });
    Connect({"ToolbarButton974", "EditaFloating", "EditaFloating1"}, [this](QAction*) { EditaFloatingClick(); });
    Connect({"PrecFloating", "Precedente1", "Precedente2"}, [this](QAction*) { PrecedenteFloatClick(); });
}

// Accepts the frame itself or a control shown inside it, and returns null for null or for a
// control outside such a frame.
TMyyFloating* TFloatingCommands::FloatingOf(QObject* control)
{
    if (auto* floating = qobject_cast<TMyyFloating*>(control))
        return floating;
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget)
        return nullptr;
    // The frame set that shows the control, and the independent frame
    // that owns that frame set.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (dynamic_cast<TNXHCustomFrameSet*>(w))
            return qobject_cast<TMyyFloating*>(w->parentWidget());
    return nullptr;
}

TMyyFloating* TFloatingCommands::FloatingTarget()
{
    // A control kept by the popup menu wins over the selection, even when it belongs to no frame
    // and the result is null.
    if (QObject* control = KeptPopupControl(m_form.Popup(kFloatPopup), true))
        return FloatingOf(control);
    TInsiemeCornici* editor = m_form.Editor();
    return editor ? qobject_cast<TMyyFloating*>(editor->SelectedControl()) : nullptr;
}

void TFloatingCommands::FloatingButtonClick()
{
    if (!TextAttributes())
        return;
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    // A QPointer turns null if the box is destroyed while the modal dialog runs, which the test
    // before the insertion relies on.
    const QPointer<TNXHbox> box = SelectedBox();
    auto dialog = DialogFactories::Create(kFloatDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    dialog->setProperty("Object", ObjectValue(nullptr));
    // The frame may not show the page that will hold it.
    dialog->setProperty("ExcludedPage", FloatingHolderPage(box));
    if (dialog->exec() != QDialog::Accepted)
        return;
    // Read before the dialog is destroyed, since the property goes with it.
    TNXHoggetto* made = ObjectOf(dialog->property("Object"));
    dialog.reset();
    // Owns just an object that is not registered, so each early end or failed insertion deletes
    // it. A registered object is left alone.
    std::unique_ptr<TNXHoggetto> owned(made && !made->Registered() ? made : nullptr);
    TNXHTextAttributes* text = TextAttributes();
    // The selection must still be the box the dialog was opened for, because InsertObject works on
    // the current text attributes. Ownership is given up after a successful insertion; releasing
    // earlier would leak the object on failure.
    if (made && box && SelectedBox() == box && text && text->InsertObject(made, true))
        owned.release(); // the paragraph keeps it
}

void TFloatingCommands::ProprietaFloatingClick()
{
    if (m_form.HelpViewerMode())
        return;
    TMyyFloating* floating = FloatingTarget();
    if (floating && floating->Object()) {
        // Lasts for this block, so it covers the whole time the dialog is open.
        TReminderPause pause(m_form.SaveReminderAllowed);
        if (auto dialog = DialogFactories::Create(kFloatDialog, &m_form, m_form.Editor())) {
            dialog->setProperty("Object", ObjectValue(floating->Object()));
            // Passed as QObject*, so the receiver must read the same type from the variant and
            // cast it back.
            dialog->setProperty("Control", QVariant::fromValue(static_cast<QObject*>(floating)));
            dialog->exec();
        }
    }
    Refocus();
}

void TFloatingCommands::EditaFloatingClick()
{
    if (m_form.HelpViewerMode())
        return;
    TMyyFloating* floating = FloatingTarget();
    TInsiemeCornici* editor = m_form.Editor();
    // Moves the main editor to the page that the frame shows at this moment, which may differ from
    // the one it first opened with.
    if (floating && floating->InnerView() && editor)
        editor->JumpToPage(floating->InnerView()->MainPageNumber());
}

void TFloatingCommands::PrecedenteFloatClick()
{
    // The going back happens in the frame's own view, so the main editor keeps its page. The focus
    // returns to the page even when no frame was found.
    if (TMyyFloating* floating = FloatingTarget(); floating && floating->InnerView())
        floating->InnerView()->ShowLastVisited();
    Refocus();
}
