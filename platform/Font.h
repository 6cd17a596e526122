#pragma once
#include "platform/FontStyles.h"
#include "platform/Persistent.h"

#include <cstdint>
#include <string>

// The font description of the class library: what a canvas selects to draw
// text. A plain value here; the canvas turns it into a Qt font when it draws.
enum TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

class TFont : public TPersistent {
public:
    static constexpr uint8_t kDefaultCharset = 1;
    static constexpr uint32_t kWindowText = 0x80000008u; // the system colour of window text

    std::string Name = "MS Sans Serif";
    int Size = 8; // points
    TFontStyles Style;
    uint32_t Color = kWindowText;
    uint8_t Charset = kDefaultCharset;
    TFontPitch Pitch = fpDefault;

    TFont() = default;
    TFont(const TFont&) = default;
    TFont& operator=(const TFont&) = default;

    void Assign(const TPersistent& source) override
    {
        if (const auto* font = dynamic_cast<const TFont*>(&source)) {
            *this = *font;
            return;
        }
        TPersistent::Assign(source);
    }
    std::string ClassName() const override { return "TFont"; }
};
