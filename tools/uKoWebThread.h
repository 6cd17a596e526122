#pragma once
// The web sender's POST: a form's text posted to an address on a worker
// thread over libcurl, its outcome handed back on the GUI thread. It is
// the form submission's poster once the program registers it.
#include "pageview/uNXHvisu_submit.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

private:
    std::vector<std::thread> m_threads;
    std::shared_ptr<bool> m_alive;
};

// Registers the program's web sender for form submissions.
void RegisterWebSender();
