#pragma once
// JPEG pictures through libjpeg.
#include <QImage>

#include <string>

// Decodes JPEG bytes to an RGB image; raises EFormatError on damaged data.
QImage DecodeJpeg(const std::string& bytes);

// Encodes the image at the given quality (percent, 1 to 100) as a baseline
// colour JPEG; raises EWriteError when libjpeg fails.
std::string EncodeJpeg(const QImage& image, int quality);
