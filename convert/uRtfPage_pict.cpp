// Pictures of an RTF body: the picture group's data decoded into an image
// object of the book (shared when the book holds an equal one) and a
// picture object that shows it.
#include "convert/uRtfPage.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHexp_charset.h"
#include "convert/uNXHtortf.h"
#include "platform/GifImage.h"
#include "platform/JpegImage.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Set from the first of four words found in the group's control words. Unknown covers a group that
// names none of them; its data is dropped and the error frame takes its place.
enum class TPictKind { Unknown, Png, Jpeg, Dib, Metafile };

// Reads the low byte first. A position past the end gives 0, so the header checks below fail on
// short data and read nothing out of range.
uint16_t Get16(const std::string& b, size_t at)
{
    return at + 1 < b.size()
               ? static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8))
               : 0;
}

// Made of two Get16 reads, so a value cut off by the end of the data keeps its low half and has
// zeros above.
uint32_t Get32(const std::string& b, size_t at)
{
    return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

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

// The 22-byte placeable header of a metafile of that size in pixels.
std::string PlaceableHeader(int width, int height)
{
    std::string h;
    // The key that marks a placeable metafile; with the low half first, the data begins with the
    // word 0xCDD7.
    Put32(h, 0x9AC6CDD7u);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, static_cast<uint16_t>(width));
    Put16(h, static_cast<uint16_t>(height));
    // At 96 units per inch one unit of the bounding box is one pixel, so the width and height
    // above can be written as they are.
    Put16(h, 96);
    Put32(h, 0);
    uint16_t checksum = 0;
    // The checksum is the exclusive-or of the ten words before it. For 100 by 100 the two sizes
    // cancel out: 0x9AC6 ^ 0xCDD7 ^ 0x0060 = 0x5771.
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= Get16(h, i);
    Put16(h, checksum);
    return h;
}

// A device-independent bitmap (info header, colours, pixels) as an image.
QImage DecodeDib(const std::string& dib)
{
    // A null image is the sign of failure here, both for a header that does not fit the data and
    // for data the BMP reader refuses.
    if (dib.size() < 40)
        return {};
    const uint32_t headerSize = Get32(dib, 0);
    if (headerSize < 12 || headerSize > dib.size())
        return {};
    uint32_t colors = 0;
    uint16_t bits = 0;
    if (headerSize >= 40) {
        bits = Get16(dib, 14);
        colors = Get32(dib, 32);
        // A colour count of 0 means the full palette for the depth: 4 bits give 16 entries, 8 bits
        // give 256.
        if (colors == 0 && bits <= 8)
            colors = 1u << bits;
        if (Get32(dib, 16) == 3) // bit fields
            colors += 3;
    }
    // The BMP reader needs a file header that says where the pixels start. A 40-byte header with
    // 256 colours gives 14 + 40 + 1024 = 1078. The cap on the colours and the 64-bit sum keep a
    // wild count from wrapping round.
    const uint64_t offset = 14ull + headerSize + 4ull * std::min<uint32_t>(colors, 259);
    std::string file = "BM";
    Put32(file, static_cast<uint32_t>(14 + dib.size()));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(std::min<uint64_t>(offset, 14 + dib.size())));
    file += dib;
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "BMP");
    return image;
}

// Whether the bytes begin like a Windows metafile (after no placeable
// header): a memory or disk metafile with its nine-word header.
bool LooksLikeMetafile(const std::string& wmf)
{
    // Data that already has a placeable header fails this test, since its first word is 0xCDD7, so
    // ReadPicture does not put a second header before it.
    const uint16_t kind = Get16(wmf, 0);
    return wmf.size() >= 18 && (kind == 1 || kind == 2) && Get16(wmf, 2) == 9 &&
           (Get16(wmf, 4) == 0x0300 || Get16(wmf, 4) == 0x0100);
}

// The bitmap a metafile draws when it is a bitmap wrapped in a metafile
// (one stretch-DIB record); a null image for any other drawing.
QImage BitmapOfMetafile(const std::string& wmf)
{
    if (!LooksLikeMetafile(wmf))
        return {};
    // Records follow the 18-byte header. Each starts with its size in 16-bit words, which counts
    // the size field itself, and then its function number. Records of other functions are stepped
    // over until the first bitmap record.
    size_t at = 18;
    while (at + 6 <= wmf.size()) {
        const uint32_t words = Get32(wmf, at);
        const uint16_t function = Get16(wmf, at + 4);
        // Three words are the least a record can have. A size of 0 would keep the loop on the same
        // record for ever, and one beyond the data would read past its end.
        if (words < 3 || at + 2ull * words > wmf.size())
            return {};
        // The DIB starts after 6 bytes of record head and 22 of parameters, which is 14 words; a
        // record of 534 words leaves 1068 - 28 = 1040 bytes for it.
        if (function == 0x0F43 && words > 14) // StretchDIBits: 11 parameter words, then the DIB
            return DecodeDib(wmf.substr(at + 6 + 22, 2ull * words - 6 - 22));
        if (function == 0x0B41 && words > 13) // DIBStretchBlt: 10 parameter words
            return DecodeDib(wmf.substr(at + 6 + 20, 2ull * words - 6 - 20));
        // Function 0 is the record that ends a metafile.
        if (function == 0)
            return {};
        at += 2ull * words;
    }
    return {};
}

// The frame that stands for a picture that could not be read.
QImage ErrorFrame()
{
    // ReadPicture shows this frame at 100 by 100 as well, so a change of size here must be made
    // there too.
    QImage image(100, 100, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // With a one-pixel pen the outline reaches one pixel past the given width and height, so 99
    // puts it on the last row and column.
    painter.drawRect(0, 0, 99, 99);
    QFont font("Arial");
    font.setPixelSize(13); // 10 points at 96 pixels per inch
    painter.setFont(font);
    // drawText places the baseline, so the ascent is added to turn the top of each line into its
    // baseline.
    const int ascent = painter.fontMetrics().ascent();
    painter.drawText(2, 2 + ascent, "Error de importaci\u00F3n");
    painter.drawText(2, 25 + ascent, "\u00F3 externo");
    painter.drawText(2, 50 + ascent, "objeto.");
    return image;
}

// The bitmap as stored picture data: GIF, else JPEG.
std::string StoreBitmap(const QImage& bitmap, std::string& fileName)
{
    // The file name is set along with the format because ReadPicture takes the image's subtype
    // from it. An exception from the JPEG encoder goes on to the caller, which then gives up the
    // picture.
    try {
        TGIFImage gif;
        gif.Assign(bitmap, TGIFColorReduction::Optimized);
        fileName = "p.gif";
        return gif.SaveToBytes();
    } catch (const std::exception&) {
        fileName = "p.jpg";
        return EncodeJpeg(bitmap, 90);
    }
}

// Pairs of hexadecimal digits from the position; line breaks are passed
// over anywhere, any other character ends the data (a lone digit dropped).
std::string ReadHexData(TRtfInput& in)
{
    std::string out;
    out.reserve(in.Left() / 2);
    // -1 means that no first digit is waiting. The digit is kept across line breaks, so "4", a
    // break and "1" still make the byte 0x41.
    int high = -1;
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '\r' || c == '\n') {
            ++in.pos;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        const int v = HexCharValue(c);
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
        ++in.pos;
    }
    return out;
}

// Gives the fallback for a word that is absent, has no number, or has one below 1.
int32_t SizeOr(int32_t value, int32_t fallback)
{
    return value == kRtfNoWord || value == kRtfNoParam || value < 1 ? fallback : value;
}

// The range keeps the result within the 16-bit size fields of the picture record and the metafile
// header.
int PixelsOr100(int32_t twips)
{
    const int32_t px = TwipsToPixels(twips);
    return px >= 1 && px <= 32767 ? px : 100;
}

} // namespace

// Takes in the whole picture group, its closing brace included, and then drops the group's state.
// Picture data that cannot be decoded still gives a visible object, the error frame.
void TRtfPage::ReadPicture(TRtfInput& in)
{
    platform::TWaitCursor wait;
    TRtfWords words;
    // The words, and the groups before the data ("\*\blipuid", "\*\picprop").
    for (;;) {
        SkipSeparator(in);
        if (in.Peek() == '{') {
            SkipGroup(in, 0);
            continue;
        }
        if (in.Peek() == '\\' && in.Peek(1) != '\'' && in.Peek(1) != '*') {
            const size_t before = in.pos;
            ReadControlWords(in, words);
            // Without progress the loop would never end, so a backslash that yields no control
            // word stops it.
            if (in.pos == before)
                break;
            // The bytes after "\bin" are raw and may look like braces or backslashes, so no more
            // words may be read.
            if (!words.empty() && words.back().name == "bin")
                break;
            continue;
        }
        break;
    }

    // The data: "\bin" bytes, or hexadecimal digits (line breaks skipped).
    std::string data;
    if (!words.empty() && words.back().name == "bin" && words.back().param > 0) {
        // The length is cut to what is left, so a truncated document gives shorter data.
        const size_t n = std::min<size_t>(static_cast<size_t>(words.back().param), in.Left());
        data = in.data.substr(in.pos, n);
        in.pos += n;
    } else {
        data = ReadHexData(in);
    }
    SkipGroup(in, 1);
    // Done before any of the early returns below, so the state stack stays in step with the groups
    // even when no picture is made.
    m_states.Pop();

    TNXHset* book = Book();
    if (!book)
        return;
    TPictKind kind = TPictKind::Unknown;
    if (HasWord("pngblip", words))
        kind = TPictKind::Png;
    else if (HasWord("jpegblip", words))
        kind = TPictKind::Jpeg;
    else if (HasWord("dibitmap", words))
        kind = TPictKind::Dib;
    else if (HasWord("wmetafile", words))
        kind = TPictKind::Metafile;
    const bool asBitmap = m_conv.ConvertImagesToGif || HasWord("picbmp", words);

    // Sizes fall back in steps: the goal size, then the picture's own size, then 1000. With
    // \picw2000 and no goal the width comes from 2000 twips.
    const int32_t picw = SizeOr(LookupParam("picw", words), 1000);
    const int32_t pich = SizeOr(LookupParam("pich", words), 1000);
    const int32_t goalw = SizeOr(LookupParam("picwgoal", words), picw);
    const int32_t goalh = SizeOr(LookupParam("pichgoal", words), pich);
    int width = PixelsOr100(goalw);
    int height = PixelsOr100(goalh);

    std::string stored;
    std::string fileName;
    QImage bitmap;
    switch (kind) {
    case TPictKind::Png:
        bitmap.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "PNG");
        break;
    case TPictKind::Jpeg:
        try {
            bitmap = DecodeJpeg(data);
            // The JPEG bytes are kept only once they have proved decodable, which spares the
            // picture a second lossy compression. PNG and DIB data leave `stored` empty and are
            // encoded again below.
            if (!bitmap.isNull() && !asBitmap) {
                stored = data;
                fileName = "p.jpg";
            }
        } catch (const std::exception&) {
            bitmap = QImage();
        }
        break;
    case TPictKind::Dib:
        bitmap = DecodeDib(data);
        break;
    case TPictKind::Metafile:
        // As a bitmap, a metafile can only give the DIB it wraps; a real drawing leaves the image
        // null and ends as the error frame.
        if (asBitmap) {
            bitmap = BitmapOfMetafile(data);
        } else if (LooksLikeMetafile(data)) {
            stored = PlaceableHeader(width, height) + data;
            fileName = "p.wmf";
        }
        break;
    case TPictKind::Unknown:
        break;
    }
    // A stored metafile has no pixel size of its own, so its natural size stays the shown size.
    int naturalWidth = width;
    int naturalHeight = height;
    if (stored.empty()) {
        if (bitmap.isNull()) {
            bitmap = ErrorFrame();
            width = height = 100;
        }
        // The natural size is the bitmap's, while width and height keep the goal: a 300 by 200
        // bitmap with a goal of 150 by 100 pixels is shown at half size.
        naturalWidth = bitmap.width();
        naturalHeight = bitmap.height();
        try {
            stored = StoreBitmap(bitmap, fileName);
        } catch (const std::exception&) {
            return;
        }
    } else if (!bitmap.isNull()) {
        naturalWidth = bitmap.width();
        naturalHeight = bitmap.height();
    }

    // The image, shared with an equal one the book holds.
    auto image = std::make_unique<TNXHoggetto>();
    image->SetOwner(book);
    image->SetType(TOggettiHel::immagine);
    image->Delete();
    image->InitAsNew();
    image->SetName("Img" + std::to_string(m_run.ListB.size()));
    image->Rec().Set(RecImage::FileName, fileName);
    image->SetSubtype(fileName == "p.gif" ? 0 : 1);
    image->Rec().Set(RecImage::Transparency, -2);
    image->Rec().Set(RecImage::Width, static_cast<int16_t>(naturalWidth));
    image->Rec().Set(RecImage::Height, static_cast<int16_t>(naturalHeight));
    // The size must be taken before the next statement moves the bytes out of `stored`.
    image->Rec().Set(RecImage::DataSize, static_cast<int32_t>(stored.size()));
    image->SetMemoryData(std::make_unique<TMemoryStream>(std::move(stored)));
    TNXHoggetto* shown = book->FindSameObject(*image);
    if (!shown) {
        image->Register(-1);
        if (!image->Registered())
            return;
        shown = image.release();
    }

    // The picture refers to the image by index and has its own size, so several pictures can show
    // one image at different sizes.
    TNXHoggetto* picture = MakeListObject(T(TOggettiHel::immagineNew));
    if (!picture)
        return;
    TObjectRecord& r = picture->Rec();
    r.Set(RecPicture::MainImage, shown->Index());
    r.Set(RecPicture::AltText, shown->GetName());
    r.Set(RecPicture::SizeInPercent, 0);
    r.Set(RecPicture::UnscaledWidth, static_cast<int16_t>(naturalWidth));
    r.Set(RecPicture::UnscaledHeight, static_cast<int16_t>(naturalHeight));
    r.Set(RecPicture::Width, static_cast<int16_t>(width));
    r.Set(RecPicture::Height, static_cast<int16_t>(height));
    r.Set(RecPicture::Align, RecPicture::AlignMiddle);
    r.Set(RecPicture::Border, 0);
    // A picture counts as text: a paragraph still waiting for its tag gets it first, or the
    // reference would stand before the paragraph it belongs to.
    if (m_paragraphPending) {
        WriteFormatTag(true);
        m_paragraphPending = false;
    }
    Markup += ReferenceOf(*picture);
}
