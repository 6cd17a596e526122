/*
 * Turns an image or picture object into RTF in one of two ways. For a WinHelp topic with pictures
 * kept outside, it picks a bitmap name, saves the pixels the first time that name is given out,
 * and returns a reference. Otherwise it takes a stored metafile or wraps the pixels in one,
 * measures it, and writes its records as hexadecimal. The name table lives outside the single
 * call, so it has to be shared by all pictures of an export and cleared between exports.
 */
#include "convert/uNXHtortf_pict.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtortf.h"
#include "foundation/uConvert.h"
#include "platform/CodePage.h"
#include "platform/Metafile.h"

#include <QImage>

#include <cmath>

namespace {

// The image object that holds the picture's pixels.
const TNXHoggetto* ImageOf(const TNXHoggetto& object)
{
    // An image holds its own pixels, while a picture object refers to another object for them and
    // is asked for it only when it has an owner. Other types give null, which the writer turns
    // into empty text.
    if (object.Type() == T(TOggettiHel::immagine))
        return &object;
    if (object.Type() == T(TOggettiHel::immagineNew) && object.Owner())
        return object.GetAuxObject();
    return nullptr;
}

// Only meant for the two types ImageOf accepts: whatever is not an image is read with the picture
// record's fields.
void StoredSize(const TNXHoggetto& object, int& width, int& height)
{
    if (object.Type() == T(TOggettiHel::immagine)) {
        width = object.Rec().Get(RecImage::Width);
        height = object.Rec().Get(RecImage::Height);
    } else {
        width = object.Rec().Get(RecPicture::Width);
        height = object.Rec().Get(RecPicture::Height);
    }
}

// One point is 20 twips. A width of 1000 (10 mm) is about 28.35 points and rounds to 567 twips.
int32_t GoalTwips(int32_t hundredthsOfMm)
{
    const float points = ConvertUnits(umMillimeters, umPoints, static_cast<float>(hundredthsOfMm) * 0.01f);
    return static_cast<int32_t>(std::lround(20.0 * static_cast<double>(points)));
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const std::string tail(suffix);
    // The length test must come first, since the subtraction would wrap around for a name shorter
    // than the suffix.
    return s.size() >= tail.size() && BookText::EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

} // namespace

std::string MetafileHex(const std::string& records)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    const size_t whole = records.size() / 4 * 4;
    for (size_t i = 0; i < records.size(); ++i) {
        // Without the cast a byte above 127 could be negative where char is signed, and the shift
        // would index before the digits. Byte 0xD7 gives "d7".
        const auto c = static_cast<uint8_t>(records[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
        // Breaks the line after every 32 bytes, which is 64 digits.
        if (i < whole && (i + 1) % 32 == 0)
            out += "\r\n";
    }
    out += "03000000";
    for (size_t k = 0; k < 4 - records.size() % 4; ++k)
        out += "00";
    return out;
}

TRtfHelpBitmaps::TEntry TRtfHelpBitmaps::NameFor(const TNXHoggetto* image, const std::string& wanted)
{
    // Entries are kept per wanted name, so an image asked for again under the same name gets its
    // file back with isNew false, while the same image under another wanted name gets a further
    // file.
    std::vector<TGiven>& given = m_byWanted[BookText::Lower(wanted)];
    for (const TGiven& g : given)
        if (g.image == image)
            return {g.name, false};
    const size_t dot = wanted.rfind('.');
    const std::string stem = dot == std::string::npos ? wanted : wanted.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : wanted.substr(dot);
    std::string name = wanted;
    // The test runs on names given out, not on names wanted. After "Casa.bmp" a second image gets
    // "Casa_2.bmp", and a third that really wants "Casa_2.bmp" gets "Casa_2_2.bmp".
    for (int n = 2; m_taken.count(BookText::Lower(name)) != 0; ++n)
        name = stem + "_" + std::to_string(n) + extension;
    m_taken.insert(BookText::Lower(name));
    given.push_back({image, name});
    return {name, true};
}

void TRtfHelpBitmaps::Clear()
{
    m_byWanted.clear();
    m_taken.clear();
}

std::string WriteRtfPicture(TNXHtortf& conv, const TNXHoggetto& object, TRtfHelpBitmaps& bitmaps)
{
    const TNXHoggetto* image = ImageOf(object);
    if (!image)
        return {};

    if (conv.WinHelpMode && !conv.EmbedHelpPictures) {
        std::string stored = object.GetFileName();
        if (stored.empty())
            stored = image->GetFileName();
        std::string name = BookText::SafeBaseName(stored);
        if (name.empty())
            return {};
        const size_t dot = name.rfind('.');
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".bmp";
        // The key is the image and not the picture object, so several pictures that show one image
        // under one name share a file.
        const TRtfHelpBitmaps::TEntry entry = bitmaps.NameFor(image, name);
        name = entry.name;
        if (entry.isNew) {
            const std::string bytes = image->ReadDataBytes();
            const QImage pixels = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                                   static_cast<int>(bytes.size()));
            const int codePage = BookServices::Environment().LocaleAnsiCodePage();
            // The name is held in the ANSI code page, as the RTF text needs it, and is converted
            // to UTF-8 only for the path on disk.
            if (!pixels.isNull())
                pixels.save(QString::fromStdString(conv.ExportPath() + platform::CodePageToUtf8(name, codePage)),
                            "BMP");
        }
        return "\\{bmc " + RtfEscape(name) + "\\}";
    }

    const std::string bytes = image->ReadDataBytes();
    std::string metafile;
    bool fromFile = false;
    const std::string fileName = image->GetFileName();
    if (EndsWithNoCase(fileName, ".wmf") || EndsWithNoCase(fileName, ".emf")) {
        metafile = bytes; // kept as it is; only placeable Windows metafiles can be written
        fromFile = true;
    } else {
        const QImage pixels =
            QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        int width = 0;
        int height = 0;
        StoredSize(object, width, height);
        // If either stored measure is missing or negative, both are taken from the pixels, so the
        // proportions stay those of the image.
        if (width <= 0 || height <= 0) {
            width = pixels.width();
            height = pixels.height();
        }
        metafile = BitmapToPlaceableMetafile(pixels, width, height, ScreenPixelsPerInch());
    }
    TMetafileSize size;
    // Stops whatever has no placeable header, such as an .emf file, before the header is cut off
    // below.
    if (!PlaceableMetafileSize(metafile, size))
        return {};
    const int32_t w = GoalTwips(size.mmWidth);
    const int32_t h = GoalTwips(size.mmHeight);
    // The picw and pich values are hundredths of a millimetre worked back from twips by 120/68.
    // For 567 twips the integer division gives 1000, the 10 mm it came from.
    std::string out = "{{\\pict\\wmetafile8\\picw" + std::to_string(w * 120 / 68) + "\\pich" +
                      std::to_string(h * 120 / 68) + "\\picwgoal" + std::to_string(w) + "\\pichgoal" +
                      std::to_string(h);
    if (!fromFile)
        out += " \\picbmp";
    out += "\r\n";
    // RTF carries the bare metafile records, so the placeable header is left out.
    out += MetafileHex(metafile.substr(kPlaceableHeaderSize));
    out += "}}";
    return out;
}
