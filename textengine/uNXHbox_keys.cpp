// The text box's keyboard: typed characters (from keys and from the input
// method, so that dead keys and composed characters arrive whole), the key
// table of an editable box and the scrolling keys of a read-only one, and
// following the link at the caret.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "platform/AsciiText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <string>

namespace {

// Page Up and Page Down move the caret this many lines.
constexpr int kPageLines = 11;

bool IsMovementKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// With a selection shown and no Shift, these keys go to the selection's
// start, the others to its end.
bool MovesTowardStart(int key)
{
    return key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Up;
}

std::string Lower(std::string s) { return tome::text::asciiLower(std::move(s)); }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An internet link's name that the desktop's handler opens: a web or mail
// address. Everything else (program and command links, local names) is the
// page view's to follow.
bool IsWebOrMailAddress(const std::string& name)
{
    const std::string n = Lower(name);
    return StartsWith(n, "http://") || StartsWith(n, "https://") || StartsWith(n, "ftp://") ||
           StartsWith(n, "mailto:");
}

// The code page of the book's text: typed characters become its bytes.
} // namespace

// --- typing --------------------------------------------------------------------------

void TNXHbox::TypeCharacter(char32_t ch)
{
    const int byte = platform::UnicodeToCodePageByte(ch, BookCodePage(m_model->Book()));
    if (byte < 32 || byte == 127)
        return; // the book's code page has no such character: nothing is typed

    TNXHTextAttributes* attrs = GetTextAttributes();
    if (!attrs)
        return;
    const TNXHcharPos caret = m_caret->GetPosition();
    const TNXHparag* p = m_model->ParagraphAt(caret.paragraph);
    const bool continuing = attrs->typing && !(p && p->HasObjectAt(caret.character));
    TPageViewServices* view = GetFrameSet();
    if (view)
        view->NoteKeyPressed();
    if (!platform::isReadingProgram() && attrs->InsertChar(static_cast<char>(byte)))
        m_caret->SetCaretVisible(true);
    MoveCaretNext();
    m_selection.made = false;
    if (!continuing && view)
        view->SelectControl(this);
}

void TNXHbox::inputMethodEvent(QInputMethodEvent* event)
{
    const QString text = event->commitString();
    event->accept();
    if (text.isEmpty() || m_model->Updating() || ReadOnly() || Inactive())
        return;
    for (const char32_t ch : text.toUcs4())
        if (ch >= 32)
            TypeCharacter(ch);
}

QVariant TNXHbox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !ReadOnly() && !Inactive();
    case Qt::ImCursorRectangle: {
        const TNXHtextPos& place = m_caret->Place();
        return QRect(place.x, place.y, 3, std::max(place.lineHeight, 1));
    }
    default:
        return TDragCustomControl::inputMethodQuery(query);
    }
}

// --- the key table -------------------------------------------------------------------

void TNXHbox::keyPressEvent(QKeyEvent* event)
{
    if (m_textDrag && event->key() == Qt::Key_Escape) {
        CancelTextDrag();
        event->accept();
        return;
    }
    if (m_model->Updating()) {
        event->accept();
        return;
    }
    if (ReadOnly() || Inactive()) {
        if (KeyDownReadOnly(event))
            event->accept();
        else
            TDragCustomControl::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Tab types nothing into a page (the text holds no tab characters), so
    // Tab and Shift+Tab move the keyboard on, as they do from a read page.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    event->accept();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool tableKey = IsMovementKey(key) || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
                          key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 ||
                          (ctrl && (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X));
    if (tableKey) {
        KeyDownEditable(event);
        return;
    }
    // A typed character: what the key gives, each character printable.
    // Ctrl or Alt alone make commands, not characters (both together are
    // the AltGr of some keyboards).
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool alt = mods & Qt::AltModifier;
    if ((ctrl != alt) || (mods & Qt::MetaModifier))
        return;
    const QString text = event->text();
    if (text.isEmpty())
        return;
    for (const char32_t ch : text.toUcs4())
        if (ch < 32 || ch == 127 || !QChar::isPrint(ch))
            return;
    for (const char32_t ch : text.toUcs4())
        TypeCharacter(ch);
}

void TNXHbox::KeyDownEditable(QKeyEvent* event)
{
    m_nav.ClearBoundary();
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool reading = platform::isReadingProgram();
    TPageViewServices* view = GetFrameSet();

    if (IsMovementKey(key)) {
        MoveByKey(key, ctrl, shift);
        return;
    }
    switch (key) {
    case Qt::Key_Backspace: {
        if (shift || alt || ctrl || reading)
            return;
        if (!m_selection.hasSelection) {
            const TNXHtextPos left = m_nav.CharLeft(m_caret->Place());
            const TBoundary edge = m_nav.Boundary();
            m_nav.ClearBoundary();
            // Nothing before the start of the editable text; and a table
            // before the caret is never joined with the text after it.
            if (edge == TBoundary::Left || edge == TBoundary::TableLeft)
                return;
            m_caret->SetPosition(left);
        }
        ForwardDelete();
        return;
    }
    case Qt::Key_Delete:
        if (reading)
            return;
        if (!(shift || alt || ctrl))
            ForwardDelete();
        else if (shift && !alt && !ctrl)
            CutToClipboard();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!reading)
            if (TNXHTextAttributes* attrs = GetTextAttributes())
                attrs->InsertParagraphBreak();
        if (view)
            view->SelectControl(this);
        return;
    case Qt::Key_F2:
        FollowLinkAtCaret();
        return;
    case Qt::Key_C:
        CopyToClipboard();
        return;
    case Qt::Key_V:
        if (!reading)
            PasteFromClipboard();
        return;
    case Qt::Key_X:
        if (!reading)
            CutToClipboard();
        return;
    default:
        return;
    }
}

bool TNXHbox::KeyDownReadOnly(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_C && (event->modifiers() & Qt::ControlModifier))
        return true;
    // F2 follows the link of the words found or picked on a read page (the
    // keys' way to what a double click follows), else the link at the caret.
    if (key == Qt::Key_F2) {
        FollowLinkAtCaret(m_selection.hasSelection ? &m_selection.OrderedStart() : nullptr);
        return true;
    }
    TPageSurfaceServices* page = Page();
    if (!page)
        return false;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int step = std::max(10, page->ClientHeight() - 20);
        page->SetVertPosition(page->VertPosition() + (key == Qt::Key_PageUp ? -step : step));
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        page->SetHorzPosition(page->HorzPosition() + (key == Qt::Key_Left ? -10 : 10));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        page->SetVertPosition(page->VertPosition() + (key == Qt::Key_Up ? -10 : 10));
        return true;
    default:
        return false;
    }
}

void TNXHbox::MoveByKey(int key, bool ctrl, bool shift)
{
    // Shift moves the end of a selection made, wherever the caret stands
    // (a word selected by a double click keeps the caret at its start).
    const bool extending = shift && m_selection.made && m_selection.hasSelection;
    const TNXHtextPos from = extending ? m_selection.end : m_caret->Place();
    TNXHtextPos to = from;
    switch (key) {
    case Qt::Key_PageUp:
        for (int i = 0; i < kPageLines; ++i)
            to = m_nav.LineUp(to);
        break;
    case Qt::Key_PageDown:
        for (int i = 0; i < kPageLines; ++i)
            to = m_nav.LineDown(to);
        break;
    case Qt::Key_End:
        to = ctrl ? m_nav.TextEnd() : m_nav.LineEnd(from);
        break;
    case Qt::Key_Home:
        to = ctrl ? m_nav.TextStart() : m_nav.LineStart(from);
        break;
    case Qt::Key_Left:
        to = ctrl ? m_nav.WordLeft(from, false) : m_nav.CharLeft(from);
        break;
    case Qt::Key_Up:
        to = ctrl ? m_nav.ParagraphUp(from) : m_nav.LineUp(from);
        break;
    case Qt::Key_Right:
        to = ctrl ? m_nav.WordRight(from, false) : m_nav.CharRight(from);
        break;
    case Qt::Key_Down:
        to = ctrl ? m_nav.ParagraphDown(from) : m_nav.LineDown(from);
        break;
    default:
        return;
    }

    if (shift) {
        if (extending) {
            m_caret->SetPosition(to);
            m_caret->ScrollIntoView();
            m_selection.hasSelection = true;
            m_selection.shown = true;
            m_selection.end = to;
            InvalidateRange(from, to, true);
        } else {
            m_caret->MoveTo(to);
            HideSelection();
            m_selection.made = true;
            m_pressKind = to.paragraphRef ? to.paragraphRef->kind : uint8_t{kParagBody};
            m_selection.hasSelection = true;
            m_selection.anchor = from;
            m_selection.end = to;
            m_caret->SetCaretVisible(false);
            ShowSelection();
        }
        m_nav.ClearBoundary(); // Shift never crosses into or out of tables
    } else {
        if (m_selection.shown) {
            to = MovesTowardStart(key) ? GetOrderedStart() : GetOrderedEnd();
            ClearSelection();
            if (!ReadOnly() && !Inactive())
                m_caret->SetCaretVisible(true);
        }
        m_caret->MoveTo(to);
        m_selection.anchor = m_selection.end = m_caret->Place();
    }
    m_textAttributes->ClearFlags();
    if (m_nav.Boundary() == TBoundary::None) {
        if (TPageViewServices* view = GetFrameSet())
            view->SelectControl(this);
    } else {
        CrossTableBoundary();
    }
}

// --- deleting ------------------------------------------------------------------------

void TNXHbox::ForwardDelete()
{
    TNXHTextAttributes* attrs = GetTextAttributes();
    if (!attrs)
        return;
    TPageViewServices* view = GetFrameSet();
    if (m_selection.hasSelection) {
        attrs->DeleteSelection();
        attrs->deleting = false;
        if (view)
            view->SelectControl(this);
        m_selection.made = false;
        return;
    }
    const TNXHcharPos at = m_caret->GetPosition();
    const TNXHparag* p = m_model->ParagraphAt(at.paragraph);
    // A table stands alone in its paragraph: it is never joined with text.
    if (!p || p->IsTableParagraph())
        return;
    TNXHcharPos end{at.paragraph, at.character + 1};
    if (at.character >= p->TextLength()) {
        if (at.paragraph >= m_nav.LastEditable())
            return; // the end of the last editable paragraph
        attrs->deleting = false;
        end = {at.paragraph + 1, 0};
    }
    const bool running = attrs->deleting;
    StoreSelection(at, end);
    attrs->DeleteSelection();
    if (!running && view)
        view->SelectControl(this);
    m_selection.hasSelection = false;
}

// --- links ---------------------------------------------------------------------------

void TNXHbox::FollowLinkId(int32_t id)
{
    ClearSelection();
    m_caret->SetCaretVisible(false);
    TNXHoggetto* link = Page() ? Page()->ResolveId(id) : nullptr;
    TPageViewServices* view = GetFrameSet();
    if (view && view->Enabled())
        view->PostLink(this, link);
}

void TNXHbox::FollowLinkAtCaret(const TNXHtextPos* at)
{
    const int32_t id = m_nav.GetLinkIdAt(at ? *at : m_caret->Place());
    if (id == -1)
        return;
    TNXHoggetto* link = Page() ? Page()->ResolveId(id) : nullptr;
    if (!link)
        return;
    if (link->Type() == T(TOggettiHel::internetLink) && !ReadOnly()) {
        const std::string name = link->GetName();
        const std::string lower = Lower(name);
        if (!StartsWith(lower, "vorta:") && !StartsWith(lower, "prog:") && !StartsWith(lower, "run:") &&
            IsWebOrMailAddress(name)) {
            platform::openDocument(platform::CodePageToUtf8(name, BookCodePage(m_model->Book())));
            return;
        }
    }
    ClearSelection();
    m_caret->SetCaretVisible(false);
    TPageViewServices* view = GetFrameSet();
    if (view && view->Enabled())
        view->PostLink(this, link);
}
