#pragma once
// The download of a book update: the seam to the program's HTTP client and
// the reading build of the report window, which shows the transfer's
// progress and a log, and keeps only a complete download that is a book.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// One download of an address into a file. Start returns at once; progress
// and the end are reported on the GUI thread. Cancel may be called at any
// time and always ends the transfer; after it, nothing more is reported.
class TBookDownloader {
public:
    using TProgress = std::function<void(int64_t done, int64_t total)>;
    // ok: the whole body of a 2xx answer is in the file; else error says why.
    using TFinished = std::function<void(bool ok, const std::string& error)>;
    virtual ~TBookDownloader() = default;
    virtual void Start(const std::string& url, const std::string& file, TProgress progress, TFinished finished) = 0;
    virtual void Cancel() = 0;
};

// The program's downloader maker; without one the update commands that
// download stay disabled.
namespace BookDownloads {
using TMaker = std::function<std::unique_ptr<TBookDownloader>()>;
void SetMaker(TMaker maker);
bool Available();
std::unique_ptr<TBookDownloader> Make();
} // namespace BookDownloads

class TFErrR : public QDialog {
    Q_OBJECT
public:
    enum TState { Idle = 0, Pending = 1, Downloading = 2, Downloaded = 3, Failed = 4 };

    explicit TFErrR(QWidget* parent = nullptr);
    ~TFErrR() override;

    // The address and the file it is downloaded to; set before showing.
    std::string URL;
    std::string Target;
    TState State() const { return m_state; }
    QPlainTextEdit* Log() const { return m_memo2; }
    QProgressBar* ProgressBar() const { return m_bar; }
    void SetCaptionText(const std::string& text);

    // The timer's step, callable at once.
    void TimerStep();
    // Stop and Cancel: the transfer ends, the window closes with Cancel.
    void BInterrompiClick();
    void BAnnullaCClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Finished(bool ok, const std::string& error);

    TState m_state = Idle;
    std::unique_ptr<TBookDownloader> m_downloader;
    QLabel* m_label1 = nullptr;
    QLabel* m_memo1 = nullptr;
    QPlainTextEdit* m_memo2 = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_copy = nullptr;
    QCheckBox* m_compress = nullptr;
    QTimer* m_timer = nullptr;
};
