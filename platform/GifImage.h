#pragma once
// GIF pictures as the program edits them: the frames with their colour
// indexes, colour maps and extension blocks, read and written through
// giflib, so that a picture can be changed (transparency, a new frame from
// a bitmap) and written back without losing what it carries.
#include <QImage>
#include <QList>

#include <cstdint>
#include <string>
#include <vector>

using TGIFColorMap = std::vector<QRgb>;

// One extension block: its function code and its data sub-blocks.
struct TGIFExtension {
    static constexpr uint8_t kGraphicControl = 0xF9;
    uint8_t Function = 0;
    std::vector<std::string> Blocks;
};

// The fields of a graphic control extension.
struct TGIFGraphicControl {
    uint8_t Disposal = 0;
    bool UserInput = false;
    bool Transparent = false;
    uint16_t Delay = 0; // hundredths of a second
    uint8_t TransparentIndex = 0;

    static TGIFGraphicControl Decode(const TGIFExtension& extension);
    TGIFExtension Encode() const;
};

struct TGIFFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TGIFColorMap LocalMap;        // empty: the image's global map serves
    std::vector<uint8_t> Pixels;  // Width x Height colour indexes, row by row (never interlaced)
    std::vector<TGIFExtension> Extensions; // those written before the frame

    // The first graphic control extension among the extensions, or null.
    TGIFExtension* GraphicControl();
    const TGIFExtension* GraphicControl() const;
};

// How a bitmap's colours are brought down to a colour map.
enum class TGIFColorReduction {
    Optimized,  // a palette of up to 256 colours chosen from the picture's own
    WebPalette, // the fixed 216-colour palette
};

// The 216 colours whose red, green and blue each take one of the six steps
// 0, 51, 102, 153, 204, 255 (red slowest).
const QList<QRgb>& WebPalette216();

class TGIFImage {
public:
    int Width = 0;
    int Height = 0;
    uint8_t Background = 0;
    TGIFColorMap GlobalMap;
    std::vector<TGIFFrame> Frames;
    std::vector<TGIFExtension> TrailingExtensions; // after the last frame

    bool Empty() const { return Frames.empty(); }
    void Clear();

    // Raises EFOpenError when the file cannot be read, EFormatError when it
    // is not a GIF that giflib can read.
    void LoadFromFile(const std::string& path);
    void LoadFromBytes(const std::string& bytes);
    // Writes beside the file and renames over it: a failure raises
    // (EFCreateError, EWriteError) and leaves the old file whole.
    void SaveToFile(const std::string& path) const;
    std::string SaveToBytes() const;

    // Makes the image one frame holding the bitmap; a transparent bitmap
    // loses its alpha. Raises EFormatError when the colours cannot be reduced.
    void Assign(const QImage& bitmap, TGIFColorReduction reduction);

    // The colour map that serves a frame.
    const TGIFColorMap& ColorMapOf(const TGIFFrame& frame) const;
    TGIFColorMap& ColorMapOf(TGIFFrame& frame);
    // The frame drawn on its own, transparent pixels clear.
    QImage FrameImage(size_t index) const;
    // The first frame drawn on the image's whole area.
    QImage ToImage() const;
};
