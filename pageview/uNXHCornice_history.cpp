// The back history, the follow-link calls and the timed advance of an
// active preview.
#include "pageview/uNXHCornice_controller.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace {
constexpr int32_t kMaxPageIndex = 0xFFFFFF;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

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

// --- follow-link calls -------------------------------------------------------

// The call carries the source as a guarded pointer and the object as its
// book and id; on arrival the object must still be that book's object (or,
// unregistered, a link that the source's page still holds). The carried
// object pointer is only compared, never followed.
void TPageViewController::PostLink(QObject* source, TNXHoggetto* object)
{
    QPointer<QObject> guardedSource(source);
    QPointer<TNXHset> book(object ? object->Owner() : nullptr);
    const int32_t id = object ? object->GetId() : -1;
    const bool registered = object && object->Registered();
    QMetaObject::invokeMethod(
        this,
        [this, guardedSource, book, object, id, registered]() {
            TNXHoggetto* live = nullptr;
            if (object && book && book == m_book)
                live = ResolvePosted(guardedSource.data(), object, id, registered);
            // A call whose object is gone is dropped (FollowLink with nil).
            FollowLink(guardedSource.data(), live);
        },
        Qt::QueuedConnection);
}

TNXHoggetto* TPageViewController::ResolvePosted(QObject* source, TNXHoggetto* object, int32_t id, bool registered)
{
    if (registered) {
        TNXHoggetto* found = m_book->FindObjectById(id);
        return found == object ? found : nullptr;
    }
    return source ? m_host.FindLocalLink(source, object) : nullptr;
}

void TPageViewController::FollowLink(QObject* source, TNXHoggetto* object)
{
    m_lastLinkSource = source;
    m_selected = nullptr;
    m_lastTextBox = nullptr;
    // A link to an object the book no longer holds (a deleted page) leads
    // nowhere: showing it would make a new page in its place.
    if (!object || !m_book || object->Owner() != m_book.data() || object->IsFree()) {
        m_previewLinkPending = false;
        return;
    }
    // A jump closes the page that held the source: from then on the source
    // is only named when it still exists.
    QPointer<QObject> guardedSource(source);
    const bool fromView = m_host.IsPageView(source);
    if (object->Type() == T(TOggettiHel::testoHtml) && !fromView) {
        if (m_autoJump || m_recordHistory)
            PushHistory();
        if (m_autoJump)
            SetMainPageNumber(object->Index());
    } else if (object->Type() == T(TOggettiHel::speclink) && m_autoJump && !fromView) {
        const int32_t page = m_host.ResolveSpecialLinkPage(source, *object);
        // Every index of the book's page list is a page, the first one too.
        if (page >= 0 && page <= kMaxPageIndex) {
            PushHistory();
            SetMainPageNumber(page);
            if (TNXHoggetto* shown = m_book ? m_book->FindObject(0, page) : nullptr)
                object = shown;
        }
    }
    const std::string onclick = Lower(object->GetAttribute("onclick"));
    if (onclick.find("print(1)") != std::string::npos || onclick.find("window.print()") != std::string::npos)
        m_host.PrintForLink(guardedSource.data());
    try {
        m_host.DoLink(guardedSource.data(), object);
    } catch (...) {
    }
    m_previewLinkPending = false;
}

// --- timed advance -----------------------------------------------------------

bool TPageViewController::AdvanceTimerActive() const { return m_advanceTimer->isActive(); }
int TPageViewController::AdvanceInterval() const { return m_advanceTimer->interval(); }
void TPageViewController::StopAdvance() { m_advanceTimer->stop(); }

void TPageViewController::StartAdvance(int32_t page, TNXHoggetto* pageObject)
{
    if (page == -1 || !m_readOnly || !m_activePreview || !pageObject)
        return;
    const int32_t next = pageObject->Rec().Get(RecPage::NextSlide);
    if (next == -1)
        return;
    m_nextPreviewId = next;
    const int delay = pageObject->Rec().Get(RecPage::SlideDelay);
    m_advanceTimer->setInterval(std::max(100, delay * m_delayUnit));
    m_advanceTimer->start();
}

void TPageViewController::AdvanceTick(QObject* view)
{
    StopAdvance();
    if (BookServices::ProgramClosing())
        return;
    if ((m_autoJump || m_recordHistory) && !m_goingBack)
        m_history.push_back(m_mainPage);
    if (m_activePreview) {
        m_previewLinkPending = true;
        PostLink(view, m_book ? m_book->FindObjectById(m_nextPreviewId) : nullptr);
    }
}
