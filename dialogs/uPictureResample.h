#pragma once
// Resizing a picture to the size it is shown at, and the size fields of
// the picture properties: a plain stretch to an intermediate size (at most
// twice the target), then a filtered two-pass resize with the Bell filter
// (support 1.5); percent sizes with integer formulas, clamped to the 16-bit
// fields a picture record keeps.
#include <QImage>
#include <QSize>

// The Bell filter: 0.75 - t² below 0.5, (|t| - 1.5)² / 2 below 1.5, else 0.
double BellFilter(double t);
// The filtered two-pass resize (rows first, then columns); pixels outside
// the source repeat its edge. An empty size or source gives a null image.
QImage ResampleBell(const QImage& source, QSize target);
// Source size, but at most twice the target in each direction.
QSize ResampleIntermediateSize(QSize source, QSize target);
// The stretch to the intermediate size and the filtered resize to the target.
QImage ResamplePicture(const QImage& source, QSize target);

// A size as a 16-bit picture field keeps it (0 to 32767).
int ClampPictureSize(long long value);
// What the size fields show for a displayed size: with `percent` the share
// of the natural size (displayed × 100 div natural), else the size itself.
// A natural size of 0 has no percentage: the size itself is shown.
int ShownPictureSize(int displayed, int natural, bool percent);
// The displayed size a field's value stands for: with `percent`
// value × natural div 100, else the value; clamped to 16 bits.
int DisplayedPictureSize(int value, int natural, bool percent);
