#pragma once
// The mail sender of page buttons: one message through an SMTP server, on
// a worker thread over libcurl. The handler, when given, runs on the GUI
// thread in every case with the last SMTP reply code (-1 when no reply
// came or the message was refused before sending). The message goes over
// TLS when the server offers STARTTLS. Workers are joined when the sender
// goes; nothing is ever shown from a worker. It is the form submission's
// mail sender once the program registers it.
#include "pageview/uNXHvisu_submit.h"
#include "tools/uJoinedWorkers.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct TKoMailMessage {
    std::string Sender;
    std::string Recipient;
    std::string Subject; // UTF-8
    std::string Body;    // UTF-8
    std::string Host; // "name", or "name:port" for another port than Port
    int Port = 25;
};

class TKoMailThread : public TFormMailer {
public:
    TKoMailThread() = default;
    ~TKoMailThread() override;
    TKoMailThread(const TKoMailThread&) = delete;
    TKoMailThread& operator=(const TKoMailThread&) = delete;

    using THandler = std::function<void(long replyCode)>;
    void Send(const TKoMailMessage& message, THandler handler);
    // A form's mail: ok when the server took the message (a 2xx reply).
    void Mail(const TFormMail& mail, TFormMailer::TDone done) override;

    // Sends now, on the calling thread; the last reply code or -1.
    static long SendNow(const TKoMailMessage& message);
    // An address may not hold CR, LF, "<" or ">" (nor be empty); a subject
    // may not hold CR or LF. Such a message is refused before any exchange.
    static bool Acceptable(const TKoMailMessage& message);
    // The message as it goes after DATA: From, To and Subject lines, the
    // MIME lines of a UTF-8 plain text in quoted-printable, an empty line
    // and the body, every line ended by CR LF. A subject with other than
    // printable ASCII goes in encoded words.
    static std::string MessageText(const TKoMailMessage& message);
    // A header's text: as it is when printable ASCII, else UTF-8 encoded
    // words (base64), folded one to a line.
    static std::string HeaderText(const std::string& text);
    // The text in quoted-printable: its CR LF line ends kept, lines within
    // 76 characters by soft breaks.
    static std::string QuotedPrintable(const std::string& text);

private:
    TJoinedWorkers m_workers;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

// Registers the program's mail sender for form submissions.
void RegisterMailSender();
