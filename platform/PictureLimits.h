#pragma once
// The largest picture the decoders build: a picture file declares its size
// in a few bytes, and the memory and time a picture takes grow with it.
#include "platform/Errors.h"

#include <cstdint>
#include <string>

// Pixels of a picture or of one of its frames (a 40-megapixel photograph
// still fits).
inline constexpr int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

// A picture refused for its size.
class EPictureTooLarge : public EFormatError {
public:
    using EFormatError::EFormatError;
};

// Raises EPictureTooLarge when a picture of that size is over the budget.
inline void CheckPictureSize(int64_t width, int64_t height)
{
    if (width > 0 && height > 0 && width * height > kMaxPicturePixels)
        throw EPictureTooLarge("Imagen demasiado grande (" + std::to_string(width) + " x " + std::to_string(height)
                               + " píxeles)");
}
