#include "tools/uKoWebThread.h"

#include "tools/uHttpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

TKoWebThread::TKoWebThread() : m_alive(std::make_shared<bool>(true)) {}

TKoWebThread::~TKoWebThread()
{
    *m_alive = false;
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

long TKoWebThread::PostNow(const std::string& url, const std::string& body, std::string& error)
{
    http::THttpRequest request;
    request.Method = http::THttpRequest::TMethod::Post;
    request.Url = url;
    request.Body = body;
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
