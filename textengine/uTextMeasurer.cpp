#include "textengine/uTextMeasurer.h"

#include "platform/CodePage.h"

#include "foundation/uHtmlEntity.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_textZoom{10};
// The largest pixel size a font engine is asked for.
constexpr int32_t kMaxFontPixels = 0xFFFF;
}

void TFixedTextMeasurer::SelectFont(const TMeasureFont& font)
{
    m_font = font;
    m_selected.push_back(font);
}

TTextMetrics TFixedTextMeasurer::GetTextMetrics()
{
    // Sizes are taken as the screen measurer takes them: at least 1, and
    // no more than the 65535 pixels a font engine is asked for.
    const int size = std::clamp(m_font.Size, 1, kMaxFontPixels);
    TTextMetrics tm;
    tm.tmHeight = 2 * size;
    tm.tmAscent = 3 * size / 2;
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmAveCharWidth = m_charWidth;
    tm.tmMaxCharWidth = m_charWidth + 1;
    tm.tmWeight = m_font.Style.Contains(fsBold) ? 700 : 400;
    tm.tmCharSet = m_font.Charset;
    return tm;
}

int TFixedTextMeasurer::TextWidth(const char* bytes, int count)
{
    const int advance = m_charWidth + (m_font.Style.Contains(fsBold) ? 1 : 0);
    int width = 0;
    for (int i = 0; i < count; ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 32)
            continue;
        width += advance;
        if (i > 0) {
            auto k = m_kerning.find({bytes[i - 1], bytes[i]});
            if (k != m_kerning.end())
                width -= k->second;
        }
    }
    return width;
}

int TextZoom() { return g_textZoom.load(); }
void SetTextZoom(int tenths) { g_textZoom.store(tenths); }

int32_t ZoomFontSize(int32_t size)
{
    return static_cast<int32_t>(static_cast<int64_t>(size) * TextZoom() / 10);
}

int CharsetCodePage(uint8_t charset)
{
    // ANSI is always 1252; the default set, and any set without a code page
    // of its own, takes the code page of the book's text.
    if (charset == 0)
        return 1252;
    const int codePage = platform::CodePageOfCharSet(charset);
    return codePage == 1252 ? EntityCodePage() : codePage;
}
