/*
 * Turns the stored text of a page or a table cell into paragraphs, lays them out and prints them.
 * A page box starts in LoadPageText, which joins header, text and footer into one list of
 * paragraphs and lays it out at once; a cell box is laid out later, when its table sets
 * LayoutWidth and calls Relayout. Print numbers the lists and then either draws a cell or cuts the
 * page into sheets. The job's print window says which part of the text the current sheet shows,
 * and paragraphs, tables and cells all draw against it.
 */
#include "convert/uNXHboxP.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHset.h"
#include "convert/uMyyPrintual.h"
#include "convert/uNXHparagP.h"
#include "platform/GifImage.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHattr.h"
#include "textengine/uTextCanvas.h"

#include <QImage>
#include <algorithm>

namespace {

constexpr uint8_t kNumberedList = 6;

// Reads the page's text into memory on first use and reuses it afterwards. The page owns the
// stream, and the position is wherever the last reader left it, so callers rewind it. A null page
// or one without data gives null.
TMemoryStream* TextOf(TNXHtesto* page)
{
    if (!page || !page->DataStream())
        return nullptr;
    if (!page->MemoryData())
        page->SetMemoryData(std::make_unique<TMemoryStream>(page->ReadDataBytes()));
    return page->MemoryData();
}

// Holds a box's layout for one scope.
class THold {
public:
    // Tied to a scope so that every way out releases the hold. Copying is ruled out because a copy
    // would release it a second time.
    explicit THold(TNXHboxP& box) : m_box(box) { m_box.HoldLayout(); }
    ~THold() { m_box.ReleaseLayout(); }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

private:
    TNXHboxP& m_box;
};

} // namespace

TNXHboxP::TNXHboxP(QObject* owner) : TPrintual(owner) {}

TNXHboxP::~TNXHboxP() = default;

TNXHset* TNXHboxP::Book() const
{
    if (!m_job || !m_job->PageInstance())
        return nullptr;
    return m_job->PageInstance()->Owner();
}

void TNXHboxP::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // A page box is kept at least as wide as its two insets, which leaves no negative width for
    // text. A cell takes the width its table computed.
    if (m_job && !IsCellBox())
        width = std::max(width, 2 * HorizontalInset);
    TPrintual::SetBounds(left, top, width, height);
}

bool TNXHboxP::IsOpaque() const
{
    if (Transparent)
        return false;
    if (BackgroundPicture)
        return BackgroundPicture->IsPictureOpaque();
    return true;
}

// Needs a job with a page. A page without data is initialised first, so that there is a text to
// read.
void TNXHboxP::LoadPageText()
{
    TNXHtesto* page = m_job ? m_job->PageInstance() : nullptr;
    if (!page)
        return;
    if (!page->DataStream())
        page->InitAsNew();
    TMemoryStream* main = TextOf(page);
    if (!main)
        return;
    // LoadText rewinds header and footer but not the main stream, because table cells read on from
    // the middle of a shared one.
    main->SetPosition(0);
    LoadText(main, TextOf(page->HeaderInstance()), TextOf(page->FooterInstance()));
}

void TNXHboxP::ReadParagraphs(TMemoryStream& stream)
{
    for (;;) {
        const int64_t before = stream.Position();
        auto p = std::make_unique<TNXHparagP>(*this);
        p->Index = static_cast<int>(m_paragraphs.size());
        // Added before reading, so even an empty stream yields one paragraph. Index counts on
        // across header, text and footer, which share the list.
        m_paragraphs.push_back(std::move(p));
        const bool ended = m_paragraphs.back()->ReadMarkup(stream);
        // The unchanged position is tested too: a paragraph that consumes nothing would otherwise
        // repeat forever.
        if (ended || stream.Position() == before || stream.Position() >= stream.Size())
            break;
    }
}

void TNXHboxP::LoadText(TMemoryStream* stream, TMemoryStream* header, TMemoryStream* footer)
{
    if (!stream)
        return;
    // Relayout and MinimumWidth return early while the layout is held, so they cannot work on a
    // half-filled list of paragraphs.
    THold hold(*this);
    {
        platform::TWaitCursor wait;
        if (header) {
            header->SetPosition(0);
            ReadParagraphs(*header);
        }
        ReadParagraphs(*stream);
        if (footer) {
            footer->SetPosition(0);
            ReadParagraphs(*footer);
        }
    }
    // A cell's width is not known until its table has measured all columns, so only a page box is
    // laid out here.
    if (!IsCellBox()) {
        LayoutWidth = WidestLine = m_width;
        int32_t y = FirstParagraphStart();
        for (auto& p : m_paragraphs)
            y = p->Layout(y);
    }
}

// A first paragraph with its own top spacing starts at 0, so that the two distances do not add up.
// Otherwise the book's margin applies, or 8 when the book is missing or its margin is -1.
int32_t TNXHboxP::FirstParagraphStart() const
{
    if (!m_paragraphs.empty() && m_paragraphs.front()->TopSpacing() != 0)
        return 0;
    TNXHset* book = Book();
    const int32_t margin = book ? book->GetGlobalMargin() : -1;
    return margin == -1 ? 8 : margin;
}

// Sets the paragraphs again at LayoutWidth, each starting where the one before ended. The box ends
// up as wide as WidestLine, which can differ from the width asked for, and CellPadding is added
// below the last paragraph.
void TNXHboxP::Relayout(int32_t x, int32_t y)
{
    if (!m_job || LayoutHeld() || m_paragraphs.empty())
        return;
    WidestLine = LayoutWidth;
    int32_t next = m_paragraphs.front()->Top;
    for (auto& p : m_paragraphs)
        next = p->Layout(next);
    SetBounds(x, y, WidestLine, next + CellPadding);
}

// Leaves the paragraphs laid out on a line of width 1, with only the box's width fields restored,
// so Relayout must follow before the box is printed.
int32_t TNXHboxP::MinimumWidth()
{
    if (!m_job || LayoutHeld() || m_paragraphs.empty())
        return m_width;
    // Laid out on the narrowest line first, so that the objects in the
    // text (tables among them) take their least widths.
    const int32_t layoutWidth = LayoutWidth, widestLine = WidestLine;
    LayoutWidth = WidestLine = 1;
    int32_t next = m_paragraphs.front()->Top;
    for (auto& p : m_paragraphs)
        next = p->Layout(next);
    LayoutWidth = layoutWidth;
    WidestLine = widestLine;
    // The least width keeps every word on a line of its own: a line holds
    // a character only while room is left after it, and a word carries
    // the blank that ends it.
    int32_t least = 1;
    for (const auto& p : m_paragraphs) {
        // A negative first indent counts as none, so it cannot make the least width too small for
        // the paragraph's other lines.
        const int32_t indents = p->LeftIndent() + p->RightIndent() + std::max(p->FirstIndent(), 0);
        const auto& records = p->Records();
        int32_t word = 0;
        for (size_t i = 0; i < p->Text.size() && i < records.size(); ++i) {
            word += records[i].width;
            // Three letters and their blank at 6 each, without indents, need 4 * 6 + 1 = 25.
            least = std::max(least, word + indents + 1);
            if (p->Text[i] == ' ')
                word = 0;
        }
    }
    return least;
}

void TNXHboxP::Print()
{
    if (!m_job)
        return;
    TTextCanvas& canvas = m_job->Canvas();
    TCanvasBrush brush = canvas.Brush();
    brush.Style = TBrushStyle::bsClear;
    canvas.SetBrush(brush);
    int32_t counter = 1;
    // Numbers are given before anything is drawn, since a paragraph may be drawn on several
    // sheets. Any other paragraph ends the list: two numbered ones, a plain one and another
    // numbered one get 1, 2, none, 1.
    for (auto& p : m_paragraphs) {
        if (p->Style().GetNumbering() == kNumberedList)
            p->Number = counter++;
        else
            counter = 1;
    }
    if (IsCellBox())
        PrintCell();
    else
        Paginate();
}

// Draws background, border and text in that order, so that each lies over the one before. It runs
// once for every sheet the cell touches.
void TNXHboxP::PrintCell()
{
    TNXHpageP& job = *m_job;
    TTextCanvas& canvas = job.Canvas();
    const bool black = job.ColourAsBlack;
    const int32_t x0 = AbsoluteLeft();
    const int32_t y0 = AbsoluteTop();
    const TRect area{job.LeftMarginPx() + x0, job.TopOffset() + y0, job.LeftMarginPx() + m_width + x0,
                     job.TopOffset() + m_height + y0};
    if (job.TableBackgrounds)
        PaintBackground(*this, area);
    if (auto* table = qobject_cast<TMyyTableP*>(m_parentP); table && table->Table()) {
        const int border = table->Table()->Rec().Get(RecTable::Border);
        if (border > 0) {
            // The border is scaled to the sheet, taking its width as 1024 units: 2 on a sheet 4800
            // wide gives 9. At least 1 keeps a thin border from vanishing.
            const int width = std::max(1, border * job.Printer().PageWidthPx() / 1024);
            canvas.SetPen(TCanvasPen{0, width, TPenStyle::psSolid});
            // With a clear brush the rectangle is only an outline and does not cover the
            // background just painted.
            canvas.SetBrush(TCanvasBrush{canvas.Brush().Color, TBrushStyle::bsClear});
            canvas.Rectangle(area);
            canvas.SetBrush(TCanvasBrush{canvas.Brush().Color, TBrushStyle::bsSolid});
        }
    }
    const TRect& window = job.PrintWindow();
    for (auto& p : m_paragraphs) {
        const int32_t top = y0 + std::max(p->Top, 0) - 1;
        // Bottom can lie above Top, so the larger of them is used. The margin of 1 on both sides
        // keeps paragraphs that just touch the window.
        const int32_t bottom = y0 + std::max({p->Bottom, p->Top, 0}) + 1;
        if (bottom > window.Top && top < window.Bottom)
            p->Draw(window.Top, window.Bottom, black);
    }
}

// Moves a window one sheet high down the text. A paragraph that fits is drawn and the next one
// tried on the same sheet; otherwise a new sheet starts and the same paragraph is usually tried
// again.
void TNXHboxP::Paginate()
{
    TNXHpageP& job = *m_job;
    const bool black = job.ColourAsBlack;
    const int32_t H = job.SheetHeight();
    const int32_t W = job.SheetWidth();
    // A sheet without height would never move the window on.
    if (H <= 0 || W <= 0)
        return;
    const int32_t y0 = AbsoluteTop();
    int32_t pageTop = 0;
    job.SetPrintWindow(TRect{0, 0, W, H});
    // StartNewSheet paints the later sheets, so the first one is painted here.
    if (job.PageBackgrounds)
        PaintBackground(*this, TRect{0, 0, job.Printer().PageWidthPx(), job.Printer().PageHeightPx()});

    const size_t count = m_paragraphs.size();
    size_t i = 0;
    while (i < count) {
        TNXHparagP& p = *m_paragraphs[i];
        const TRect window = job.PrintWindow();
        const int32_t bandTop = y0 + std::max(p.Top, 0) - 1;
        const int32_t bandBottom = y0 + std::max({p.Bottom, p.Top, 0}) + 1;
        const int32_t oldPageTop = pageTop;
        if (bandBottom > window.Top && bandTop < window.Bottom) {
            if (p.Bottom + y0 <= window.Bottom) {
                p.Draw(window.Top, window.Bottom, black);
                ++i;
                continue;
            }
            if (IsTableParagraph(p)) {
                // H means that nothing overflowed. Pictures in the table lower it to their top,
                // and the next sheet then starts there: with the window at 3000 and OverflowTop
                // 2500, it starts at 5500 instead of 6000. The table stays current and continues
                // on that sheet.
                PrintContext().OverflowTop = H;
                p.Draw(window.Top, window.Bottom, black);
                const int32_t t = window.Top + PrintContext().OverflowTop;
                pageTop = t < window.Bottom ? t : pageTop + H;
            } else {
                const int32_t height = std::max({p.Bottom, p.Top, 0}) - std::max(p.Top, 0);
                if (H - height > 0) {
                    // A paragraph that would fit on one sheet is not split; the next sheet starts
                    // at its top. At 2800 with height 500 and sheets of 3000, the next window is
                    // 2800 to 5800.
                    pageTop = p.Top > pageTop ? p.Top : pageTop + H;
                } else {
                    // Taller than a sheet, so it is drawn in slices, one window after another.
                    p.Draw(window.Top, window.Bottom, black);
                    pageTop = pageTop + H;
                }
            }
            // Every step moves the window on, so that printing ends.
            if (pageTop <= oldPageTop)
                pageTop = oldPageTop + H;
        } else {
            pageTop += H;
            // A paragraph that ends above the window is finished and passed over; one further down
            // waits for a later window.
            if (p.Bottom + y0 <= window.Bottom)
                ++i;
        }
        job.SetPrintWindow(TRect{0, pageTop, W, pageTop + H});
        StartNewSheet(*this);
    }
}

// --- backgrounds ------------------------------------------------------------------------

namespace {

// Draws one background tile at the printer's scale. Only a GIF keeps its transparent parts; other
// kinds are drawn over white.
void DrawTile(TNXHpageP& job, int x, int y, TNXHpicture& picture)
{
    TTextCanvas& canvas = job.Canvas();
    if (picture.GetKind() == TPicture::Kind::Gif && picture.Gif()) {
        const QImage frame = picture.Image();
        if (picture.IsOpaque())
            PrintBitmap(canvas, x, y, frame, job.XMultiplier, job.YMultiplier);
        else
            PrintTransparentBitmap(canvas, x, y, frame, job.XMultiplier, job.YMultiplier, 0xFFFFFFFFu);
        return;
    }
    const QImage image = picture.Image();
    canvas.StretchDraw(TRect{x, y, x + picture.Width() * job.XMultiplier / 100,
                             y + picture.Height() * job.YMultiplier / 100},
                       OnWhite(image));
}

} // namespace

// Fills the area with the box's colour or tiles its picture over it. A transparent box, or one
// whose picture is empty, paints nothing.
void PaintBackground(TNXHboxP& box, const TRect& rect)
{
    if (box.Transparent || !box.Job())
        return;
    TNXHpageP& job = *box.Job();
    TTextCanvas& canvas = job.Canvas();
    canvas.SetPen(TCanvasPen{canvas.Pen().Color, canvas.Pen().Width, TPenStyle::psSolid});
    if (!box.BackgroundPicture) {
        canvas.SetBrush(TCanvasBrush{box.BackgroundColor, TBrushStyle::bsSolid});
        canvas.FillRect(rect);
        return;
    }
    TNXHpicture* picture = box.BackgroundPicture->GetPicture();
    if (!picture || picture->Empty())
        return;
    // The colour shows through a page picture's transparent parts. In a cell no colour is laid
    // down, so what was painted before stays visible there.
    if (!picture->IsOpaque() && !box.IsCellBox()) {
        canvas.SetBrush(TCanvasBrush{box.BackgroundColor, TBrushStyle::bsSolid});
        canvas.FillRect(rect);
    }
    canvas.SetBrush(TCanvasBrush{canvas.Brush().Color, TBrushStyle::bsSolid});
    const int32_t w = box.BackgroundPicture->Rec().Get(RecImage::Width);
    const int32_t h = box.BackgroundPicture->Rec().Get(RecImage::Height);
    if (w <= 0 || h <= 0)
        return;
    const int32_t tw = w * job.XMultiplier / 100;
    const int32_t th = h * job.YMultiplier / 100;
    // Small tiles can round down to 0, as 1 pixel at a multiplier of 50 does. The divisions below
    // would then fail and the loops never advance.
    if (tw <= 0 || th <= 0)
        return;
    int32_t x0, y0;
    const bool fixed = job.PageInstance() && (job.PageInstance()->Rec().Get(RecPage::BackgroundMode) & 1) != 0;
    if (!box.IsCellBox()) {
        // Starts on a multiple of the tile size, so that separate areas share one pattern: with
        // tiles of 300 and a left edge of 750, the first tile starts at 600.
        x0 = tw * (rect.Left / tw);
        y0 = th * (rect.Top / th);
    } else if (fixed) {
        x0 = rect.Left;
        y0 = rect.Top;
    } else {
        // The shared pattern is shifted back by the cell's position in its table, so the first
        // tile can start outside the cell.
        x0 = tw * (rect.Left / tw) - (box.Left() % tw);
        y0 = th * (rect.Top / th) - (box.Top() % th);
    }
    for (int32_t y = y0; y < rect.Bottom; y += th)
        for (int32_t x = x0; x < rect.Right; x += tw)
            DrawTile(job, x, y, *picture);
}

void StartNewSheet(TNXHboxP& root)
{
    // The sheet must be begun first, or the background would land on the finished one. Text is
    // drawn afterwards, on top of it.
    TPrintRun::Current().NewSheet();
    if (root.Job() && root.Job()->PageBackgrounds)
        PaintBackground(root, TRect{0, 0, root.Job()->Printer().PageWidthPx(), root.Job()->Printer().PageHeightPx()});
}
