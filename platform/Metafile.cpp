/*
 * Writes a bitmap as a placeable Windows metafile and reads the physical size back from such a
 * header. The records are built first, because the headers in front of them carry their sizes; the
 * placeable header, the metafile header and the records are then joined in that order. Numbers are
 * stored low byte first, and record sizes count 16-bit words, not bytes. Both directions rely on
 * the same header offsets, so a change to the layout written must be matched in the reader.
 */
#include "platform/Metafile.h"

#include <QImage>

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kStretchDib = 0x0F43;
constexpr uint32_t kSrcCopy = 0x00CC0020u;
// Finer units than pixels cost range: with 16-bit signed coordinates, 3276 pixels (32760 units) is
// the longest side accepted, and 3277 is refused.
constexpr int kUnitsPerPixel = 10;

void Put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// The casts to uint8_t keep bytes above 0x7F from being sign-extended into the other half. The
// caller makes sure that at + 1 lies inside the text.
uint16_t Get16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// A record of `function` with 16-bit parameters.
void Record(std::string& out, uint16_t function, std::initializer_list<int> params)
{
    // Two words for the size itself, one for the function and one for each parameter: a record
    // with two parameters is 5 words, or 10 bytes.
    Put32(out, static_cast<uint32_t>(3 + params.size()));
    Put16(out, function);
    for (int p : params)
        Put16(out, static_cast<uint16_t>(p));
}

// A bottom-up 24-bit device-independent bitmap: info header and rows.
std::string Dib(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width();
    const int h = image.height();
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
    // This also keeps the bitmap an even number of bytes, as the word counts need.
    const int stride = (w * 3 + 3) & ~3;
    std::string out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, static_cast<uint32_t>(stride * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // The last row goes first, as a positive height in the header demands, and each pixel turns
    // from Qt's red, green, blue into blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = image.constScanLine(y);
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < w; ++x) {
            row[static_cast<size_t>(3 * x)] = static_cast<char>(line[3 * x + 2]);
            row[static_cast<size_t>(3 * x + 1)] = static_cast<char>(line[3 * x + 1]);
            row[static_cast<size_t>(3 * x + 2)] = static_cast<char>(line[3 * x]);
        }
        out += row;
    }
    return out;
}

} // namespace

std::string BitmapToPlaceableMetafile(const QImage& image, int width, int height, int pixelsPerInch)
{
    if (image.isNull() || width <= 0 || height <= 0 || pixelsPerInch <= 0)
        return {};
    const int extX = kUnitsPerPixel * width;
    const int extY = kUnitsPerPixel * height;
    if (extX > 0x7FFF || extY > 0x7FFF)
        return {}; // beyond the 16-bit coordinates of a metafile

    std::string records;
    Record(records, kSetWindowOrg, {0, 0});
    // Metafile records hold their parameters in reverse order, so y stands before x; the same
    // holds for the height and width pairs of the bitmap record below.
    Record(records, kSetWindowExt, {extY, extX});
    const std::string dib = Dib(image);
    std::string stretch;
    Put16(stretch, kStretchDib);
    Put32(stretch, kSrcCopy);
    Put16(stretch, 0); // colours are RGB values
    Put16(stretch, static_cast<uint16_t>(image.height()));
    Put16(stretch, static_cast<uint16_t>(image.width()));
    Put16(stretch, 0);
    Put16(stretch, 0);
    Put16(stretch, static_cast<uint16_t>(extY));
    Put16(stretch, static_cast<uint16_t>(extX));
    Put16(stretch, 0);
    Put16(stretch, 0);
    stretch += dib;
    // The 2 covers the size field that is written in front. A 1 x 1 image gives 24 bytes of
    // parameters and 44 of bitmap, so 2 + 68 / 2 = 36 words.
    const uint32_t stretchWords = static_cast<uint32_t>(2 + stretch.size() / 2);
    Put32(records, stretchWords);
    records += stretch;
    Record(records, 0x0000, {}); // end of the metafile

    std::string out;
    Put32(out, kPlaceableKey);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(extX));
    Put16(out, static_cast<uint16_t>(extY));
    // Units per inch, scaled like the extents so that the physical size stays right: 96 pixels per
    // inch become 960.
    Put16(out, static_cast<uint16_t>(kUnitsPerPixel * pixelsPerInch));
    Put32(out, 0);
    uint16_t checksum = 0;
    // XOR of the ten words written so far; all header fields must be in place before it, and it
    // completes the 22 bytes.
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= Get16(out, i);
    Put16(out, checksum);

    Put16(out, 1);      // in memory
    Put16(out, 9);      // header words
    Put16(out, 0x0300); // version
    // Whole metafile in words, its own 9-word header included and the placeable header left out.
    Put32(out, static_cast<uint32_t>(9 + records.size() / 2));
    Put16(out, 0);      // no objects
    // The header wants the size of the largest record here; the others have 5 words at most.
    Put32(out, stretchWords);
    Put16(out, 0);
    out += records;
    return out;
}

bool PlaceableMetafileSize(const std::string& bytes, TMetafileSize& size)
{
    if (bytes.size() < kPlaceableHeaderSize)
        return false;
    if ((Get16(bytes, 0) | (static_cast<uint32_t>(Get16(bytes, 2)) << 16)) != kPlaceableKey)
        return false;
    // The corners are signed 16-bit values, so a picture may begin at negative coordinates; the
    // difference is taken as int.
    const int w = static_cast<int16_t>(Get16(bytes, 10)) - static_cast<int16_t>(Get16(bytes, 6));
    const int h = static_cast<int16_t>(Get16(bytes, 12)) - static_cast<int16_t>(Get16(bytes, 8));
    const int inch = Get16(bytes, 14);
    if (inch <= 0)
        return false;
    // An inch has 2540 hundredths of a millimetre, and adding half the divisor rounds to the
    // nearest: 1000 units at 960 per inch give 2540480 / 960 = 2646. The 64-bit product avoids
    // overflow.
    size.mmWidth = static_cast<int32_t>((static_cast<int64_t>(w) * 2540 + inch / 2) / inch);
    size.mmHeight = static_cast<int32_t>((static_cast<int64_t>(h) * 2540 + inch / 2) / inch);
    return true;
}
