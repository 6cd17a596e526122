#pragma once
#include "book/uNXHservices.h" // TTextMetrics
#include "platform/FontStyles.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// How the text engine measures text: select a font, read its height and
// ascent, ask the advance of a run of bytes. Text is bytes in the book's
// code page; sizes are points at 96 pixels per inch. The Qt measurer does
// the real work; tests use the fixed-width one below.

// A font as the engine selects it for measuring.
struct TMeasureFont {
    std::string Name;
    int32_t Size = 10; // points, already zoomed
    TFontStyles Style;
    uint32_t Color = 0;
    // A font character set byte; 1 is the default set (the book's code page).
    uint8_t Charset = 1;
};

class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual void SelectFont(const TMeasureFont& font) = 0;
    // The metrics of the selected font (height and ascent are what the
    // engine reads).
    virtual TTextMetrics GetTextMetrics() = 0;
    // The advance in pixels of the bytes in the selected font.
    virtual int TextWidth(const char* bytes, int count) = 0;
};

// Every byte from 32 up advances a fixed width (one pixel more in bold);
// bytes below 32 advance nothing. A font of size s is 2s pixels high with an
// ascent of 3s/2. Kerning pairs, when given, take pixels off the pair's
// advance. It remembers the fonts selected, for tests that check them.
class TFixedTextMeasurer : public TTextMeasurer {
public:
    explicit TFixedTextMeasurer(int charWidth = 7) : m_charWidth(charWidth) {}

    void SelectFont(const TMeasureFont& font) override;
    TTextMetrics GetTextMetrics() override;
    int TextWidth(const char* bytes, int count) override;

    void SetKerning(char first, char second, int pixels) { m_kerning[{first, second}] = pixels; }
    const TMeasureFont& Font() const { return m_font; }
    const std::vector<TMeasureFont>& Selected() const { return m_selected; }
    void ClearSelected() { m_selected.clear(); }

private:
    int m_charWidth;
    TMeasureFont m_font;
    std::vector<TMeasureFont> m_selected;
    std::map<std::pair<char, char>, int> m_kerning;
};

// The program-wide text zoom, in tenths (10 at start).
int TextZoom();
void SetTextZoom(int tenths);
// size × zoom ÷ 10, the quotient rounded toward zero.
int32_t ZoomFontSize(int32_t size);

// The Windows code page that a font character set byte stands for; the
// default set (1) and the sets without a page of their own give the code
// page of the book's text.
int CharsetCodePage(uint8_t charset);
