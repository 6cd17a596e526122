/*
 * Sets or clears transparency in GIF files, saves images as GIF or JPEG, and shows a picture file
 * in a widget. SetGifTransparent edits the frames in memory, saves them and loads the file again,
 * with a flag raised meanwhile that GifRewriting reports. SaveGraphicAs can load the file it wrote
 * into a picture. TAImage loads when its path changes, and may then take the picture's size.
 */
#include "foundation/uAImage.h"

#include "platform/GifImage.h"
#include "platform/JpegImage.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <climits>

namespace {

bool g_gifRewriting = false;

// Lowers the flag on every way out of the scope, exceptions included. The flag is no counter, so
// guards must not be nested.
struct RewritingGuard {
    RewritingGuard() { g_gifRewriting = true; }
    ~RewritingGuard() { g_gifRewriting = false; }
};

// The index of the colour in the map, added when missing; a full map gives
// its nearest colour instead.
uint8_t IndexOfColour(TGIFColorMap& map, QRgb colour)
{
    // Alpha is forced to opaque on both sides, so only red, green and blue decide a match.
    colour |= 0xFF000000u;
    for (size_t i = 0; i < map.size(); ++i)
        if ((map[i] | 0xFF000000u) == colour)
            return uint8_t(i);
    if (map.size() < 256) {
        map.push_back(colour);
        return uint8_t(map.size() - 1);
    }
    size_t best = 0;
    int bestDistance = INT_MAX;
    for (size_t i = 0; i < map.size(); ++i) {
        const int dr = qRed(map[i]) - qRed(colour);
        const int dg = qGreen(map[i]) - qGreen(colour);
        const int db = qBlue(map[i]) - qBlue(colour);
        const int d = dr * dr + dg * dg + db * db;
        // Squared distance: for 255,0,0 an entry 250,0,0 scores 25 and beats 200,0,0 with 3025. On
        // a tie the lower index stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

} // namespace

bool PaletteScreen()
{
    // Worked out once, at the first call, so the application object must exist by then; a missing
    // screen gives false for good.
    static const bool palette = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->depth() < 9;
    }();
    return palette;
}

bool GifRewriting() { return g_gifRewriting; }

void SetGifTransparent(TGIFImage& gif, const std::string& fileName, bool transparent)
{
    RewritingGuard rewriting;
    try {
        for (TGIFFrame& frame : gif.Frames) {
            TGIFExtension* extension = frame.GraphicControl();
            TGIFExtension made;
            // A frame without a graphic control gets one only when transparency is turned on;
            // turning it off leaves such a frame alone.
            const bool isNew = !extension && transparent;
            if (isNew) {
                made = TGIFGraphicControl().Encode();
                extension = &made;
            }
            if (!extension)
                continue;
            TGIFGraphicControl control = TGIFGraphicControl::Decode(*extension);
            control.Transparent = transparent;
            if (transparent && frame.Height >= 2 && frame.Width >= 1) {
                // The first pixel of the last row: 10 wide and 4 high gives 3 x 10 = 30. A frame
                // of one row keeps the index its control already has.
                const size_t bottomLeft = size_t(frame.Height - 1) * size_t(frame.Width);
                if (bottomLeft < frame.Pixels.size())
                    control.TransparentIndex = frame.Pixels[bottomLeft];
            }
            *extension = control.Encode();
            if (isNew)
                frame.Extensions.push_back(made);
        }
        try {
            gif.SaveToFile(fileName);
        } catch (...) {
        }
        // Also reached after a failed save, so gif ends with what the file holds, not with the
        // edited frames.
        gif.Clear();
        gif.LoadFromFile(fileName);
    } catch (...) {
        // Reached when an edit or the reload throws. A second failure is swallowed too, so the
        // caller gets no exception.
        try {
            gif.LoadFromFile(fileName);
        } catch (...) {
        }
    }
}

void SaveGraphicAs(const QImage& graphic, TPicture* picture, bool asGif, std::string& outFileName,
                   int jpegQuality, const std::string& fileName, QRgb transparentColour, bool transparent)
{
    outFileName = fileName;
    if (asGif) {
        TGIFImage gif;
        try {
            gif.Assign(graphic, TGIFColorReduction::Optimized);
        } catch (...) {
            // Drops whatever the failed attempt left before trying the fixed palette; an exception
            // from this second attempt reaches the caller.
            gif.Clear();
            gif.Assign(graphic, TGIFColorReduction::WebPalette);
        }
        if (transparent && !gif.Frames.empty()) {
            TGIFFrame& first = gif.Frames.front();
            TGIFGraphicControl control;
            control.Transparent = true;
            // This may add the colour to the map, so it has to happen before the file is saved.
            // Only the first frame gets the control.
            control.TransparentIndex = IndexOfColour(gif.ColorMapOf(first), transparentColour);
            first.Extensions.push_back(control.Encode());
        }
        gif.SaveToFile(fileName);
    } else {
        TMemoryStream data;
        // Encoding finishes in memory first, so if it throws, an existing file is untouched.
        data.WriteBytes(EncodeJpeg(graphic, jpegQuality));
        try {
            data.SaveToFile(fileName);
        } catch (...) {
            // A write that stopped part way leaves no truncated picture.
            QFile::remove(QString::fromStdString(fileName));
            throw;
        }
    }
    if (picture)
        picture->LoadFromFile(fileName);
}

// ---- TAImage ----

TAImage::TAImage(QWidget* parent) : QWidget(parent), m_picture(std::make_unique<TPicture>()) {}

TAImage::~TAImage() = default;

void TAImage::SetImageNameL(const std::string& path)
{
    // The same path is not read again, even if the file has changed; set an empty path first to
    // force a reload.
    if (path == m_imageName)
        return;
    m_imageName = path;
    m_picture->Clear();
    update();
    if (path.empty())
        return;
    try {
        m_picture->LoadFromFile(path);
        if (m_picture->GetKind() == TPicture::Kind::Jpeg && PaletteScreen())
            m_picture->ReduceToPalette(WebPalette216());
    } catch (...) {
        // The name stays set after a failed load, and the widget keeps its size.
        m_picture->Clear();
        return;
    }
    FitToPicture();
}

void TAImage::SetPaintBackGround(bool on)
{
    if (on == m_paintBackGround)
        return;
    m_paintBackGround = on;
    update();
}

void TAImage::SetAutoSize(bool on)
{
    m_autoSize = on;
    FitToPicture();
}

void TAImage::FitToPicture()
{
    if (m_autoSize && !m_picture->Empty())
        resize(m_picture->Width(), m_picture->Height());
}

void TAImage::paintEvent(QPaintEvent*)
{
    if (m_picture->Empty())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture->Image());
}
