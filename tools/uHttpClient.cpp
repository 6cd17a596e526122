/*
 * Checks an address, runs one blocking libcurl transfer for it, and can do so in sequence on a
 * worker thread. Perform gives libcurl three callbacks that share one THttpTransfer: they fill the
 * response, publish progress and poll the cancel flag. Failures come back as text in the
 * response's Error. The worker passes its own flag and counters to Perform, and its response may
 * be read only after the join that Finish does.
 */
#include "tools/uHttpClient.h"

#include "foundation/tvAPIThing.h"
#include "platform/ProgramKind.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace http {

namespace {

// CheckUrl calls this, so each Perform passes through it before it makes a handle; call_once
// covers transfers that start on several threads at once.
void HttpGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on Perform's stack and borrows its pointers, so it is valid only while that call runs;
// cancel and progress may be null.
struct THttpTransfer {
    const THttpRequest* request;
    THttpResponse* response;
    const std::atomic<bool>* cancel;
    THttpProgress* progress;
    bool failed = false;
    std::string failure;

    // Nothing a callback throws may reach the library: the transfer ends
    // and the reason is kept.
    void Fail(const char* why) noexcept
    {
        // The flag is set before the text is copied: if the copy runs out of memory, the failure
        // still counts, with an empty reason.
        failed = true;
        try {
            failure = why;
        } catch (...) {
            failure.clear();
        }
    }
};

// Returning anything but the full byte count makes libcurl stop with a write error; cancel, a
// throwing sink and a cut body all end the transfer this way.
size_t HttpWriteBody(char* data, size_t size, size_t count, void* state) noexcept
{
    auto* transfer = static_cast<THttpTransfer*>(state);
    if (transfer->cancel && transfer->cancel->load())
        return 0;
    const size_t bytes = size * count;
    THttpResponse& response = *transfer->response;
    const int64_t limit = transfer->request->MaxBody;
    size_t take = bytes;
    // With MaxBody 1000 and 900 bytes in, a piece of 300 gives 100 and sets Cut. A body of exactly
    // 1000 is not cut.
    if (limit > 0 && response.BodySize + static_cast<int64_t>(bytes) > limit) {
        take = static_cast<size_t>(limit - response.BodySize);
        response.Cut = true;
    }
    try {
        // Nothing is left to take when earlier pieces filled the limit exactly and more arrives.
        if (take > 0) {
            if (transfer->request->Sink)
                transfer->request->Sink(data, take);
            else
                response.Body.append(data, take);
            response.BodySize += static_cast<int64_t>(take);
        }
    } catch (const std::exception& e) {
        transfer->Fail(e.what());
        return 0;
    } catch (...) {
        transfer->Fail("");
        return 0;
    }
    return response.Cut ? 0 : bytes;
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 404 Not Found").
size_t HttpReadHeader(char* data, size_t size, size_t count, void* state) noexcept
{
    auto* transfer = static_cast<THttpTransfer*>(state);
    try {
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13. A
        // later status line replaces an earlier one, and a line without a reason empties it.
        if (line.rfind("HTTP/", 0) == 0) {
            const std::size_t code = line.find(' ');
            const std::size_t reason = code == std::string::npos ? code : line.find(' ', code + 1);
            transfer->response->Reason = reason == std::string::npos ? std::string() : line.substr(reason + 1);
        }
    } catch (const std::exception& e) {
        transfer->Fail(e.what());
        return 0;
    }
    return size * count;
}

// A nonzero return aborts the transfer. libcurl also calls this while no data flows, so a cancel
// is noticed on a silent connection.
int HttpTransferInfo(void* state, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow) noexcept
{
    auto* transfer = static_cast<THttpTransfer*>(state);
    if (transfer->progress) {
        // The direction that moves: the upload first, then the answer.
        const bool down = downNow > 0 || downTotal > 0 || upNow >= upTotal;
        transfer->progress->Done = down ? downNow : upNow;
        transfer->progress->Total = down ? downTotal : upTotal;
    }
    return transfer->cancel && transfer->cancel->load() ? 1 : 0;
}

// The prefix alone is not enough: "127.0.0.1.example.org" also begins with "127." but fails at the
// part "example". "127.1" fails too, having two parts.
bool HttpIsLoopback(const std::string& host)
{
    if (host == "localhost" || host == "[::1]" || host == "::1")
        return true;
    if (host.rfind("127.", 0) != 0)
        return false;
    // 127.0.0.0/8 written as four decimal parts.
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = host.find('.', at);
        const std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        // The three-digit bound, tested first, keeps stoi within range; an empty part rejects a
        // trailing dot.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return parts == 4;
}

// libcurl allocates the text, so it is copied and released with curl_free. A missing part gives an
// empty string, which CheckUrl relies on for the host.
std::string HttpUrlPart(CURLU* url, CURLUPart which)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text)
        return {};
    std::string value(text);
    curl_free(text);
    return value;
}

} // namespace

std::string UserAgent()
{
    const char* name = platform::isReadingProgram() ? "tomeviewer" : "tomescribe";
    return std::string(name) + "/" + ProgramVersionText();
}

std::string CheckUrl(const std::string& url, bool sensitive)
{
    HttpGlobalInit();
    CURLU* parsed = curl_url();
    if (!parsed)
        return "curl";
    std::string why;
    // Without flags the parser guesses no scheme, so "example.org/x" is refused here.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        why = "Dirección no válida: " + url;
    } else {
        const std::string scheme = HttpUrlPart(parsed, CURLUPART_SCHEME);
        const std::string host = HttpUrlPart(parsed, CURLUPART_HOST);
        if ((scheme != "http" && scheme != "https") || host.empty())
            why = "Dirección no válida: " + url;
        else if (sensitive && scheme != "https" && !HttpIsLoopback(host))
            why = "Solo se envían datos de acceso por HTTPS: " + url;
    }
    curl_url_cleanup(parsed);
    return why;
}

THttpResponse THttpClient::Perform(const THttpRequest& request, const std::atomic<bool>* cancel, THttpProgress* progress)
{
    THttpResponse response;
    response.Error = CheckUrl(request.Url, request.Sensitive);
    if (!response.Error.empty())
        return response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.Error = "curl";
        return response;
    }
    THttpTransfer transfer{&request, &response, cancel, progress, false, {}};
    char message[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    if (request.NoCache)
        headers = curl_slist_append(headers, "Pragma: no-cache");
    // A header name with no value removes the header libcurl would add itself, so a larger POST
    // does not wait for a "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    const std::string agent = UserAgent();
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect would lead to an address CheckUrl has not seen. A 302 therefore comes back as the
    // answer itself, and Ok() accepts it.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for timeouts, which matters because transfers also run on
    // worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Bounds the whole transfer, connecting included; 0 means no limit to libcurl.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.TimeoutSeconds);
    if (request.StallSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.StallSeconds);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpWriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HttpReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, HttpTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this line HttpTransferInfo would not run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (!request.Proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, request.Proxy.c_str());
    std::string contentType;
    if (request.Method == THttpRequest::TMethod::Post) {
        contentType = "Content-Type: " + request.ContentType;
        headers = curl_slist_append(headers, contentType.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the request must stay unchanged until the
        // transfer ends. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    }
    if (request.Method == THttpRequest::TMethod::Head)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = curl_easy_perform(curl);
    // Order matters: a cancel or a throwing sink also shows up as a libcurl error, so those causes
    // are tested before rc. A cancel set just as the transfer ends still counts as cancelled.
    if (cancel && cancel->load()) {
        response.Cancelled = true;
        response.Error = "Cancelado por el usuario";
    } else if (transfer.failed) {
        response.Error = transfer.failure.empty() ? std::string("Error al recibir la respuesta") : transfer.failure;
    } else if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && response.Cut)) {
        // A cut answer still has its status.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
    } else {
        // The buffer may stay empty, and then the general text for the code is used.
        response.Error = message[0] ? message : curl_easy_strerror(rc);
    }
    // The handle refers to this list during the transfer, so it is freed only afterwards.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

// Destroying a thread object that is still joinable would terminate the program.
THttpWorker::~THttpWorker()
{
    Cancel();
    Join();
}

void THttpWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Wraps a copy of the request in a one-step sequence, so the caller's own may go away at once.
bool THttpWorker::Start(const THttpRequest& request)
{
    struct TOneRequest : TStep {
        THttpRequest request;
        THttpRequest First() override { return request; }
        bool Next(const THttpResponse&, THttpRequest&) override { return false; }
    };
    auto one = std::make_unique<TOneRequest>();
    one->request = request;
    return Start(std::move(one));
}

bool THttpWorker::Start(std::unique_ptr<TStep> steps)
{
    if (m_busy.load())
        return false;
    // A finished thread stays joinable until joined, and assigning over it would terminate the
    // program.
    Join();
    m_cancel = false;
    m_progress.Done = 0;
    m_progress.Total = 0;
    m_response = THttpResponse();
    // Set before the thread starts; set afterwards, it could overwrite the false of a quick run
    // and leave the worker busy for good.
    m_busy = true;
    m_thread = std::thread([this, steps = std::move(steps)] {
        THttpRequest request = steps->First();
        THttpResponse answer;
        for (;;) {
            answer = THttpClient::Perform(request, &m_cancel, &m_progress);
            // After a cancel the steps are not asked again; after any other answer, a failed one
            // included, Next decides.
            if (answer.Cancelled || !steps->Next(answer, request))
                break;
        }
        // The answer is stored before the busy flag drops, so it is in place once Busy() gives
        // false.
        m_response = std::move(answer);
        m_busy = false;
    });
    return true;
}

// Blocks until the sequence ends, without cancelling it. The answer is moved out, so it can be
// collected once per Start.
THttpResponse THttpWorker::Finish()
{
    Join();
    return std::move(m_response);
}

} // namespace http
