#include "tools/uKoWebThread.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

TKoWebThread::TKoWebThread() : m_alive(std::make_shared<bool>(true)) { GlobalInit(); }

TKoWebThread::~TKoWebThread()
{
    *m_alive = false;
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

long TKoWebThread::PostNow(const std::string& url, const std::string& body, std::string& error)
{
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "curl";
        return 0;
    }
    char message[CURL_ERROR_SIZE] = {};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    long status = 0;
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    else
        error = message[0] ? message : curl_easy_strerror(rc);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return status;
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
