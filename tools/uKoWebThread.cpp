/*
 * Performs blocking HTTP requests on workers and hands what follows from them to the GUI thread.
 * Request and Post each wrap their blocking twin, RequestNow or PostNow, in a work function that
 * returns a second function, the follow-up. StartWorker runs the first on a worker and queues the
 * second to the application object's thread. The flag in m_alive is shared by pointer, so a queued
 * end can still read it after the sender has gone.
 */
#include "tools/uKoWebThread.h"

#include "foundation/uMsgDir.h"
#include "tools/uHttpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

TKoWebThread::TKoWebThread() : m_alive(std::make_shared<std::atomic<bool>>(true)) {}

namespace {

// Only the status of an answer counts: its body is read no further.
constexpr int64_t kWebAnswerLimit = 64 * 1024;

std::function<void(const std::string&)>& WebNotice()
{
    static std::function<void(const std::string&)> notice;
    return notice;
}

} // namespace

TKoWebThread::~TKoWebThread()
{
    *m_alive = false;
    // The flag must fall before this wait: a worker that ends from now on queues nothing, and an
    // end already queued finds it false.
    m_workers.JoinAll();
}

// Call it on the GUI thread: the id is written after Start returns, and only the queued end, on
// that same thread, reads it.
void TKoWebThread::StartWorker(std::function<std::function<void()>()> work)
{
    QPointer<TKoWebThread> self(this);
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    // Set before the GUI thread can run the worker's end: both happen there.
    auto id = std::make_shared<unsigned>(0);
    *id = m_workers.Start([self, alive, id, work = std::move(work)] {
        std::function<void()> after = work();
        if (!*alive)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, id, after = std::move(after)] {
                // Checked again because the sender may have gone while this call waited in the
                // queue.
                if (!*alive || !self)
                    return;
                // The worker has nothing left but to return, so this wait is short. The sender is
                // not used after it, so the follow-up may destroy the sender.
                self->m_workers.Join(*id);
                if (after)
                    after();
            },
            Qt::QueuedConnection);
    });
}

void TKoWebThread::SetNotice(std::function<void(const std::string&)> notice) { WebNotice() = std::move(notice); }

long TKoWebThread::RequestNow(const std::string& url, const std::optional<std::string>& body)
{
    http::THttpRequest request;
    request.Url = url;
    request.MaxBody = kWebAnswerLimit;
    if (body) {
        request.Method = http::THttpRequest::TMethod::Post;
        request.ContentType = "application/octet-stream";
        request.Body = *body;
    } else {
        request.Method = http::THttpRequest::TMethod::Head;
        const http::THttpResponse head = http::THttpClient::Perform(request);
        // A HEAD answered with 404 ends here as -1, and no GET is sent.
        if (!head.Error.empty() || head.Status <= 0 || head.Status >= 400)
            return -1;
        request.Method = http::THttpRequest::TMethod::Get;
    }
    const http::THttpResponse answer = http::THttpClient::Perform(request);
    if (!answer.Error.empty() || answer.Status <= 0 || answer.Status >= 400)
        return -1;
    return answer.Status;
}

void TKoWebThread::Request(const std::string& url, std::optional<std::string> body, THandler handler)
{
    StartWorker([url, body = std::move(body), handler = std::move(handler)]() -> std::function<void()> {
        const long status = RequestNow(url, body);
        // With a handler, 204 / 100 is 2 and passes, while 302 gives 3 and is dropped; without
        // one, 302 is still told. The empty function returned here still lets the worker be
        // joined.
        if (status < 0 || (handler && status / 100 != 2))
            return {};
        return [status, url, handler] {
            if (handler) {
                handler(status);
                return;
            }
            const std::string text = url + " [" + std::to_string(status) + "]";
            if (WebNotice())
                WebNotice()(text);
            else
                ShowInfo(text);
        };
    });
}

long TKoWebThread::PostNow(const std::string& url, const std::string& body, std::string& error)
{
    http::THttpRequest request;
    request.Method = http::THttpRequest::TMethod::Post;
    request.Url = url;
    request.Body = body;
    request.MaxBody = kWebAnswerLimit;
    const http::THttpResponse answer = http::THttpClient::Perform(request);
    error = answer.Error;
    return answer.Status;
}

void TKoWebThread::Post(const std::string& url, const std::string& body, TDone done)
{
    StartWorker([url, body, done = std::move(done)]() -> std::function<void()> {
        std::string error;
        const long status = PostNow(url, body, error);
        const bool ok = status > 0 && status < 400;
        // A 404 without an error text becomes "HTTP 404"; a text already set is kept.
        if (error.empty() && !ok)
            error = "HTTP " + std::to_string(status);
        return [ok, error, done] {
            if (done)
                done(ok, error);
        };
    });
}

void RegisterWebSender()
{
    static TKoWebThread sender;
    TFormPoster::Register(&sender);
}
