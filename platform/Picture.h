#pragma once
// A picture loaded from a file, kept in the form it came in: a GIF with its
// frames, a JPEG, or another bitmap.
#include "platform/GifImage.h"

#include <QImage>

#include <memory>
#include <string>

class TPicture {
public:
    enum class Kind { Empty, Bitmap, Gif, Jpeg };

    TPicture() = default;
    virtual ~TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    // Makes this picture a copy of another (frames and colour maps included).
    void Assign(const TPicture& source);

    Kind GetKind() const { return m_kind; }
    bool Empty() const { return m_kind == Kind::Empty; }
    void Clear();

    // Reads the file and tells its kind from its first bytes. Raises
    // EFOpenError or EFormatError; the picture is then empty.
    void LoadFromFile(const std::string& path);

    // Makes this picture a bitmap of the image (a picture from the
    // clipboard); a null image leaves it empty.
    void AssignImage(const QImage& image);

    // The GIF image of a GIF picture, else null.
    const TGIFImage* Gif() const { return m_gif.get(); }
    // The GIF image to change; GifEdited must follow the change.
    TGIFImage* EditGif();
    // Composes the first frame again after the GIF image changed.
    void GifEdited();

    // The picture as it is drawn (a GIF's first frame, composed when the
    // picture was loaded).
    const QImage& Image() const;
    int Width() const;
    int Height() const;

    // Replaces a JPEG's or bitmap's pixels with their nearest colours from
    // the palette (the form shown on a palette screen).
    void ReduceToPalette(const QList<QRgb>& palette);

private:
    Kind m_kind = Kind::Empty;
    std::unique_ptr<TGIFImage> m_gif;
    QImage m_image;
};
