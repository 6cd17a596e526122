#pragma once
#include "textengine/uTextMeasurer.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>

class QFont;

// The measurer of screen and print: fonts through Qt at 96 pixels per inch.
// Each font in use gets, once, a table of the advances of its 256 bytes (in
// the code page of its character set); widths are then sums over that
// table, and Qt is never asked per character. Needs a QGuiApplication.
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

private:
    struct Entry {
        TTextMetrics metrics;
        std::array<int, 256> advance{};
    };
    using Key = std::tuple<std::string, int32_t, uint8_t, int>;

    const Entry& Lookup(const TMeasureFont& font);

    std::map<Key, std::unique_ptr<Entry>> m_cache;
    const Entry* m_current = nullptr;
};
