#include "convert/uPrintDevice.h"

#include "convert/uPrintQueue.h"

#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Colors.h"
#include "textengine/uQtTextCanvas.h"
#include "textengine/uQtTextMeasurer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <cmath>
#include <optional>
#include <utility>

// --- canvas -----------------------------------------------------------------------

TPrinterCanvas::TPrinterCanvas(QPainter* painter, int dpi) : m_painter(painter), m_dpi(dpi > 0 ? dpi : 600) {}

const TPrinterCanvas::Entry& TPrinterCanvas::Lookup(const TMeasureFont& font)
{
    const int codePage = CharsetCodePage(font.Charset);
    Key key{font.Name, font.Size, font.Style.Bits(), font.Charset};
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return *it->second;
    auto e = std::make_unique<Entry>();
    e->codePage = codePage;
    e->font = TQtTextMeasurer::QtFont(font);
    const int size = font.Size == 0 ? 10 : std::abs(font.Size);
    e->font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * m_dpi / 72.0))));
    e->font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(e->font);
    TTextMetrics& tm = e->metrics;
    tm.tmAscent = static_cast<int32_t>(std::lround(fm.ascent()));
    tm.tmDescent = static_cast<int32_t>(std::lround(fm.descent()));
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmExternalLeading = static_cast<int32_t>(std::lround(fm.leading()));
    tm.tmAveCharWidth = static_cast<int32_t>(std::lround(fm.averageCharWidth()));
    tm.tmMaxCharWidth = static_cast<int32_t>(std::lround(fm.maxWidth()));
    for (int b = 32; b < 256; ++b) {
        const char32_t ch = TQtTextCanvas::CharacterOf(static_cast<unsigned char>(b), font, codePage);
        e->advance[static_cast<size_t>(b)] =
            static_cast<int>(std::lround(fm.horizontalAdvance(QString::fromUcs4(&ch, 1))));
    }
    const Entry& ref = *e;
    m_cache.emplace(key, std::move(e));
    return ref;
}

void TPrinterCanvas::SelectFont(const TMeasureFont& font)
{
    m_font = font;
    m_current = &Lookup(font);
}

TTextMetrics TPrinterCanvas::GetTextMetrics()
{
    if (!m_current)
        m_current = &Lookup(m_font);
    return m_current->metrics;
}

int TPrinterCanvas::TextWidth(const char* bytes, int count)
{
    if (!m_current)
        m_current = &Lookup(m_font);
    int w = 0;
    for (int i = 0; i < count; ++i)
        w += m_current->advance[static_cast<unsigned char>(bytes[i])];
    return w;
}

void TPrinterCanvas::TextOut(int x, int y, std::string_view bytes)
{
    if (!m_painter)
        return;
    if (!m_current)
        m_current = &Lookup(m_font);
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        const char32_t ch = TQtTextCanvas::CharacterOf(static_cast<unsigned char>(c), m_font, m_current->codePage);
        text += QString::fromUcs4(&ch, 1);
    }
    const int width = TextWidth(bytes.data(), static_cast<int>(bytes.size()));
    if (m_brush.Style == TBrushStyle::bsSolid)
        m_painter->fillRect(QRect(x, y, width, m_current->metrics.tmHeight), ToQColor(m_brush.Color));
    m_painter->setFont(m_current->font);
    m_painter->setPen(ToQColor(m_font.Color));
    m_painter->drawText(QPointF(x, y + m_current->metrics.tmAscent), text);
}

void TPrinterCanvas::FillRect(const TRect& r)
{
    if (m_painter && r.Width() > 0 && r.Height() > 0)
        m_painter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(m_brush.Color));
}

void TPrinterCanvas::Rectangle(const TRect& r)
{
    if (!m_painter || r.Width() <= 0 || r.Height() <= 0)
        return;
    if (m_brush.Style == TBrushStyle::bsSolid)
        FillRect(r);
    if (m_pen.Style == TPenStyle::psClear)
        return;
    const int w = std::max(1, m_pen.Width);
    const QColor c = ToQColor(m_pen.Color);
    // The outline lies inside the rectangle's edges.
    m_painter->fillRect(QRect(r.Left, r.Top, r.Width(), std::min(w, r.Height())), c);
    m_painter->fillRect(QRect(r.Left, r.Bottom - w, r.Width(), std::min(w, r.Height())), c);
    m_painter->fillRect(QRect(r.Left, r.Top, std::min(w, r.Width()), r.Height()), c);
    m_painter->fillRect(QRect(r.Right - w, r.Top, std::min(w, r.Width()), r.Height()), c);
}

void TPrinterCanvas::MoveTo(int x, int y)
{
    m_penX = x;
    m_penY = y;
}

void TPrinterCanvas::LineTo(int x, int y)
{
    if (m_painter && m_pen.Style != TPenStyle::psClear) {
        QPen pen(ToQColor(m_pen.Color));
        pen.setWidth(std::max(1, m_pen.Width));
        m_painter->setPen(pen);
        m_painter->drawLine(m_penX, m_penY, x, y);
    }
    m_penX = x;
    m_penY = y;
}

void TPrinterCanvas::Draw(int x, int y, const QImage& picture)
{
    if (m_painter)
        m_painter->drawImage(QPoint(x, y), picture);
}

void TPrinterCanvas::StretchDraw(const TRect& r, const QImage& picture)
{
    if (m_painter && r.Width() > 0 && r.Height() > 0)
        m_painter->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), picture);
}

TRect TPrinterCanvas::ClipRect() const { return TRect{0, 0, 1 << 20, 1 << 20}; }

// --- QPrinter -------------------------------------------------------------------------

TQPrinterDevice::TQPrinterDevice(QPrinter& printer, TReplaceFileQuestion replaceFile)
    : m_printer(printer), m_replaceFile(std::move(replaceFile)), m_canvas(nullptr, printer.resolution())
{
    m_printer.setFullPage(true);
}

TQPrinterDevice::~TQPrinterDevice()
{
    EndPainting();
    DropSpool();
}

int TQPrinterDevice::PageWidthPx() const { return m_printer.width(); }
int TQPrinterDevice::PageHeightPx() const { return m_printer.height(); }

double TQPrinterDevice::PageWidthMm() const
{
    return m_printer.pageLayout().fullRect(QPageLayout::Millimeter).width();
}

double TQPrinterDevice::PageHeightMm() const
{
    return m_printer.pageLayout().fullRect(QPageLayout::Millimeter).height();
}

void TQPrinterDevice::BeginDoc(const std::string& title)
{
    // A queue the server did not list when it was chosen is reached for
    // now; while it cannot be, the user hears why, not that a file has no
    // name.
    ReachPrinterQueue(m_printer);
    // A printer that writes a file has nowhere to write without its name:
    // it is not started at all.
    if (m_printer.outputFormat() == QPrinter::PdfFormat && m_printer.outputFileName().isEmpty()) {
        if (m_printer.printerState() == QPrinter::Active)
            ResetPrinter(m_printer);
        throw ENoOutputFile();
    }
    // A file that is there is replaced only when the user says so; asked
    // before the printer opens it, it stays whole otherwise.
    const QString file = PrintsToQueue(m_printer) ? QString() : m_printer.outputFileName();
    if (m_replaceFile && !file.isEmpty() && QFileInfo::exists(file) && !m_replaceFile(file))
        throw EFileKept();
    m_printer.setDocName(QString::fromStdString(title));
    // The printer's engine sends a queue's document to the server without
    // saying what the server answered: it writes it to a file here, with
    // all the queue's settings, and EndDoc sends it.
    if (PrintsToQueue(m_printer)) {
        // No ".pdf" at the end: that name would turn the queue into a PDF printer.
        auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tome-print-XXXXXX"));
        if (!spool->open())
            throw EPrinterError("The printer's document cannot be written to " + QDir::tempPath().toStdString());
        m_printer.setOutputFileName(spool->fileName());
        m_spool = std::move(spool);
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_printer)) {
        m_painter.reset();
        DropSpool();
        ResetPrinter(m_printer);
        throw EPrinterError("The printer cannot begin the document");
    }
    m_canvas.SetPainter(m_painter.get());
}

void TQPrinterDevice::NewPage()
{
    if (!m_printer.newPage())
        throw EPrinterError("The printer cannot start a new sheet");
}

bool TQPrinterDevice::EndPainting()
{
    m_canvas.SetPainter(nullptr);
    if (!m_painter)
        return true;
    const bool ended = !m_painter->isActive() || m_painter->end();
    m_painter.reset();
    return ended;
}

void TQPrinterDevice::DropSpool()
{
    if (!m_spool)
        return;
    if (m_printer.printerState() == QPrinter::Active)
        ResetPrinter(m_printer);
    m_printer.setOutputFileName(QString());
    m_spool.reset();
}

void TQPrinterDevice::EndDoc()
{
    const bool ended = EndPainting();
    if (!m_spool) {
        if (!ended)
            throw EPrinterError("The printer cannot end the document");
        return;
    }
    // The file stays until the server has it; the printer goes back to
    // its queue whatever happens.
    const std::unique_ptr<QTemporaryFile> spool = std::move(m_spool);
    m_spool = nullptr;
    if (m_printer.printerState() == QPrinter::Active)
        ResetPrinter(m_printer);
    m_printer.setOutputFileName(QString());
    if (!ended)
        throw EPrinterError("The printer cannot end the document");
    SubmitToQueue(m_printer, spool->fileName(), m_printer.docName().toStdString());
}

void TQPrinterDevice::Abort()
{
    // What was drawn is dropped: a queue's document is not sent.
    m_printer.abort();
    EndPainting();
    DropSpool();
}

bool TQPrinterDevice::WritesOneFile() const
{
    // The file a queue's document is written to is the device's own; a
    // queue still to be reached is no file either.
    if (m_spool || !WantedPrinterQueue(m_printer).isEmpty())
        return false;
    return m_printer.outputFormat() == QPrinter::PdfFormat || !m_printer.outputFileName().isEmpty();
}

namespace {

// A file whose replacement the printer setup confirmed, as it was then.
struct TConfirmedFile {
    QString path;
    qint64 size = 0;
    QDateTime modified;
};

std::optional<TConfirmedFile>& ConfirmedFile()
{
    static std::optional<TConfirmedFile> confirmed;
    return confirmed;
}

// The confirmation stands for the file as it was: once, and only while no
// one has written the file since.
bool TakeConfirmation(const QString& file)
{
    const std::optional<TConfirmedFile> confirmed = std::exchange(ConfirmedFile(), std::nullopt);
    const QFileInfo now(file);
    return confirmed && now.absoluteFilePath() == confirmed->path && now.size() == confirmed->size &&
           now.lastModified() == confirmed->modified;
}

} // namespace

void NoteReplacementConfirmed(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists())
        ConfirmedFile() = TConfirmedFile{info.absoluteFilePath(), info.size(), info.lastModified()};
    else
        ConfirmedFile().reset();
}

bool AskToReplacePrintFile(const QString& file)
{
    if (TakeConfirmation(file))
        return true;
    const QString text = QString::fromUtf8(kReplacePrintFileText).arg(file);
    return AskYesNoDefaultNo(text.toStdString()) == idYes;
}

void ResetPrinter(QPrinter& printer)
{
    // The printer's engines are made anew; the printer's settings carry
    // over to them. A queue that the server no longer lists stays the
    // printer's wish.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QString name = printer.printerName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        SetPrinterQueue(printer, name);
        return;
    }
    const QPrinter::PdfVersion version = printer.pdfVersion();
    printer.setPdfVersion(version == QPrinter::PdfVersion_1_4 ? QPrinter::PdfVersion_1_6 : QPrinter::PdfVersion_1_4);
    printer.setPdfVersion(version);
}

std::unique_ptr<QPrinter> MakePdfPrinter(const std::string& path, int dpi)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    printer->setResolution(dpi);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    return printer;
}
