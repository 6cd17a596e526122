#pragma once
// The web sender: a form's text posted to an address, or a page button's
// request, on worker threads over libcurl, outcomes handed back on the GUI
// thread. It is the form submission's poster once the program registers
// it. A worker is joined on the GUI thread as soon as it has ended; the
// ones still running are joined when the sender goes.
#include "pageview/uNXHvisu_submit.h"
#include "tools/uJoinedWorkers.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TKoWebThread : public QObject, public TFormPoster {
    Q_OBJECT
public:
    TKoWebThread();
    // Waits for the posts still running; their outcomes are dropped.
    ~TKoWebThread() override;

    // Posts the body (application/x-www-form-urlencoded) and calls done on
    // the GUI thread with the outcome: ok for an HTTP status below 400.
    void Post(const std::string& url, const std::string& body, TDone done) override;

    // Runs one POST now, on the calling thread: the HTTP status (0 when no
    // answer came) and an error text.
    static long PostNow(const std::string& url, const std::string& body, std::string& error);

    // One request of a page button: with a body, a POST of those bytes
    // (application/octet-stream); without, a HEAD and then a GET of the
    // address. The handler, when given, runs on the GUI thread with the
    // status when it is 200 to 299, and for no other outcome. Without a
    // handler an answer below 400 is told on the GUI thread as the address,
    // " [", the status and "]". A failure (no answer, 400 or more) tells
    // nothing and calls nothing.
    using THandler = std::function<void(long status)>;
    void Request(const std::string& url, std::optional<std::string> body, THandler handler);
    // The same request now, on the calling thread: the status, or -1 for a
    // failure (no answer, or 400 or more).
    static long RequestNow(const std::string& url, const std::optional<std::string>& body);
    // Where a handler-less answer is told (ShowInfo unless set; nil resets).
    static void SetNotice(std::function<void(const std::string&)> notice);

    // Workers started and not joined yet.
    size_t Workers() const { return m_workers.Count(); }

private:
    // Runs the work on a worker; when it has ended, the worker is joined on
    // the GUI thread and then `after` runs there (while the sender lives).
    void StartWorker(std::function<std::function<void()>()> work);

    TJoinedWorkers m_workers;
    // Read by the workers: false once the sender goes.
    std::shared_ptr<std::atomic<bool>> m_alive;
};

// Registers the program's web sender for form submissions.
void RegisterWebSender();
