/*
 * Runs one small modal window in three modes: showing a report, editing an e-book's licence and
 * building the book, or downloading tools. SetEbookMode and SetToolDownloadMode pick the mode
 * before Button1 is pressed, and Button1Click sends the press to EbookOk, ToolOk or a plain
 * accept. Showing the window reads its input properties and starts a one-shot timer, whose handler
 * brings the window forward and, in tool mode, fetches the job list that ToolOk needs. The long
 * operations run on the GUI thread and pump events from their callbacks, so m_working and
 * m_toolState keep a second click from starting the same work again.
 */
#include "dialogs/u3Err.h"

#include "foundation/DialogsNew.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/QtText.h"
#include "foundation/uDialogFactories.h"
#include "platform/Process.h"
#include "tools/u3zip.h"
#include "tools/uToolDownload.h"
#include "tools/uTransferBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using tome::text::qs;
using tome::text::ss;

namespace {

// Five short pauses that let the window paint its last state.
void ErrSettle()
{
    // The pauses add up to at least 250 ms (5 x 50), with waiting events handled after each one.
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
}

} // namespace

// Creates the widgets of all modes at once and hides those the report mode does not use; the two
// mode setters later show what they need. Without a setter call the window is therefore a
// read-only report.
TFErr::TFErr(QWidget* parent) : QDialog(parent)
{
    InstallHelpKey(this);
    setObjectName(QStringLiteral("FErr"));
    setWindowTitle(QStringLiteral("Informe de Ayuda Win Help:"));
    Label1 = new QLabel(QStringLiteral("Páginas importadas:"), this);
    Memo1 = new QLabel(this);
    Memo1->hide();
    Label2 = new QLabel(QStringLiteral("."), this);
    Label2->hide();
    LabelWarn = new QLabel(this);
    LabelWarn->setWordWrap(true);
    LabelWarn->hide();
    BLoad = new QToolButton(this);
    BLoad->setText(QStringLiteral("&Cargar"));
    BLoad->setAutoRaise(true);
    BLoad->hide();
    Bsave = new QToolButton(this);
    Bsave->setText(QStringLiteral("&Guardar"));
    Bsave->setAutoRaise(true);
    Bsave->hide();
    Button1 = new QPushButton(QStringLiteral("&Ok"), this);
    Button1->setDefault(true);
    BInterrompi = new QPushButton(QStringLiteral("&Parar"), this);
    BInterrompi->hide();
    BAnnullaC = new QPushButton(QStringLiteral("A&nnulla"), this);
    Bcopy = new QPushButton(QStringLiteral("&Copiar al clipboard"), this);
    Bcopy->hide();
    MemoPr = new QTextEdit(this);
    MemoPr->setReadOnly(true);
    MemoPr->hide();
    Memo2 = new QPlainTextEdit(this);
    Memo2->setReadOnly(true);
    Memo2->setBackgroundRole(QPalette::Button);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cbcompress = new QCheckBox(QStringLiteral("Compress"), this);
    cbcompress->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    Label1->setObjectName("Label1");
    Memo1->setObjectName("Memo1");
    Label2->setObjectName("Label2");
    LabelWarn->setObjectName("LabelWarn");
    BLoad->setObjectName("BLoad");
    Bsave->setObjectName("Bsave");
    Button1->setObjectName("Button1");
    BInterrompi->setObjectName("BInterrompi");
    BAnnullaC->setObjectName("BAnnullaC");
    Bcopy->setObjectName("Bcopy");
    MemoPr->setObjectName("MemoPr");
    Memo2->setObjectName("Memo2");
    cbcompress->setObjectName("cbcompress");
    ProgressBar1->setObjectName("ProgressBar1");

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Memo1);
    top->addWidget(Label2);
    top->addStretch();
    top->addWidget(BLoad);
    top->addWidget(Bsave);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbcompress);
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(Bcopy);
    buttons->addWidget(BInterrompi);
    buttons->addWidget(Button1);
    buttons->addWidget(BAnnullaC);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MemoPr, 1);
    layout->addWidget(Memo2, 1);
    layout->addWidget(LabelWarn);
    layout->addLayout(buttons);
    resize(520, 380);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // Single shot at 600 ms: each start in showEvent leads to at most one PollDownloadState call.
    m_timer->setInterval(600);
    connect(m_timer, &QTimer::timeout, this, [this] { PollDownloadState(); });

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BInterrompi, &QPushButton::clicked, this, [this] { BInterrompiClick(); });
    // This goes through the virtual reject(), so Cancel obeys the same m_working check as the
    // other ways of closing.
    connect(BAnnullaC, &QPushButton::clicked, this, [this] { reject(); });
    connect(BLoad, &QToolButton::clicked, this, [this] { BloadClick(); });
    connect(Bsave, &QToolButton::clicked, this, [this] { BSaveClick(); });
    connect(Bcopy, &QPushButton::clicked, this, [this] { BcopyClick(); });
}

TFErr::~TFErr() = default;

// Creating m_builder is what switches the mode, since EbookMode() just tests that pointer. The
// builder made here serves for its names; EbookOk replaces it with one made from the edited plan.
void TFErr::SetEbookMode(const ebook::TEbookPlan& plan, int codePage, bool compress)
{
    m_plan = plan;
    m_codePage = codePage;
    m_builder = std::make_unique<ebook::TEbookBuilder>(plan);
    cbcompress->setChecked(compress);
    setWindowTitle(QStringLiteral("Licensia Ebook"));
    Label1->setText(QStringLiteral("Modifique su mensaje de licensia aquí:"));
    Memo1->clear();
    Memo1->show();
    BLoad->show();
    Bsave->show();
    Memo2->setReadOnly(false);
    Memo2->setBackgroundRole(QPalette::Base);
    // One final CR LF is cut off because EbookOk appends one again. "Text\r\n" is shown as "Text"
    // and goes back as "Text\r\n"; without the cut the book would get an extra empty line at the
    // end.
    std::string body = plan.LicenceBody;
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0)
        body.resize(body.size() - 2);
    QString text = qs(platform::CodePageToUtf8(body, codePage));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo2->setPlainText(text);
    LabelWarn->clear();
    LabelWarn->show();
    cbcompress->show();
    MemoPr->hide();
}

// A repeated call does nothing, which matters because showEvent calls this on each show while the
// property is set; otherwise a second transfer bar would be added.
void TFErr::SetToolDownloadMode()
{
    if (m_toolDownload)
        return;
    m_toolDownload = true;
    setWindowTitle(QStringLiteral("Mobi"));
    Memo1->clear();
    Memo1->show();
    BLoad->hide();
    Bsave->hide();
    MemoPr->hide();
    // The bar must exist before PollDownloadState or ToolOk runs, as their Fetch callbacks use its
    // client. It is inserted at the layout index of Memo2, which moves the text down by one place.
    m_bar = new TTransferBar(this);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(box->indexOf(Memo2), m_bar);
}

void TFErr::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are skipped so that the text is not overwritten and the timer not restarted.
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // An unset property yields an invalid QVariant and leaves Memo2 as it is; a property set to an
    // empty text is valid and clears it.
    const QVariant report = property("Memo2");
    if (report.isValid())
        Memo2->setPlainText(report.toString());
    if (property("ToolDownload").toBool())
        SetToolDownloadMode();
    // Only the first show moves the state from 0 to 1, so showing the window again does not fetch
    // a second list. Button1 stays disabled until the list has arrived.
    if (m_toolDownload && m_toolState == 0) {
        m_toolState = 1;
        Button1->setEnabled(false);
    }
    // Started in all modes, because the handler also brings the window forward.
    m_timer->start();
}

// Adds a log line and repaints while a download is running. User input is held back, not lost:
// clicks wait for the next normal event loop, so none can re-enter the running download from here.
void TFErr::Say(const std::string& line)
{
    Memo2->appendPlainText(qs(line));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Does its fetch in state 1 alone and moves to 2 before starting, so a call that arrives while
// events are pumped returns at once.
void TFErr::PollDownloadState()
{
    m_timer->stop();
    if (isVisible())
        BringForward(*this);
    if (!m_toolDownload || m_toolState != 1)
        return;
    m_toolState = 2;
    tooldownload::TToolDownload download(tooldownload::TToolSettings::FromSettings(), tooldownload::ToolsFolder());
    tooldownload::TToolHost host;
    host.Fetch = [this](const std::string& url, std::string& body) { return m_bar->Client().Download(url, body); };
    host.Say = [this](const std::string& line) { Say(line); };
    const auto jobs = download.FetchJobList(host);
    // Without a usable list the state becomes -1 and Button1 stays disabled from showEvent,
    // leaving Cancel as the way out.
    if (!jobs) {
        m_toolState = -1;
        return;
    }
    m_toolState = 3;
    Button1->setEnabled(true);
    // The list is kept in the window because ToolOk runs later, from another event, with a
    // TToolDownload of its own.
    m_jobs = std::make_unique<tooldownload::TToolJobList>(*jobs);
}

// Needs the list from PollDownloadState. Leaving state 3 before the run starts means the same list
// cannot be started twice.
void TFErr::ToolOk()
{
    if (m_toolState != 3 || !m_jobs)
        return;
    Button1->setEnabled(false);
    m_toolState = 4;
    tooldownload::TToolDownload download(tooldownload::TToolSettings::FromSettings(), tooldownload::ToolsFolder());
    tooldownload::TToolHost host;
    host.Fetch = [this](const std::string& url, std::string& body) { return m_bar->Client().Download(url, body); };
    host.Say = [this](const std::string& line) { Say(line); };
    // Any answer other than idYes counts as a refusal.
    host.Ask = [](const std::string& question) { return AskYesNo(question) == idYes; };
    host.Open = [](const std::string& path) { platform::openDocument(path); };
    const tooldownload::TToolOutcome outcome = download.Run(*m_jobs, host);
    // State 5 stands for every ending other than Installed. Of these only Unpacked goes on to
    // close the window; the others leave it open with the log readable and Button1 disabled.
    m_toolState = outcome.End == tooldownload::TToolOutcome::TEnd::Installed ? 6 : 5;
    if (outcome.End != tooldownload::TToolOutcome::TEnd::Unpacked)
        return;
    // The path is stored as a member and as a property before accept(), so that a caller who knows
    // the window just as a QDialog can read it once exec() returns.
    m_mobiCompilerPath = outcome.ResultPath;
    setProperty("MobiCompilerPath", qs(m_mobiCompilerPath));
    Memo1->setText(QStringLiteral("100%"));
    ErrSettle();
    accept();
}

// The m_working test comes first because the build pumps events, and a click delivered then would
// start a second build inside the first.
void TFErr::Button1Click()
{
    if (m_working)
        return;
    if (EbookMode()) {
        EbookOk();
        return;
    }
    if (m_toolDownload) {
        ToolOk();
        return;
    }
    Memo1->setText(QStringLiteral("100%"));
    ErrSettle();
    accept();
}

// Takes over the edited text and the check box, builds, restores the buttons and closes. The
// window also ends with accept() after a failed build, so callers must judge by EbookResult() and
// not by the dialog code.
void TFErr::EbookOk()
{
    // Set before anything pumps events; from here until it is cleared, reject() and Button1Click
    // do nothing.
    m_working = true;
    m_stopped = false;
    Button1->setEnabled(false);
    BAnnullaC->setEnabled(false);
    BInterrompi->show();
    m_plan.Compress = cbcompress->isChecked();
    // The editor's Unicode text returns to the book's code page, and the line end that
    // SetEbookMode removed is put back.
    m_plan.LicenceBody = platform::Utf8ToCodePage(ss(Memo2->toPlainText()), m_codePage) + "\r\n";
    m_builder = std::make_unique<ebook::TEbookBuilder>(m_plan);
    const QString exeName = qs(m_builder->ExecutableName());
    LabelWarn->setText(QStringLiteral(">> ") + exeName);
    m_builder->OnWarning = [](const std::string& text) { ShowWarning(text); };
    // Handling events at each progress step is what lets a click on BInterrompi arrive while
    // Build() holds the GUI thread.
    m_builder->OnProgress = [this](int percent) {
        Memo1->setText(QString::number(percent));
        QCoreApplication::processEvents();
    };
    if (m_plan.Compress) {
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        // Five steps of 20 fill the bar from 0 to 100; further steps are held at 100 by the
        // minimum.
        ZipDriver().StepProgress = [this] { ProgressBar1->setValue(std::min(100, ProgressBar1->value() + 20)); };
    }
    std::string failure;
    try {
        m_result = m_builder->Build();
        // A stopped build is reported as no result, the same as a failed one.
        if (m_result == ebook::TEbookBuilder::TResult::Stopped)
            m_result.reset();
        else
            LabelWarn->setText(QStringLiteral(">>C-OK >>") + exeName);
    } catch (const ebook::EEbookBuild& e) {
        failure = e.what();
    }
    // The callback captures this window, so it must be removed from the driver before the window
    // goes away.
    ZipDriver().StepProgress = nullptr;
    ProgressBar1->hide();
    Button1->setEnabled(true);
    BAnnullaC->setEnabled(true);
    BInterrompi->hide();
    Memo1->setText(QStringLiteral("100%"));
    m_working = false;
    // The message waits until the buttons are back and m_working is cleared, so the window is
    // usable again behind it.
    if (!failure.empty())
        ShowError(failure);
    // A stop during compression ends as Rejected. Without compression the stop flag does not
    // change the ending, and the window is accepted below.
    if (m_stopped && m_plan.Compress) {
        QDialog::reject();
        return;
    }
    ErrSettle();
    accept();
}

// Only sets flags and returns; the window stays open until Build() comes back and EbookOk reads
// m_stopped.
void TFErr::BInterrompiClick()
{
    ZipDriver().Stop = true;
    m_stopped = true;
}

// Escape, Cancel and the title bar's close button all arrive here, as QDialog turns a close into
// reject().
void TFErr::reject()
{
    // Only "&Parar" acts while the e-book is being built.
    if (m_working)
        return;
    QDialog::reject();
}

// Replaces the whole text with a file read in the code page given to SetEbookMode. Leaving the
// file dialog or failing to open the file keeps the present text.
void TFErr::BloadClick()
{
    TKoOpenDialog dialog(this);
    dialog.SetFilter("Texto (*.txt)|*.txt|Todos|*.*");
    if (!dialog.Execute())
        return;
    QFile file(qs(dialog.FileName()));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError("No se puede abrir el archivo " + dialog.FileName());
        return;
    }
    const QByteArray bytes = file.readAll();
    QString text = qs(platform::CodePageToUtf8(bytes.toStdString(), m_codePage));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo2->setPlainText(text);
}

void TFErr::BSaveClick()
{
    TKoSaveDialog dialog(this);
    dialog.SetFilter("Texto (*.txt)|*.txt|Todos|*.*");
    dialog.SetDefaultExt("txt");
    if (!dialog.Execute())
        return;
    // The editor returns plain LF line ends, so each becomes one CR LF: "a\nb" is written as
    // "a\r\nb".
    QString text = Memo2->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const std::string bytes = platform::Utf8ToCodePage(ss(text), m_codePage);
    QFile file(qs(dialog.FileName()));
    // A short write, as on a full disk, is reported with the same message as a file that cannot be
    // created.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        ShowError(std::string(ebook::kCannotCreate) + dialog.FileName());
}

void TFErr::BcopyClick()
{
    // The selection just shows the user what was taken; the clipboard gets the full text directly.
    Memo2->selectAll();
    QApplication::clipboard()->setText(Memo2->toPlainText());
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested. The
// check also covers the read-only text, where the editor passes the key on and QDialog would press
// the default button.
void TFErr::keyPressEvent(QKeyEvent* event)
{
    // Enter in the licence text is a line break, not "&Ok".
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Memo2->hasFocus())
        return;
    QDialog::keyPressEvent(event);
}

std::optional<ebook::TEbookBuilder::TResult> EditEbookLicence(QWidget* parent, const ebook::TEbookPlan& plan,
                                                              int codePage, std::string* executable)
{
    TFErr form(parent);
    form.SetEbookMode(plan, codePage, ReadOption("comprss") == "1");
    form.exec();
    // The check box is stored even when the window was cancelled.
    WriteOption("comprss", form.cbcompress->isChecked() ? "1" : "0");
    // A finished build hands back its result's name; otherwise the caller gets the planned
    // executable name. A null pointer means the name is not wanted.
    if (executable && form.Builder())
        *executable = form.EbookResult() ? form.Builder()->ResultName() : form.Builder()->ExecutableName();
    return form.EbookResult();
}

void RegisterErrDialog()
{
    // The factory's second argument is not used here. The caller owns the dialog through the
    // unique_ptr, and destroying it also detaches it from its Qt parent.
    DialogFactories::Register("TFErr", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFErr>(parent);
    });
}
