// Showing pages and the selection of the page view.
#include "pageview/uNXHCornice_controller.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "platform/Errors.h"
#include "platform/ProgramKind.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

TPageViewController::TPageViewController(TPageViewHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_readingBuild(platform::isReadingProgram()),
      m_advanceTimer(new QTimer(this))
{
    m_advanceTimer->setObjectName(QStringLiteral("AdvanceTimer"));
    m_advanceTimer->setSingleShot(false);
    m_advanceTimer->setInterval(100);
    QObject::connect(m_advanceTimer, &QTimer::timeout, this, [this]() { AdvanceTick(m_advanceSource.data()); });
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->installEventFilter(this);
}

bool TPageViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A window that turns active gives the keys back where they were, or,
    // when they were nowhere in it (a page that had them went, the window
    // had them never), to its first control: neither is a move the user made.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()
        && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        KeysMoved(static_cast<QWidget*>(watched));
    return false;
}

TPageViewController::~TPageViewController() = default;

TNXHset* TPageViewController::Book() const { return m_book.data(); }
void TPageViewController::SetBook(TNXHset* book) { m_book = book; }


// --- selection ---------------------------------------------------------------

void TPageViewController::SelectControl(QWidget* control) { m_selected = control; }

QWidget* TPageViewController::SelectedTextBox() const
{
    QWidget* s = m_selected.data();
    return s && m_host.IsTextBox(s) ? s : nullptr;
}

void TPageViewController::DoEditStart(QWidget* control)
{
    QWidget* old = SelectedTextBox();
    if (old && old != control) {
        try {
            m_host.ClearBoxSelection(old);
        } catch (...) {
        }
    }
    m_selected = control;
}

void TPageViewController::SwitchSelectionBox(QWidget* box)
{
    if (box != m_lastTextBox.data()) {
        if (QWidget* last = m_lastTextBox.data()) {
            try {
                m_host.ClearBoxSelection(last);
            } catch (...) {
                m_lastTextBox = nullptr;
                return;
            }
        }
    }
    m_lastTextBox = m_readOnly ? box : nullptr;
}

void TPageViewController::DefocusSelected()
{
    if (QWidget* s = m_selected.data())
        if (s->parentWidget() && m_host.HasFocus(s))
            m_host.DefocusControl(s);
    m_selected = nullptr;
}

// --- showing pages -----------------------------------------------------------

TNXHoggetto* TPageViewController::GetMainPageObject() const
{
    if (!m_book || m_mainPage < 0)
        return nullptr;
    TNXHoggetto* page = m_book->FindObject(0, m_mainPage);
    return page && !page->IsFree() ? page : nullptr;
}

namespace {
// Sets a flag for its lifetime, however the scope is left.
class TBuildingScope {
public:
    explicit TBuildingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TBuildingScope() { m_flag = false; }
    TBuildingScope(const TBuildingScope&) = delete;
    TBuildingScope& operator=(const TBuildingScope&) = delete;

private:
    bool& m_flag;
};
} // namespace

void TPageViewController::SetMainPageNumber(int32_t page)
{
    if (m_errorLatch)
        return;
    // The frames being made now (a password question of one of their pages
    // waits for its answer) are not pulled down under the frame that asks:
    // the last page asked for meanwhile is shown once they are made.
    if (m_building) {
        m_deferred = true;
        m_deferredPage = page;
        return;
    }
    // A page shown inside a frame of itself would hold that frame again,
    // one copy deeper at every step: the view stays where it is.
    if (page >= 0 && m_host.PageHoldsView(page))
        return;
    // A page shown leaves the page that a link's temporary display showed.
    if (page >= 0 && m_showingTmpFrameSet && m_host.ShowPageEndingTmpDisplay(page))
        return;
    m_host.PageChanging();
    try {
        if (page == m_mainPage && !m_showingTmpFrameSet) {
            Refocus();
            return;
        }
        m_selected = nullptr;
        m_lastTextBox = nullptr;
        m_pageSwitching = true;
        bool built = false;
        {
            TBuildingScope building(m_building);
            built = BuildPageFrames(page);
        }
        if (built) {
            m_selected = nullptr;
            m_lastTextBox = nullptr;
            m_pageSwitching = false;
            Refocus();
        }
        m_inPageChanged = true;
        m_host.PageChanged();
        m_inPageChanged = false;
        m_errorLatch = false;
        m_pageSwitching = false;
    } catch (...) {
        m_deferred = false;
        // From now on the view ignores every page change: what it shows is
        // half built, and only saving and leaving is safe.
        m_inPageChanged = false;
        m_pageSwitching = false;
        m_errorLatch = true;
        if (!BookServices::ProgramClosing())
            BookServices::Messages().ShowError(PageViewText::UnknownError);
    }
    if (m_deferred && !m_building) {
        m_deferred = false;
        SetMainPageNumber(m_deferredPage);
    }
}

namespace {
// Restores what a build changed for its time, however it ends.
class TBuildGuard {
public:
    explicit TBuildGuard(TPageViewHost& host) : m_host(host) { m_host.BeginBuild(); }
    ~TBuildGuard() { m_host.EndBuild(); }
    TBuildGuard(const TBuildGuard&) = delete;
    TBuildGuard& operator=(const TBuildGuard&) = delete;

private:
    TPageViewHost& m_host;
};
} // namespace

bool TPageViewController::BuildPageFrames(int32_t page)
{
    StopAdvance();
    if (!m_book) {
        m_host.FreeRootFrame();
        m_shownNested = false;
        m_selected = nullptr;
        m_lastTextBox = nullptr;
        return false;
    }
    TBuildGuard guard(m_host);

    if (m_host.HasRootFrame()) {
        try {
            m_host.LeaveAllPages(m_saveOnExit);
        } catch (...) {
        }
        int32_t mapIndex = -1;
        const bool storeMap = m_shownNested && m_saveOnExit;
        if (storeMap)
            mapIndex = m_host.StoreFrameTree();
        m_host.CloseAllPages();
        TNXHoggetto* old = m_mainPage >= 0 ? m_book->FindObject(0, m_mainPage) : nullptr;
        if (!old)
            BookServices::Messages().ShowError(PageViewText::NoMasterFrame);
        else if (storeMap)
            old->Rec().Set(RecPage::FrameMap, mapIndex);
        m_shownNested = false;
        m_pageNumbering.reset();
    }

    m_mainPage = page;
    if (page == -1) {
        m_selected = nullptr;
        m_lastTextBox = nullptr;
        m_host.FreeRootFrame();
        m_modified = false;
        return false;
    }

    TNXHoggetto* pageObject = page >= 0 ? m_book->FindObject(0, page) : nullptr;
    if (!pageObject || pageObject->IsFree()) {
        pageObject = m_book->NewObject(TOggettiHel::testoHtml);
        if (!pageObject)
            throw ETomeError("no page slot");
        m_mainPage = pageObject->Index();
    }
    m_pageNumbering = std::make_unique<TNXHundoIndiciList>();
    TNXHoggetto* frameMap = m_book->GetPageFrameMap(m_mainPage);
    m_shownNested = m_showNested;
    m_host.ShowPageFrames(*pageObject, m_showNested ? frameMap : nullptr);

    m_modified = false;
    StartAdvance(m_mainPage, pageObject);
    // A page that goes on to no slide ends the show.
    if (!AdvanceTimerActive())
        m_slideGoneOn = false;
    return true;
}

void TPageViewController::ClearView()
{
    // The error state ignores page changes, so what it shows would stay on
    // screen: it goes, unstored.
    if (m_errorLatch) {
        TearDown();
        return;
    }
    DefocusSelected();
    try {
        SetMainPageNumber(-1);
    } catch (...) {
    }
    m_history.clear();
    m_selected = nullptr;
    m_slideGoneOn = false;
}

void TPageViewController::TearDown()
{
    StopAdvance();
    m_selected = nullptr;
    m_lastTextBox = nullptr;
    // Each step on its own: what a broken build left may fail to let go.
    try {
        m_host.LeaveAllPages(false);
    } catch (...) {
    }
    try {
        m_host.CloseAllPages();
    } catch (...) {
    }
    try {
        m_host.FreeRootFrame();
    } catch (...) {
    }
    m_shownNested = false;
    m_pageNumbering.reset();
    m_mainPage = -1;
    m_history.clear();
    m_modified = false;
    m_slideGoneOn = false;
    m_pageSwitching = false;
    m_inPageChanged = false;
    m_errorLatch = false;
}

int32_t TPageViewController::ShowSummaryPage()
{
    const int32_t page = m_book ? m_book->GetSummaryPageId() : -1;
    SetMainPageNumber(page);
    Refocus();
    return page;
}

int32_t TPageViewController::ShowCoverPage()
{
    const int32_t page = m_book ? m_book->GetCoverPageId() : -1;
    SetMainPageNumber(page);
    Refocus();
    return page;
}
