// The Edit commands: undo in one or several steps, cut, copy and paste from
// menus, toolbar, context menus and keys, the enabling of those commands,
// the keys the window handles itself, and the modified state.
#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uCommandScope.h"

#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// The context menus' items of each command (the menus that have them).
std::vector<std::string> Numbered(const char* stem, std::initializer_list<int> numbers)
{
    std::vector<std::string> names;
    for (int n : numbers)
        names.push_back(stem + std::to_string(n));
    return names;
}
const std::vector<std::string>& CutItems()
{
    static const auto names = Numbered("Taglia", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12});
    return names;
}
const std::vector<std::string>& CopyItems()
{
    static const auto names = Numbered("Copia", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12});
    return names;
}
const std::vector<std::string>& PasteItems()
{
    static const auto names = Numbered("Incolla", {1, 2, 3, 4, 6, 11, 12});
    return names;
}

// Set on the items whose command is in place; other items keep their
// disabled state whatever enables their neighbours.
const char* const kCommandProperty = "TomeCommand";

bool CanTakeFocus(QWidget* w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

const char* const kUndoItems[] = {"UndoDrop", "UndoButton", "EditUndoItem"};
const char* const kRedoItems[] = {"RedoDrop", "RedoButton", "EditRedoItem"};

// A read-only view (the preview) keeps the book as it is: undo, redo, cut
// and paste are hidden there, and their keys do nothing either.
bool ShowsReadOnly(TInsiemeCornici* editor) { return !editor || editor->ReadOnly(); }

// The item is hidden, or one of the menus that hold it is (wherever the
// menu stands: the bar, a pop-up, another menu).
bool HiddenItem(const QAction* item, int depth = 0)
{
    if (!item->isVisible())
        return true;
    if (depth > 8)
        return false;
    for (QObject* holder : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder))
            if (HiddenItem(menu->menuAction(), depth + 1))
                return true;
    return false;
}

} // namespace

void TMainForm::SetStepItemsEnabled(bool undo, bool on)
{
    for (const char* name : undo ? kUndoItems : kRedoItems) {
        SetItemEnabled(name, on);
        // The picker of steps disables the button that dropped it when it
        // closes; the button takes its command's state again, which may not
        // have changed meanwhile (a list closed with Escape).
        QAction* item = Item(name);
        if (!item)
            continue;
        for (QObject* user : item->associatedObjects())
            if (auto* button = qobject_cast<QToolButton*>(user); button && button->defaultAction() == item)
                button->setEnabled(item->isEnabled());
    }
}

void TMainForm::SetItemEnabled(const char* name, bool on)
{
    if (QAction* item = Item(name))
        item->setEnabled(on);
}

void TMainForm::ConnectEditItems()
{
    auto connectAll = [this](const std::vector<std::string>& names, void (TMainForm::*handler)()) {
        for (const std::string& name : names) {
            QAction* item = Item(name);
            if (!item)
                continue;
            item->setProperty(kCommandProperty, true);
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
    };
    connectAll({"UndoButton", "EditUndoItem"}, &TMainForm::UndoButtonClick);
    connectAll({"UndoDrop"}, &TMainForm::UndoDropClick);
    connectAll({"RedoButton"}, &TMainForm::RedoButtonClick);
    connectAll({"RedoDrop"}, &TMainForm::RedoDropClick);
    std::vector<std::string> cut = {"CutButton", "EditCutItem"};
    cut.insert(cut.end(), CutItems().begin(), CutItems().end());
    connectAll(cut, &TMainForm::EditCut);
    std::vector<std::string> copy = {"CopyButton", "EditCopyItem"};
    copy.insert(copy.end(), CopyItems().begin(), CopyItems().end());
    connectAll(copy, &TMainForm::EditCopy);
    std::vector<std::string> paste = {"PasteButton", "EditPasteItem"};
    paste.insert(paste.end(), PasteItems().begin(), PasteItems().end());
    connectAll(paste, &TMainForm::EditPaste);

    const std::pair<const char*, QKeySequence> keys[] = {
        {"EditUndoItem", QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {"EditCutItem", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {"EditCopyItem", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {"EditPasteItem", QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
    };
    for (const auto& [name, key] : keys)
        if (QAction* item = Item(name))
            item->setShortcut(key);

    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { EnablePasteCommands(); });
    qApp->installEventFilter(this);
    // Every step a command records or an undo takes shows in the undo and
    // redo commands at once, whatever command it was.
    m_mainNXHset->OnUndoStepsChanged = [this] { FollowUndoList(); };
    EnableCopyCommands(false);
    EnablePasteCommands();
}

void TMainForm::FollowUndoList()
{
    if (m_helpViewer)
        return;
    const TNXHundoList& list = m_mainNXHset->UndoList();
    SetStepItemsEnabled(true, list.CanUndo());
    SetStepItemsEnabled(false, list.CanRedo());
}

// --- undo ---------------------------------------------------------------------------

void TMainForm::UndoButtonClick()
{
    if (ShowsReadOnly(m_editor))
        return;
    TCommandScope scope(*this, false);
    if (!scope || !m_editor)
        return;
    QPointer<QWidget> before = m_editor->SelectedControl();
    m_editor->SetSelectedBeforeUndo(before);
    if (before) {
        m_editor->ClearSelection();
        before->clearFocus();
    }
    m_editor->SelectControl(nullptr);
    QObject* focus = m_mainNXHset->UndoList().Undo();
    AfterUndoStep(focus, before);
}

void TMainForm::UndoDropClick()
{
    TNXHundoList& list = m_mainNXHset->UndoList();
    if (list.Busy() || ShowsReadOnly(m_editor))
        return;
    TCommandScope scope(*this, false);
    if (!scope || !m_editor)
        return;
    QToolBar* bar = Toolbar("ToolbarEdit");
    QWidget* button = bar ? bar->widgetForAction(Item("UndoDrop")) : nullptr;
    QPointer<QWidget> before = m_editor->SelectedControl();
    m_editor->SetSelectedBeforeUndo(before);
    if (before) {
        m_editor->ClearSelection();
        before->clearFocus();
    }
    m_editor->SelectControl(nullptr);
    QObject* focus = list.DropDownSteps(kUndoStep, button);
    AfterUndoStep(focus, before);
}

void TMainForm::AfterUndoStep(QObject* focus, QWidget* selectedBefore)
{
    if (m_helpViewer)
        return;
    TReminderPause pause(SaveReminderAllowed);
    SetStepItemsEnabled(true, m_mainNXHset->UndoList().CanUndo());
    if (focus == UndoNoFocus())
        return;
    QPointer<QWidget> before = selectedBefore;
    try {
        if (focus) {
            if (before)
                before->clearFocus();
            auto* target = qobject_cast<QWidget*>(focus);
            if (CanTakeFocus(target))
                target->setFocus();
            else if (CanTakeFocus(before))
                before->setFocus();
        } else if (CanTakeFocus(before)) {
            before->setFocus();
        }
    } catch (...) {
    }
}

void TMainForm::RedoButtonClick()
{
    TNXHundoList& list = m_mainNXHset->UndoList();
    if (list.Busy() || ShowsReadOnly(m_editor))
        return;
    TCommandScope scope(*this, false);
    if (!scope)
        return;
    list.Redo();
    SetStepItemsEnabled(false, list.CanRedo());
}

void TMainForm::RedoDropClick()
{
    TNXHundoList& list = m_mainNXHset->UndoList();
    if (list.Busy() || ShowsReadOnly(m_editor))
        return;
    TCommandScope scope(*this, false);
    if (!scope)
        return;
    QToolBar* bar = Toolbar("ToolbarEdit");
    list.DropDownSteps(kRedoStep, bar ? bar->widgetForAction(Item("RedoDrop")) : nullptr);
    SetStepItemsEnabled(false, list.CanRedo());
}

// --- clipboard ----------------------------------------------------------------------

void TMainForm::EditCut()
{
    if (ShowsReadOnly(m_editor))
        return;
    // With nothing selected in the text there is nothing to cut: the
    // clipboard keeps what it holds (the command is disabled then; its
    // key does nothing either).
    if (auto* box = dynamic_cast<TNXHbox*>(m_editor->SelectedControl()); box && !box->Selection().hasSelection)
        return;
    TCommandScope scope(*this, false);
    if (!scope || !m_editor)
        return;
    m_editor->CutSelection();
    EnableCopyCommands(false);
}

void TMainForm::EditCopy()
{
    TCommandScope scope(*this, true);
    if (!scope || !m_editor)
        return;
    m_editor->CopySelection();
}

void TMainForm::EditPaste()
{
    if (ShowsReadOnly(m_editor))
        return;
    TCommandScope scope(*this, false);
    if (!scope || !m_editor)
        return;
    m_editor->PasteClipboard();
}

void TMainForm::EnableCopyCommands(bool enabled)
{
    std::vector<std::string> names = {"CopyButton", "EditCopyItem", "CutButton", "EditCutItem", "Copytotemplate1",
                                      "Saveas1"};
    names.insert(names.end(), CutItems().begin(), CutItems().end());
    names.insert(names.end(), CopyItems().begin(), CopyItems().end());
    for (const std::string& name : names)
        if (QAction* item = Item(name); item && item->property(kCommandProperty).toBool())
            item->setEnabled(enabled);
    const TNXHundoList& list = m_mainNXHset->UndoList();
    SetStepItemsEnabled(true, list.CanUndo());
    SetStepItemsEnabled(false, list.CanRedo());
}

void TMainForm::EnablePasteCommands()
{
    std::vector<std::string> names = {"PasteButton", "EditPasteItem"};
    names.insert(names.end(), PasteItems().begin(), PasteItems().end());
    for (const std::string& name : names)
        if (QAction* item = Item(name); item && item->property(kCommandProperty).toBool())
            item->setEnabled(true);
}

// --- keys and the wheel -------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The preview hides the commands that change the book, with the menus
    // that hold them; their keys do nothing there either.
    if (type == QEvent::Shortcut && !m_helpViewer && m_editor && m_editor->ReadOnly())
        if (auto* item = qobject_cast<QAction*>(watched);
            item && Item(item->objectName().toStdString()) == item && HiddenItem(item))
            return true;
    // Typing goes on without telling the page view of each character: the
    // status bar follows it here.
    if ((type == QEvent::KeyPress || type == QEvent::InputMethod) && dynamic_cast<TNXHbox*>(watched))
        FollowTyping();
    if (type != QEvent::KeyPress && type != QEvent::Wheel)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || Closing())
        return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::Wheel) {
        // A read-only page takes the focus, so that the wheel scrolls it.
        if (m_editor && m_editor->ReadOnly() && !m_editor->isAncestorOf(QApplication::focusWidget()))
            m_editor->setFocus();
        return QMainWindow::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(key->key(), key->modifiers()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_editor && m_editor->ReadOnly()
        && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down)
        && !m_editor->isAncestorOf(QApplication::focusWidget()))
        m_editor->setFocus();
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier
                                                    | Qt::MetaModifier);
    if (mods != Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_B:
    case Qt::Key_I:
        // The format buttons toggle and apply; a button whose command is
        // not there stays disabled and the key does nothing more.
        if (ShowsReadOnly(m_editor))
            return true;
        if (QAction* button = Item(key == Qt::Key_B ? "BoldButton" : "ItalicButton"); button && button->isEnabled())
            button->trigger();
        return true;
    case Qt::Key_C:
        EditCopy();
        return true;
    case Qt::Key_U:
        if (m_helpViewer || !m_editor || m_editor->ReadOnly())
            return true;
        if (auto* box = dynamic_cast<TNXHbox*>(m_editor->SelectedControl()))
            if (TNXHTextAttributes* attributes = box->GetTextAttributes()) {
                if (attributes->GetStyle() & 4)
                    attributes->ChangeStyle(0, 4);
                else
                    attributes->ChangeStyle(4, 0);
                DescribeSelection();
            }
        return true;
    case Qt::Key_V:
        EditPaste();
        return true;
    case Qt::Key_X:
        EditCut();
        return true;
    case Qt::Key_Z:
        UndoButtonClick();
        return true;
    default:
        return false;
    }
}

// --- modified state -----------------------------------------------------------------

bool TMainForm::HasUnsavedChanges() const
{
    return (m_editor && m_editor->Modified()) || m_mainNXHset->Modified();
}

// The book's changed flag is the one changed state of the window: what
// changes the book without an edit of the page shown (an import, a copied
// page, a dialog) sets it here, so that no later look at the page can take
// the mark back.
void TMainForm::SetModified(bool on)
{
    if (m_helpViewer)
        return;
    if (on) {
        m_mainNXHset->SetModified(true);
    } else {
        if (m_editor)
            m_editor->SetModified(false);
        m_mainNXHset->SetModified(false);
    }
    ShowModifiedState();
}

bool TMainForm::IsModified() const
{
    // Changes made before editing was first switched on (remarks typed in
    // preview) are unsaved changes too.
    if (m_helpViewer)
        return false;
    return HasUnsavedChanges();
}

void TMainForm::ShowModifiedState()
{
    if (m_helpViewer || !m_editor || m_editor->ReadOnly())
        return;
    if (QLabel* panel = StatusPanel(1))
        panel->setText(IsModified() ? QStringLiteral("HY modificado") : QString());
    if (QLabel* panel = StatusPanel(2))
        panel->setText(m_editor->Modified() ? QStringLiteral("P modificado") : QString());
}
