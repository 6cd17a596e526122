// The frame panel and the frames of a page view.
#include "pageview/uNXHCornice.h"

#include "book/uNXHoggetto.h"
#include "foundation/WKoSplit.h"
#include "foundation/uNXHsplit.h"

#include <QMenu>
#include <QPainter>

#include <cstdio>
#include <QResizeEvent>

// --- frame panel -------------------------------------------------------------

TNXHFramePanel::TNXHFramePanel(QWidget* parent) : QWidget(parent)
{
    resize(100, 100);
    m_topDrag = new QWidget(this);
    m_topDrag->hide();
    m_leftDrag = new QWidget(this);
    m_leftDrag->hide();
    m_topBar = new TTigerSplit(this);
    m_leftBar = new TTigerSplit(this);
    // The bars take the defaults held in the fields here, because the setters return early on an
    // unchanged value and would not pass them on.
    for (TTigerSplit* bar : {m_topBar, m_leftBar}) {
        bar->SetTigerBevel(m_tigerBevel);
        bar->SetLineStep(m_lineStep);
        bar->hide();
    }
    PlaceBars();
}

TNXHFramePanel::~TNXHFramePanel() = default;

QMenu* TNXHFramePanel::TablePopup() const { return m_tablePopup.data(); }
void TNXHFramePanel::SetTablePopup(QMenu* menu) { m_tablePopup = menu; }

void TNXHFramePanel::PlaceBars()
{
    // The top bar runs the whole width; the left bar starts below it.
    const int thickness = std::max(0, m_barWidth - 1);
    m_topBar->setGeometry(0, 0, width(), thickness);
    // isHidden() tells the bar's own state even while the panel is not on screen. With the default
    // width 10 a bar is 9 thick: in a 100 by 100 panel with the top bar shown, the left bar starts
    // at row 9 and is 91 high.
    const int top = m_topBar->isHidden() ? 0 : thickness;
    m_leftBar->setGeometry(0, top, thickness, std::max(0, height() - top));
}

QRect TNXHFramePanel::PageArea() const
{
    QRect area = rect();
    // bottom() is the last row inside a QRect, hence the + 1. Two bars of 9 leave 91 by 91 of a
    // 100 by 100 panel; a panel thinner than its bar would come out negative without the clamps
    // below.
    if (!m_topBar->isHidden())
        area.setTop(m_topBar->geometry().bottom() + 1);
    if (!m_leftBar->isHidden())
        area.setLeft(m_leftBar->geometry().right() + 1);
    if (area.width() < 0)
        area.setWidth(0);
    if (area.height() < 0)
        area.setHeight(0);
    return area;
}

void TNXHFramePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceBars();
    // The root frame fills the panel.
    if (m_rootFrame)
        m_rootFrame->setGeometry(rect());
}

// Frames deleted meanwhile are skipped. The result holds raw pointers, good only until one of the
// frames is deleted, so fetch it anew for each use.
std::vector<TNXHFrame*> TNXHFramePanel::SubFrames() const
{
    std::vector<TNXHFrame*> frames;
    if (m_rootFrame)
        frames.push_back(m_rootFrame.data());
    for (const auto& f : m_childFrames)
        if (f)
            frames.push_back(f.data());
    return frames;
}

void TNXHFramePanel::UpdateBars()
{
    m_topDrag->hide();
    m_leftDrag->hide();
    const bool editable = !m_readOnly;
    const bool top = editable && (m_splitMode == 0 || m_splitMode == 2);
    const bool left = editable && (m_splitMode == 1 || m_splitMode == 2);
    // True when a bar is hidden but wanted or shown but unwanted; it must be worked out before
    // setVisible changes that state.
    const bool changed = top == m_topBar->isHidden() || left == m_leftBar->isHidden();
    m_topBar->setVisible(top);
    m_leftBar->setVisible(left);
    if (changed) {
        // The bars are placed before BarsChanged, since a frame's override lays out its page from
        // their geometry.
        PlaceBars();
        BarsChanged();
    }
}

void TNXHFramePanel::SetSplitMode(int mode)
{
    m_splitMode = mode;
    UpdateBars();
}

void TNXHFramePanel::SetBarWidth(int width)
{
    if (width == m_barWidth)
        return;
    m_barWidth = width;
    PlaceBars();
    BarsChanged();
    for (TNXHFrame* f : SubFrames())
        f->SetBarWidth(width);
}

void TNXHFramePanel::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    // Stored before the frames are told; each frame passes it on to its own. A frame that already
    // has the value returns at once, so its subtree is not visited.
    m_readOnly = on;
    for (TNXHFrame* f : SubFrames())
        f->SetReadOnly(on);
    UpdateBars();
}

void TNXHFramePanel::SetAnimated(bool on)
{
    if (on == m_animated)
        return;
    m_animated = on;
    for (TNXHFrame* f : SubFrames())
        f->SetAnimated(on);
}

void TNXHFramePanel::SetShowFramesOnly(bool on)
{
    if (on == m_showFramesOnly)
        return;
    m_showFramesOnly = on;
    for (TNXHFrame* f : SubFrames())
        f->SetShowFramesOnly(on);
    UpdateBars();
}

void TNXHFramePanel::SetFrameMargins(bool on)
{
    if (on == m_frameMargins)
        return;
    m_frameMargins = on;
    for (TNXHFrame* f : SubFrames())
        f->SetFrameMargins(on);
}

void TNXHFramePanel::SetLineStep(int step)
{
    // Steps of zero or less are ignored and the last positive step stays in force.
    if (step <= 0 || step == m_lineStep)
        return;
    m_lineStep = step;
    m_topBar->SetLineStep(step);
    m_leftBar->SetLineStep(step);
    for (TNXHFrame* f : SubFrames())
        f->SetLineStep(step);
    update();
}

void TNXHFramePanel::SetTigerBevel(TPanelBevel bevel)
{
    if (bevel == m_tigerBevel)
        return;
    m_tigerBevel = bevel;
    m_topBar->SetTigerBevel(bevel);
    m_leftBar->SetTigerBevel(bevel);
    for (TNXHFrame* f : SubFrames())
        f->SetTigerBevel(bevel);
    update();
}

void TNXHFramePanel::paintEvent(QPaintEvent*)
{
    // The root frame covers the panel: nothing to erase under it.
    if (m_rootFrame)
        return;
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    platform::GdiFrame(p, 0, 0, width(), height(), Qt::black);
}

// --- frame -------------------------------------------------------------------

TNXHFrame::TNXHFrame(TNXHCustomFrameSet* frameSet, QWidget* parent)
    : TNXHFramePanel(parent), m_frameSet(frameSet), m_inner(new TNoBgPaintPanel(this))
{
    // The first frame gets 0x100 and the name Frame000100. The mask keeps the number to six hex
    // digits, so the name with its end mark takes 12 of the 16 bytes.
    static int32_t s_nextIdentity = 0x100;
    m_identity = s_nextIdentity++;
    m_record.SetId(m_identity);
    char name[16];
    std::snprintf(name, sizeof name, "Frame%06x", static_cast<unsigned>(m_identity) & 0xFFFFFFu);
    m_record.SetName(name);
    m_name = name;
    setObjectName(QString::fromStdString(m_name));
    // Set directly rather than by SetSplitMode, so both bars stay hidden until UpdateBars runs.
    m_splitMode = 2;
    m_inner->setGeometry(PageArea());
    // Created after the bars and drag panels, the inner panel would otherwise lie on top of them.
    m_inner->lower();
    m_inner->OnMyClick = [this](TNoBgPaintPanel*) {
        if (m_frameSet && ShowFramesOnly())
            m_frameSet->SelectFrame(this);
    };
    // Dragging the top or left bar into the frame sizes a hidden panel; its
    // size on release says where to split.
    platform::SetAlign(TopDragPanel(), alTop);
    TopDragPanel()->setGeometry(0, 0, width(), 0);
    platform::SetAlign(LeftDragPanel(), alLeft);
    LeftDragPanel()->setGeometry(0, 0, 0, height());
    TopBar()->SetTargetControl(TopDragPanel());
    LeftBar()->SetTargetControl(LeftDragPanel());
    TopBar()->Drag().OnBeginSplit = [this](QWidget*) { SplitDragStart(); };
    TopBar()->Drag().OnEndSplit = [this](QWidget*) { TopSplitDone(); };
    LeftBar()->Drag().OnBeginSplit = [this](QWidget*) { SplitDragStart(); };
    LeftBar()->Drag().OnEndSplit = [this](QWidget*) { LeftSplitDone(); };
}

TNXHFrame::~TNXHFrame()
{
    // The page surface goes while the frame can still answer it; the own bar
    // sits on the parent's panel and goes with this frame.
    if (m_pageSurface)
        delete m_pageSurface.data();
    // Deleted here, while this frame's members still exist; Qt's own cleanup of child widgets
    // would come only after they are gone.
    for (const auto& child : m_childFrames)
        if (child)
            delete child.data();
    // The guarded pointer is already null if the parent's panel deleted the bar first.
    if (m_ownBar)
        delete m_ownBar.data();
}

void TNXHFrame::SetFrameName(const std::string& name)
{
    // Cut to 19 bytes; the field, the record and the Qt object name all get the cut form and so
    // stay equal.
    m_name = name.substr(0, 19);
    m_record.SetName(m_name);
    setObjectName(QString::fromStdString(m_name));
}

TPageViewServices* TNXHFrame::FrameSet() { return m_frameSet; }

// True for a direct child of the view; a child frame sits on its parent's inner panel instead.
bool TNXHFrame::IsTopFrame() const { return parentWidget() == static_cast<QWidget*>(m_frameSet); }

TNXHoggetto* TNXHFrame::GetPageObject() const
{
    TNXHpage* page = m_pageSurface.data();
    if (!page)
        return nullptr;
    if (TNXHoggetto* stored = page->StoredPage())
        return stored;
    return page->PageInstance();
}

void TNXHFrame::resizeEvent(QResizeEvent* event)
{
    TNXHFramePanel::resizeEvent(event);
    Relayout();
}

void TNXHFrame::Relayout()
{
    // The page lies beside the bars, never under them.
    m_inner->setGeometry(PageArea());
    if (m_pageSurface)
        m_pageSurface->setGeometry(m_inner->ClientRect());
    // This also runs from resize events, and an exception must not escape from a Qt event handler.
    try {
        Arrange();
    } catch (...) {
    }
}

TNXHpage* TNXHFrame::MakeSurface()
{
    // An old surface is not deleted here, so the caller must remove it first. The new one takes
    // the frame's present modes now; later changes reach it through the setters.
    auto* surface = new TNXHpage(m_inner);
    m_pageSurface = surface;
    surface->SetPageView(m_frameSet);
    surface->SetPopupMenu(TablePopup());
    surface->SetReadOnly(ReadOnly());
    surface->SetAnimated(Animated());
    surface->SetShowFramesOnly(ShowFramesOnly());
    surface->SetScrollMode(m_scrollMode);
    surface->setGeometry(m_inner->ClientRect());
    surface->setVisible(!ShowFramesOnly());
    return surface;
}

void TNXHFrame::ShowPage(TNXHoggetto* page)
{
    // Asking for the page already shown changes nothing, while a null page always goes on to a
    // fresh surface.
    if (page && m_pageSurface && GetPageObject() == page)
        return;
    try {
        if (m_pageSurface) {
            // The page is left, and stored if the view wants it, before its surface is deleted;
            // the delete also clears the guarded pointer.
            LeavePage(m_frameSet && m_frameSet->SaveOnExit());
            delete m_pageSurface.data();
        }
    } catch (...) {
    }
    try {
        TNXHpage* surface = MakeSurface();
        // In frames-only mode the new surface stays hidden and is not given the page.
        if (!ShowFramesOnly())
            surface->ShowPage(page);
    } catch (...) {
    }
}

void TNXHFrame::LeavePage(bool store)
{
    TNXHpage* page = m_pageSurface.data();
    if (!page)
        return;
    if (store)
        page->SavePage();
    else
        page->LeavePageUnsaved();
}

void TNXHFrame::ClosePage()
{
    if (TNXHpage* page = m_pageSurface.data())
        page->ClosePage();
}

void TNXHFrame::SetReadOnly(bool on)
{
    if (on == ReadOnly())
        return;
    // The base call goes first, so that ReadOnly() already gives the new value when ApplySettings
    // runs.
    TNXHFramePanel::SetReadOnly(on);
    if (m_pageSurface)
        m_pageSurface->SetReadOnly(on);
    try {
        ApplySettings(true);
    } catch (...) {
    }
}

void TNXHFrame::SetAnimated(bool on)
{
    // The base returns early on an unchanged value, but the surface is told even then.
    TNXHFramePanel::SetAnimated(on);
    if (m_pageSurface)
        m_pageSurface->SetAnimated(on);
}

void TNXHFrame::SetShowFramesOnly(bool on)
{
    // The base passes the mode to the child frames and refreshes the bars before this frame's own
    // surface is told.
    TNXHFramePanel::SetShowFramesOnly(on);
    if (m_pageSurface)
        m_pageSurface->SetShowFramesOnly(on);
}
