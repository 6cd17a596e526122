// Link dispatch: a link followed from a page, a text box or the timed
// advance is posted to the controller, checked on arrival and carried out
// by the kind of object it names.
#include "pageview/uNXHCornice_controller.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/QtText.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {
constexpr int32_t kMaxPageIndex = 0xFFFFFF;

using tome::text::asciiLower;
} // namespace

// The call carries the source as a guarded pointer and the object as its
// book and id; on arrival the object must still be that book's object (or,
// unregistered, a link that the source's page still holds). The carried
// object pointer is only compared, never followed.
void TPageViewController::PostLink(QObject* source, TNXHoggetto* object) { PostLinkIn(source, object, -1); }

void TPageViewController::PostLinkIn(QObject* source, TNXHoggetto* object, int64_t slideTurn)
{
    QPointer<QObject> guardedSource(source);
    QPointer<TNXHset> book(object ? object->Owner() : nullptr);
    const int32_t id = object ? object->GetId() : -1;
    const bool registered = object && object->Registered();
    ++m_linksInFlight;
    QMetaObject::invokeMethod(
        this,
        [this, guardedSource, book, object, id, registered, slideTurn]() {
            DeliverPosted(guardedSource, book, object, id, registered, slideTurn);
        },
        Qt::QueuedConnection);
}

void TPageViewController::DeliverPosted(QPointer<QObject> source, QPointer<TNXHset> book, TNXHoggetto* object,
                                        int32_t id, bool registered, int64_t slideTurn)
{
    // The next slide of a show that the view left (editing again, or
    // reading again after editing) on its way: editing never moves on by
    // itself, and a new show starts from the page shown.
    if (slideTurn >= 0 && slideTurn != m_modeTurn) {
        --m_linksInFlight;
        m_previewLinkPending = false;
        return;
    }
    // The next slide, posted just before a box opened over the view, waits
    // for the box as the slide timer does: the command behind the box may
    // still hold the page shown.
    if (source && m_host.IsPageView(source.data()) && m_host.HeldByModalWindow()) {
        QTimer::singleShot(kModalHoldPollMs, this, [this, source, book, object, id, registered, slideTurn]() {
            DeliverPosted(source, book, object, id, registered, slideTurn);
        });
        return;
    }
    --m_linksInFlight;
    TNXHoggetto* live = nullptr;
    if (object && book && book == m_book)
        live = ResolvePosted(source.data(), object, id, registered);
    // A call whose object is gone is dropped (FollowLink with nil).
    FollowLink(source.data(), live);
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
    const std::string onclick = asciiLower(object->GetAttribute("onclick"));
    if (onclick.find("print(1)") != std::string::npos || onclick.find("window.print()") != std::string::npos)
        m_host.PrintForLink(guardedSource.data());
    try {
        m_host.DoLink(guardedSource.data(), object);
    } catch (...) {
    }
    m_previewLinkPending = false;
}
