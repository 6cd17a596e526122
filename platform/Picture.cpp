/*
 * Holds one picture as a ready-to-paint QImage, together with the GIF object when it came from a
 * GIF. Loading picks the decoder by the first bytes of the data, not by the file name. For a GIF
 * the image is a composed copy, so after a change through EditGif the caller must call GifEdited
 * to bring it up to date.
 */
#include "platform/Picture.h"

#include "platform/Errors.h"
#include "platform/JpegImage.h"
#include "platform/PictureLimits.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QImageReader>

void TPicture::Clear()
{
    m_kind = Kind::Empty;
    m_gif.reset();
    m_image = QImage();
}

void TPicture::LoadFromFile(const std::string& path)
{
    // Cleared first, so a load that throws leaves an empty picture and not the previous one.
    Clear();
    TMemoryStream data;
    data.LoadFromFile(path);
    const std::string bytes(data.Memory(), size_t(data.Size()));
    if (bytes.compare(0, 4, "GIF8") == 0) {
        auto gif = std::make_unique<TGIFImage>();
        gif->LoadFromBytes(bytes);
        // The first frame is composed once, not at every paint.
        m_image = gif->ToImage();
        m_gif = std::move(gif);
        m_kind = Kind::Gif;
    } else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8) {
        m_image = DecodeJpeg(bytes);
        m_kind = Kind::Jpeg;
    } else {
        // fromRawData does not copy: bytes must outlive the buffer and the reader.
        QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize declared = reader.size();
        // Checked before the pixels are decoded; a format that declares no size is caught by the
        // check after reading.
        if (declared.isValid())
            CheckPictureSize(declared.width(), declared.height());
        QImage image;
        if (!reader.read(&image))
            throw EFormatError("Formato de imagen desconocido: " + path);
        CheckPictureSize(image.width(), image.height());
        m_image = image;
        m_kind = Kind::Bitmap;
    }
}

void TPicture::AssignImage(const QImage& image)
{
    Clear();
    if (image.isNull())
        return;
    m_image = image;
    m_kind = Kind::Bitmap;
}

void TPicture::Assign(const TPicture& source)
{
    if (&source == this)
        return;
    m_kind = source.m_kind;
    // The GIF is copied so that edits to one picture do not reach the other; QImage shares its
    // pixels until one side writes.
    m_gif = source.m_gif ? std::make_unique<TGIFImage>(*source.m_gif) : nullptr;
    m_image = source.m_image;
}

const QImage& TPicture::Image() const
{
    return m_image;
}

// Null unless a GIF is loaded. The picture keeps ownership, and Clear, a new load or Assign ends
// the object's life.
TGIFImage* TPicture::EditGif()
{
    return m_gif.get();
}

void TPicture::GifEdited()
{
    if (m_gif)
        m_image = m_gif->ToImage();
}

int TPicture::Width() const { return m_gif ? m_gif->Width : m_image.width(); }
int TPicture::Height() const { return m_gif ? m_gif->Height : m_image.height(); }

void TPicture::ReduceToPalette(const QList<QRgb>& palette)
{
    if (m_image.isNull() || m_gif)
        return;
    // Dithers down to the palette, then returns to 32 bits, so the image keeps a direct-colour
    // format while using just the palette's colours.
    m_image = m_image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither)
                  .convertToFormat(QImage::Format_RGB32);
}
