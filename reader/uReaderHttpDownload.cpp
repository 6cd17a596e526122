#include "reader/uReaderHttpDownload.h"

#include "tools/uHttpClient.h"

#include <QFile>
#include <QString>
#include <QTimer>

#include <utility>

std::string BookDownloadFault(const http::THttpResponse& answer, int64_t announced)
{
    if (answer.Cancelled)
        return "Cancelado por el usuario";
    if (!answer.Error.empty())
        return answer.Error;
    if (answer.Status < 200 || answer.Status > 299)
        return "HTTP " + std::to_string(answer.Status) + (answer.Reason.empty() ? "" : " " + answer.Reason);
    const auto size = static_cast<int64_t>(answer.Body.size());
    if (announced > 0 && size != announced)
        return "Descarga incompleta: " + std::to_string(size) + " de " + std::to_string(announced) + " bytes";
    return {};
}

TReaderHttpDownloader::TReaderHttpDownloader()
    : m_worker(std::make_unique<http::THttpWorker>()), m_poll(std::make_unique<QTimer>())
{
    m_poll->setInterval(100);
    QObject::connect(m_poll.get(), &QTimer::timeout, m_poll.get(), [this] { Poll(); });
}

TReaderHttpDownloader::~TReaderHttpDownloader()
{
    m_running = false;
    m_poll->stop();
    m_worker.reset(); // cancels and joins
}

void TReaderHttpDownloader::Start(const std::string& url, const std::string& file, TProgress progress,
                                  TFinished finished)
{
    m_file = file;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    m_shownDone = -1;
    http::THttpRequest request;
    request.Url = url;
    request.NoCache = true;
    // A large book on a slow line may take long; Stop ends it at any time.
    request.TimeoutSeconds = 0;
    m_running = true;
    if (!m_worker->Start(request)) {
        // Reported after Start returned, as every end is.
        QTimer::singleShot(0, m_poll.get(), [this] { End(false, "Otra descarga está en curso"); });
        return;
    }
    m_poll->start();
}

void TReaderHttpDownloader::Cancel()
{
    m_running = false;
    m_poll->stop();
    m_worker->Cancel();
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
    const std::string fault = BookDownloadFault(answer, m_worker->Progress().Total.load());
    if (!fault.empty()) {
        End(false, fault);
        return;
    }
    QFile out(QString::fromStdString(m_file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(answer.Body.data(), static_cast<qint64>(answer.Body.size())) !=
            static_cast<qint64>(answer.Body.size()) ||
        !out.flush()) {
        const std::string why = out.errorString().toStdString();
        out.close();
        End(false, "No se puede escribir " + m_file + ": " + why);
        return;
    }
    out.close();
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
