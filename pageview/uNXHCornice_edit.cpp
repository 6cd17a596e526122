// The editing commands routed to the selected control, and the focus
// handed back to it after a command.
#include "pageview/uNXHCornice_controller.h"

#include "foundation/uKoTransCustom.h"

#include <QApplication>
#include <QWidget>

std::vector<TEditAction> RouteEditCommand(TEditCommand command, TSelectedKind kind, bool wrapper)
{
    using A = TEditAction;
    switch (command) {
    case TEditCommand::Cut:
        switch (kind) {
        case TSelectedKind::TextBox:
            return {A::MarkModified, A::BoxCut};
        case TSelectedKind::Zone:
            if (wrapper)
                return {};
            return {A::MarkModified, A::ZoneCopy, A::DeleteSelectedZone};
        case TSelectedKind::Picture:
            if (wrapper)
                return {A::MarkModified};
            return {A::MarkModified, A::SelectAnchorAndCopy, A::DeleteTextSelection};
        case TSelectedKind::Visual:
            return {A::MarkModified, A::CopyObject, A::DeleteTextSelection};
        case TSelectedKind::None:
            return {};
        }
        break;
    case TEditCommand::Copy:
        switch (kind) {
        case TSelectedKind::TextBox:
            return {A::BoxCopy};
        case TSelectedKind::Zone:
            if (wrapper)
                return {};
            return {A::ZoneCopy};
        case TSelectedKind::Picture:
        case TSelectedKind::Visual:
            return {A::CopyObject};
        case TSelectedKind::None:
            return {};
        }
        break;
    case TEditCommand::Paste:
        switch (kind) {
        case TSelectedKind::TextBox:
            return {A::MarkModified, A::BoxPaste};
        case TSelectedKind::Zone:
        case TSelectedKind::Picture:
            if (wrapper)
                return {};
            return {A::MarkModified, A::PasteObject};
        case TSelectedKind::Visual:
        case TSelectedKind::None:
            return {};
        }
        break;
    }
    return {};
}

void TPageViewController::RunEditCommand(TEditCommand command)
{
    // The reading program's view, and a read-only view (the preview),
    // only copy.
    if ((m_readingBuild || m_readOnly) && command != TEditCommand::Copy)
        return;
    QWidget* control = m_selected.data();
    const TSelectedKind kind = control ? m_host.KindOf(control) : TSelectedKind::None;
    for (TEditAction action : RouteEditCommand(command, kind, m_wrapper)) {
        if (action == TEditAction::MarkModified)
            m_modified = true;
        else
            m_host.RunEditAction(action, control);
    }
}

bool TPageViewController::SelectAll()
{
    if (m_readingBuild)
        return false;
    Refocus();
    QWidget* box = SelectedTextBox();
    if (!box)
        return false;
    m_host.SelectAllInBox(box);
    return true;
}

bool TPageViewController::ClearSelection()
{
    Refocus();
    QWidget* box = SelectedTextBox();
    if (!box)
        return false;
    m_host.ClearBoxSelection(box);
    return true;
}

// --- focus ------------------------------------------------------------------

void TPageViewController::Refocus()
{
    try {
        FocusActiveControl(0);
    } catch (...) {
    }
}

void TPageViewController::PostRefocus(int attempt)
{
    QMetaObject::invokeMethod(
        this,
        [this, attempt]() {
            try {
                FocusActiveControl(attempt);
            } catch (...) {
            }
        },
        Qt::QueuedConnection);
}

namespace {
// The list a box drops down (a combo box's) is a window of its own that
// belongs to the box: keys in it are the box's, and go back to it when the
// list closes.
QWidget* PopupOwner(QWidget* widget)
{
    QWidget* owner = widget;
    while (owner && owner->window()->windowType() == Qt::Popup && owner->window()->parentWidget())
        owner = owner->window()->parentWidget();
    return owner;
}
} // namespace

// A control outside the view that takes the keys while the view is not
// changing its page took them from the user (a key, a click); a page that
// lets them fall while it goes gives them to no one the user chose.
void TPageViewController::KeysMoved(QWidget* now)
{
    if (!now || m_pageSwitching)
        return;
    now = PopupOwner(now);
    m_keysPutOutside = m_host.HoldsWidget(now) ? nullptr : now;
}

// The focus lands after two passes through the event queue, so that the
// command or click that asked for it has ended; a control that does not take
// it is tried again, seven more times at most.
void TPageViewController::FocusActiveControl(int attempt)
{
    if (m_pageSwitching)
        return;
    try {
        if (!m_selected)
            m_selected = m_host.ActiveTextBox();
        QWidget* control = m_selected.data();
        if (!control)
            return;
        if (control->isHidden())
            control->show();
        // On a read page a click picks an on-page control (a picture) for
        // the keys while the page keeps them: the control never takes them.
        if (m_readOnly && !m_host.IsTextBox(control) && control->focusPolicy() == kFocusGivenByProgram
            && !control->focusProxy())
            return;
        if (m_host.CanFocus(control))
            m_lastTextBox = control;
        if (m_host.HasFocus(control) || m_embedded || m_noAutoFocus || m_host.FocusBlocked())
            return;
        // While a slide show runs, its slides leave the keys where the user
        // put them outside the view (the contents tree, the history box),
        // also when the user put them there between a slide and its page:
        // only keys that were on a page go on to the next slide's page.
        if (m_slideGoneOn && (AdvanceTimerActive() || m_previewLinkPending) && m_keysPutOutside
            && m_host.WindowKeys() == m_keysPutOutside.data())
            return;
        // A box of a page just built in a window on the screen (a cell of a
        // frame's page brought into view by a link) shows once the view is
        // laid out: tried again then.
        if (!control->isVisible()) {
            if (attempt < 9 && control->window()->isVisible())
                PostRefocus(attempt + 1);
            return;
        }
        if (attempt < 2) {
            PostRefocus(attempt + 1);
            return;
        }
        if (!m_host.TryFocus(control) && attempt < 9)
            PostRefocus(attempt + 1);
    } catch (...) {
        m_selected = nullptr;
    }
}
