// The frame panel and the frames of a page view.
#include "pageview/uNXHCornice.h"

#include "book/uNXHoggetto.h"
#include "foundation/WKoSplit.h"

#include <QMenu>
#include <QPainter>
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
    m_topBar->setGeometry(0, 0, width(), std::max(0, m_barWidth - 1));
    m_leftBar->setGeometry(0, 0, std::max(0, m_barWidth - 1), height());
}

void TNXHFramePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceBars();
    // The root frame fills the panel.
    if (m_rootFrame)
        m_rootFrame->setGeometry(rect());
}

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
    m_topBar->setVisible(editable && (m_splitMode == 0 || m_splitMode == 2));
    m_leftBar->setVisible(editable && (m_splitMode == 1 || m_splitMode == 2));
}

void TNXHFramePanel::SetBarWidth(int width)
{
    if (width == m_barWidth)
        return;
    m_barWidth = width;
    PlaceBars();
    for (TNXHFrame* f : SubFrames())
        f->SetBarWidth(width);
}

void TNXHFramePanel::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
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

TNXHFrame::TNXHFrame(TNXHCustomFrameSet* frameSet, QWidget* parent) : TNXHFramePanel(parent), m_frameSet(frameSet)
{
    m_splitMode = 2;
}

TNXHFrame::~TNXHFrame() = default;

void TNXHFrame::SetFrameName(const std::string& name)
{
    m_name = name.substr(0, 19);
    setObjectName(QString::fromStdString(m_name));
}

TNXHoggetto* TNXHFrame::GetPageObject() const
{
    return m_pageBook && m_pageId >= 0 ? m_pageBook->FindObjectById(m_pageId) : nullptr;
}

void TNXHFrame::ShowPage(TNXHoggetto* page)
{
    if (page && page->GetId() == m_pageId && page->Owner() == m_pageBook)
        return;
    m_pageBook = page ? page->Owner() : nullptr;
    m_pageId = page ? page->GetId() : -1;
}

void TNXHFrame::LeavePage(bool /*store*/) {}

void TNXHFrame::ClosePage()
{
    m_pageBook = nullptr;
    m_pageId = -1;
}
