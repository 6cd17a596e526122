#include "reader/uReaderHttpDownload.h"

#include "tools/uHttpClient.h"

#include "foundation/u3Utils_settings.h"
#include "platform/FileFaults.h"

#include <QTimer>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// A file made for one download: created new, never one that is there and
// never through a link, written on the transfer's thread, and closed when
// the last of its holders lets go.
class TDownloadFile {
public:
    explicit TDownloadFile(std::string path) : m_path(std::move(path)) {}
    ~TDownloadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDownloadFile(const TDownloadFile&) = delete;
    TDownloadFile& operator=(const TDownloadFile&) = delete;

    // Empty when the file was made; else why not.
    std::string Create()
    {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return m_fd < 0 ? "No se puede crear " + m_path + ": " + std::strerror(errno) : std::string();
    }
    void Write(const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("No se puede escribir " + m_path + ": " + std::strerror(errno));
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    // Empty when everything written is on the disk.
    std::string Close()
    {
        const int fd = std::exchange(m_fd, -1);
        if (fd >= 0 && (::fsync(fd) != 0 || ::close(fd) != 0))
            return "No se puede escribir " + m_path + ": " + std::strerror(errno);
        return {};
    }
    void Remove() { platform::removeFile(m_path); }

private:
    std::string m_path;
    int m_fd = -1;
};

std::string BookDownloadFault(const http::THttpResponse& answer, int64_t announced, int64_t limit)
{
    if (answer.Cancelled)
        return "Cancelado por el usuario";
    if (!answer.Error.empty())
        return answer.Error;
    if (answer.Cut || (limit > 0 && announced > limit))
        return "La descarga pasa del límite de " + std::to_string(limit) + " bytes";
    if (answer.Status < 200 || answer.Status > 299)
        return "HTTP " + std::to_string(answer.Status) + (answer.Reason.empty() ? "" : " " + answer.Reason);
    const int64_t size = answer.BodySize;
    if (announced > 0 && size != announced)
        return "Descarga incompleta: " + std::to_string(size) + " de " + std::to_string(announced) + " bytes";
    return {};
}

int64_t BookDownloadLimit()
{
    const int megabytes = ReadOptionNumber("DescargaMaxMB", 2048);
    return static_cast<int64_t>(megabytes > 0 ? megabytes : 2048) * 1024 * 1024;
}

TReaderHttpDownloader::TReaderHttpDownloader()
    : m_worker(std::make_unique<http::THttpWorker>()), m_poll(std::make_unique<QTimer>()),
      m_maxBytes(BookDownloadLimit())
{
    m_poll->setInterval(100);
    QObject::connect(m_poll.get(), &QTimer::timeout, m_poll.get(), [this] { Poll(); });
}

TReaderHttpDownloader::~TReaderHttpDownloader()
{
    const bool running = m_running;
    m_running = false;
    m_poll->stop();
    m_worker.reset(); // cancels and joins
    if (running && m_out)
        m_out->Remove();
}

void TReaderHttpDownloader::SetLimits(int64_t maxBytes, long stallSeconds)
{
    m_maxBytes = maxBytes;
    m_stallSeconds = stallSeconds;
}

void TReaderHttpDownloader::Start(const std::string& url, const std::string& file, TProgress progress,
                                  TFinished finished)
{
    m_file = file;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    m_shownDone = -1;
    m_running = true;
    if (m_worker->Busy()) {
        // Reported after Start returned, as every end is.
        QTimer::singleShot(0, m_poll.get(), [this] { End(false, "Otra descarga está en curso"); });
        return;
    }
    auto out = std::make_shared<TDownloadFile>(file);
    const std::string refused = out->Create();
    if (!refused.empty()) {
        QTimer::singleShot(0, m_poll.get(), [this, refused] { End(false, refused); });
        return;
    }
    m_out = out;
    http::THttpRequest request;
    request.Url = url;
    request.NoCache = true;
    // A large book on a slow line may take long; Stop ends it at any time,
    // and a server that sends nothing more ends it by itself.
    request.TimeoutSeconds = 0;
    request.StallSeconds = m_stallSeconds;
    request.MaxBody = m_maxBytes;
    request.Sink = [out](const char* data, std::size_t size) { out->Write(data, size); };
    m_worker->Start(request);
    m_poll->start();
}

void TReaderHttpDownloader::Cancel()
{
    const bool running = m_running;
    m_running = false;
    m_poll->stop();
    m_worker->Cancel();
    // What came so far goes; the transfer's last writes go with it.
    if (running && m_out)
        m_out->Remove();
}

void TReaderHttpDownloader::Poll()
{
    if (!m_running)
        return;
    const int64_t done = m_worker->Progress().Done.load();
    const int64_t total = m_worker->Progress().Total.load();
    if (done != m_shownDone && m_progress) {
        m_shownDone = done;
        m_progress(done, total);
        if (!m_running)
            return;
    }
    if (m_worker->Busy())
        return;
    m_poll->stop();
    const http::THttpResponse answer = m_worker->Finish();
    std::string fault = BookDownloadFault(answer, m_worker->Progress().Total.load(), m_maxBytes);
    const std::string closed = m_out ? m_out->Close() : std::string();
    if (fault.empty())
        fault = closed;
    if (!fault.empty()) {
        if (m_out)
            m_out->Remove();
        End(false, fault);
        return;
    }
    End(true, {});
}

void TReaderHttpDownloader::End(bool ok, const std::string& error)
{
    if (!m_running)
        return;
    m_running = false;
    // The handler may let go of this downloader: nothing is touched after.
    const TFinished finished = std::move(m_finished);
    if (finished)
        finished(ok, error);
}

void RegisterReaderHttpDownloads()
{
    BookDownloads::SetMaker([] { return std::make_unique<TReaderHttpDownloader>(); });
}
