#pragma once
#include "platform/FontStyles.h"
#include "platform/Persistent.h"

#include <cstdint>
#include <string>

// A plain font description: the text engine's working font, and the form in
// which it hands character attributes to other components. It takes its
// values from any source that knows how to fill it (another TMyFont, a
// character or paragraph style) through the source's AssignTo.
class TMyFont : public TPersistent {
public:
    std::string Name;
    TFontStyles Style;
    uint32_t Color = 0; // black
    int32_t Size = 10;  // points
    uint8_t Position = 0; // 0 normal, 1 subscript, 2 superscript

    TMyFont() = default;
    TMyFont(const TMyFont&) = delete;
    TMyFont& operator=(const TMyFont&) = delete;

    // To a TFont: name, size, style and colour (its character set and pitch
    // stay); to a TMyFont: all five fields.
    void AssignTo(TPersistent& dest) const override;
    std::string ClassName() const override { return "TMyFont"; }
};
