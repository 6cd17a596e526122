// The frames of a page view as a tree: their records and settings, the size
// layout of child frames, splitting by the bars and deleting frames.
#include "pageview/uNXHCornice.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "foundation/WKoSplit.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uNXHCornice_arrange.h"
#include "textengine/uNXHbox.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace FrameText {
inline constexpr const char* DeleteChildrenFirst = "¡Hay que borrar los marcos hijos primero!";
inline constexpr const char* DeleteOthersFirst =
    "No se puede borrar. Hay que borrar primero los otros marcos de la página.";
inline constexpr const char* NoPageToMove = "Errore in creazione cornice, non c'è NXHpage.";
inline constexpr const char* SaveDeletedFrame =
    "¿Quiere guardar el marco borrado?\nSi se guarda la página, no se pierde y se podrá utilizar en otro marco en "
    "otro conjunto de marcos, o como página única. Si no se guarda, el marco se pierde.";
} // namespace FrameText

namespace {

// Position in the parent by the record's kind.
TAlign AlignOfKind(uint8_t kind)
{
    // SplitFrame writes kinds 0 and 3 for the upper and lower part of a split into rows, 1 and 5
    // for the left and right part of one into columns. Kinds 3 and 5 get alClient because the last
    // child takes whatever the others leave.
    switch (kind) {
    case 0: case 2: return alTop;
    case 1: case 4: return alLeft;
    default: return alClient;
    }
}

// Split mode by the kind: 1 (children in columns) after a top frame, 0
// (children in rows) after a left one.
int SplitModeOfKind(uint8_t kind)
{
    // This must agree with AlignOfKind: a frame that stands in a column (1, 4, 5) gets 0 and one
    // that stands in a row gets 1. ChildAxis, Arrange and StoreSize read a child's own position
    // back out of this number.
    switch (kind) {
    case 1: case 4: case 5: return 0;
    default: return 1;
    }
}

// Red in the low byte; system colours (high byte set) give the button face.
QColor FrameColour(uint32_t colour, const QPalette& palette)
{
    if (colour & 0xFF000000u)
        return palette.color(QPalette::Button);
    // For example 0x0040FF80 gives red 128, green 255 and blue 64.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

bool IsReadingBuild(TNXHCustomFrameSet* view) { return view && view->Controller().ReadingBuild(); }

// Restores the busy flag however an operation ends.
class TBusy {
public:
    // The destructor writes false, not the earlier value, so callers test the flag and return
    // before they make a TBusy. A nested one would free the flag while the outer operation still
    // runs.
    explicit TBusy(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TBusy() { m_flag = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& m_flag;
};

} // namespace

// --- the tree ----------------------------------------------------------------

TNXHFrame* TNXHFrame::ParentFrame() const
{
    // A child frame is parented to its parent's inner panel, so the parent frame is two widgets
    // up. Null means a root frame, and many methods here use that as their test for one.
    QWidget* panel = parentWidget();
    return panel ? dynamic_cast<TNXHFrame*>(panel->parentWidget()) : nullptr;
}

TNXHSplit* TNXHFrame::OwnBar() const { return m_ownBar.data(); }

// The bar before a frame is the own bar of the sibling to its left or above it. The search starts
// at index 1 because the first child has no bar before it; entries of deleted frames are null and
// are passed over.
TNXHSplit* TNXHFrame::BarBefore() const
{
    TNXHFrame* parent = ParentFrame();
    if (!parent)
        return nullptr;
    const auto& siblings = parent->m_childFrames;
    for (size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].data() == this)
            return siblings[i - 1] ? siblings[i - 1]->OwnBar() : nullptr;
    return nullptr;
}

void TNXHFrame::ApplyKind()
{
    const uint8_t kind = m_record.Kind();
    if (!ParentFrame()) {
        // A root frame fills its view; its kind tells how its children go.
        platform::SetAlign(this, alClient);
        // A root without children keeps its present split mode, so the value 2 that DeleteFrame
        // sets after the last split is undone stays in force and the next split may go either way.
        if (HasChildFrames())
            SetSplitMode(SplitModeOfKind(kind));
        return;
    }
    platform::SetAlign(this, AlignOfKind(kind));
    SetSplitMode(SplitModeOfKind(kind));
}

TNXHoggetto* TNXHFrame::RecordPage() const
{
    const int32_t ref = m_record.PageRef();
    TNXHset* book = m_frameSet ? m_frameSet->LinkedNXHset() : nullptr;
    if (!book || ref < 0)
        return nullptr;
    // A freed object can still stand at its index in the book, so it is treated like a missing
    // page and the caller gets null.
    TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), IdIndex(ref));
    return page && !page->IsFree() ? page : nullptr;
}

// The index in the book of the page this leaf shows, or -1. The sources are asked in order: the
// page the surface has stored, then its live instance if the book really holds that very object,
// then the index it was loaded from. A split frame gives -1, since its pages are shown by its
// children.
int32_t TNXHFrame::ShownPageIndex(int pageMode) const
{
    TNXHpage* surface = m_pageSurface.data();
    if (!surface || HasChildFrames())
        return -1;
    if (TNXHoggetto* stored = surface->StoredPage())
        return stored->Index();
    TNXHset* book = m_frameSet ? m_frameSet->LinkedNXHset() : nullptr;
    TNXHoggetto* instance = surface->PageInstance();
    // A new page counts once it is in the book.
    if (pageMode == 0 && surface->NewPage() && !surface->Stored())
        return -1;
    if (instance && book && instance->Index() >= 0
        && book->FindObject(T(TOggettiHel::testoHtml), instance->Index()) == instance)
        return instance->Index();
    // A page of the book left unchanged stays in its place as it was: the
    // frame still shows that page, unless it went from the book meanwhile.
    const int32_t shown = surface->StoredPageIndex();
    TNXHoggetto* page = book && shown >= 0 ? book->FindObject(T(TOggettiHel::testoHtml), shown) : nullptr;
    return page && !page->IsFree() ? shown : -1;
}

void TNXHFrame::MoveSurfaceTo(TNXHFrame& other)
{
    TNXHpage* surface = m_pageSurface.data();
    if (!surface)
        return;
    // Letting go here and reparenting below take the surface out of this frame's ownership.
    // DeleteFrame relies on that: it deletes the emptied frame afterwards, and Qt deletes a
    // widget's children with it.
    m_pageSurface = nullptr;
    // The page goes with its reference, which frame editing keeps.
    other.m_record.SetPageRef(m_record.PageRef());
    m_record.SetPageRef(-1);
    surface->setParent(other.m_inner);
    other.m_pageSurface = surface;
    surface->SetPopupMenu(other.TablePopup());
    surface->SetScrollMode(other.m_scrollMode);
    surface->setGeometry(other.m_inner->ClientRect());
    // Qt hides a widget when its parent changes, so the visibility has to be set again after
    // setParent.
    surface->setVisible(!other.ShowFramesOnly());
}

// --- settings ----------------------------------------------------------------

void TNXHFrame::CopySettings(const TNXHFramePanel& source)
{
    // The read-only state goes first because ApplySettings derives the spacing and the mobility of
    // the bars from it. Layout is left out, as a new child is not yet in its parent's list when
    // PlaceChildFrame calls this.
    SetReadOnly(source.ReadOnly());
    ApplySettings(false);
    SetAnimated(source.Animated());
    SetShowFramesOnly(source.ShowFramesOnly());
    SetFrameMargins(source.FrameMargins());
    SetLineStep(source.LineStep());
    SetBarWidth(source.BarWidth());
    setToolTip(source.toolTip());
    const QString dragHint = source.TopDragPanel()->toolTip();
    for (QWidget* w : {TopDragPanel(), LeftDragPanel(), static_cast<QWidget*>(TopBar()), static_cast<QWidget*>(LeftBar())})
        w->setToolTip(dragHint);
}

void TNXHFrame::UpdateBarSizeable()
{
    // Read-only (and always in the reading program) a bar moves only when
    // the frames on both sides of it may be resized.
    const bool byRecord = ReadOnly() || IsReadingBuild(m_frameSet);
    TNXHFrame* parent = ParentFrame();
    if (!parent)
        return;
    const auto& siblings = parent->m_childFrames;
    for (size_t i = 0; i < siblings.size(); ++i) {
        TNXHFrame* f = siblings[i].data();
        if (!f || !f->m_ownBar)
            continue;
        TNXHFrame* next = i + 1 < siblings.size() ? siblings[i + 1].data() : nullptr;
        // The bar after frame i lies between i and i + 1, so both have a say. With three frames
        // and only the middle one fixed, neither bar moves in a read-only view; when the view is
        // edited, both do.
        const bool sizeable =
            !byRecord || (f->m_record.Resizable() && (!next || next->m_record.Resizable()));
        f->m_ownBar->SetSizeable(sizeable);
    }
}

void TNXHFrame::ApplySettings(bool relayout)
{
    m_inner->setAccessibleName(ParentFrame() ? QString::fromStdString(m_name) : QString());
    const QColor colour = FrameColour(m_record.Colour(), palette());
    // A bar is shared by the frames on its two sides and both colour it, so the frame whose
    // settings are applied last decides its colour.
    for (TNXHSplit* bar : {OwnBar(), BarBefore()})
        if (bar) {
            QPalette p = bar->palette();
            p.setColor(QPalette::Window, colour);
            bar->setPalette(p);
            bar->setAutoFillBackground(true);
        }
    UpdateBarSizeable();
    m_scrollMode = m_record.Scrolling() ? 3 : 0;
    if (TNXHpage* surface = m_pageSurface.data()) {
        surface->SetScrollMode(m_scrollMode);
        surface->update();
    }
    // Realign uses the spacing as the thickness of the bars. A record with spacing 0 gives bars of
    // no width to a reader, but 3 pixels while editing, so that there is something to drag.
    m_spacing = ReadOnly() ? m_record.Spacing() : std::max<int>(3, m_record.Spacing());
    if (relayout) {
        // A failed layout is swallowed: the settings above are already in force and remain so.
        try {
            Arrange();
        } catch (...) {
        }
    }
}

void TNXHFrame::SetFrameMargins(bool on)
{
    TNXHFramePanel::SetFrameMargins(on);
    // Once SetHolderLook has run, the inner margin belongs to the holder's look, and switching
    // frame margins on or off no longer changes it.
    if (!m_holderLook)
        m_inner->SetMargin(on ? 10 : 0);
    Relayout();
}

void TNXHFrame::SetHolderLook(int marginWidth, int marginHeight, uint32_t colour, bool scrolling)
{
    m_holderLook = true;
    // The record keeps a margin in one byte, so both values must lie between 0 and 255. The panel
    // has a single margin for all sides and takes the larger, so 4 and 12 give 12.
    m_record.SetMarginWidth(static_cast<uint8_t>(marginWidth));
    m_record.SetMarginHeight(static_cast<uint8_t>(marginHeight));
    m_record.SetColour(colour);
    m_record.SetScrolling(scrolling);
    m_inner->SetMargin(std::max(marginWidth, marginHeight));
    m_inner->SetColor(FrameColour(colour, palette()));
    ApplySettings(false);
    Relayout();
}

// --- layout ------------------------------------------------------------------

namespace {
// 0: the children divide the width (columns), 1: the height (rows).
int ChildAxis(const std::vector<QPointer<TNXHFrame>>& children)
{
    // The children share one direction, so the first live one answers for them all. This has to be
    // asked after ApplyKind has run on that child, since its split mode comes from its kind.
    for (const auto& c : children)
        if (c)
            return c->SplitMode() == 0 ? 0 : 1;
    return 1;
}
} // namespace

// Works out the children's sizes from their records, then lets Realign place them. The records
// lead here and the widgets follow; StoreSize goes the other way after a drag or a split.
void TNXHFrame::Arrange()
{
    std::vector<TNXHFrame*> children;
    for (const auto& c : m_childFrames)
        if (c)
            children.push_back(c.data());
    if (children.empty())
        return;
    const QRect area = m_inner->ClientRect();
    const int first = children.front()->SplitMode();
    // The bars' room is taken off before it is shared out: three children in 1000 pixels with a
    // spacing of 3 leave 994. A first child in neither direction gets a nominal 100.
    const int gaps = m_spacing * int(children.size() - 1);
    const int32_t available = first == 0 ? area.width() - gaps : first == 1 ? area.height() - gaps : 100;
    std::vector<TFrameSizeEntry> sizes;
    for (TNXHFrame* c : children) {
        TFrameSizeEntry e;
        const uint8_t unit = c->m_record.SizeUnit();
        e.unit = unit == TFrameRecord::kPixels ? TFrameUnit::Pixels
                 : unit == TFrameRecord::kRest ? TFrameUnit::Star
                                               : TFrameUnit::Percent;
        e.percent = c->m_record.Percent();
        e.pixelSize = c->m_record.PixelSize();
        sizes.push_back(e);
    }
    ArrangeFrameSizes(available, sizes, !IsReadingBuild(m_frameSet));
    const int axis = ChildAxis(m_childFrames);
    for (size_t i = 0; i < children.size(); ++i) {
        TNXHFrame* c = children[i];
        // The stored pixel size stays what the author gave: a small window
        // only shrinks what is shown.
        if (sizes[i].unit == TFrameUnit::Pixels)
            c->m_record.SetPercent(sizes[i].percent);
        if (axis == 0)
            c->resize(sizes[i].size, c->height());
        else
            c->resize(c->width(), sizes[i].size);
    }
    // The resize calls above change sizes but no positions, and leave the other dimension alone.
    // Realign sets both.
    Realign();
}

void TNXHFrame::ArrangeTree()
{
    // The parent comes first, because a child divides the client area it has just been given.
    Arrange();
    for (const auto& c : m_childFrames)
        if (c)
            c->ArrangeTree();
}

// Places children and bars one after another from the sizes the widgets have now, without
// consulting the records. EndSplit and SplitFrame resize frames and then call this.
void TNXHFrame::Realign()
{
    std::vector<TNXHFrame*> children;
    for (const auto& c : m_childFrames)
        if (c)
            children.push_back(c.data());
    if (children.empty())
        return;
    const QRect area = m_inner->ClientRect();
    const int axis = ChildAxis(m_childFrames);
    int pos = axis == 0 ? area.left() : area.top();
    const int end = axis == 0 ? area.left() + area.width() : area.top() + area.height();
    for (size_t i = 0; i < children.size(); ++i) {
        TNXHFrame* c = children[i];
        const bool last = i + 1 == children.size();
        // The last child gets what remains, whatever its own size. In an area of 600 with a
        // spacing of 3, widths 200 and 100 put the third child at 306 with 294 pixels. If the
        // earlier ones overfill the area, it gets 0 rather than a negative size.
        const int extent = std::max(0, last ? end - pos : (axis == 0 ? c->width() : c->height()));
        const QRect g = axis == 0 ? QRect(pos, area.top(), extent, area.height())
                                  : QRect(area.left(), pos, area.width(), extent);
        c->setGeometry(g);
        c->Relayout();
        pos += extent;
        if (TNXHSplit* bar = c->OwnBar()) {
            bar->setGeometry(axis == 0 ? QRect(pos, area.top(), m_spacing, area.height())
                                       : QRect(area.left(), pos, area.width(), m_spacing));
            bar->setVisible(!last);
            // The bar has to lie above the neighbouring frames to receive the mouse.
            bar->raise();
        }
        if (!last)
            pos += m_spacing;
    }
}

// Writes the widget's present size back into the record, in pixels and in percent whatever the
// unit, so both values describe the same layout. The unit itself is not changed.
void TNXHFrame::StoreSize()
{
    TNXHFrame* parent = ParentFrame();
    if (!parent)
        return;
    const QRect area = parent->m_inner->ClientRect();
    const int gaps = parent->m_spacing * std::max(0, int(parent->m_childFrames.size()) - 1);
    // The percentage is cut, not rounded: 200 of 600 pixels gives 33. The product is formed in 64
    // bits so that it cannot overflow, and a parent without room gives 100 instead of a division
    // by zero.
    auto percentOf = [](int size, int room) { return room > 0 ? int32_t(int64_t(size) * 100 / room) : 100; };
    if (SplitMode() == 0) {
        m_record.SetPixelSize(width());
        m_record.SetPercent(percentOf(width(), area.width() - gaps));
    } else if (SplitMode() == 1) {
        m_record.SetPixelSize(height());
        m_record.SetPercent(percentOf(height(), area.height() - gaps));
    } else {
        m_record.SetPercent(100);
    }
}

// The value is read in the unit the record already has; a frame that takes the rest ignores it. A
// root frame has nothing to share with and is set to 100 percent.
void TNXHFrame::SetFrameSize(int32_t value)
{
    TNXHFrame* parent = ParentFrame();
    if (!parent) {
        m_record.SetPercent(100);
        m_record.SetSizeUnit(TFrameRecord::kPercent);
        return;
    }
    switch (m_record.SizeUnit()) {
    case TFrameRecord::kPercent: m_record.SetPercent(value); break;
    case TFrameRecord::kPixels: m_record.SetPixelSize(value); break;
    default: break;
    }
    const auto& siblings = parent->m_childFrames;
    const bool anyPercent = std::any_of(siblings.begin(), siblings.end(), [](const QPointer<TNXHFrame>& c) {
        return c && c->m_record.SizeUnit() == TFrameRecord::kPercent;
    });
    // Some frame must take what is left.
    if (!anyPercent && !siblings.empty() && siblings.back().data() == this && siblings.front())
        siblings.front()->m_record.SetSizeUnit(TFrameRecord::kRest);
    parent->Arrange();
}

// --- children ----------------------------------------------------------------

TNXHFrame* TNXHFrame::PlaceChildFrame(const QRect& bounds, bool append)
{
    // The Qt parent owns the frame, while m_childFrames only watches it. The frame stays hidden
    // until its settings are in place. The caller still has to set its kind, bar and page, and
    // with append false also put it into the list, as SplitFrame does to place it first.
    auto* child = new TNXHFrame(m_frameSet, m_inner);
    child->hide();
    child->CopySettings(*this);
    if (m_frameSet)
        child->SetTablePopup(m_frameSet->Popup(TNXHCustomFrameSet::PopupTableChild));
    if (bounds.width() > 0 && bounds.height() > 0)
        child->setGeometry(bounds);
    child->m_record.SetParentId(m_record.Id());
    child->show();
    if (append)
        m_childFrames.emplace_back(child);
    return child;
}

// Call this after the child has entered m_childFrames: the ApplySettings at the end reaches the
// new bar through UpdateBarSizeable, which walks that list.
void TNXHFrame::CreateSplitBar(TNXHFrame* child)
{
    if (!child || child->m_ownBar)
        return;
    // The bar is a child of the inner panel, beside the frame it follows, so Realign can place
    // both in the same coordinates. The panel goes with this frame, hence the handlers may hold a
    // plain this; the child can be deleted earlier and is held by a guarded pointer.
    auto* bar = new TNXHSplit(m_inner);
    child->m_ownBar = bar;
    bar->setFrameShape(QFrame::NoFrame);
    bar->SetMintargetlimit(unsigned(std::max(0, BarWidth() / 2)));
    bar->SetMaxTargetLimit(unsigned(std::max(0, BarWidth())));
    bar->Drag().OnBeginSplit = [this](QWidget*) { SplitDragStart(); };
    QPointer<TNXHFrame> target = child;
    bar->Drag().OnEndSplit = [this, target](QWidget*) {
        if (target)
            EndSplit(target.data());
    };
    bar->SetTargetControl(child);
    bar->resize(m_spacing, m_spacing);
    bar->show();
    child->ApplySettings(false);
}

// --- splitting by the bars ---------------------------------------------------

void TNXHFrame::SplitDragStart()
{
    // The blink timer is shared, so its state is remembered before it is stopped; SplitDone and
    // EndSplit start it again only if it was running here and the frame is not read-only.
    QTimer* blink = TNXHcursor::BlinkTimer();
    m_timerWasRunning = blink && blink->isActive();
    if (blink)
        blink->stop();
}

// Ends a pull on the top or left edge. The drag panel's thickness is the distance pulled, and it
// must exceed four bar widths to count as a split: with a bar width of 6, 24 pixels do nothing and
// 25 split. Either way the panel is folded back to zero.
void TNXHFrame::SplitDone(QWidget* dragPanel, int direction, bool vertical)
{
    const int size = vertical ? dragPanel->width() : dragPanel->height();
    if (size > 4 * BarWidth())
        SplitFrame(direction, size);
    if (vertical)
        dragPanel->resize(0, dragPanel->height());
    else
        dragPanel->resize(dragPanel->width(), 0);
    if (m_frameSet) {
        m_frameSet->SetModified(true);
        m_frameSet->NoteFrameSetChanged(this);
    }
    QTimer* blink = TNXHcursor::BlinkTimer();
    if (blink && m_timerWasRunning && !ReadOnly())
        blink->start();
    (vertical ? LeftBar() : TopBar())->update();
}

void TNXHFrame::TopSplitDone() { SplitDone(TopDragPanel(), 0, false); }

void TNXHFrame::LeftSplitDone() { SplitDone(LeftDragPanel(), 1, true); }

// A frame that already has children gets a new first child, and the former first one pays for the
// room. A leaf becomes a parent of two: the new first child starts without a page and the second
// takes over the page surface. Direction 0 makes rows, 1 makes columns.
void TNXHFrame::SplitFrame(int direction, int position)
{
    if (m_busy)
        return;
    TBusy busy(m_busy);
    const int margin = m_inner->Margin();
    // Adding frames and pages can move the keyboard focus, so its holder is noted now. The pointer
    // is guarded because that widget may not outlive the change.
    QPointer<QWidget> remembered = QApplication::focusWidget();
    const bool rows = direction == 0;
    const int firstSize = std::max(1, position - margin);
    const QRect area = m_inner->ClientRect();
    const QRect firstBounds(margin, margin, rows ? area.width() : firstSize, rows ? firstSize : area.height());

    if (HasChildFrames()) {
        if (direction != SplitMode())
            BookServices::Messages().ShowError("?");
        TNXHFrame* added = PlaceChildFrame(firstBounds, false);
        added->m_record.SetKind(rows ? 0 : 1);
        added->ApplyKind();
        // Taken before the insertion, after which front() is the new frame.
        TNXHFrame* former = m_childFrames.front().data();
        m_childFrames.insert(m_childFrames.begin(), added);
        CreateSplitBar(added);
        added->ApplySettings(false);
        added->ShowPage(nullptr);
        if (former) {
            const int axis = ChildAxis(m_childFrames);
            // The new frame and its bar take exactly what the former one loses. With 400 pixels
            // before, a new frame of 110 and a spacing of 3, the former keeps 287, and the
            // siblings behind it do not move.
            const int shrink = firstSize + m_spacing;
            if (axis == 0)
                former->resize(std::max(0, former->width() - shrink), former->height());
            else
                former->resize(former->width(), std::max(0, former->height() - shrink));
        }
        Realign();
        // One more bar leaves less room to divide, so the percentages of all children change, not
        // just those of the two frames involved.
        for (const auto& c : m_childFrames)
            if (c)
                c->StoreSize();
    } else {
        if (SplitMode() == 2) {
            SetSplitMode(direction);
            // Split mode 2 means that no direction has been chosen yet. The kind is the crossed
            // one, 1 for rows and 0 for columns, because SplitModeOfKind must turn it back into
            // the direction just set.
            m_record.SetKind(rows ? 1 : 0);
        }
        TNXHFrame* first = PlaceChildFrame(firstBounds);
        first->m_record.SetKind(rows ? 0 : 1);
        first->ApplyKind();
        CreateSplitBar(first);
        first->ApplySettings(false);
        first->ShowPage(nullptr);
        // No bounds are needed: as the last child it gets the remaining area from Realign.
        TNXHFrame* second = PlaceChildFrame(QRect());
        second->m_record.SetKind(rows ? 3 : 5);
        second->ApplyKind();
        second->ApplySettings(false);
        // The live surface moves instead of being loaded anew, so edits not yet stored go with it.
        // The page reference moves too, leaving this frame's record at -1.
        if (m_pageSurface)
            MoveSurfaceTo(*second);
        else
            BookServices::Messages().ShowError(FrameText::NoPageToMove);
        Realign();
        first->StoreSize();
        second->StoreSize();
    }
    ApplySettings(false);

    if (!m_frameSet)
        return;
    if (ShowFramesOnly()) {
        m_frameSet->SelectFrame(this);
    } else {
        if (remembered && remembered->focusPolicy() != Qt::NoFocus && remembered->isVisible())
            remembered->setFocus();
        m_frameSet->Refocus();
    }
}

// A bar between two children was released.
void TNXHFrame::EndSplit(TNXHFrame* child)
{
    const bool reading = IsReadingBuild(m_frameSet);
    const int axis = ChildAxis(m_childFrames);
    // A child squeezed below the bar's width in either direction counts as pushed away and is put
    // up for deletion, unless the view only reads. Otherwise the dragged sizes are accepted and
    // stored.
    if (child->width() >= BarWidth() && child->height() >= BarWidth()) {
        if (m_frameSet && !reading)
            m_frameSet->SetModified(true);
        Realign();
        auto extent = [axis](TNXHFrame* f) { return axis == 0 ? f->width() : f->height(); };
        TNXHFrame* last = m_childFrames.empty() ? nullptr : m_childFrames.back().data();
        if (last && extent(last) < 20) {
            // The last frame must stay wide enough to be grabbed again.
            for (size_t i = m_childFrames.size() - 1; i-- > 0;) {
                TNXHFrame* f = m_childFrames[i].data();
                // The nearest earlier frame over 50 pixels gives up 30. With widths 300, 40 and
                // 10, the middle one is too small to give, so the first drops to 270 and the last
                // grows to 40. If none is large enough, the sizes stay as dragged.
                if (f && extent(f) > 50) {
                    if (axis == 0)
                        f->resize(f->width() - 30, f->height());
                    else
                        f->resize(f->width(), f->height() - 30);
                    Realign();
                    break;
                }
            }
        }
        for (const auto& c : m_childFrames)
            if (c)
                c->StoreSize();
        if (m_frameSet) {
            QWidget* selected = m_frameSet->SelectedControl();
            // The drag may have changed the width of the selected text box, so the ruler is
            // brought in line with it.
            if (selected && dynamic_cast<TNXHbox*>(selected))
                m_frameSet->DoRulerPosChanged(selected);
        }
        QTimer* blink = TNXHcursor::BlinkTimer();
        if (blink && m_timerWasRunning && !ReadOnly())
            blink->start();
    } else {
        Realign();
        if (!reading && (!ReadOnly() || ShowFramesOnly())) {
            PostDeleteFrame(child);
            if (m_frameSet)
                m_frameSet->SetModified(true);
        }
    }
    if (m_frameSet)
        m_frameSet->NoteFrameSetChanged(this);
}

// --- deleting ----------------------------------------------------------------

void TNXHFrame::PostDeleteFrame(TNXHFrame* child)
{
    // The frame and the child are named by guarded pointers: either may be
    // gone (a new page shown, the view closed) before the call arrives.
    QPointer<TNXHFrame> self(this);
    QPointer<TNXHFrame> target(child);
    // Queued because EndSplit runs inside the release handler of the bar; deleting the frame there
    // would pull widgets away from under a call still in progress.
    QMetaObject::invokeMethod(
        this,
        [self, target]() {
            if (!self || !target || target->ParentFrame() != self.data())
                return;
            if (IsReadingBuild(self->View()))
                return;
            self->DeleteFrame(target.data());
        },
        Qt::QueuedConnection);
}

// Settles the child's page before its frame goes. A new page never stored is kept only if it was
// changed and the user says yes; a page that has been stored or came from the book is saved
// without asking. Errors are swallowed so that the deletion goes on.
void TNXHFrame::DisposeChildPage(TNXHFrame& child)
{
    TNXHpage* surface = child.PageSurface();
    if (!surface)
        return;
    try {
        if (surface->NewPage() && !surface->Stored()) {
            if (surface->Modified() && BookServices::Messages().AskYesNo(FrameText::SaveDeletedFrame) == idYes)
                surface->SavePage();
            else
                surface->LeavePageUnsaved();
        } else {
            surface->SavePage();
        }
        surface->ClosePage();
    } catch (...) {
    }
}

// Removes one child. With two children the split itself ends and this frame takes over the
// survivor's page; with more, the rest close up. Nothing happens if the child is not in the list
// or another split or deletion is under way.
void TNXHFrame::DeleteFrame(TNXHFrame* child)
{
    auto it = std::find_if(m_childFrames.begin(), m_childFrames.end(),
                           [child](const QPointer<TNXHFrame>& c) { return c.data() == child; });
    if (!child || it == m_childFrames.end() || m_busy)
        return;
    const int axis = ChildAxis(m_childFrames);
    // A refused deletion leaves the frame big enough to be grabbed again.
    auto refuse = [&](const char* text) {
        if (axis == 0)
            child->resize(60, child->height());
        else
            child->resize(child->width(), 60);
        Realign();
        for (const auto& c : m_childFrames)
            if (c)
                c->StoreSize();
        BookServices::Messages().ShowInfo(text);
    };
    if (child->HasChildFrames()) {
        refuse(FrameText::DeleteChildrenFirst);
        return;
    }
    if (m_childFrames.size() == 2) {
        TNXHFrame* other = (m_childFrames[0].data() == child ? m_childFrames[1] : m_childFrames[0]).data();
        // The survivor's page surface would have to move up into this frame, and a survivor that
        // is itself split has its pages in its children.
        if (other && other->HasChildFrames()) {
            refuse(FrameText::DeleteOthersFirst);
            return;
        }
    }

    // Set after the refusals and held to the end: DisposeChildPage may ask the user a question,
    // and a split or deletion that arrives meanwhile must not touch m_childFrames.
    TBusy busy(m_busy);
    QPointer<QWidget> remembered = QApplication::focusWidget();
    // A focus holder inside the child dies with it, so it is forgotten here and the end of the
    // method looks for another.
    if (remembered && child->isAncestorOf(remembered))
        remembered = nullptr;
    if (m_frameSet) {
        QWidget* selected = m_frameSet->SelectedControl();
        if (selected && child->isAncestorOf(selected))
            m_frameSet->SelectControl(nullptr);
    }

    if (m_childFrames.size() == 2) {
        QPointer<TNXHFrame> other = (m_childFrames[0].data() == child ? m_childFrames[1] : m_childFrames[0]);
        DisposeChildPage(*child);
        delete child;
        if (other) {
            other->hide();
            // This has to come before the survivor is deleted below, or its page surface would be
            // deleted with it.
            other->MoveSurfaceTo(*this);
        }
        // An unsplit root may be split either way again. A nested frame keeps its mode, which
        // follows from its own place among its siblings.
        if (!ParentFrame())
            SetSplitMode(2);
        m_childFrames.clear();
        if (other)
            delete other.data();
        Relayout();
        if (!ParentFrame() && m_frameSet) {
            // A root left alone must show the view's main page, which need not be the page the
            // survivor had.
            TNXHoggetto* main = m_frameSet->GetMainPageObject();
            if (main && GetPageObject() != main)
                ShowPage(main);
        }
    } else {
        // Asked before the erase, which invalidates the iterator. Until then nothing may add to or
        // remove from m_childFrames.
        const bool wasLast = it + 1 == m_childFrames.end();
        child->hide();
        if (child->m_ownBar)
            child->m_ownBar->hide();
        DisposeChildPage(*child);
        m_childFrames.erase(it);
        delete child;
        if (wasLast && !m_childFrames.empty() && m_childFrames.back()) {
            // The new last frame takes the rest and has no bar after it.
            TNXHFrame* last = m_childFrames.back().data();
            if (last->m_ownBar)
                delete last->m_ownBar.data();
            // The direction was read at the start, while the deleted child was still there. Kinds
            // 5 and 3 are those of a closing column and a closing row.
            last->m_record.SetKind(axis == 0 ? 5 : 3);
            last->ApplyKind();
        }
        Realign();
        for (const auto& c : m_childFrames)
            if (c)
                c->StoreSize();
    }

    if (!m_frameSet)
        return;
    if (ShowFramesOnly()) {
        m_frameSet->SelectFrame(nullptr);
        m_frameSet->SelectFrame(this);
    } else if (!remembered) {
        // With no control selected, the controller's FocusActiveControl falls back to the host's
        // active text box.
        m_frameSet->SelectControl(nullptr);
        m_frameSet->Refocus();
    } else if (remembered->focusPolicy() != Qt::NoFocus && remembered->isVisible()) {
        remembered->setFocus();
    }
}

// --- the leaves --------------------------------------------------------------

void TNXHFrame::PrepareAllLeaves(int step)
{
    // Done in two passes over the tree: step 1 gives the leaves a fresh surface with its
    // background, and a later step shows the pages in them. The try block stands around a single
    // leaf, so one page that fails does not keep the others from appearing.
    if (HasChildFrames()) {
        for (const auto& c : m_childFrames)
            if (c)
                c->PrepareAllLeaves(step);
        return;
    }
    try {
        TNXHoggetto* page = RecordPage();
        if (step == 1) {
            // The guarded pointer turns null with the deletion, so MakeSurface starts from a frame
            // without a surface.
            if (m_pageSurface)
                delete m_pageSurface.data();
            MakeSurface()->CreateBackground(page);
        } else if (TNXHpage* surface = m_pageSurface.data()) {
            // While only the frames are shown, the surface keeps its background and the page is
            // not loaded into it.
            if (!ShowFramesOnly())
                surface->ShowPage(page);
        } else {
            ShowPage(page);
        }
    } catch (...) {
    }
}

// Unlike PrepareAllLeaves this catches nothing: an exception from one leaf ends the walk and
// reaches the caller.
void TNXHFrame::ShowAllLeafPages()
{
    if (!HasChildFrames()) {
        ShowPage(RecordPage());
        return;
    }
    for (const auto& c : m_childFrames)
        if (c)
            c->ShowAllLeafPages();
}

void TNXHFrame::ClearAllLeaves(bool clearReferences)
{
    if (!HasChildFrames()) {
        ShowPage(nullptr);
        // Without a reference RecordPage returns null, so a later ShowAllLeafPages has no page to
        // bring back in this leaf.
        if (clearReferences)
            m_record.SetPageRef(-1);
        return;
    }
    for (const auto& c : m_childFrames)
        if (c)
            c->ClearAllLeaves(clearReferences);
}
