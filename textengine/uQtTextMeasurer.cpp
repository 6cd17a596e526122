/*
 * Turns a font as a book names it into pixel metrics and byte widths measured through Qt.
 * Selecting a font looks it up in a per-thread cache; on a miss a Qt font is built from the
 * substituted family and pixel size, and its metrics and advances are measured once. The measurer
 * then keeps just a pointer to that entry, from which metrics and widths are read.
 */
#include "textengine/uQtTextMeasurer.h"

#include "book/uNXHtext.h"
#include "platform/CodePage.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <climits>
#include <map>
#include <memory>
#include <tuple>

namespace {

// Families that books name, and the installed ones with the same metrics.
struct Substitute {
    const char* name;
    const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

using CacheKey = std::tuple<std::string, int32_t, uint8_t, int>;

// The tables of the fonts measured on this thread; an entry, once made,
// never moves nor changes.
std::map<CacheKey, std::unique_ptr<TQtTextMeasurer::Entry>>& Cache()
{
    thread_local std::map<CacheKey, std::unique_ptr<TQtTextMeasurer::Entry>> cache;
    return cache;
}

} // namespace

TQtTextMeasurer::TQtTextMeasurer() = default;
TQtTextMeasurer::~TQtTextMeasurer() = default;

std::string TQtTextMeasurer::SubstituteFamily(const std::string& name)
{
    for (const Substitute& s : kSubstitutes)
        if (BookText::EqualNoCase(name, s.name))
            return s.family;
    return name;
}

int TQtTextMeasurer::PixelSize(int32_t points)
{
    // MulDiv(points, 96, 72), rounded half away from zero; at least 1 pixel.
    const int64_t p = static_cast<int64_t>(points) * 96;
    // Half of 72 is added before the truncating division: 11 points give 1056, then 1092 / 72 = 15
    // for 14.67. Zero and negative sizes end as 1 below.
    const int64_t px = (p >= 0 ? p + 36 : p - 36) / 72;
    if (px < 1)
        return 1;
    return px > INT_MAX ? INT_MAX : static_cast<int>(px);
}

QFont TQtTextMeasurer::QtFont(const TMeasureFont& font)
{
    QFont f(QString::fromStdString(SubstituteFamily(font.Name)));
    f.setPixelSize(PixelSize(font.Size));
    f.setBold(font.Style.Contains(fsBold));
    f.setItalic(font.Style.Contains(fsItalic));
    f.setUnderline(font.Style.Contains(fsUnderline));
    f.setStrikeOut(font.Style.Contains(fsStrikeOut));
    // The width of a run is the sum of its bytes' single advances, which pair kerning would make
    // wrong.
    f.setKerning(false);
    return f;
}

const TQtTextMeasurer::Entry& TQtTextMeasurer::Lookup(const TMeasureFont& font)
{
    const int codePage = CharsetCodePage(font.Charset);
    auto& cache = Cache();
    // The key holds the resolved code page, since the page behind a character set can change with
    // the book's text. Colour is left out, so recolouring finds the same entry.
    CacheKey key{font.Name, font.Size, font.Style.Bits(), codePage};
    auto it = cache.find(key);
    if (it != cache.end())
        return *it->second;

    auto entry = std::make_unique<Entry>();
    const QFontMetrics fm(QtFont(font));
    TTextMetrics& tm = entry->metrics;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - PixelSize(font.Size);
    if (tm.tmInternalLeading < 0)
        tm.tmInternalLeading = 0;
    tm.tmExternalLeading = fm.leading() > 0 ? fm.leading() : 0;
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    tm.tmWeight = font.Style.Contains(fsBold) ? 700 : 400;
    tm.tmItalic = font.Style.Contains(fsItalic) ? 1 : 0;
    tm.tmCharSet = font.Charset;
    // Bytes below 32 keep the zero advance they start with, so control bytes add no width.
    for (int b = 32; b < 256; ++b) {
        const char32_t ch = platform::CodePageByteToUnicode(static_cast<unsigned char>(b), codePage);
        entry->advance[b] = fm.horizontalAdvance(QString::fromUcs4(&ch, 1));
    }
    auto [pos, inserted] = cache.emplace(std::move(key), std::move(entry));
    (void)inserted;
    return *pos->second;
}

void TQtTextMeasurer::SelectFont(const TMeasureFont& font)
{
    // Points into the calling thread's cache, so it must not be used once that thread has ended.
    m_current = &Lookup(font);
}

TTextMetrics TQtTextMeasurer::GetTextMetrics()
{
    if (!m_current)
        SelectFont(TMeasureFont{});
    return m_current->metrics;
}

int TQtTextMeasurer::TextWidth(const char* bytes, int count)
{
    if (!m_current)
        SelectFont(TMeasureFont{});
    int width = 0;
    // Without the cast, bytes from 128 up would index before the table where char is signed.
    for (int i = 0; i < count; ++i)
        width += m_current->advance[static_cast<unsigned char>(bytes[i])];
    return width;
}
