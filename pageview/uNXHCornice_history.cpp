// The back history and the timed advance of an active preview.
#include "pageview/uNXHCornice_controller.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"

#include <QTimer>
#include <QWidget>


namespace {
bool HasPage(const TNXHset* book, int32_t page)
{
    const TNXHoggetto* p = book && page >= 0 ? book->FindObject(0, page) : nullptr;
    return p && !p->IsFree();
}

// Sets a flag for the time of a scope.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

void TPageViewController::SetAutoJump(bool on)
{
    if (on == m_autoJump)
        return;
    m_autoJump = on;
    m_history.clear();
}

void TPageViewController::PushHistory()
{
    if (!m_goingBack)
        m_history.push_back(m_mainPage);
}

int32_t TPageViewController::GoBack()
{
    StopAdvance();
    if (m_readingBuild || m_history.empty())
        return m_mainPage;
    const int32_t page = m_history.back();
    m_history.pop_back();
    if (HasPage(m_book.data(), page)) {
        TFlagScope back(m_goingBack);
        SetMainPageNumber(page);
    }
    return page;
}

int32_t TPageViewController::ShowLastVisited()
{
    StopAdvance();
    if (m_history.empty())
        return m_mainPage;
    const int32_t page = m_history.back();
    // A page the book has lost meanwhile is not shown: showing its index
    // would make a new page in its place.
    if (!HasPage(m_book.data(), page))
        return page;
    try {
        SetMainPageNumber(page);
    } catch (...) {
    }
    return page;
}

void TPageViewController::JumpToPage(int32_t page, QObject* view)
{
    if (m_readingBuild || !m_book)
        return;
    TNXHoggetto* object = page >= 0 ? m_book->FindObject(0, page) : nullptr;
    QObject* source = m_host.ActiveTextBox();
    PostLink(source ? source : view, object);
}

// --- timed advance -----------------------------------------------------------

bool TPageViewController::AdvanceTimerActive() const { return m_advanceTimer->isActive(); }
int TPageViewController::AdvanceInterval() const { return m_advanceTimer->interval(); }
void TPageViewController::StopAdvance() { m_advanceTimer->stop(); }

void TPageViewController::StartAdvance(int32_t page, TNXHoggetto* pageObject)
{
    if (page == -1 || !m_readOnly || !m_activePreview || !pageObject)
        return;
    // The inner view of an independent frame shows its page inside the
    // page of the view around it, whose show it follows: a show of its own
    // would move the outer view to the next slide of the page in the frame.
    if (m_embedded)
        return;
    const int32_t next = pageObject->Rec().Get(RecPage::NextSlide);
    if (next == -1)
        return;
    // A negative time ends the chain on this page: the show stays here.
    const int delay = pageObject->Rec().Get(RecPage::SlideDelay);
    if (delay < 0)
        return;
    m_nextPreviewId = next;
    m_advanceTimer->setInterval(std::max(100, delay * m_delayUnit));
    m_advanceTimer->start();
}

void TPageViewController::AdvanceTick(QObject* view)
{
    StopAdvance();
    if (BookServices::ProgramClosing() || !m_readOnly)
        return;
    // A box stands over the view: the command that opened it may still
    // hold the page shown, which the next slide would free. The show waits
    // on this page and goes on once the box has closed.
    if (m_host.HeldByModalWindow()) {
        m_advanceTimer->start(kModalHoldPollMs);
        return;
    }
    if ((m_autoJump || m_recordHistory) && !m_goingBack)
        m_history.push_back(m_mainPage);
    if (m_activePreview) {
        m_slideGoneOn = true;
        m_previewLinkPending = true;
        PostLinkIn(view, m_book ? m_book->FindObjectById(m_nextPreviewId) : nullptr, m_modeTurn);
    }
}
