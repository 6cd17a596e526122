// The paint pass of the text box: background colour or picture, the hatch
// of an inactive box, the frame of a table or cell, the numbers of numbered
// paragraphs, the paragraphs that meet the area to paint, and the caret.
#include "textengine/uNXHbox.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "foundation/uAImage.h" // PaletteScreen
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"
#include "textengine/uQtTextCanvas.h"
#include "textengine/uQtTextMeasurer.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

constexpr uint8_t kNumbered = 6; // numbering of a numbered list paragraph
constexpr uint8_t kOnePicture = 0x02;
constexpr uint8_t kFixedPicture = 0x01;

TNXHbox::TPictureSource& PictureSource()
{
    static TNXHbox::TPictureSource source;
    return source;
}

TColor Screen(TColor colour) { return PaletteScreen() ? PaletteRelative(colour) : colour; }

bool ImageOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

// The box's background and boundary, drawn on a canvas.
class TBoxBackgroundPainter {
public:
    TBoxBackgroundPainter(TNXHbox& box, TTextCanvas& canvas, const TRect& clip)
        : m_box(box), m_canvas(canvas), m_clip(clip)
    {
    }

    void PaintBackground();
    void PaintBoundary(int x1, int y1, int x2, int y2);

private:
    void Fill(TColor colour)
    {
        m_canvas.SetBrush({colour, TBrushStyle::bsSolid});
        m_canvas.FillRect(m_clip);
    }
    void PaintPicture(TNXHoggetto& object, const QImage& graphic);

    TNXHbox& m_box;
    TTextCanvas& m_canvas;
    TRect m_clip;
};

void TBoxBackgroundPainter::PaintBackground()
{
    m_canvas.SetPen({m_canvas.Pen().Color, 1, TPenStyle::psSolid});
    TNXHoggetto* object = m_box.BackPicture();
    const QImage* graphic = object && PictureSource() ? PictureSource()(*object) : nullptr;
    if (graphic && !graphic->isNull())
        PaintPicture(*object, *graphic);
    else if (object || !m_box.Transparent())
        Fill(Screen(m_box.BackColor()));

    if (m_box.Inactive() && !m_box.ReadOnly()) {
        m_canvas.SetPen({m_canvas.Pen().Color, m_canvas.Pen().Width, TPenStyle::psClear});
        m_canvas.SetBrush({clBtnHighlight, TBrushStyle::bsFDiagonal});
        m_canvas.FillRect(m_clip);
        m_canvas.SetBrush({clBtnShadow, TBrushStyle::bsBDiagonal});
        m_canvas.FillRect(m_clip);
    }
}

void TBoxBackgroundPainter::PaintPicture(TNXHoggetto& object, const QImage& graphic)
{
    const bool cell = m_box.IsObjectBox();
    if (!cell && !ImageOpaque(graphic))
        Fill(PaletteRelative(m_box.BackColor()));

    const uint8_t mode = m_box.BackPictureMode();
    // An image of the book keeps its size in its own record; a picture
    // placed on a page in the picture record.
    const bool image = object.Type() == static_cast<int>(TOggettiHel::immagine);
    const int tileWidth = image ? object.Rec().Get(RecImage::Width) : object.Rec().Get(RecPicture::Width);
    const int tileHeight = image ? object.Rec().Get(RecImage::Height) : object.Rec().Get(RecPicture::Height);
    int ox = 0;
    int oy = 0;
    if (tileWidth != 0 && tileHeight != 0) {
        if (cell) {
            TNXHset* book = m_box.Model().Book();
            if (!book || book->Header().Get(BookHdr::BoxBackgroundTiling) == 0) {
                // The tiles of the holding box go on across its cells.
                ox = m_clip.Left / tileWidth * tileWidth - m_box.x() % tileWidth;
                oy = m_clip.Top / tileHeight * tileHeight - m_box.y() % tileHeight;
            }
        } else if ((mode & kFixedPicture) && m_box.Page()) {
            ox = m_box.Page()->HorzPosition();
            oy = m_box.Page()->VertPosition();
        } else {
            ox = m_clip.Left / tileWidth * tileWidth;
            oy = m_clip.Top / tileHeight * tileHeight;
        }
    }

    if (mode & kOnePicture) {
        TRect rest = m_clip;
        if (m_clip.Width() < graphic.width() - ox)
            rest.Top = std::max(0, graphic.height() + m_clip.Top - oy);
        else if (m_clip.Height() < graphic.height() - oy)
            rest.Left = std::max(0, graphic.width() + m_clip.Left - ox);
        if (rest.Top >= 0 || oy >= 0) {
            m_canvas.SetBrush({m_box.BackColor(), TBrushStyle::bsSolid});
            m_canvas.FillRect(rest);
        }
        if (mode & kFixedPicture)
            m_canvas.Draw(ox, oy, graphic);
        else if (ox == 0 && oy == 0)
            m_canvas.Draw(0, 0, graphic);
        return;
    }

    // Tiles step by the record's size; a record without one steps by the
    // picture's own size.
    const int stepX = tileWidth > 0 ? tileWidth : graphic.width();
    const int stepY = tileHeight > 0 ? tileHeight : graphic.height();
    if (stepX <= 0 || stepY <= 0)
        return;
    for (int y = oy; y < m_clip.Bottom; y += stepY)
        for (int x = ox; x < m_clip.Right; x += stepX)
            m_canvas.Draw(x, y, graphic);
}

void TBoxBackgroundPainter::PaintBoundary(int x1, int y1, int x2, int y2)
{
    const int w = m_box.BoundaryWidth();
    TPageViewServices* view = m_box.GetFrameSet();
    // A table and its cells keep the borders of their record where their
    // objects are inactive (in a header or footer).
    const bool table = TableControlOf(m_box.Model().OwnerObject()) != nullptr;
    if (!view || (w == 0 && view->ReadOnly()) || (m_box.Inactive() && !table) || !view->ShowBoundaries())
        return;
    if (w > 0 || dynamic_cast<TTableControl*>(&m_box)) {
        for (int n = 0; n < w; ++n) {
            m_canvas.SetPen({clBtnShadow, 1, TPenStyle::psSolid});
            m_canvas.MoveTo(x1 + n, y2 - n);
            m_canvas.LineTo(x1 + n, y1 + n);
            m_canvas.LineTo(x2 - n, y1 + n);
            m_canvas.SetPen({clBtnHighlight, 1, TPenStyle::psSolid});
            m_canvas.LineTo(x2 - n, y2 - n);
            m_canvas.LineTo(x1 + n, y2 - n);
        }
        return;
    }
    // An empty frame: a dotted outline over white.
    const TCanvasBrush brush = m_canvas.Brush();
    m_canvas.SetPen({clBlack, 1, TPenStyle::psDot});
    m_canvas.SetBrush({clWhite, TBrushStyle::bsSolid});
    m_canvas.MoveTo(x1, y1);
    m_canvas.LineTo(x2, y1);
    m_canvas.LineTo(x2, y2);
    m_canvas.LineTo(x1, y2);
    m_canvas.LineTo(x1, y1);
    m_canvas.SetBrush(brush);
}

} // namespace

void TNXHbox::SetPictureSource(TPictureSource source) { PictureSource() = std::move(source); }

bool TNXHbox::IsOpaque() const
{
    if (m_transparent)
        return false;
    TNXHoggetto* object = m_model->BackgroundPicture();
    if (!object || !PictureSource())
        return true;
    const QImage* graphic = PictureSource()(*object);
    return !graphic || graphic->isNull() || ImageOpaque(*graphic);
}

void TNXHbox::SetBackColor(TColor colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    if (parentWidget())
        update();
}

void TNXHbox::SetBackPicture(TNXHoggetto* picture)
{
    if (picture == m_model->BackgroundPicture())
        return;
    m_model->SetBackgroundPicture(picture);
    if (parentWidget())
        update();
}

void TNXHbox::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    update();
}

void TNXHbox::SetBackPictureMode(uint8_t bits)
{
    if (bits == m_backPictureMode)
        return;
    m_backPictureMode = bits;
    update();
}

void TNXHbox::SetPaintSelection(const TPaintSelection& selection)
{
    m_paintSelection = selection;
    m_hasPaintSelection = true;
    update();
}

void TNXHbox::ClearPaintSelection()
{
    if (!m_hasPaintSelection)
        return;
    m_hasPaintSelection = false;
    update();
}

void TNXHbox::PaintRect(TTextCanvas& canvas, const TRect& clip)
{
    if (m_model->Updating())
        return;
    TBoxBackgroundPainter background(*this, canvas, clip);
    background.PaintBackground();
    canvas.SetBrush({canvas.Brush().Color, TBrushStyle::bsClear});

    if (dynamic_cast<TTableControl*>(this))
        background.PaintBoundary(width() - 1, height() - 1, 0, 0);
    else if (IsObjectBox())
        background.PaintBoundary(0, 0, width() - 1, height() - 1);

    // The palette of a display with few colours is the colours' own
    // business here: palette-relative colours are drawn as what they name.
    canvas.SetPen({canvas.Pen().Color, canvas.Pen().Width, TPenStyle::psSolid});
    canvas.SetFontColor(clBlack);

    // Each run of numbered paragraphs counts from 1.
    auto& paragraphs = m_model->Paragraphs();
    int32_t counter = 1;
    for (auto& p : paragraphs) {
        if (p->Style().GetNumbering() == kNumbered)
            p->listNumber = counter++;
        else
            counter = 1;
    }

    if (clip.Left >= width() || clip.Right <= 0)
        return;
    // A paragraph's band runs from its top down to its bottom row, which
    // is its own (the next paragraph starts one below it). The first band
    // that reaches the clip is found by its bottom; painting stops at the
    // first one that starts below the clip.
    auto first = std::upper_bound(paragraphs.begin(), paragraphs.end(), clip.Top,
                                  [](int32_t y, const std::unique_ptr<TNXHparag>& p) { return y < p->bottom + 1; });
    TParagraphPainter painter(*m_model, canvas);
    // A selection set for painting wins; otherwise the box's own selection
    // shows while it is made and shown.
    TPaintSelection shown;
    const TPaintSelection* selection = PaintSelection();
    if (!selection && m_selection.hasSelection && m_selection.shown) {
        const TNXHcharPos from = m_selection.OrderedStart().CharPos();
        const TNXHcharPos to = m_selection.OrderedEnd().CharPos();
        shown = {from.paragraph, from.character, to.paragraph, to.character};
        selection = &shown;
    }
    painter.SetSelection(selection);
    painter.SetHost(this);
    for (auto it = first; it != paragraphs.end() && (*it)->top < clip.Bottom; ++it)
        if ((*it)->top <= (*it)->bottom)
            painter.PaintParagraph(**it, static_cast<int>(it - paragraphs.begin()));
}

void TNXHbox::paintEvent(QPaintEvent* event)
{
    if (m_model->Updating())
        return;
    QPainter painter(this);
    if (!m_paintMeasurer)
        m_paintMeasurer = std::make_unique<TQtTextMeasurer>();
    TQtTextCanvas canvas(painter, m_paintMeasurer.get());
    const QRect r = event->rect();
    painter.setClipRect(r); // nothing is drawn outside it
    PaintRect(canvas, TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    // The caret in its drawn phase, over the text.
    canvas.SetPen({clBlack, 1, TPenStyle::psClear});
    canvas.SetBrush({clBlack, TBrushStyle::bsSolid});
    for (const TNXHcursor* caret : {m_caret, m_dropCaret})
        if (caret->Drawn()) {
            const QRect g = caret->geometry();
            canvas.FillRect(TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
        }
}

void TNXHbox::RepaintInParent()
{
    if (!IsObjectBox())
        return;
    TNXHoggetto* table = m_model->OwnerObject();
    auto* tableWidget = dynamic_cast<QWidget*>(TableControlOf(table));
    QPointer<TNXHbox> host = tableWidget ? qobject_cast<TNXHbox*>(tableWidget->parentWidget()) : nullptr;
    if (!host)
        return;
    if (host->IsObjectBox())
        host->RepaintInParent();
    if (!host)
        return;
    const int anchor = host->Model().FindAnchorParagraph(table);
    if (TNXHparag* p = host->Model().ParagraphAt(anchor))
        host->repaint(0, p->top, host->width(), p->bottom + 1 - p->top);
}
