#pragma once
#include "textengine/uTextMeasurer.h"

#include <array>
#include <string>

class QFont;

// The measurer of screen and print: fonts through Qt at 96 pixels per inch.
// Each font in use gets, once per thread, a table of the advances of its 256
// bytes (in the code page of its character set), shared by every measurer
// of the thread; widths are then sums over that table, and Qt is never
// asked per character. Needs a QGuiApplication.
class TQtTextMeasurer : public TTextMeasurer {
public:
    TQtTextMeasurer();
    ~TQtTextMeasurer() override;
    TQtTextMeasurer(const TQtTextMeasurer&) = delete;
    TQtTextMeasurer& operator=(const TQtTextMeasurer&) = delete;

    void SelectFont(const TMeasureFont& font) override;
    TTextMetrics GetTextMetrics() override;
    int TextWidth(const char* bytes, int count) override;

    // The Qt font that stands for a font as a book names it (also for the
    // canvas that draws with the same metrics).
    static QFont QtFont(const TMeasureFont& font);
    // The installed family that stands for a family a book names (Arial,
    // Times New Roman, Courier New...); other names are kept.
    static std::string SubstituteFamily(const std::string& name);
    // Pixels of a size in points at 96 pixels per inch.
    static int PixelSize(int32_t points);

    // A font's metrics and the advances of its 256 bytes.
    struct Entry {
        TTextMetrics metrics;
        std::array<int, 256> advance{};
    };

private:
    static const Entry& Lookup(const TMeasureFont& font);

    const Entry* m_current = nullptr;
};
