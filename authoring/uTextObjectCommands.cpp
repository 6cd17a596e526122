/*
 * Lets the user make or edit an object in a modal dialog and inserts it into the active text box.
 * The three menu groups share one dialog and differ just in the tag that picks its first tab.
 * InsertTextObject also settles who owns the object afterwards.
 */
#include "authoring/uTextObjectCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHoggetto.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace {
const char* const kTextObjectDialog = "TFcommenti";
}

TTextObjectCommands::TTextObjectCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Inmezzoaltesto1", "Javascriptinmezzoaltesto1"}, kTextObjectDialog,
                  [this](QAction*) { InsertTextObject(0); });
    ConnectDialog({"Annotazioni1"}, kTextObjectDialog, [this](QAction*) { InsertTextObject(1); });
    ConnectDialog({"Lanciafinestre1"}, kTextObjectDialog, [this](QAction*) { InsertTextObject(2); });
}

void TTextObjectCommands::InsertTextObject(int tag)
{
    if (!m_form.Editor() || !m_form.Editor()->GetActiveTextBox())
        return;
    TCommandScope scope(m_form);
    if (!scope)
        return;
    // The dialog runs its own event loop, in which the box could be destroyed; the pointer then
    // reads null.
    const QPointer<TNXHbox> box = m_form.Editor()->GetActiveTextBox();
    auto dialog = DialogFactories::Create(kTextObjectDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    dialog->setProperty("StartTab", tag);
    if (dialog->exec() != QDialog::Accepted)
        return;
    TNXHoggetto* made = ObjectOf(dialog->property("EditedObject"));
    // An unregistered object belongs to this method until the insertion succeeds. If the box is
    // gone or refuses it, the object is deleted here; a registered one is left alone.
    std::unique_ptr<TNXHoggetto> owned(made && !made->Registered() ? made : nullptr);
    if (made && box && box->GetTextAttributes()->InsertObject(made, true))
        owned.release(); // the paragraph keeps it
}
