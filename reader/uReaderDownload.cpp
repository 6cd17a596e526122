/*
 * Runs one book download behind a dialog that moves from Idle through Pending and Downloading to
 * Downloaded or Failed. Showing the window with a URL arms a timer; its step makes a downloader
 * from the registered maker and starts it, and the callbacks feed the bar and end in Finished,
 * which judges the file. Stop, Cancel and an early Ok all go through reject, which ends the
 * transfer and removes the target. Ok also accepts a failed download, so a caller has to check the
 * state besides the dialog's result.
 */
#include "reader/uReaderDownload.h"

#include "reader/uReaderFiles.h"

#include "foundation/uFrontTimer.h"
#include "platform/FileFaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A function's static is built on first use, so a maker can be set however early the call comes.
BookDownloads::TMaker& DownloadMaker()
{
    static BookDownloads::TMaker maker;
    return maker;
}

} // namespace

namespace BookDownloads {
void SetMaker(TMaker maker) { DownloadMaker() = std::move(maker); }
bool Available() { return static_cast<bool>(DownloadMaker()); }
// Calling an empty std::function throws, so a missing maker gives null, which TimerStep reports as
// a failure.
std::unique_ptr<TBookDownloader> Make() { return DownloadMaker() ? DownloadMaker()() : nullptr; }
} // namespace BookDownloads

TFErrR::TFErrR(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FErr"));
    setWindowTitle(QStringLiteral("Informe de Ayuda Win Help:"));
    // The widgets and the timer are children of the window; Qt deletes them with it, and the
    // member pointers own nothing.
    auto* column = new QVBoxLayout(this);
    m_label1 = new QLabel(QStringLiteral("Páginas importadas:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_memo1 = new QLabel(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("TxRxBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_memo2 = new QPlainTextEdit(this);
    m_memo2->setObjectName(QStringLiteral("Memo2"));
    m_memo2->setReadOnly(true);
    column->addWidget(m_label1);
    column->addWidget(m_memo1);
    column->addWidget(m_bar);
    column->addWidget(m_memo2, 1);
    auto* row = new QHBoxLayout;
    m_compress = new QCheckBox(QStringLiteral("Compress"), this);
    m_compress->setObjectName(QStringLiteral("cbcompress"));
    m_compress->hide();
    m_copy = new QPushButton(QStringLiteral("&Copiar al clipboard"), this);
    m_copy->setObjectName(QStringLiteral("Bcopy"));
    m_stop = new QPushButton(QStringLiteral("&Parar"), this);
    m_stop->setObjectName(QStringLiteral("BInterrompi"));
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("BAnnullaC"));
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    row->addWidget(m_compress);
    row->addWidget(m_copy);
    row->addStretch(1);
    row->addWidget(m_stop);
    row->addWidget(m_cancel);
    row->addWidget(m_ok);
    column->addLayout(row);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        m_memo2->selectAll();
        QApplication::clipboard()->setText(m_memo2->toPlainText());
    });
    connect(m_stop, &QPushButton::clicked, this, [this] { BInterrompiClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { BAnnullaCClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The transfer starts 600 ms after the window is shown. If it is closed sooner, no downloader
    // is made.
    m_timer->setInterval(600);
    connect(m_timer, &QTimer::timeout, this, [this] { TimerStep(); });
}

TFErrR::~TFErrR()
{
    if (m_downloader)
        m_downloader->Cancel();
}

void TFErrR::SetCaptionText(const std::string& text)
{
    setWindowTitle(QString::fromStdString(text));
    m_label1->setText(QString::fromStdString(text));
}

void TFErrR::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The state never returns to Idle, so hiding the window and showing it again starts no second
    // download.
    if (!URL.empty() && m_state == Idle) {
        m_state = Pending;
        m_timer->start();
    }
}

void TFErrR::TimerStep()
{
    // When the step is called directly, the armed timer must not fire after it; the state check
    // below covers a window already closed or started.
    m_timer->stop();
    if (m_state != Pending)
        return;
    if (isVisible() && !BlockedByAnotherModal(*this))
        raise();
    m_downloader = BookDownloads::Make();
    // The state is still Pending here, which is why Finished accepts that state as well.
    if (!m_downloader) {
        Finished(false, "no downloader");
        return;
    }
    m_state = Downloading;
    // The pointer turns null when the window is destroyed, so a late callback does nothing.
    QPointer<TFErrR> self(this);
    m_downloader->Start(
        URL, Target,
        [self](int64_t done, int64_t total) {
            // Without a known total there is no percentage, and the division would be by zero.
            // Otherwise it is cut to a whole number: 1500000 of 4000000 bytes shows 37.
            if (!self || total <= 0)
                return;
            self->m_bar->setValue(static_cast<int>(done * 100 / total));
            self->m_memo1->setText(QStringLiteral("%1%").arg(done * 100 / total));
        },
        [self](bool ok, const std::string& error) {
            if (self)
                self->Finished(ok, error);
        });
}

void TFErrR::Finished(bool ok, const std::string& error)
{
    // A second report, or one that comes after reject has set Failed, changes nothing.
    if (m_state != Downloading && m_state != Pending)
        return;
    // Only a complete download that is a book is kept.
    m_state = ok && IsAcceptedBookUpdate(Target) ? Downloaded : Failed;
    if (m_state == Downloaded) {
        m_bar->setValue(100);
        m_memo2->appendPlainText(QString::fromStdString("OK; " + Target));
        return;
    }
    platform::removeFile(Target);
    QString text = QString::fromStdString("No updates found.\r\n\r\n(El archivo no se encuentra: ;" + URL + ")");
    // The error is empty when the transfer succeeded but the file was not accepted as a book; the
    // log then shows only the address.
    if (!error.empty())
        text += QString::fromStdString("\r\n" + error);
    m_memo2->appendPlainText(text);
}

void TFErrR::BInterrompiClick() { reject(); }

void TFErrR::BAnnullaCClick() { reject(); }

// QDialog brings Escape and the window's close button here too. The transfer is cancelled before
// the target is removed. A finished download keeps its state and its file, which the caller must
// then remove or use.
void TFErrR::reject()
{
    m_timer->stop();
    if (m_downloader)
        m_downloader->Cancel();
    if (m_state == Pending || m_state == Downloading) {
        m_state = Failed;
        platform::removeFile(Target);
    }
    QDialog::reject();
}

void TFErrR::Button1Click()
{
    if (m_state == Pending || m_state == Downloading) {
        // Closing before the end stops the transfer.
        reject();
        return;
    }
    m_memo1->setText(QStringLiteral("100%"));
    accept();
}
