/*
 * Checks the program's clipboard object against Qt's clipboard, which lies beneath it. Data goes
 * in through the object as streams, text or pictures, or straight into Qt as another program would
 * put it, and is read back by either way. A put on its own replaces everything on the clipboard,
 * while puts between Open and Close are gathered and appear together at the last Close. Text is
 * held as Unicode and converted to and from the code page the caller names; the native formats
 * travel as plain bytes.
 */
#include "foundation/KoClipbrd.h"

#include "platform/Picture.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <vector>

namespace koClipbrdTest {

namespace {

// The clipboard is shared by the whole process, so it is emptied before and after each test; a
// format left by one test would otherwise answer HasFormat in the next.
class KoClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    static std::string Read(const std::string& format, int codePage = 1252)
    {
        // The stream starts empty, so the size returned must equal the size of the stream. A
        // missing format gives 0 and so an empty string here.
        TMemoryStream stream;
        const int64_t size = GetKoClipboard().GetAsStream(format, stream, codePage);
        EXPECT_EQ(size, stream.Size());
        return stream.Bytes();
    }

    static void Put(const std::string& format, const std::string& bytes, int codePage = 1252)
    {
        TMemoryStream stream(bytes);
        GetKoClipboard().SetAsStream(format, stream, codePage);
    }

    // Puts data on the clipboard the way another program would.
    using TFormats = std::vector<std::pair<QString, QByteArray>>;
    static void PutOutside(const TFormats& formats)
    {
        auto data = std::make_unique<QMimeData>();
        for (const auto& [mime, bytes] : formats)
            data->setData(mime, bytes);
        // The clipboard takes ownership of the mime data, hence the release; keeping it in the
        // unique_ptr would delete it twice.
        QGuiApplication::clipboard()->setMimeData(data.release());
    }

    // Both sides must be at least 2, because the odd pixel sits at (1, 1). In the 6 by 4 image
    // compared below that pixel is off centre, so a mirrored or shifted picture would not pass as
    // equal.
    static QImage Sample(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        image.setPixel(1, 1, qRgb(250, 0, 0));
        return image;
    }

    static QByteArray Png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

TEST_F(KoClipboardTest, EachNativeFormatComesBackByteForByte)
{
    std::string large(1 << 20, '\0');
    // 131 is odd, so every run of 256 bytes holds each byte value once: 0, 131, 6 (262 less 256)
    // and so on. Zeros and high bytes are thus spread over the whole megabyte.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) & 0xFF);
    const struct {
        const char* format;
        // Held as std::string with an explicit length where zeros occur, since a plain literal
        // would end at its first zero byte.
        std::string bytes;
    } cases[] = {
        {CF_KOOBJECTS, std::string("\x01\0\0\0\xff\xfe\0tail", 11)},
        {CF_KOPICTURE, std::string("\x03\0\0\0", 4) + large},
        {CF_KOZONE, TKoZoneRecord{7, -3, 4, 100, 50}.Encode()},
        {CF_KORTF, "{\\rtf1\\ansi caf\\'e9}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Put(c.format, c.bytes);
        EXPECT_TRUE(GetKoClipboard().HasFormat(c.format));
        EXPECT_EQ(Read(c.format), c.bytes);
    }
}

TEST_F(KoClipboardTest, RtfTravelsUnderTheStandardRtfType)
{
    Put(CF_KORTF, "{\\rtf1 x}");
    // Read through Qt and not through Put's counterpart, to prove the name that other programs
    // look for.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/rtf"), QByteArray("{\\rtf1 x}"));
}

TEST_F(KoClipboardTest, TextGoesOutAsUnicodeAndComesBackInTheBooksCodePage)
{
    const struct {
        int codePage;
        std::string bytes;
        QString unicode;
    } cases[] = {
        {1252, "caf\xe9 \x80 5", QString::fromUtf8("café € 5")},
        {1251, "\xcf\xf0\xe8\xe2\xe5\xf2", QString::fromUtf8("Привет")},
        {1253, "\xe1\xe2\xe3", QString::fromUtf8("αβγ")},
        {1252, "line1\r\nline2", QStringLiteral("line1\r\nline2")},
    };
    // Each case goes both ways through the stream calls and then through the text calls, which
    // must agree. In code page 1252 the byte E9 becomes é and 80 becomes €, and both come back as
    // the same bytes; CR LF is kept as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        Put(CF_TEXT, c.bytes, c.codePage);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.unicode);
        EXPECT_EQ(Read(CF_TEXT, c.codePage), c.bytes);

        GetKoClipboard().SetAsText(c.bytes, c.codePage);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.unicode);
        EXPECT_EQ(GetKoClipboard().GetAsText(c.codePage), c.bytes);
    }
}

TEST_F(KoClipboardTest, TextFromAnotherProgramTakesTheReplacementForWhatTheCodePageLacks)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8("é 中 ok"));
    EXPECT_TRUE(GetKoClipboard().HasFormat(CF_TEXT));
    // é exists in code page 1252 as E9, while the Chinese character does not and becomes one
    // question mark.
    EXPECT_EQ(GetKoClipboard().GetAsText(1252), "\xe9 ? ok");
    EXPECT_EQ(Read(CF_TEXT, 1252), "\xe9 ? ok");
}

TEST_F(KoClipboardTest, FormatsPutWithinOneOpeningStandTogether)
{
    TKoClipboard& clip = GetKoClipboard();
    // Without this opening each of the three puts would replace the one before, and only the plain
    // text would be left.
    clip.Open();
    Put(CF_KOOBJECTS, "native");
    Put(CF_KORTF, "{\\rtf1 r}");
    clip.SetAsText("plain", 1252);
    clip.Close();

    EXPECT_EQ(Read(CF_KOOBJECTS), "native");
    EXPECT_EQ(Read(CF_KORTF), "{\\rtf1 r}");
    EXPECT_EQ(clip.GetAsText(1252), "plain");
    EXPECT_FALSE(clip.HasFormat(CF_BITMAP));
    EXPECT_FALSE(clip.HasFormat(CF_KOZONE));
}

TEST_F(KoClipboardTest, NestedOpeningsCommitAtTheLastClose)
{
    TKoClipboard& clip = GetKoClipboard();
    clip.Open();
    clip.Open();
    Put(CF_KOZONE, "z");
    clip.Close();
    // The inner Close only ends the inner opening. The zone is still held back, and a put made now
    // joins it.
    EXPECT_FALSE(clip.HasFormat(CF_KOZONE));
    Put(CF_KOOBJECTS, "o");
    clip.Close();
    EXPECT_TRUE(clip.HasFormat(CF_KOZONE));
    EXPECT_TRUE(clip.HasFormat(CF_KOOBJECTS));
}

TEST_F(KoClipboardTest, APutOutsideAnOpeningReplacesTheWholeClipboard)
{
    Put(CF_KOOBJECTS, "first");
    Put(CF_KORTF, "{\\rtf1 second}");
    EXPECT_FALSE(GetKoClipboard().HasFormat(CF_KOOBJECTS));
    // The first put is gone altogether, so reading it is the same as reading a format that was
    // never there.
    EXPECT_EQ(Read(CF_KOOBJECTS), "");
    EXPECT_EQ(Read(CF_KORTF), "{\\rtf1 second}");
}

TEST_F(KoClipboardTest, AMissingFormatGivesZeroAndLeavesTheStreamAlone)
{
    Put(CF_KORTF, "{\\rtf1 only}");
    for (const char* format : {CF_KOOBJECTS, CF_KOPICTURE, CF_KOZONE, CF_TEXT}) {
        SCOPED_TRACE(format);
        TMemoryStream stream(std::string("keep"));
        // A position in the middle shows that the stream is not rewound, cut or added to when
        // there is nothing to read.
        stream.SetPosition(2);
        EXPECT_EQ(GetKoClipboard().GetAsStream(format, stream), 0);
        EXPECT_EQ(stream.Bytes(), "keep");
        EXPECT_EQ(stream.Position(), 2);
    }
    QGuiApplication::clipboard()->clear();
    TMemoryStream stream;
    EXPECT_EQ(GetKoClipboard().GetAsStream(CF_KORTF, stream), 0);
}

TEST_F(KoClipboardTest, AZoneComesBackWithItsBoundsAndOtherRecordsAreRefused)
{
    const TKoZoneRecord zone{1234, -20, 300, 64, 32767};
    const std::string record = zone.Encode();
    ASSERT_EQ(record.size(), TKoZoneRecord::Size);
    // The record begins with the marker 2 in four bytes, low byte first, then 1234, which is 04D2
    // in hexadecimal and so stands as D2 04 00 00, then four zero bytes.
    EXPECT_EQ(record.substr(0, 12), std::string("\x02\0\0\0\xd2\x04\0\0\0\0\0\0", 12));

    Put(CF_KOZONE, record);
    const auto back = TKoZoneRecord::Decode(Read(CF_KOZONE));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, zone);

    // A larger block (the system may round it up) still gives the record.
    EXPECT_EQ(TKoZoneRecord::Decode(record + std::string(12, '\xcc')), zone);

    std::string otherMarker = record;
    otherMarker[0] = '\x03';
    // Refused are an empty block, a lone marker byte, a record cut to 19 bytes, a full record with
    // marker 3 and one filled with FF. Decode answers these with no value instead of raising.
    const std::string refused[] = {"", std::string(1, '\x02'), record.substr(0, 19), otherMarker,
                                   std::string(20, '\xff')};
    for (const std::string& bytes : refused) {
        SCOPED_TRACE(bytes.size());
        PutOutside({{CF_KOZONE, QByteArray(bytes.data(), qsizetype(bytes.size()))}});
        EXPECT_FALSE(TKoZoneRecord::Decode(Read(CF_KOZONE)).has_value());
    }
}

TEST_F(KoClipboardTest, NativeDataFromAnotherProgramIsTakenAtItsRealSize)
{
    // A length field claiming far more than is there changes nothing: the
    // size is the size of the bytes present.
    const QByteArray claimsHuge("\x01\0\0\0\xff\xff\xff\x7f", 8);
    PutOutside({{CF_KOOBJECTS, claimsHuge}, {CF_KOPICTURE, QByteArray()}});
    EXPECT_EQ(Read(CF_KOOBJECTS), std::string(claimsHuge.constData(), 8));
    TMemoryStream stream;
    // A format that is present but holds no bytes counts like a missing one and gives 0.
    EXPECT_EQ(GetKoClipboard().GetAsStream(CF_KOPICTURE, stream), 0);
}

TEST_F(KoClipboardTest, APictureRoundTripsAsAnImage)
{
    TPicture source;
    source.AssignImage(Sample(6, 4));
    GetKoClipboard().SetPicture(source);
    EXPECT_TRUE(GetKoClipboard().HasFormat(CF_BITMAP));

    TPicture back;
    GetKoClipboard().GetPicture(back);
    EXPECT_EQ(back.GetKind(), TPicture::Kind::Bitmap);
    // Images in different pixel formats never compare equal, so the one that comes back is
    // converted to the format of the sample first.
    EXPECT_EQ(back.Image().convertToFormat(QImage::Format_RGB32), Sample(6, 4));

    TPicture byFormat;
    GetKoClipboard().GetPictureFormat(byFormat, CF_BITMAP);
    EXPECT_EQ(byFormat.Width(), 6);
}

TEST_F(KoClipboardTest, ThePictureObjectAndItsImageStandTogether)
{
    TPicture source;
    source.AssignImage(Sample(3, 3));
    TKoClipboard& clip = GetKoClipboard();
    clip.Open();
    // The stream must survive SetPicture, which adds the image beside it because both fall in one
    // opening.
    Put(CF_KOPICTURE, "object stream");
    clip.SetPicture(source);
    clip.Close();
    EXPECT_EQ(Read(CF_KOPICTURE), "object stream");
    TPicture back;
    clip.GetPicture(back);
    EXPECT_EQ(back.Height(), 3);
}

TEST_F(KoClipboardTest, GetPictureSkipsMetafilesAndTakesTheFirstPicture)
{
    // The metafile is offered first, so taking simply the first format would fail; the 5 by 2
    // image proves that the search went on.
    PutOutside({{CF_ENHMETAFILE, QByteArray("emf bytes")}, {"image/png", Png(Sample(5, 2))}});
    TPicture picture;
    GetKoClipboard().GetPicture(picture);
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_EQ(picture.Height(), 2);
}

TEST_F(KoClipboardTest, NoPictureToTakeRaisesInvalidClipboardFormat)
{
    // The four cases are a metafile alone, a metafile beside rich text, a PNG signature followed
    // by bytes that are no image, and nothing at all.
    const std::vector<TFormats> cases = {
        {{CF_ENHMETAFILE, QByteArray("emf bytes")}},
        {{CF_METAFILEPICT, QByteArray("wmf")}, {CF_KORTF, QByteArray("{\\rtf1}")}},
        {{"image/png", QByteArray("\x89PNG\r\n\x1a\n damaged", 16)}},
        {},
    };
    for (const auto& formats : cases) {
        PutOutside(formats);
        TPicture picture;
        try {
            GetKoClipboard().GetPicture(picture);
            ADD_FAILURE() << "no error";
        } catch (const EClipboardError& e) {
            EXPECT_STREQ(e.what(), "Invalid clipboard format");
        }
        // The error must leave the caller's picture as it was, here still empty.
        EXPECT_TRUE(picture.Empty());
    }
}

TEST_F(KoClipboardTest, GetPictureFormatRefusesFormatsWithoutAPicture)
{
    PutOutside({{CF_KORTF, QByteArray("{\\rtf1}")}, {"image/png", Png(Sample(2, 2))}});
    TPicture picture;
    // Only the format named is tried: the PNG beside it does not stand in for the rich text,
    // though the next call can read it.
    EXPECT_THROW(GetKoClipboard().GetPictureFormat(picture, CF_KORTF), EClipboardError);
    GetKoClipboard().GetPictureFormat(picture, "image/png");
    EXPECT_EQ(picture.Width(), 2);
}

} // namespace

} // namespace koClipbrdTest
