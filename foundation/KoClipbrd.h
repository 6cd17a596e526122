#pragma once
// The program's clipboard: the program's own formats, raw bytes between a
// stream and a format, text in the book's code page, and pictures.
//
// Every format is a MIME type. The program's own formats carry bytes that
// any other program may have put there too, so readers treat them as
// outside input: sizes come from the bytes present, never from the data.
#include "platform/Errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QMimeData;
class TPicture;
class TStream;

// The program's formats.
extern const char* const CF_KOOBJECTS;     // text selection or page objects (native stream)
extern const char* const CF_KOPICTURE;     // one image or picture object (native object stream)
extern const char* const CF_KOZONE;        // one clickable zone of a picture (TKoZoneRecord)
extern const char* const CF_KOORIGIN;      // the book a text on the clipboard was copied from
extern const char* const CF_KORTF;         // RTF text
extern const char* const CF_KOLIBPICTURE;  // the picture format of the toolkit (pasteable pictures)
// The standard formats.
extern const char* const CF_TEXT;          // plain text (the book's code page inside the program)
extern const char* const CF_BITMAP;        // a picture
extern const char* const CF_METAFILEPICT;  // old metafile picture
extern const char* const CF_ENHMETAFILE;   // enhanced metafile

// The clipboard cannot give what was asked ("Invalid clipboard format").
class EClipboardError : public ETomeError {
public:
    using ETomeError::ETomeError;
};

// One clickable zone of a picture as it travels on the clipboard: a
// 20-byte little-endian record whose first value, the kind marker, is 2.
struct TKoZoneRecord {
    static constexpr int32_t Marker = 2;
    static constexpr size_t Size = 20;

    int32_t ObjectId = 0;  // the stored object the zone links to, 0 when none
    int16_t Left = 0;      // pixels relative to the picture
    int16_t Top = 0;
    int16_t Width = 0;
    int16_t Height = 0;

    std::string Encode() const;
    // The record at the start of the bytes; nothing when they are shorter
    // than a record or their marker is not 2.
    static std::optional<TKoZoneRecord> Decode(const std::string& bytes);

    bool operator==(const TKoZoneRecord&) const = default;
};

class TKoClipboard {
public:
    TKoClipboard();
    ~TKoClipboard();
    TKoClipboard(const TKoClipboard&) = delete;
    TKoClipboard& operator=(const TKoClipboard&) = delete;

    // Formats put between Open and the matching Close stand together on the
    // clipboard (the first one empties it). Outside an opening, every put
    // replaces the clipboard's whole content.
    void Open();
    void Close();
    void Clear();

    bool HasFormat(const std::string& format) const;

    // Text as bytes of a code page; the clipboard holds it as Unicode.
    void SetAsText(const std::string& bytes, int codePage);
    // `replaced`, when given, adds the characters the code page cannot
    // show, which became "?".
    std::string GetAsText(int codePage, int* replaced = nullptr) const;

    // Puts the picture as an image.
    void SetPicture(const TPicture& picture);

    // The stream's whole content under the format. Under CF_TEXT the bytes
    // are text of the code page.
    void SetAsStream(const std::string& format, TStream& stream, int codePage = 1252);
    // The clipboard's data of the format, written at the stream's position;
    // the result is its size, 0 (stream unchanged) when there is none.
    // Under CF_TEXT `replaced`, when given, adds the characters the code
    // page cannot show, which became "?".
    int64_t GetAsStream(const std::string& format, TStream& stream, int codePage = 1252,
                        int* replaced = nullptr) const;

    // Loads the clipboard's picture of one format; EClipboardError when the
    // format holds no picture that can be taken.
    void GetPictureFormat(TPicture& picture, const std::string& format) const;
    // Loads the first picture in the clipboard's order of formats, the
    // metafiles left aside; EClipboardError when there is none.
    void GetPicture(TPicture& picture) const;

private:
    void Put(const std::string& format, std::string bytes);
    void PutImage(const TPicture& picture);
    QMimeData& Target();
    void Commit();
    const QMimeData* Current() const;

    int m_openCount = 0;
    std::unique_ptr<QMimeData> m_pending;  // what an opening has put so far
};

// The program's one clipboard object, made on first use.
TKoClipboard& GetKoClipboard();
