#pragma once
// The print job of one book page and what every printable shares: the
// page-setup value a job prints with, the printer it draws on, the values
// that hold for the whole running job, the run of jobs that makes one
// print document, the base of the printables, the length conversions and
// the picture outputs.
#include "platform/Errors.h"
#include "platform/Rect.h"

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
class TNXHoggetto;
class TNXHtesto;
class TTextCanvas;
class TNXHboxP;

// A printer error (the document could not be begun, a sheet not started).
class EPrinterError : public ETomeError {
public:
    using ETomeError::ETomeError;
};

// The print server did not take a document: what it answered and, once
// the print command has added them, the pages that were not printed.
class EPrintRefused : public EPrinterError {
public:
    explicit EPrintRefused(const std::string& answer);
    // The same refusal naming the pages not printed, of those chosen.
    EPrintRefused(const EPrintRefused& refused, const std::vector<std::string>& notPrinted, size_t chosen);
    const std::string& Answer() const { return m_answer; }

private:
    std::string m_answer;
};

// What a job prints on: a canvas in printer pixels, the sheet's size, and
// the document's steps. The real one is a QPrinter (uPrintDevice.h); tests
// use a recording one.
class TPrintDevice {
public:
    virtual ~TPrintDevice() = default;
    virtual TTextCanvas& Canvas() = 0;
    // The whole sheet, in printer pixels and in millimetres.
    virtual int PageWidthPx() const = 0;
    virtual int PageHeightPx() const = 0;
    virtual double PageWidthMm() const = 0;
    virtual double PageHeightMm() const = 0;
    // The document's steps; each raises EPrinterError on failure.
    virtual void BeginDoc(const std::string& title) = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    // Drops an open document after an error.
    virtual void Abort() = 0;
    // The printer writes one file (a PDF): a second document would replace
    // the first, so the pages of one print run form one document.
    virtual bool WritesOneFile() const { return false; }
};

// The page setup a job prints with: the margins in hundredths of a
// millimetre and the printer.
struct TPrintSetup {
    int32_t MarginLeft = 1000;
    int32_t MarginTop = 1000;
    int32_t MarginRight = 1000;
    int32_t MarginBottom = 1000;
    TPrintDevice* Printer = nullptr;
};

// Rounds to the nearest integer, halves to the even neighbour.
int32_t RoundEven(double v);

// The values of the job that prints now (one job prints at a time; the
// conversions are called without a job at hand).
struct TPrintContext {
    double PrintableWidth = 0;
    double XFactor = 1; // horizontal printer pixels per hundredth of a millimetre
    double YFactor = 1;
    int32_t OverflowTop = 0;
};
TPrintContext& PrintContext();

// Screen pixels to printer pixels at the physical size they have on the
// screen (paragraph spacings and indents).
int32_t ToPrinterX(int32_t pixels);
int32_t ToPrinterY(int32_t pixels);

// The run of jobs that shares one print document. The document is begun by
// the first job that really prints a page and each further page starts a
// new sheet; it is ended by the job marked last, or by the end of the run
// whatever path it takes, and dropped when a printer error passes.
class TPrintRun {
public:
    static TPrintRun& Current();

    // A run starts with the job marked first: a document a run left open
    // is ended first.
    void Start(TPrintDevice* device);
    // A page is about to print: the document is begun (with the title) on
    // its first page, else a new sheet starts.
    void StartPage(const std::string& title);
    // A new sheet within the page.
    void NewSheet();
    void End();
    void Abort();
    bool DocumentOpen() const { return m_open; }
    TPrintDevice* Device() const { return m_device; }

private:
    TPrintDevice* m_device = nullptr;
    bool m_open = false;
};

// Ends the run when the job is the last of it, on every path; a printer
// error that leaves the job drops the document.
class TPrintRunGuard {
public:
    TPrintRunGuard(TPrintRun& run, bool last);
    ~TPrintRunGuard();
    TPrintRunGuard(const TPrintRunGuard&) = delete;
    TPrintRunGuard& operator=(const TPrintRunGuard&) = delete;
    // The job is done: the run ends now when the job is the last, and a
    // document that the printer does not take raises its error here.
    void Finish();

private:
    TPrintRun& m_run;
    bool m_last;
    bool m_finished = false;
    int m_exceptions;
};

class TNXHpageP;

// The base of every printable: bounds in printer pixels relative to its
// parent printable (the root text box has the job for parent and none here).
class TPrintual : public QObject {
    Q_OBJECT
public:
    explicit TPrintual(QObject* owner = nullptr);

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    void SetLeft(int32_t v);
    void SetTop(int32_t v);
    void SetWidth(int32_t v);
    void SetHeight(int32_t v);
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    virtual bool IsOpaque() const = 0;
    virtual void Print() {}

    TPrintual* ParentP() const { return m_parentP; }
    void SetParentP(TPrintual* p) { m_parentP = p; }
    TNXHpageP* Job() const { return m_job; }
    void SetJob(TNXHpageP* job) { m_job = job; }
    // Left (Top) plus that of each ancestor below the root text box.
    int32_t AbsoluteLeft() const;
    int32_t AbsoluteTop() const;

protected:
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 110;
    int32_t m_height = 110;
    TPrintual* m_parentP = nullptr;
    TNXHpageP* m_job = nullptr;
};

// The print job of one page.
class TNXHpageP : public QObject {
    Q_OBJECT
public:
    explicit TNXHpageP(QObject* owner = nullptr);
    ~TNXHpageP() override;

    // Prints the page; `first` starts a run of jobs, `last` ends it.
    void Riempi(TNXHoggetto* page, TPrintSetup* setup, bool first, bool last);
    // The page was left out: its password is not known.
    bool LeftOutLocked() const { return m_leftOutLocked; }

    int32_t LeftMarginPx();
    int32_t TopOffset();
    void SetPrintWindow(const TRect& window);
    const TRect& PrintWindow() const { return m_window; }

    TPrintSetup* Setup() const { return m_setup; }
    TPrintDevice& Printer() const { return *m_setup->Printer; }
    TTextCanvas& Canvas() const;
    TNXHtesto* PageInstance() const { return m_instance; }

    int32_t XMultiplier = 100;
    int32_t YMultiplier = 100;
    bool ColourAsBlack = false;
    bool PageBackgrounds = false;
    bool TableBackgrounds = true;
    int32_t ImageScale = 2500;
    int32_t PrintableWidth = 0;
    int32_t PrintableHeight = 0;

    // The sheet's page size less the margins, in printer pixels.
    int32_t SheetWidth() const;
    int32_t SheetHeight() const;

    // The values a job with this setup computes (also for tests that lay
    // printables out without printing).
    void ApplySetup(TPrintSetup& setup);

private:
    // Riempi's page, within the run that Riempi's guard ends.
    void FillAndPrint(TNXHoggetto* page, TPrintSetup* setup);

    TRect m_window{0, 0, 200, 200};
    TPrintSetup* m_setup = nullptr;
    TNXHtesto* m_instance = nullptr;
    std::unique_ptr<TNXHtesto> m_ownedInstance;
    bool m_instanceOwned = false;
    bool m_leftOutLocked = false;
    QObject* m_root = nullptr;
    int32_t m_leftMargin = -1;
    int32_t m_topOffset = -1;
    bool m_topOffsetValid = false;
};

// Picture output on the printer canvas; percents scale the picture.
// A picture wider than the printable width shrinks to it, proportions kept.
void PrintBitmap(TTextCanvas& canvas, int x, int y, const QImage& bitmap, int hPercent, int vPercent);
// The picture over white: see-through pixels print white.
void PrintGraphicOnWhite(TTextCanvas& canvas, int x, int y, const QImage& picture, int hPercent, int vPercent);
void PrintGraphicAsBitmap(TTextCanvas& canvas, int x, int y, const QImage& picture, int hPercent, int vPercent);
// Every pixel of the transparent colour (and every see-through pixel)
// prints white.
void PrintTransparentBitmap(TTextCanvas& canvas, int x, int y, const QImage& bitmap, int hPercent, int vPercent,
                            uint32_t transparentColor);
// The picture with its see-through pixels made white.
QImage OnWhite(const QImage& picture);
