#pragma once
// The book update's downloader over the program's HTTP client: one GET on
// a worker thread whose progress and end are handed to the GUI thread.
// The body streams into a file the downloader creates itself (never one
// that is there, never through a link), bounded in size and in the time
// the server may stall; only the whole body of a 2xx answer is kept, and
// nothing fetched is ever run.
#include "reader/uReaderDownload.h"

#include <cstdint>
#include <memory>
#include <string>

class QTimer;

namespace http {
class THttpWorker;
struct THttpResponse;
} // namespace http

// Why an answer is no complete download (empty when it is one): no
// answer, a status outside 2xx, a body longer than the limit, or a body of
// another length than the announced one (announced 0: none given).
std::string BookDownloadFault(const http::THttpResponse& answer, int64_t announced, int64_t limit = 0);

// The size limit of an update, from the setting "DescargaMaxMB" (in MB;
// 2048 when not set).
int64_t BookDownloadLimit();

class TDownloadFile;

class TReaderHttpDownloader : public TBookDownloader {
public:
    TReaderHttpDownloader();
    // Cancels a transfer still running and waits for its worker.
    ~TReaderHttpDownloader() override;
    void Start(const std::string& url, const std::string& file, TProgress progress, TFinished finished) override;
    void Cancel() override;

    // Bytes a download may have, and the seconds without a byte after
    // which it ends.
    void SetLimits(int64_t maxBytes, long stallSeconds);

private:
    void Poll();
    void End(bool ok, const std::string& error);

    std::unique_ptr<http::THttpWorker> m_worker;
    std::unique_ptr<QTimer> m_poll;
    std::string m_file;
    std::shared_ptr<TDownloadFile> m_out;
    int64_t m_maxBytes;
    long m_stallSeconds = 60;
    TProgress m_progress;
    TFinished m_finished;
    int64_t m_shownDone = -1;
    bool m_running = false;
};

// Makes the update commands download through the HTTP client.
void RegisterReaderHttpDownloads();
