/*
 * Prints book pages one at a time into a print run that all jobs share. Riempi starts the run or
 * joins the open one, and FillAndPrint prepares an instance of the page, measures the sheet,
 * begins the page on the device and prints the object tree made from the instance. The run and the
 * scale factors are function-level statics, so successive calls add to one document until a call
 * marked as last ends it. ApplySetup must have set the factors before anything is converted to
 * printer pixels. The picture functions at the end shrink what is wider than the printable width
 * and draw it on white.
 */
#include "convert/uNXHpageP.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uConvert.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "textengine/uTextCanvas.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <exception>

// --- printer errors -------------------------------------------------------------

namespace {

// Names listed in the message of a refused print; the rest are counted.
constexpr size_t kRefusedNamesShown = 20;

std::string RefusedText(const std::string& answer)
{
    return "El servidor de impresión no aceptó el trabajo (" + answer + ").";
}

// Builds the list of pages left unprinted. With 25 names out of 40 chosen pages it says "25 de las
// 40", lists the first 20 and closes with "y 5 páginas más."
std::string NotPrintedText(const std::vector<std::string>& names, size_t chosen)
{
    std::string text;
    if (chosen <= 1)
        text = "No se imprimió la página:";
    else if (names.size() == 1)
        text = "No se imprimió 1 de las " + std::to_string(chosen) + " páginas:";
    else
        text = "No se imprimieron " + std::to_string(names.size()) + " de las " + std::to_string(chosen) +
               " páginas:";
    for (size_t i = 0; i < names.size() && i < kRefusedNamesShown; ++i)
        text += "\r\n" + names[i];
    if (names.size() > kRefusedNamesShown)
        text += "\r\ny " + std::to_string(names.size() - kRefusedNamesShown) + " páginas más.";
    return text;
}

} // namespace

EPrintRefused::EPrintRefused(const std::string& answer) : EPrinterError(RefusedText(answer)), m_answer(answer) {}

// Wraps an earlier refusal in a longer message that adds the page names. The answer itself is
// carried over unchanged, so Answer() gives the same text for both errors.
EPrintRefused::EPrintRefused(const EPrintRefused& refused, const std::vector<std::string>& notPrinted, size_t chosen)
    : EPrinterError(RefusedText(refused.Answer()) + "\r\n" + NotPrintedText(notPrinted, chosen)),
      m_answer(refused.Answer())
{
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

TPrintContext& PrintContext()
{
    static TPrintContext context;
    return context;
}

int32_t ToPrinterX(int32_t pixels)
{
    // Pixels become millimetres, then hundredths of a millimetre, then printer pixels. XFactor is
    // printer pixels per hundredth of a millimetre.
    return RoundEven(ConvertUnits(umPixel, umMillimeters, static_cast<float>(pixels)) * 100.0 *
                     PrintContext().XFactor);
}

int32_t ToPrinterY(int32_t pixels)
{
    return RoundEven(ConvertUnits(umPixel, umMillimeters, static_cast<float>(pixels)) * 100.0 *
                     PrintContext().YFactor);
}

// --- the run of jobs ----------------------------------------------------------

TPrintRun& TPrintRun::Current()
{
    static TPrintRun run;
    return run;
}

// Any open document is ended while m_device still names the device it was begun on; only then is
// the new device taken. A null device is accepted here and makes StartPage throw.
void TPrintRun::Start(TPrintDevice* device)
{
    if (m_open && m_device != device)
        End();
    if (m_open)
        End();
    m_device = device;
}

void TPrintRun::StartPage(const std::string& title)
{
    if (!m_device)
        throw EPrinterError("no printer");
    // The first page opens the document and gives it its title. Later pages only ask for a new
    // sheet, and their titles are not used.
    if (!m_open) {
        m_device->BeginDoc(title);
        // Set after BeginDoc has returned, so if that throws the run counts as closed and there is
        // nothing to end or abort.
        m_open = true;
    } else {
        m_device->NewPage();
    }
}

void TPrintRun::NewSheet()
{
    // Without an open document this does nothing; it does not begin one.
    if (m_open && m_device)
        m_device->NewPage();
}

void TPrintRun::End()
{
    if (!m_open)
        return;
    // The flag drops before the device is called. If EndDoc throws, the run is closed all the same
    // and a later End or Abort does not reach the device again.
    m_open = false;
    if (m_device)
        m_device->EndDoc();
}

void TPrintRun::Abort()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_device)
        m_device->Abort();
}

// The number of exceptions in flight is noted here. A higher number in the destructor means that
// one was thrown during the guard's life, even if the guard was made while another was already
// unwinding.
TPrintRunGuard::TPrintRunGuard(TPrintRun& run, bool last)
    : m_run(run), m_last(last), m_exceptions(std::uncaught_exceptions())
{
}

void TPrintRunGuard::Finish()
{
    // Set before End, so if End throws, the error reaches the caller and the destructor does not
    // try again.
    m_finished = true;
    if (m_last)
        m_run.End();
}

TPrintRunGuard::~TPrintRunGuard()
{
    if (m_finished)
        return;
    if (std::uncaught_exceptions() > m_exceptions) {
        // The whole open document is aborted, including pages that earlier calls added to it, and
        // whether or not this page was the last.
        m_run.Abort();
        return;
    }
    if (m_last) {
        // An exception must not leave a destructor, as that would end the program.
        try {
            m_run.End();
        } catch (...) {
            // A document that cannot be ended is closed all the same.
        }
    }
}

// --- printables ---------------------------------------------------------------

TPrintual::TPrintual(QObject* owner) : QObject(owner) {}

// The four setters act only on a real change and go through SetBounds, which stores all four
// values together.
void TPrintual::SetLeft(int32_t v)
{
    if (v != m_left)
        SetBounds(v, m_top, m_width, m_height);
}
void TPrintual::SetTop(int32_t v)
{
    if (v != m_top)
        SetBounds(m_left, v, m_width, m_height);
}
void TPrintual::SetWidth(int32_t v)
{
    if (v != m_width)
        SetBounds(m_left, m_top, v, m_height);
}
void TPrintual::SetHeight(int32_t v)
{
    if (v != m_height)
        SetBounds(m_left, m_top, m_width, v);
}

void TPrintual::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

int32_t TPrintual::AbsoluteLeft() const
{
    int32_t x = 0;
    // The sum stops before the topmost object, whose own position is not counted. With a root at
    // 50, a child at 10 and a grandchild at 5, the grandchild's result is 15. AbsoluteTop works
    // the same way.
    for (const TPrintual* p = this; p && p->m_parentP; p = p->m_parentP)
        x += p->m_left;
    return x;
}

int32_t TPrintual::AbsoluteTop() const
{
    int32_t y = 0;
    for (const TPrintual* p = this; p && p->m_parentP; p = p->m_parentP)
        y += p->m_top;
    return y;
}

// --- the job --------------------------------------------------------------------

TNXHpageP::TNXHpageP(QObject* owner) : QObject(owner) {}

TNXHpageP::~TNXHpageP()
{
    // The print objects go first, while the page instance they were made from still exists.
    delete m_root;
    m_root = nullptr;
    if (m_instance && !m_ownedInstance)
        m_instance->FreeHeaderFooter();
    m_ownedInstance.reset();
}

TTextCanvas& TNXHpageP::Canvas() const { return m_setup->Printer->Canvas(); }

int32_t TNXHpageP::SheetWidth() const
{
    const TPrintSetup& s = *m_setup;
    // Margins are in hundredths of a millimetre. A sheet of 4000 pixels at factor 0.2 with two
    // margins of 1000 leaves 4000 - 400 = 3600.
    return s.Printer->PageWidthPx() - RoundEven((s.MarginLeft + s.MarginRight) * PrintContext().XFactor);
}

int32_t TNXHpageP::SheetHeight() const
{
    const TPrintSetup& s = *m_setup;
    return s.Printer->PageHeightPx() - RoundEven((s.MarginTop + s.MarginBottom) * PrintContext().YFactor);
}

void TNXHpageP::ApplySetup(TPrintSetup& setup)
{
    m_setup = &setup;
    TPrintDevice& p = *setup.Printer;
    TPrintContext& c = PrintContext();
    // A sheet 200 mm wide with 4000 pixels gives 4000 / 20000 = 0.2. A device that reports no
    // width gets 1.0, which avoids a division by zero. The factors must be set before SheetWidth
    // and SheetHeight, which read them.
    c.XFactor = p.PageWidthMm() > 0 ? p.PageWidthPx() / (p.PageWidthMm() * 100.0) : 1.0;
    c.YFactor = p.PageHeightMm() > 0 ? p.PageHeightPx() / (p.PageHeightMm() * 100.0) : 1.0;
    PrintableWidth = SheetWidth();
    PrintableHeight = SheetHeight();
    c.PrintableWidth = PrintableWidth;
    XMultiplier = RoundEven(ImageScale * c.XFactor);
    YMultiplier = RoundEven(ImageScale * c.YFactor);
    // The cached margins belong to the former setup; -1 and the cleared flag make them be computed
    // again on next use.
    m_leftMargin = -1;
    m_topOffsetValid = false;
}

int32_t TNXHpageP::LeftMarginPx()
{
    if (m_leftMargin < 0)
        m_leftMargin = RoundEven(m_setup->MarginLeft * PrintContext().XFactor);
    return m_leftMargin;
}

int32_t TNXHpageP::TopOffset()
{
    if (!m_topOffsetValid) {
        // Moves the top of the print window to the top margin. With a margin of 200 pixels and a
        // window starting at 3000 the offset is -2800, so that 3000 falls on 200.
        m_topOffset = RoundEven(m_setup->MarginTop * PrintContext().YFactor) - m_window.Top;
        m_topOffsetValid = true;
    }
    return m_topOffset;
}

void TNXHpageP::SetPrintWindow(const TRect& window)
{
    m_window = window;
    // The offset depends on the window's top and must be computed anew; the left margin does not
    // and keeps its cached value.
    m_topOffsetValid = false;
}

void TNXHpageP::Riempi(TNXHoggetto* page, TPrintSetup* setup, bool first, bool last)
{
    TPrintRun& run = TPrintRun::Current();
    TPrintDevice* device = setup ? setup->Printer : nullptr;
    // A change of device starts a new run even when the caller did not mark the page as first,
    // because one document cannot span two devices.
    if (first || (device && run.Device() != device))
        run.Start(device);
    TPrintRunGuard guard(run, last);
    FillAndPrint(page, setup);
    // Reached also when FillAndPrint returned without printing, so a last page that was left out
    // still ends the document.
    guard.Finish();
}

void TNXHpageP::FillAndPrint(TNXHoggetto* page, TPrintSetup* setup)
{
    TPrintRun& run = TPrintRun::Current();
    // A page that is not kept by the book is the job's from here on.
    std::unique_ptr<TNXHtesto> taken;
    // Ownership is taken before the checks below, so each early return frees the page as well. The
    // caller must not use such a page after the call.
    if (page && !page->Registered() && page->IsPage())
        taken.reset(static_cast<TNXHtesto*>(page));
    if (!setup || !setup->Printer) {
        ShowError("pagesetupdialog=NIL");
        return;
    }
    if (!page || !page->IsPage()) {
        ShowInfo("Invalid use of TNXHpageP.Riempi");
        return;
    }
    // When DecodifIfNeeded returns false the page is left out: the flag records it, and no sheet
    // has been started yet.
    if (page->Type() == T(TOggettiHel::testoHtml) && page->DataStream() && !DecodifIfNeeded(*page)) {
        m_leftOutLocked = true;
        return;
    }
    m_setup = setup;
    if (!taken) {
        m_ownedInstance = page->CreatePageInstance(false, nullptr, nullptr);
    } else {
        // Only the ownership moves; page still points to the same living object, which is read
        // again for the title.
        m_ownedInstance = std::move(taken);
    }
    m_instance = m_ownedInstance.get();
    if (!m_instance)
        return;
    // Old markup is brought to the current form on the instance only.
    if (m_instance->Rec().Get(RecPage::MarkupFormat) == 1)
        m_instance->UpgradeMarkup();

    ApplySetup(*setup);
    // Checked before StartPage, so impossible margins neither open a document nor use up a sheet.
    if (PrintableWidth <= 0 || PrintableHeight <= 0) {
        ShowError("Los márgenes no dejan espacio para imprimir en la hoja.");
        return;
    }
    // The document's title is text for the printer: the file name as the
    // file system gives it, the page's name read in the book's code page.
    std::string bookName;
    if (TNXHset* book = page->Owner())
        bookName = QFileInfo(QString::fromStdString(book->NXHFileName())).fileName().toStdString();
    run.StartPage("Tomescribe, " + bookName + " from pag: "
                  + platform::CodePageToUtf8(page->GetName(), BookCodePage(page->Owner())));

    m_root = m_instance->CreatePrintObject(this);
    // The object made for the instance is kept in any case, but it prints only if it is a
    // TPrintual.
    if (auto* root = qobject_cast<TPrintual*>(m_root))
        root->Print();
}

// --- picture output ---------------------------------------------------------------

QImage OnWhite(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage out(picture.size(), QImage::Format_RGB32);
    // The white ground comes first, so that transparent parts print as white paper and
    // half-transparent ones blend with it.
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    p.end();
    return out;
}

void PrintBitmap(TTextCanvas& canvas, int x, int y, const QImage& bitmap, int hPercent, int vPercent)
{
    if (bitmap.isNull() || bitmap.width() <= 0)
        return;
    const double printable = PrintContext().PrintableWidth;
    // Too wide a picture is shrunk to the printable width with its proportions kept. At 300
    // percent, 2000 pixels would need 6000; with 3600 printable the ratio is 180, so both
    // percentages become 180 and the width 3600. vPercent has to be worked out first, as it needs
    // the old hPercent.
    if (static_cast<double>(bitmap.width()) * hPercent / 100.0 > printable && printable > 0 && hPercent > 0) {
        const double ratio = printable * 100.0 / bitmap.width();
        vPercent = RoundEven(ratio / hPercent * vPercent);
        hPercent = RoundEven(ratio);
    }
    // The product is formed in 64 bits so that large pictures at high percentages do not overflow;
    // the division drops fractions.
    const int w = static_cast<int>(static_cast<int64_t>(bitmap.width()) * hPercent / 100);
    const int h = static_cast<int>(static_cast<int64_t>(bitmap.height()) * vPercent / 100);
    canvas.StretchDraw(TRect{x, y, x + w, y + h}, bitmap);
}

void PrintGraphicOnWhite(TTextCanvas& canvas, int x, int y, const QImage& picture, int hPercent, int vPercent)
{
    PrintBitmap(canvas, x, y, OnWhite(picture), hPercent, vPercent);
}

void PrintGraphicAsBitmap(TTextCanvas& canvas, int x, int y, const QImage& picture, int hPercent, int vPercent)
{
    PrintBitmap(canvas, x, y, OnWhite(picture), hPercent, vPercent);
}

void PrintTransparentBitmap(TTextCanvas& canvas, int x, int y, const QImage& bitmap, int hPercent, int vPercent,
                            uint32_t transparentColor)
{
    // This gives a 32-bit image, which the QRgb access below relies on. The caller's picture stays
    // unchanged.
    QImage img = OnWhite(bitmap);
    // The colour has red in its lowest byte, while QRgb has blue there, so the bytes are placed
    // one by one: 0x0000FF becomes pure red.
    const QRgb key = qRgb(transparentColor & 0xFF, (transparentColor >> 8) & 0xFF, (transparentColor >> 16) & 0xFF);
    for (int row = 0; row < img.height(); ++row) {
        // Pixels of the key colour turn white, with the top byte left out of the comparison. They
        // look transparent on blank paper but still cover whatever was drawn beneath.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(row));
        for (int col = 0; col < img.width(); ++col)
            if ((line[col] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[col] = qRgb(255, 255, 255);
    }
    PrintBitmap(canvas, x, y, img, hPercent, vPercent);
}
