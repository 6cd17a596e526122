/*
 * Reads GIF data through giflib into frames of colour indexes, colour maps and extension lists,
 * writes them back, and converts between such pictures and QImage. The file methods wrap the byte
 * methods, and giflib reaches the byte string through the two callbacks below. Loading and Assign
 * build a separate image and move it over this one as the last step, so an exception leaves the
 * old picture as it was. Pixels stay indexes throughout; they gain colour only when a frame is
 * drawn, through its local map or else the global one.
 */
#include "platform/GifImage.h"

#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/PictureLimits.h"
#include "platform/Streams.h"

#include <gif_lib.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Handed to giflib as its user data. The string is borrowed and must outlive the giflib handle;
// pos never passes its size, so the subtraction in ReadBytes cannot wrap.
struct ByteReader {
    const std::string* bytes;
    size_t pos;
};

// At the end of the data it returns fewer bytes than asked, down to 0, which is how giflib learns
// that the input is cut short.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* reader = static_cast<ByteReader*>(gif->UserData);
    const size_t left = reader->bytes->size() - reader->pos;
    const size_t n = std::min(left, size_t(std::max(count, 0)));
    std::memcpy(buffer, reader->bytes->data() + reader->pos, n);
    reader->pos += n;
    return int(n);
}

// giflib takes a return value other than the count it passed as a failed write.
int WriteBytes(GifFileType* gif, const GifByteType* buffer, int count)
{
    if (count > 0)
        static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(buffer), size_t(count));
    return count;
}

// Entry positions are kept, since pixels refer to them. A null map gives an empty one, which for a
// frame means that the global map serves.
TGIFColorMap FromGifMap(const ColorMapObject* map)
{
    TGIFColorMap out;
    if (!map)
        return out;
    for (int i = 0; i < map->ColorCount; ++i)
        out.push_back(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return out;
}

// giflib wants a power of two from 2 to 256 entries.
ColorMapObject* ToGifMap(const TGIFColorMap& map)
{
    if (map.empty())
        return nullptr;
    // Five colours give 2, 4, then 8 entries; the three spare ones stay black, so a map can come
    // back longer after saving and loading.
    int size = 2;
    while (size < int(map.size()))
        size *= 2;
    std::vector<GifColorType> colors(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < map.size() && i < 256; ++i)
        colors[i] = {GifByteType(qRed(map[i])), GifByteType(qGreen(map[i])), GifByteType(qBlue(map[i]))};
    // giflib copies the colours, so the vector may go; the caller owns the returned map and must
    // free it.
    return GifMakeMapObject(size, colors.data());
}

std::vector<TGIFExtension> ReadExtensions(int count, const ExtensionBlock* blocks)
{
    std::vector<TGIFExtension> out;
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& b = blocks[i];
        const std::string data(reinterpret_cast<const char*>(b.Bytes), size_t(std::max(b.ByteCount, 0)));
        // giflib lists the later sub-blocks of an extension as entries of their own with the
        // continuation code. They are joined to the extension before them: an 11-byte and a 3-byte
        // sub-block become one extension with two Blocks.
        if (b.Function == CONTINUE_EXT_FUNC_CODE && !out.empty()) {
            out.back().Blocks.push_back(data);
            continue;
        }
        TGIFExtension e;
        e.Function = uint8_t(b.Function);
        e.Blocks.push_back(data);
        out.push_back(std::move(e));
    }
    return out;
}

// Rounds each channel to the nearest multiple of 51 (25 gives step 0, 26 gives step 1) and numbers
// the result in the order of WebPalette216. Red 255, green 0, blue 51 gives 5 * 36 + 0 + 1 = 181.
int WebIndex(QRgb c)
{
    auto step = [](int v) { return (v + 25) / 51; };
    return step(qRed(c)) * 36 + step(qGreen(c)) * 6 + step(qBlue(c));
}

} // namespace

// ---- graphic control extension

TGIFGraphicControl TGIFGraphicControl::Decode(const TGIFExtension& extension)
{
    TGIFGraphicControl g;
    // A block that is missing or too short yields the defaults, hence no transparency and no
    // delay.
    if (extension.Blocks.empty() || extension.Blocks[0].size() < 4)
        return g;
    const auto* b = reinterpret_cast<const uint8_t*>(extension.Blocks[0].data());
    g.Disposal = (b[0] >> 2) & 7;
    g.UserInput = (b[0] & 2) != 0;
    g.Transparent = (b[0] & 1) != 0;
    // The delay is stored low byte first: 0x2C, 0x01 is 300, three seconds.
    g.Delay = uint16_t(b[1] | (b[2] << 8));
    g.TransparentIndex = b[3];
    return g;
}

// The inverse of Decode for the fields it knows; the three top bits of the first byte are written
// as zero.
TGIFExtension TGIFGraphicControl::Encode() const
{
    TGIFExtension e;
    e.Function = TGIFExtension::kGraphicControl;
    std::string b(4, '\0');
    b[0] = char(((Disposal & 7) << 2) | (UserInput ? 2 : 0) | (Transparent ? 1 : 0));
    b[1] = char(Delay & 0xFF);
    b[2] = char(Delay >> 8);
    b[3] = char(TransparentIndex);
    e.Blocks.push_back(b);
    return e;
}

// The pointer leads into Extensions, so adding or removing an extension may invalidate it.
TGIFExtension* TGIFFrame::GraphicControl()
{
    for (TGIFExtension& e : Extensions)
        if (e.Function == TGIFExtension::kGraphicControl)
            return &e;
    return nullptr;
}

const TGIFExtension* TGIFFrame::GraphicControl() const
{
    return const_cast<TGIFFrame*>(this)->GraphicControl();
}

// Built once, on the first call. The nesting of the loops fixes the index order that WebIndex
// computes, so the two must change together.
const QList<QRgb>& WebPalette216()
{
    static const QList<QRgb> palette = [] {
        QList<QRgb> p;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(qRgb(r * 51, g * 51, b * 51));
        return p;
    }();
    return palette;
}

// ---- TGIFImage

void TGIFImage::Clear()
{
    *this = TGIFImage();
}

void TGIFImage::LoadFromFile(const std::string& path)
{
    TMemoryStream data;
    data.LoadFromFile(path);
    LoadFromBytes(std::string(static_cast<const char*>(data.Memory()), size_t(data.Size())));
}

void TGIFImage::LoadFromBytes(const std::string& bytes)
{
    ByteReader reader{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif)
        throw EFormatError("No es un archivo GIF válido");
    // Opening has read only the header and the screen description, so an oversized picture is
    // refused before DGifSlurp decodes its frames. The handle is a plain pointer and has to be
    // closed before the exception goes on.
    try {
        CheckPictureSize(gif->SWidth, gif->SHeight);
    } catch (...) {
        DGifCloseFile(gif, &error);
        throw;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        throw EFormatError("No es un archivo GIF válido");
    }
    TGIFImage image;
    image.Width = gif->SWidth;
    image.Height = gif->SHeight;
    image.Background = uint8_t(gif->SBackGroundColor);
    image.GlobalMap = FromGifMap(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        // A frame states its own size, which the screen size checked above does not bound.
        try {
            CheckPictureSize(s.ImageDesc.Width, s.ImageDesc.Height);
        } catch (...) {
            DGifCloseFile(gif, &error);
            throw;
        }
        TGIFFrame f;
        f.Left = s.ImageDesc.Left;
        f.Top = s.ImageDesc.Top;
        f.Width = s.ImageDesc.Width;
        f.Height = s.ImageDesc.Height;
        f.LocalMap = FromGifMap(s.ImageDesc.ColorMap);
        const size_t n = size_t(std::max(f.Width, 0)) * size_t(std::max(f.Height, 0));
        // Either way Pixels ends up with Width x Height entries, which FrameImage relies on when
        // it indexes them.
        if (s.RasterBits)
            f.Pixels.assign(s.RasterBits, s.RasterBits + n);
        else
            f.Pixels.assign(n, 0);
        f.Extensions = ReadExtensions(s.ExtensionBlockCount, s.ExtensionBlocks);
        image.Frames.push_back(std::move(f));
    }
    image.TrailingExtensions = ReadExtensions(gif->ExtensionBlockCount, gif->ExtensionBlocks);
    // Everything needed has been copied by now; closing frees giflib's frames, maps and
    // extensions.
    DGifCloseFile(gif, &error);
    *this = std::move(image);
}

namespace {

// Lets the maps made by ToGifMap be freed on each way out of SaveToBytes. giflib keeps its own
// copy of a map it is given.
struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapHolder = std::unique_ptr<ColorMapObject, MapDeleter>;

// The extension kinds that only the 89a version knows.
bool NeedsGif89(const std::vector<TGIFExtension>& extensions)
{
    for (const TGIFExtension& e : extensions)
        if (e.Function == COMMENT_EXT_FUNC_CODE || e.Function == GRAPHICS_EXT_FUNC_CODE
            || e.Function == PLAINTEXT_EXT_FUNC_CODE || e.Function == APPLICATION_EXT_FUNC_CODE)
            return true;
    return false;
}

// Writes each extension as leader, sub-blocks and trailer, stopping at the first failure. The
// format gives a sub-block's length one byte, so a string may hold at most 255 bytes.
bool PutExtensions(GifFileType* gif, const std::vector<TGIFExtension>& extensions)
{
    static GifByteType none = 0;
    for (const TGIFExtension& e : extensions) {
        if (EGifPutExtensionLeader(gif, e.Function) != GIF_OK)
            return false;
        if (e.Blocks.empty() && EGifPutExtensionBlock(gif, 0, &none) != GIF_OK)
            return false;
        for (const std::string& b : e.Blocks)
            if (EGifPutExtensionBlock(gif, int(b.size()), b.data()) != GIF_OK)
                return false;
        if (EGifPutExtensionTrailer(gif) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

// Written record by record: the encoder then holds nothing of ours, and
// closing it frees all it made.
std::string TGIFImage::SaveToBytes() const
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteBytes, &error);
    if (!gif)
        throw EWriteError("No se puede escribir la imagen GIF");
    // The version stands at the very start of the output, so the extensions of all frames are
    // examined before the screen description is written.
    bool gif89 = NeedsGif89(TrailingExtensions);
    for (const TGIFFrame& f : Frames)
        gif89 = gif89 || NeedsGif89(f.Extensions);
    EGifSetGifVersion(gif, gif89);
    const MapHolder global(ToGifMap(GlobalMap));
    bool ok = EGifPutScreenDesc(gif, Width, Height, 8, Background, global.get()) == GIF_OK;
    // After a failure ok stops further records, but control still reaches the close below, which
    // releases the encoder.
    for (size_t k = 0; ok && k < Frames.size(); ++k) {
        const TGIFFrame& f = Frames[k];
        const MapHolder local(ToGifMap(f.LocalMap));
        // Extensions go ahead of the image description because a graphic control applies to the
        // image that follows it.
        ok = PutExtensions(gif, f.Extensions)
            && EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, false, local.get()) == GIF_OK;
        const size_t width = size_t(std::max(f.Width, 0));
        const size_t height = size_t(std::max(f.Height, 0));
        // giflib wants a writable line while the frame is const, so each row is copied here first.
        std::vector<GifPixelType> row(std::max<size_t>(width, 1));
        for (size_t y = 0; ok && y < height; ++y) {
            // Clearing keeps the previous row from showing through when Pixels is short: with
            // width 4 and 6 pixels, the second row gets two pixels and two zeros.
            std::fill(row.begin(), row.end(), GifPixelType(0));
            const size_t from = y * width;
            if (from < f.Pixels.size())
                std::copy_n(f.Pixels.begin() + std::ptrdiff_t(from), std::min(width, f.Pixels.size() - from),
                            row.begin());
            ok = EGifPutLine(gif, row.data(), int(width)) == GIF_OK;
        }
    }
    ok = ok && PutExtensions(gif, TrailingExtensions);
    // Closing writes the end mark of the GIF, so its result counts too, and the bytes are complete
    // only after it.
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (!ok || !closed)
        throw EWriteError("No se puede escribir la imagen GIF");
    return out;
}

void TGIFImage::SaveToFile(const std::string& path) const
{
    // Encoding comes first, so a picture that cannot be encoded touches no file.
    const std::string bytes = SaveToBytes();
    const std::string work = path + ".tmp~";
    // The stream's scope ends inside the try, so the work file is closed before it is renamed.
    try {
        TFileStream f(work, TFileStream::fmCreate);
        f.WriteBytes(bytes);
        f.Flush();
    } catch (...) {
        platform::removeFile(work);
        throw;
    }
    if (const int e = platform::renameFile(work, path)) {
        platform::removeFile(work);
        throw EWriteError("No se puede escribir el archivo " + path + ": " + std::strerror(e));
    }
}

void TGIFImage::Assign(const QImage& bitmap, TGIFColorReduction reduction)
{
    if (bitmap.isNull())
        throw EFormatError("La imagen está vacía");
    // Gives one 32-bit value per pixel, which the QRgb casts below depend on, and drops the alpha.
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    TGIFFrame frame;
    frame.Width = w;
    frame.Height = h;
    frame.Pixels.resize(size_t(w) * size_t(h));
    TGIFColorMap map;

    if (reduction == TGIFColorReduction::WebPalette) {
        map.assign(WebPalette216().begin(), WebPalette216().end());
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x)
                frame.Pixels[size_t(y) * w + x] = uint8_t(WebIndex(line[x]));
        }
    } else {
        // Up to 256 colours are kept exactly; more are brought down by
        // median cut.
        std::map<QRgb, uint8_t> exact;
        bool few = true;
        for (int y = 0; y < h && few; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                // The alpha byte is fixed so that the key depends on the colour alone; the lookup
                // further down has to apply the same mask.
                const QRgb c = line[x] | 0xFF000000u;
                if (exact.count(c))
                    continue;
                // Tested before inserting, so indexes run from 0 to 255 and fit a byte. The 257th
                // distinct colour ends the scan of both loops.
                if (exact.size() == 256) {
                    few = false;
                    break;
                }
                exact.emplace(c, uint8_t(exact.size()));
            }
        }
        if (few) {
            map.resize(exact.size());
            // The std::map is sorted by colour, while the indexes follow first appearance, so each
            // colour is placed by its index.
            for (const auto& [c, i] : exact)
                map[i] = c;
            for (int y = 0; y < h; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    frame.Pixels[size_t(y) * w + x] = exact[line[x] | 0xFF000000u];
            }
        } else {
            // giflib's quantizer takes red, green and blue as separate planes.
            const size_t n = size_t(w) * size_t(h);
            std::vector<GifByteType> r(n), g(n), b(n);
            for (int y = 0; y < h; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * w + x;
                    r[i] = GifByteType(qRed(line[x]));
                    g[i] = GifByteType(qGreen(line[x]));
                    b[i] = GifByteType(qBlue(line[x]));
                }
            }
            // Goes in as the number of colours wanted and comes back as the number produced, which
            // may be smaller.
            int size = 256;
            std::vector<GifColorType> colors(256);
            if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(),
                                  frame.Pixels.data(), colors.data()) != GIF_OK)
                throw EFormatError("No se pueden reducir los colores de la imagen");
            for (int i = 0; i < size; ++i)
                map.push_back(qRgb(colors[i].Red, colors[i].Green, colors[i].Blue));
        }
    }
    // The new image starts from defaults, so extensions of the old picture, its transparency among
    // them, are gone.
    TGIFImage image;
    image.Width = w;
    image.Height = h;
    image.GlobalMap = std::move(map);
    image.Frames.push_back(std::move(frame));
    *this = std::move(image);
}

const TGIFColorMap& TGIFImage::ColorMapOf(const TGIFFrame& frame) const
{
    return frame.LocalMap.empty() ? GlobalMap : frame.LocalMap;
}

// For a frame without a local map this is the global map, so changing a colour through it changes
// every other frame that shares that map.
TGIFColorMap& TGIFImage::ColorMapOf(TGIFFrame& frame)
{
    return frame.LocalMap.empty() ? GlobalMap : frame.LocalMap;
}

QImage TGIFImage::FrameImage(size_t index) const
{
    if (index >= Frames.size())
        return QImage();
    const TGIFFrame& f = Frames[index];
    // A QImage with a zero side would be null, so an empty frame becomes one clear pixel instead.
    QImage out(std::max(f.Width, 1), std::max(f.Height, 1), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const TGIFColorMap& map = ColorMapOf(f);
    // -1 equals no index, so without a transparent colour every index found in the map is drawn.
    int transparent = -1;
    if (const TGIFExtension* e = f.GraphicControl()) {
        const TGIFGraphicControl g = TGIFGraphicControl::Decode(*e);
        if (g.Transparent)
            transparent = g.TransparentIndex;
    }
    for (int y = 0; y < f.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < f.Width; ++x) {
            const uint8_t i = f.Pixels[size_t(y) * f.Width + x];
            // An index past the end of the map stays clear: with a map of 4 colours, index 7 draws
            // nothing.
            if (i != transparent && i < map.size())
                line[x] = map[i] | 0xFF000000u;
        }
    }
    return out;
}

QImage TGIFImage::ToImage() const
{
    if (Frames.empty())
        return QImage();
    QImage out(std::max(Width, 1), std::max(Height, 1), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // The area outside the first frame stays clear, and what reaches beyond the image's edges is
    // clipped by the painter.
    painter.drawImage(Frames[0].Left, Frames[0].Top, FrameImage(0));
    return out;
}
