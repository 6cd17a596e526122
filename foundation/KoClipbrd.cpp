/*
 * Moves text, raw bytes and pictures between the program and the system clipboard by way of
 * QMimeData. Every put fills the pending data from Target; outside an opening Commit hands it over
 * at once, inside one the outermost Close does. Readers go through Current to the system
 * clipboard, so what an opening has put so far is not visible to them until it is closed. Text is
 * held as Unicode and converted from and to a code page at the edges.
 */
#include "foundation/KoClipbrd.h"

#include "platform/CodePage.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

const char* const CF_KOOBJECTS = "application/x-tome-objects";
const char* const CF_KOPICTURE = "application/x-tome-picture";
const char* const CF_KOZONE = "application/x-tome-zone";
const char* const CF_KOORIGIN = "application/x-tome-origin";
const char* const CF_KORTF = "text/rtf";
const char* const CF_KOLIBPICTURE = "application/x-qt-image";
const char* const CF_TEXT = "text/plain";
const char* const CF_BITMAP = "application/x-qt-image";
const char* const CF_METAFILEPICT = "image/x-wmf";
const char* const CF_ENHMETAFILE = "image/x-emf";

namespace {

const char* const kInvalidFormat = "Invalid clipboard format";

// Writes the low byte first: the value 2 in four bytes becomes 02 00 00 00. At most four bytes, as
// a shift of 32 or more is not allowed on this type.
void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Checks no bounds; the caller makes sure that at + bytes lies within the string. The cast to
// uint8_t keeps a byte of 0x80 or more from spreading its sign over the higher bits.
uint32_t GetLE(const std::string& in, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return value;
}

bool IsMetafile(const QString& mime)
{
    return mime == QLatin1String(CF_METAFILEPICT) || mime == QLatin1String(CF_ENHMETAFILE);
}

// The picture the format of the data holds, or a null image.
QImage ImageOf(const QMimeData& data, const QString& mime)
{
    if (IsMetafile(mime))
        return {};
    // Tested before the "image/" prefix, which this format's name does not have.
    if (mime == QLatin1String(CF_BITMAP))
        return data.hasImage() ? qvariant_cast<QImage>(data.imageData()) : QImage();
    if (!mime.startsWith(QLatin1String("image/")))
        return {};
    QImage image;
    // Bytes that cannot be decoded leave the image null, which callers take as no picture.
    image.loadFromData(data.data(mime));
    return image;
}

} // namespace

std::string TKoZoneRecord::Encode() const
{
    std::string out;
    PutLE(out, uint32_t(Marker), 4);
    PutLE(out, uint32_t(ObjectId), 4);
    // Four zero bytes fill offsets 8 to 11, which Decode passes over; the coordinates follow at
    // 12, 14, 16 and 18.
    PutLE(out, 0, 4);
    PutLE(out, uint16_t(Left), 2);
    PutLE(out, uint16_t(Top), 2);
    PutLE(out, uint16_t(Width), 2);
    PutLE(out, uint16_t(Height), 2);
    return out;
}

std::optional<TKoZoneRecord> TKoZoneRecord::Decode(const std::string& bytes)
{
    // The size is tested first, so that no read below goes past the end. Bytes after the twentieth
    // are ignored.
    if (bytes.size() < Size || int32_t(GetLE(bytes, 0, 4)) != Marker)
        return std::nullopt;
    TKoZoneRecord zone;
    zone.ObjectId = int32_t(GetLE(bytes, 4, 4));
    // The cast brings the sign back: FB FF is read as 0xFFFB and becomes -5.
    zone.Left = int16_t(GetLE(bytes, 12, 2));
    zone.Top = int16_t(GetLE(bytes, 14, 2));
    zone.Width = int16_t(GetLE(bytes, 16, 2));
    zone.Height = int16_t(GetLE(bytes, 18, 2));
    return zone;
}

TKoClipboard::TKoClipboard() = default;
TKoClipboard::~TKoClipboard() = default;

void TKoClipboard::Open()
{
    ++m_openCount;
}

void TKoClipboard::Close()
{
    // A Close without an Open is ignored, which keeps the count from going below zero.
    if (m_openCount == 0)
        return;
    // With nested openings the inner Close just counts down. An opening that put nothing leaves
    // the clipboard as it was.
    if (--m_openCount == 0)
        Commit();
}

void TKoClipboard::Clear()
{
    // Inside an opening this drops what was put so far, and the empty data then replaces the
    // clipboard's content on the last Close.
    if (m_openCount > 0)
        m_pending = std::make_unique<QMimeData>();
    else
        QGuiApplication::clipboard()->clear();
}

QMimeData& TKoClipboard::Target()
{
    if (!m_pending)
        m_pending = std::make_unique<QMimeData>();
    return *m_pending;
}

void TKoClipboard::Commit()
{
    // The clipboard takes ownership, hence the release; the pointer is null afterwards and the
    // next Target starts with fresh data.
    if (m_pending)
        QGuiApplication::clipboard()->setMimeData(m_pending.release());
}

const QMimeData* TKoClipboard::Current() const
{
    return QGuiApplication::clipboard()->mimeData();
}

void TKoClipboard::Put(const std::string& format, std::string bytes)
{
    const QString mime = QString::fromLatin1(format.c_str());
    // Text must arrive here as UTF-8; SetAsText and SetAsStream convert it beforehand.
    if (mime == QLatin1String(CF_TEXT))
        Target().setText(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    else
        Target().setData(mime, QByteArray(bytes.data(), qsizetype(bytes.size())));
    if (m_openCount == 0)
        Commit();
}

void TKoClipboard::PutImage(const TPicture& picture)
{
    Target().setImageData(picture.Image());
    if (m_openCount == 0)
        Commit();
}

bool TKoClipboard::HasFormat(const std::string& format) const
{
    const QMimeData* data = Current();
    if (!data)
        return false;
    if (format == CF_BITMAP)
        return data->hasImage();
    return data->hasFormat(QString::fromLatin1(format.c_str()));
}

void TKoClipboard::SetAsText(const std::string& bytes, int codePage)
{
    Put(CF_TEXT, platform::CodePageToUtf8(bytes, codePage));
}

std::string TKoClipboard::GetAsText(int codePage, int* replaced) const
{
    const QMimeData* data = Current();
    if (!data || !data->hasText())
        return {};
    return platform::Utf8ToCodePage(data->text().toStdString(), codePage, '?', replaced);
}

void TKoClipboard::SetPicture(const TPicture& picture)
{
    PutImage(picture);
}

void TKoClipboard::SetAsStream(const std::string& format, TStream& stream, int codePage)
{
    std::string bytes;
    // The whole content is taken wherever the stream stood before.
    stream.SetPosition(0);
    bytes = stream.ReadBytes(stream.Size());
    if (format == CF_TEXT)
        bytes = platform::CodePageToUtf8(bytes, codePage);
    Put(format, std::move(bytes));
}

int64_t TKoClipboard::GetAsStream(const std::string& format, TStream& stream, int codePage, int* replaced) const
{
    const QMimeData* data = Current();
    if (!data)
        return 0;
    std::string bytes;
    if (format == CF_TEXT) {
        if (!data->hasText())
            return 0;
        bytes = GetAsText(codePage, replaced);
    } else {
        const QString mime = QString::fromLatin1(format.c_str());
        if (!data->hasFormat(mime))
            return 0;
        const QByteArray raw = data->data(mime);
        bytes.assign(raw.constData(), size_t(raw.size()));
    }
    // Data of the format that is present but empty counts as none, and the stream is not written.
    if (bytes.empty())
        return 0;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return int64_t(bytes.size());
}

void TKoClipboard::GetPictureFormat(TPicture& picture, const std::string& format) const
{
    const QMimeData* data = Current();
    const QString mime = QString::fromLatin1(format.c_str());
    const QImage image = data && data->hasFormat(mime) ? ImageOf(*data, mime) : QImage();
    // One test covers an empty clipboard, a missing format, a metafile and bytes that do not
    // decode. The picture is assigned after it, so a failure leaves it unchanged.
    if (image.isNull())
        throw EClipboardError(kInvalidFormat);
    picture.AssignImage(image);
}

void TKoClipboard::GetPicture(TPicture& picture) const
{
    if (const QMimeData* data = Current()) {
        for (const QString& mime : data->formats()) {
            const QImage image = ImageOf(*data, mime);
            // A format that yields no image is passed over and the next one tried.
            if (!image.isNull()) {
                picture.AssignImage(image);
                return;
            }
        }
    }
    throw EClipboardError(kInvalidFormat);
}

TKoClipboard& GetKoClipboard()
{
    // One object means one opening count for all callers: an Open left without its Close keeps
    // later puts pending.
    static TKoClipboard clipboard;
    return clipboard;
}
