#pragma once
// The colour chooser the dialogs of this folder open: the standard colour
// dialog, or the chooser a test puts in its place. Colours are book colours
// (red in the low byte).
#include <cstdint>
#include <functional>

class QWidget;

using TColorChooser = std::function<bool(QWidget* parent, uint32_t& color)>;

// True with `color` changed when the author chose one.
bool ChooseBookColor(QWidget* parent, uint32_t& color);
// An empty chooser puts the standard dialog back.
void SetColorChooser(TColorChooser chooser);
// A little square showing a book colour.
void ShowColorSwatch(QWidget* swatch, uint32_t color);
