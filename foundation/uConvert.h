#pragma once
// Lengths in the units the user may choose.

enum TUnitOfMeasure { umCentimetres = 0, umMillimeters = 1, umInches = 2, umPoints = 3, umPica = 4, umPixel = 5 };

// The value expressed in the other unit; each step is kept in single
// precision. A pica is 6 points here (12 picas make an inch).
float ConvertUnits(TUnitOfMeasure from, TUnitOfMeasure to, float value);

// Pixels per inch of the screen units. The text engine measures at a fixed
// 96 pixels per inch so that pixel values stored in books keep their meaning;
// screen pixels here are the same pixels.
int ScreenPixelsPerInch();
