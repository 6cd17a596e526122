#pragma once
// The one HTTP client of the programs, over libcurl: HTTP/1.1 GET and POST
// (and HEAD) with the program's own user agent, certificates verified, no redirects
// followed. A request that carries a secret or changes data on a server
// ("sensitive") goes only over HTTPS or to the loopback. An answer may be
// bounded in size and in the time it may stall, and may be streamed
// elsewhere instead of kept in memory. THttpClient runs
// one request on the calling thread; THttpWorker runs one at a time on a
// worker thread with cooperative cancel and progress, and is always joined.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace http {

struct THttpRequest {
    enum class TMethod { Get, Post, Head };
    TMethod Method = TMethod::Get;
    std::string Url;
    std::string Body;                                            // POST only
    std::string ContentType = "application/x-www-form-urlencoded"; // POST only
    bool NoCache = false;                                        // "Pragma: no-cache"
    std::string Proxy;                                           // host:port; empty: direct
    // Carries a secret or changes data on the server: HTTPS or loopback.
    bool Sensitive = false;
    long TimeoutSeconds = 120;
    // No byte of the answer for this long ends the transfer; 0: no limit.
    long StallSeconds = 0;
    // A body longer than this is cut there and the rest is not read
    // (THttpResponse::Cut); 0: no limit.
    int64_t MaxBody = 0;
    // Takes the body piece by piece instead of THttpResponse::Body; called
    // on the transfer's thread. An exception it throws ends the transfer,
    // its message becoming the error.
    std::function<void(const char* data, std::size_t size)> Sink;
};

struct THttpResponse {
    long Status = 0;       // 0 when no answer came
    std::string Reason;    // the status line's reason phrase
    std::string Body;
    std::string Error;     // empty when an answer came
    int64_t BodySize = 0;  // bytes of the body that came (kept or given to the sink)
    bool Cut = false;      // the body was longer than MaxBody
    bool Cancelled = false;
    // An answer came and its status is below 400.
    bool Ok() const { return Error.empty() && !Cancelled && Status > 0 && Status < 400; }
};

// Bytes moved so far and the total announced (0 when unknown), written by
// the transfer and read by anyone.
struct THttpProgress {
    std::atomic<int64_t> Done{0};
    std::atomic<int64_t> Total{0};
};

// The program's own agent: its name and version ("tomescribe/3.0.0").
std::string UserAgent();

// Empty when the address may be used: http or https with a host, and for
// a sensitive request https or a loopback host (localhost, 127.0.0.0/8,
// ::1). Otherwise the reason, for the author.
std::string CheckUrl(const std::string& url, bool sensitive);

class THttpClient {
public:
    // Runs the request now; the cancel flag, when given, is looked at
    // while the transfer runs and ends it (Cancelled).
    static THttpResponse Perform(const THttpRequest& request, const std::atomic<bool>* cancel = nullptr,
                                 THttpProgress* progress = nullptr);
};

// One request at a time on a worker thread.
class THttpWorker {
public:
    THttpWorker() = default;
    // Cancels a running request and waits for its thread.
    ~THttpWorker();
    THttpWorker(const THttpWorker&) = delete;
    THttpWorker& operator=(const THttpWorker&) = delete;

    // False (nothing started) while a request runs.
    bool Start(const THttpRequest& request);
    // A sequence of requests run in turn on the worker: each one decides
    // the next from the last answer (nothing more when it returns false).
    struct TStep {
        virtual ~TStep() = default;
        // The first request.
        virtual THttpRequest First() = 0;
        // The next request after `answer`; false to end with that answer.
        virtual bool Next(const THttpResponse& answer, THttpRequest& next) = 0;
    };
    bool Start(std::unique_ptr<TStep> steps);

    bool Busy() const { return m_busy.load(); }
    // Asks the running request to end; it ends at its next callback.
    void Cancel() { m_cancel = true; }
    // Waits for the worker (joins it) and hands over the last answer.
    THttpResponse Finish();

    const THttpProgress& Progress() const { return m_progress; }

private:
    void Join();

    std::thread m_thread;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancel{false};
    THttpProgress m_progress;
    THttpResponse m_response;
};

} // namespace http
