#include "tools/uKoWebThread.h"

#include "foundation/uMsgDir.h"
#include "tools/uHttpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

TKoWebThread::TKoWebThread() : m_alive(std::make_shared<bool>(true)) {}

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
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_workers.JoinAll();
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
    QPointer<TKoWebThread> self(this);
    std::shared_ptr<bool> alive = m_alive;
    m_workers.Start([self, alive, url, body = std::move(body), handler = std::move(handler)] {
        const long status = RequestNow(url, body);
        if (*alive && status >= 0 && (handler ? status / 100 == 2 : true)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, alive, status, url, handler] {
                    if (!*alive || !self)
                        return;
                    if (handler) {
                        handler(status);
                        return;
                    }
                    const std::string text = url + " [" + std::to_string(status) + "]";
                    if (WebNotice())
                        WebNotice()(text);
                    else
                        ShowInfo(text);
                },
                Qt::QueuedConnection);
        }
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
    QPointer<TKoWebThread> self(this);
    std::shared_ptr<bool> alive = m_alive;
    m_threads.emplace_back([self, alive, url, body, done = std::move(done)] {
        std::string error;
        const long status = PostNow(url, body, error);
        if (!*alive)
            return;
        const bool ok = status > 0 && status < 400;
        if (error.empty() && !ok)
            error = "HTTP " + std::to_string(status);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, ok, error, done] {
                if (*alive && self && done)
                    done(ok, error);
            },
            Qt::QueuedConnection);
    });
}

void RegisterWebSender()
{
    static TKoWebThread sender;
    TFormPoster::Register(&sender);
}
