#include "tools/uKoMailThread.h"

#include "foundation/u3Utils_text.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

void MailGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TMailUpload {
    const std::string* text;
    size_t at = 0;
};

size_t MailRead(char* buffer, size_t size, size_t count, void* state)
{
    auto* upload = static_cast<TMailUpload*>(state);
    const size_t room = size * count;
    const size_t left = upload->text->size() - upload->at;
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->text->data() + upload->at, n);
    upload->at += n;
    return n;
}

} // namespace

TKoMailThread::~TKoMailThread()
{
    *m_alive = false;
    m_workers.JoinAll();
}

bool TKoMailThread::Acceptable(const TKoMailMessage& message)
{
    for (const std::string* address : {&message.Sender, &message.Recipient})
        if (address->empty() || address->find_first_of("\r\n<>") != std::string::npos)
            return false;
    return message.Subject.find_first_of("\r\n") == std::string::npos && !message.Host.empty()
           && message.Host.find_first_of("\r\n/@ ") == std::string::npos;
}

std::string TKoMailThread::MessageText(const TKoMailMessage& message)
{
    std::string text = "From: <" + message.Sender + ">\r\nTo: <" + message.Recipient + ">\r\nSubject: "
                       + message.Subject + "\r\n\r\n" + CrLfLines(message.Body);
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        text += "\r\n";
    return text;
}

long TKoMailThread::SendNow(const TKoMailMessage& message)
{
    if (!Acceptable(message))
        return -1;
    MailGlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl)
        return -1;
    std::string host = message.Host;
    int port = message.Port;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && colon + 1 < host.size()
        && host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.erase(colon);
    }
    const std::string url = "smtp://" + host + ":" + std::to_string(port);
    const std::string from = "<" + message.Sender + ">";
    const std::string to = "<" + message.Recipient + ">";
    const std::string text = MessageText(message);
    TMailUpload upload{&text};
    curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, MailRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // STARTTLS whenever the server offers it; plain only when it does not.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return code > 0 ? code : -1;
}

void TKoMailThread::Send(const TKoMailMessage& message, THandler handler)
{
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    m_workers.Start([message, handler = std::move(handler), alive] {
        const long code = SendNow(message);
        if (handler && *alive)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [handler, alive, code] {
                    if (*alive)
                        handler(code);
                },
                Qt::QueuedConnection);
    });
}

void TKoMailThread::Mail(const TFormMail& mail, TFormMailer::TDone done)
{
    Send({mail.sender, mail.recipient, mail.subject, mail.body, mail.host}, [done = std::move(done)](long code) {
        if (!done)
            return;
        if (code / 100 == 2)
            done(true, {});
        else if (code < 0)
            done(false, "el servidor de correo no respondió.");
        else
            done(false, "el servidor de correo respondió " + std::to_string(code) + ".");
    });
}

void RegisterMailSender()
{
    static TKoMailThread sender;
    TFormMailer::Register(&sender);
}
