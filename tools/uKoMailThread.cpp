/*
 * Turns a message into MIME text and hands it to an SMTP server through libcurl without holding up
 * the caller. Send copies the message into a worker that runs SendNow, which checks the fields,
 * builds the text and feeds it to curl piece by piece. The resulting code travels back as a queued
 * call on the application's thread, where Mail makes a yes or no of it. A flag shared with the
 * workers tells whether the sender still exists.
 */
#include "tools/uKoMailThread.h"

#include "foundation/u3Utils_text.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// curl_global_init must have run before a handle is used, and workers may arrive here together;
// call_once makes the later ones wait until the first has finished.
void MailGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TMailUpload {
    const std::string* text;
    size_t at = 0;
};

// Curl calls this again and again until it returns 0, which ends the upload; that happens once at
// has reached the text's size.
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

// The flag falls before the join, so a send that ends while the destructor waits no longer posts
// its handler, and a call already queued finds it false.
TKoMailThread::~TKoMailThread()
{
    *m_alive = false;
    m_workers.JoinAll();
}

bool TKoMailThread::Acceptable(const TKoMailMessage& message)
{
    // Both addresses end up between angle brackets in headers and SMTP commands, where a line
    // break would start a new line and a bracket would close the address early.
    for (const std::string* address : {&message.Sender, &message.Recipient})
        if (address->empty() || address->find_first_of("\r\n<>") != std::string::npos)
            return false;
    return message.Subject.find_first_of("\r\n") == std::string::npos && !message.Host.empty()
           && message.Host.find_first_of("\r\n/@ ") == std::string::npos;
}

std::string TKoMailThread::MessageText(const TKoMailMessage& message)
{
    // QuotedPrintable takes only CR LF pairs for line ends and would code a lone LF as =0A, so the
    // line ends are settled before it runs.
    std::string body = CrLfLines(message.Body);
    if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0)
        body += "\r\n";
    return "From: <" + message.Sender + ">\r\nTo: <" + message.Recipient + ">\r\nSubject: "
           + HeaderText(message.Subject)
           + "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
             "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
           + QuotedPrintable(body);
}

std::string TKoMailThread::HeaderText(const std::string& text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 32 && b < 127;
    });
    if (plain)
        return text;
    // Encoded words of at most 45 bytes of text each (60 in base64, 72 with
    // their frame), never cutting a character; one folded line each.
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto base64 = [](const std::string& bytes) {
        std::string out;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const size_t n = std::min<size_t>(3, bytes.size() - i);
            uint32_t v = 0;
            for (size_t k = 0; k < 3; ++k)
                v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
            // With n bytes in the group, n + 1 digits carry data and the rest is padding: the
            // single byte 0x41 gives QQ==.
            for (size_t k = 0; k < 4; ++k)
                out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=';
        }
        return out;
    };
    std::string out;
    size_t from = 0;
    while (from < text.size()) {
        // If a two-byte character lies on bytes 44 and 45, end moves back from 45 to 44. The bound
        // from + 1 leaves at least one byte in each word, so the outer loop ends even on malformed
        // text.
        size_t end = std::min(text.size(), from + 45);
        // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (end < text.size() && end > from + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(text.substr(from, end - from)) + "?=";
        from = end;
    }
    return out;
}

std::string TKoMailThread::QuotedPrintable(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t lineLength = 0;
    // The limit is 75 because the = of a soft break takes the 76th place. A coded byte such as =C3
    // arrives as one piece and is not split.
    auto put = [&](const std::string& piece) {
        // A soft break keeps every line within 76 characters.
        if (lineLength + piece.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            lineLength = 0;
            ++i;
            continue;
        }
        // A blank at the end of a line is coded as =20 or =09, since mail transport may strip
        // trailing blanks.
        const bool lineEnd = i + 1 >= text.size() || text[i + 1] == '\r';
        const bool blank = b == ' ' || b == '\t';
        if ((b >= 33 && b <= 126 && b != '=') || (blank && !lineEnd)) {
            put(std::string(1, static_cast<char>(b)));
        } else {
            put(std::string{'=', kHex[b >> 4], kHex[b & 15]});
        }
    }
    return out;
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
    // A port counts only when nothing but digits follows the last colon: mail:587 gives mail and
    // 587.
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
    // Curl keeps just the pointers to upload and to the recipient list, so both have to live until
    // the transfer is over.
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
    // Keeps libcurl from using signals for its timeouts, which does not go with several threads.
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
        // Checked here and again in the queued call, because the sender can go between the two.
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
    // Static, since TFormMailer is given its address and the sender has to outlast this call.
    static TKoMailThread sender;
    TFormMailer::Register(&sender);
}
