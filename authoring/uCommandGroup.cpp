/*
 * Ties menu and toolbar actions to handlers and works out which box or object a command acts on.
 * Derived groups register names once; the dialog entries are also remembered, so that a later
 * refresh can follow the dialog registry. Actions, the editor and the selection may be absent, and
 * the helpers then skip the work or return null.
 */
#include "authoring/uCommandGroup.h"

#include "authoring/u3MainForm.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QVariant>

TCommandGroup::TCommandGroup(TMainForm& form) : QObject(&form), m_form(form) {}

// The handler is copied into every connection. The group is the context object, so its connections
// end when it is destroyed.
void TCommandGroup::Connect(std::initializer_list<const char*> names, std::function<void(QAction*)> handler)
{
    for (const char* name : names) {
        QAction* item = m_form.Item(name);
        if (!item)
            continue;
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [item, handler] { handler(item); });
    }
}

void TCommandGroup::ConnectDialog(std::initializer_list<const char*> names, const char* dialog,
                                  std::function<void(QAction*)> handler, bool described)
{
    // Connect enables the entries, so the state must be set after it. A described entry starts
    // disabled even when its dialog is registered.
    Connect(names, std::move(handler));
    for (const char* name : names)
        if (QAction* item = m_form.Item(name)) {
            m_dialogItems.push_back({item, dialog, described});
            item->setEnabled(!described && DialogFactories::Registered(dialog));
        }
}

void TCommandGroup::RefreshDialogItems(bool enable)
{
    for (const TDialogItem& entry : m_dialogItems) {
        if (!entry.item)
            continue;
        // With enable false, a registered entry keeps its state; this pass never disables it.
        if (!DialogFactories::Registered(entry.dialog))
            entry.item->setEnabled(false);
        else if (enable && !entry.described)
            entry.item->setEnabled(true);
    }
}

TNXHbox* TCommandGroup::SelectedBox() const
{
    TInsiemeCornici* editor = m_form.Editor();
    return editor ? dynamic_cast<TNXHbox*>(editor->SelectedControl()) : nullptr;
}

TNXHTextAttributes* TCommandGroup::TextAttributes() const
{
    TNXHbox* box = SelectedBox();
    return box ? box->GetTextAttributes() : nullptr;
}

TNXHParaAttributes* TCommandGroup::ParaAttributes() const
{
    TNXHbox* box = SelectedBox();
    return box ? box->GetParaAttributes() : nullptr;
}

QVariant TCommandGroup::ObjectValue(TNXHoggetto* object) { return QVariant::fromValue(static_cast<void*>(object)); }

// The value must hold a void pointer, as ObjectValue stores it. No ownership passes, and an empty
// value gives null.
TNXHoggetto* TCommandGroup::ObjectOf(const QVariant& value) { return static_cast<TNXHoggetto*>(value.value<void*>()); }

void TCommandGroup::Refocus()
{
    if (TInsiemeCornici* editor = m_form.Editor())
        editor->Refocus();
}

TObjectFocusBack::TObjectFocusBack(TMainForm& form, QWidget* object)
    : m_form(form), m_object(object), m_page(form.Editor() ? form.Editor()->MainPageNumber() : -1)
{
}

TObjectFocusBack::~TObjectFocusBack()
{
    QWidget* object = m_object.data();
    TInsiemeCornici* editor = m_form.Editor();
    if (!object || !editor || editor->MainPageNumber() != m_page || object->focusPolicy() == Qt::NoFocus
        || !object->isVisible() || !object->isEnabled())
        return;
    // Selected first: the focus may land only once the window is active
    // again (after a dialog), and the page view's refocus then finds it.
    editor->SelectControl(object);
    object->setFocus(Qt::OtherFocusReason);
}
