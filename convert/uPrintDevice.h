#pragma once
// The printer of the print model on Qt: a QPrinter (a CUPS queue or a PDF
// file) with a canvas whose fonts are measured and drawn at the printer's
// own resolution, a point being 1/72 inch of the sheet.
#include "convert/uNXHpageP.h"
#include "textengine/uTextCanvas.h"

#include <QFont>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

class QPainter;
class QPrinter;
class QString;
class QTemporaryFile;

// Asked before a print replaces a file that exists; true to replace it.
using TReplaceFileQuestion = std::function<bool(const QString& file)>;

class TPrinterCanvas : public TTextCanvas {
public:
    // The painter must outlive the canvas; dpi is the device's resolution.
    TPrinterCanvas(QPainter* painter, int dpi);

    void SetPainter(QPainter* painter) { m_painter = painter; }
    void SelectFont(const TMeasureFont& font) override;
    TTextMetrics GetTextMetrics() override;
    int TextWidth(const char* bytes, int count) override;

    const TMeasureFont& Font() const override { return m_font; }
    const TCanvasPen& Pen() const override { return m_pen; }
    void SetPen(const TCanvasPen& pen) override { m_pen = pen; }
    const TCanvasBrush& Brush() const override { return m_brush; }
    void SetBrush(const TCanvasBrush& brush) override { m_brush = brush; }

    void TextOut(int x, int y, std::string_view bytes) override;
    void FillRect(const TRect& rect) override;
    void Rectangle(const TRect& rect) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Draw(int x, int y, const QImage& picture) override;
    void StretchDraw(const TRect& rect, const QImage& picture) override;
    TRect ClipRect() const override;

private:
    struct Entry {
        QFont font;
        TTextMetrics metrics;
        std::array<int, 256> advance{};
        int codePage = 1252;
    };
    const Entry& Lookup(const TMeasureFont& font);

    QPainter* m_painter;
    int m_dpi;
    TMeasureFont m_font;
    TCanvasPen m_pen;
    TCanvasBrush m_brush;
    int m_penX = 0;
    int m_penY = 0;
    using Key = std::tuple<std::string, int32_t, uint8_t, uint8_t>;
    std::map<Key, std::unique_ptr<Entry>> m_cache;
    const Entry* m_current = nullptr;
};

// A QPrinter as the print model's printer. The printer is the caller's; the
// device paints on it between BeginDoc and EndDoc. A document for a queue
// of the print server is written to a file of the device's own and handed
// to the server by EndDoc, which raises EPrintRefused when the server does
// not take it; a dropped document is never sent. With a question, a printer
// that writes a file asks it before it replaces one that exists, and an
// answer no prints nothing (EFileKept).
class TQPrinterDevice : public TPrintDevice {
public:
    explicit TQPrinterDevice(QPrinter& printer, TReplaceFileQuestion replaceFile = {});
    ~TQPrinterDevice() override;

    TTextCanvas& Canvas() override { return m_canvas; }
    int PageWidthPx() const override;
    int PageHeightPx() const override;
    double PageWidthMm() const override;
    double PageHeightMm() const override;
    void BeginDoc(const std::string& title) override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool WritesOneFile() const override;

    QPrinter& Printer() { return m_printer; }

private:
    // Ends the painting; false when the printer did not end the document.
    bool EndPainting();
    // The printer writes to its queue again and the document's file goes.
    void DropSpool();

    QPrinter& m_printer;
    TReplaceFileQuestion m_replaceFile;
    std::unique_ptr<QPainter> m_painter;
    TPrinterCanvas m_canvas;
    std::unique_ptr<QTemporaryFile> m_spool;
};

// Why a printer that writes a file but has no file name does not start.
inline constexpr const char* kNoOutputFileText =
    "La impresora escribe un archivo, pero no tiene nombre de archivo: elíjalo en \"Configuración de la impresora\".";

// The printer exists and writes a file, but no file name was confirmed for
// it: its text (kNoOutputFileText) says so and what to do.
class ENoOutputFile : public EPrinterError {
public:
    ENoOutputFile() : EPrinterError(kNoOutputFileText) {}
};

// The user kept the file that the print would have replaced: nothing was
// printed, and there is nothing more to say.
class EFileKept : public EPrinterError {
public:
    EFileKept() : EPrinterError("El archivo se conservó") {}
};

// The program's question before a print replaces a file (Spanish, No the
// answer Return gives). A file whose replacement the printer setup has
// just confirmed is not asked about again by the print that follows.
bool AskToReplacePrintFile(const QString& file);
// The printer setup confirmed replacing the file (the toolkit's dialog
// asks when the file it is given exists): the next print, to that file
// unchanged since, takes it as answered.
void NoteReplacementConfirmed(const QString& file);
inline constexpr const char* kReplacePrintFileText = "El archivo \"%1\" ya existe.\r¿Quiere reemplazarlo con lo que se imprime ahora?";

// Puts a printer back to rest after a document that could not start: such
// a printer may stay marked as printing and then refuse every change and
// every later start until the program ends. Its settings stay.
void ResetPrinter(QPrinter& printer);

// A printer that writes a PDF file at the given resolution on A4 sheets
// (the tests', the benchmark's, and the print-to-file choice).
std::unique_ptr<QPrinter> MakePdfPrinter(const std::string& path, int dpi = 600);
