#pragma once
// Windows metafiles wrapped around a bitmap, for documents that take
// pictures only as metafiles.
#include <cstdint>
#include <string>

class QImage;

// The size of a metafile in hundredths of a millimetre.
struct TMetafileSize {
    int32_t mmWidth = 0;
    int32_t mmHeight = 0;
};

// A placeable Windows metafile (its 22-byte placeable header, then the
// metafile) that draws `image` stretched to width x height pixels at
// pixelsPerInch. The drawing space is ten units per pixel: the picture
// covers the units 0 to 10 x width - 1 across and 0 to 10 x height - 1 down.
// An empty image or size gives an empty text.
std::string BitmapToPlaceableMetafile(const QImage& image, int width, int height, int pixelsPerInch);

// Reads the size from a placeable metafile's header; false when the bytes
// do not begin with one.
bool PlaceableMetafileSize(const std::string& bytes, TMetafileSize& size);

constexpr int kPlaceableHeaderSize = 22;
