// The page surface's objects: anchors, automatic actions, floating objects
// with their stream, embedded page views and the named objects of the page.
#include "pageview/uNXHpag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <algorithm>

namespace {

// Null items are dropped and an item already in the list keeps its place, so the lists stay free
// of duplicates and their order is the order of first adding.
template <typename List, typename Item>
void AddOnce(List& list, const Item& item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Takes out the entries equal to the item and leaves the order of the rest unchanged; an item that
// is not there changes nothing.
template <typename List, typename Item>
void RemoveFrom(List& list, const Item& item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The marker that opens each floating object in the page text stream.
const std::string kFloatingMark = "<Z S0 f0 >";

// Command-link kinds that go somewhere in the book or its windows: a target
// (1), close a window (2), the keyword window (3), previous and next page
// (4, 5).
bool NavigatingCommandKind(uint8_t kind) { return kind >= 1 && kind <= 5; }

} // namespace

// --- anchors -------------------------------------------------------------------------

void TNXHpage::AddAnchor(QWidget* panel) { AddOnce(m_anchors, QPointer<QWidget>(panel)); }

// A QPointer reads as null once its widget is destroyed, so the second pass, with a null pointer,
// sweeps out entries whose panels died without being removed.
void TNXHpage::RemoveAnchor(QWidget* panel)
{
    RemoveFrom(m_anchors, QPointer<QWidget>(panel));
    RemoveFrom(m_anchors, QPointer<QWidget>()); // panels already gone
}

// One above the highest number in use, so gaps are not filled: anchors 0, 1 and 4 give 5. Without
// anchors the result is 0.
int TNXHpage::NextAnchorNumber() const
{
    int next = 0;
    for (const auto& panel : m_anchors)
        if (TNXHoggetto* o = ObjectOfControl(panel.data()))
            next = std::max(next, o->Rec().Get(RecMarker::Reference) + 1);
    return next;
}

// Looks in the page's own text first, then in the boxes below it; findChildren searches
// recursively, which is what reaches a table inside a table cell. A negative paragraph means the
// model does not hold the object.
TNXHbox* TNXHpage::BoxHoldingObject(const TNXHoggetto* object) const
{
    if (!m_box || !object)
        return nullptr;
    if (m_box->Model().FindObjectPosition(object).paragraph >= 0)
        return m_box.data();
    // The text of a table cell, at any depth.
    for (TNXHbox* box : m_box->findChildren<TNXHbox*>())
        if (box->Model().FindObjectPosition(object).paragraph >= 0)
            return box;
    return nullptr;
}

// True means that an anchor with this number is registered, while the caret moves only if a box
// holding its object is found. With duplicate numbers the one added first wins.
bool TNXHpage::GoToAnchor(int number)
{
    if (number < 0)
        return false;
    for (const auto& panel : m_anchors) {
        TNXHoggetto* o = ObjectOfControl(panel.data());
        if (!o || o->Rec().Get(RecMarker::Reference) != number)
            continue;
        // The box whose text holds the anchor: the page's own or a cell's,
        // whether or not its line has been painted yet.
        if (TNXHbox* box = BoxHoldingObject(o)) {
            const TNXHcharPos at = box->Model().FindObjectPosition(o);
            // Start and end are the same position, so this places the caret at the anchor without
            // marking any text.
            box->SetSelection(at, at);
            box->RepaintInParent();
            if (box->focusPolicy() != Qt::NoFocus && box->isVisible() && box->isEnabled())
                box->setFocus();
            box->RefreshCaretPosition();
            // When reading, the anchor's line is asked to the top; when editing, the box also
            // becomes the view's selected control and the line just has to be visible.
            if (m_readOnly) {
                box->Caret().ScrollToTop();
            } else {
                if (TPageViewServices* view = GetFrameSet())
                    view->SelectControl(box);
                // The caret's line comes into view, in a cell as in the text.
                box->Caret().EnsureVisible();
            }
        }
        return true;
    }
    // Only an editor is told of a missing anchor; a reader gets the false result without a
    // message.
    if (!m_readOnly)
        BookServices::Messages().ShowWarning("No se encontró el ancla: a" + std::to_string(number));
    return false;
}

// --- automatic actions ---------------------------------------------------------------

void TNXHpage::AddAutoAction(QWidget* panel) { AddOnce(m_autoActions, QPointer<QWidget>(panel)); }

void TNXHpage::RemoveAutoAction(QWidget* panel)
{
    RemoveFrom(m_autoActions, QPointer<QWidget>(panel));
    RemoveFrom(m_autoActions, QPointer<QWidget>());
}

// Decides whether the marker may be followed without a click. Its reference is an id looked up
// through ResolveId, and a target that is missing or free counts as not navigating.
bool TNXHpage::AutoActionNavigates(TNXHoggetto& marker)
{
    TNXHoggetto* target = ResolveId(marker.Rec().Get(RecMarker::Reference));
    if (!target || target->IsFree())
        return false;
    switch (target->Type()) {
    case 0: // a page
    case 9: // a frame map
        return true;
    case 10: {
        const uint8_t kind = target->Subtype();
        if (!NavigatingCommandKind(kind))
            return false;
        // Kinds 2 to 5 need no target, and neither does kind 1 in window mode 6. Kind 3 therefore
        // returns true here, while kind 1 in another mode goes on to have its target checked.
        if (kind != 1 || target->Rec().Get(RecCommand::WindowMode) == 6)
            return true; // the window mode 6 jumps to an anchor of this page
        // The target may have been deleted since the link was made, so it must still resolve to a
        // page or a frame map that is in use.
        TNXHoggetto* destination = ResolveId(target->Rec().Get(RecCommand::Target));
        return destination && !destination->IsFree() && (destination->Type() == 0 || destination->Type() == 9);
    }
    default:
        // External addresses, files and programs are never opened by a page
        // on its own.
        return false;
    }
}

// Runs at the end of ShowPage, once the text box exists. Nothing happens unless the view has an
// active preview, so a page being edited does not jump away by itself.
void TNXHpage::RunAutoActions()
{
    TPageViewServices* view = GetFrameSet();
    if (!view || !view->ActivePreview())
        return;
    // The loop walks a copy, because panels added or removed while links are posted would
    // otherwise invalidate the iteration over m_autoActions.
    const std::vector<QPointer<QWidget>> panels = m_autoActions;
    for (const auto& panel : panels) {
        TNXHoggetto* marker = ObjectOfControl(panel.data());
        if (marker && AutoActionNavigates(*marker))
            view->PostLink(panel.data(), marker);
    }
}

// --- floating objects ----------------------------------------------------------------

void TNXHpage::AddFloatingObject(TNXHoggetto* object) { AddOnce(m_floating, object); }

// Kept apart from m_floating because these objects belong to the header and footer text: they are
// resized and attached like the others, but not reordered, written with the page or deleted as
// objects.
void TNXHpage::AddHeaderFooterFloatingObject(TNXHoggetto* object) { AddOnce(m_headerFooterFloating, object); }

// The end of the list is the front. Bringing B forward in A, B, C, D gives A, C, D, B; the others
// keep their relative order, and an object not in the list is ignored.
void TNXHpage::BringObjectToFront(TNXHoggetto* object)
{
    auto it = std::find(m_floating.begin(), m_floating.end(), object);
    if (it != m_floating.end())
        std::rotate(it, it + 1, m_floating.end());
}

// The start of the list is the back: sending C back in A, B, C, D gives C, A, B, D.
void TNXHpage::SendObjectToBack(TNXHoggetto* object)
{
    auto it = std::find(m_floating.begin(), m_floating.end(), object);
    if (it != m_floating.end())
        std::rotate(m_floating.begin(), it, it + 1);
}

int TNXHpage::FloatingIndex(const TNXHoggetto* object) const
{
    const auto it = std::find(m_floating.begin(), m_floating.end(), object);
    return it == m_floating.end() ? -1 : static_cast<int>(it - m_floating.begin());
}

// The index counts in the list after the object was taken out. Moving A to 2 in A, B, C, D leaves
// B, C, D and then gives B, C, A, D; an index past the end is cut to the end.
void TNXHpage::MoveFloatingObject(TNXHoggetto* object, int index)
{
    const int from = FloatingIndex(object);
    if (from < 0 || index < 0)
        return;
    m_floating.erase(m_floating.begin() + from);
    index = std::min(index, static_cast<int>(m_floating.size()));
    m_floating.insert(m_floating.begin() + index, object);
    // Raising the controls from first to last leaves the last one on top, so the screen matches
    // the list order.
    for (TNXHoggetto* o : m_floating)
        if (auto* w = o ? qobject_cast<QWidget*>(o->Control()) : nullptr)
            w->raise();
}

// Passes the new size on to the controls of both lists; tables are left out, as are objects that
// have no control yet.
void TNXHpage::ResizeFloatingObjects(int width, int height)
{
    TObjectControlFactory* factory = BookServices::Controls();
    if (!factory)
        return;
    for (auto* list : {&m_floating, &m_headerFooterFloating})
        for (TNXHoggetto* o : *list)
            if (o && o->Control() && o->Type() != T(TOggettiHel::tabellaHtml))
                factory->HostBoundsChanged(o->Control(), width, height);
}

// Writes in list order, so reading the stream back through AddFloatingObject restores the same
// back-to-front order.
void TNXHpage::WriteFloatingObjects(TStream& stream)
{
    for (TNXHoggetto* o : m_floating) {
        if (!o)
            continue;
        stream.WriteBytes(kFloatingMark);
        WritePlaceholder(*o, stream, kMarkupStored, true);
    }
}

void TNXHpage::ReadFloatingObjects(TMemoryStream& stream, QWidget* box)
{
    auto* textBox = qobject_cast<TNXHbox*>(box);
    // Set before the first object is read, so m_box already names this box during the reading.
    if (textBox)
        m_box = textBox;
    if (!textBox)
        return;
    const int64_t markSize = static_cast<int64_t>(kFloatingMark.size());
    // The mark is 10 bytes long, and something must follow it: with exactly 10 bytes left the loop
    // ends.
    while (stream.Size() - stream.Position() > markSize) {
        const int64_t at = stream.Position();
        const bool marked = stream.ReadBytes(markSize) == kFloatingMark;
        // The check is only a peek. A marked paragraph is parsed again from its mark, and when the
        // mark is absent the stream stays at the first byte of the ordinary text.
        stream.SetPosition(at);
        if (!marked)
            break;
        TNXHparag paragraph(&textBox->Model());
        ReadParagraphMarkup(paragraph, stream, 0);
        if (!paragraph.Objects().empty() && paragraph.Objects().front())
            AddFloatingObject(paragraph.Objects().front());
        paragraph.Objects().clear(); // the page keeps them
        // A paragraph that consumed nothing would be read again without end.
        if (stream.Position() <= at)
            break;
    }
}

void TNXHpage::AttachFloatingObjects()
{
    TObjectControlFactory* factory = BookServices::Controls();
    for (auto* list : {&m_floating, &m_headerFooterFloating})
        for (TNXHoggetto* o : *list) {
            if (!o || !o->Control())
                continue;
            if (factory)
                factory->ApplyObject(o->Control());
            // In Qt, setParent hides the widget, so it must be made visible again after it moves
            // into the box.
            if (auto* w = qobject_cast<QWidget*>(o->Control())) {
                w->setParent(m_box.data());
                w->setVisible(true);
            }
        }
}

// ClosePage calls this before it deletes the box, while the controls are still the box's children.
// Destroying a control takes it out of its parent, so the box does not delete it a second time.
void TNXHpage::FreeFloatingObjects()
{
    // The page's own floating objects were read out of its text and belong
    // to the page; those of the header and footer stay with the paragraphs
    // of the header and footer text, which free them.
    for (TNXHoggetto* o : m_floating) {
        if (!o)
            continue;
        delete o->Control();
        // A registered object belongs to the book and outlives the page; only its control goes.
        if (!o->Registered())
            delete o;
    }
    for (TNXHoggetto* o : m_headerFooterFloating)
        if (o)
            delete o->Control();
    m_floating.clear();
    m_headerFooterFloating.clear();
}

// --- embedded page views -------------------------------------------------------------

void TNXHpage::AddEmbeddedView(QWidget* view) { AddOnce(m_embeddedViews, QPointer<QWidget>(view)); }

void TNXHpage::RemoveEmbeddedView(QWidget* view)
{
    RemoveFrom(m_embeddedViews, QPointer<QWidget>(view));
    RemoveFrom(m_embeddedViews, QPointer<QWidget>());
}

void TNXHpage::RefreshEmbeddedViews()
{
    for (const auto& view : m_embeddedViews)
        if (view)
            view->update();
}

// Views that are gone, or are not book views, fail the cast and are skipped; the first view that
// knows the name wins.
QObject* TNXHpage::FindFrameInEmbeddedViews(const std::string& name)
{
    for (const auto& view : m_embeddedViews)
        if (auto* bookView = dynamic_cast<TNXHbookView*>(view.data()))
            if (QObject* frame = bookView->FindFrame(name))
                return frame;
    return nullptr;
}

// --- named objects -------------------------------------------------------------------

void TNXHpage::GetNamedObjects(uint8_t type, std::vector<std::pair<std::string, TNXHoggetto*>>& list)
{
    // Matches are appended, so what the caller already has in the list stays.
    if (!m_box)
        return;
    std::string prefix;
    if (TPageFrameServices* frame = GetFrame(); frame && !frame->IsTopFrame()) {
        prefix = frame->FrameName() + ".";
        // The limit covers the dot too: a 19-character frame name keeps it, while a 25-character
        // one is cut to its first 20 characters and has no dot. Object names are not shortened.
        if (prefix.size() > 20)
            prefix.resize(20);
    }
    std::vector<std::pair<std::string, TNXHoggetto*>> named;
    m_box->Model().ListNamedObjects(named);
    for (const auto& [name, object] : named)
        if (object && object->Type() == type)
            list.emplace_back(prefix + name, object);
}
