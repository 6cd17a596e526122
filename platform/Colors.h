#pragma once
#include <cstdint>

class QColor;

// Colours as the class library keeps them: 0x00BBGGRR (red in the low
// byte), a system colour (0x80000000 + the system colour index), or a
// palette-relative colour (0x02BBGGRR, drawn through the selected palette).
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;

constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clGrayText = 0x80000011;
constexpr TColor clBtnText = 0x80000012;
constexpr TColor clBtnHighlight = 0x80000014;

constexpr TColor kPaletteRelative = 0x02000000;

constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000u) == 0x80000000u; }
constexpr TColor PaletteRelative(TColor c) { return c | kPaletteRelative; }

// The RGB value of a colour: system colours from the application's palette
// (the classic values when there is no application), the palette flag
// dropped. Result 0x00BBGGRR.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);
