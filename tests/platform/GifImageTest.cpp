/*
 * Checks the GIF, JPEG and picture classes by building images in memory, encoding them and reading
 * them back, both with the program's own decoders and with Qt's reader as an independent witness.
 * The GIF tests share TwoFrames, whose pixel indices and colour maps are chosen so that expected
 * colours can be worked out by hand. Further helpers write tiny files that declare a size of the
 * caller's choice, which lets the limit on pixels be tested without large data. The last test
 * follows the image a TPicture keeps for a GIF through a copy and an edit.
 */
#include "platform/Errors.h"
#include "platform/GifImage.h"
#include "platform/JpegImage.h"
#include "platform/Picture.h"
#include "platform/PictureLimits.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace gifImageTest {

namespace {

// Two frames: a 4 x 3 one on the global map with a comment before it, and a
// 2 x 2 one with a map of its own and a graphic control.
TGIFImage TwoFrames()
{
    TGIFImage gif;
    gif.Width = 6;
    gif.Height = 5;
    // Three colours on purpose: a GIF map holds a power of two entries, so this one is written as
    // 4, and the five of the second frame as 8.
    gif.GlobalMap = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    TGIFFrame a;
    a.Width = 4;
    a.Height = 3;
    // Indices run row by row, 4 to a row: 0 1 2 0, then 1 2 0 1, then 2 0 1 2. Pixel (2, 2) is
    // therefore item 2 * 4 + 2 = 10, index 1, green.
    a.Pixels = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    // 0xFE is the GIF label for a comment. As this is the frame's only extension, its
    // GraphicControl() must be null after reading.
    a.Extensions.push_back({0xFE, {"made here"}});
    TGIFFrame b;
    b.Left = 2;
    b.Top = 1;
    b.Width = 2;
    b.Height = 2;
    b.LocalMap = {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(1, 2, 3), qRgb(4, 5, 6)};
    b.Pixels = {4, 3, 2, 1};
    TGIFGraphicControl g;
    g.Delay = 25;
    g.Transparent = true;
    g.TransparentIndex = 3;
    g.Disposal = 2;
    // The control is kept among the frame's extensions in encoded form, so a reader has to pass it
    // through Decode to get the fields back.
    b.Extensions.push_back(g.Encode());
    gif.Frames = {a, b};
    gif.TrailingExtensions.push_back({0xFE, {"end", "two blocks"}});
    return gif;
}

QImage ReadWithQt(const std::string& bytes, const char* format)
{
    // The length is given because GIF and JPEG data contain zero bytes. QImageReader opens the
    // buffer itself, and a failed read gives a null image, which the callers notice by isNull or
    // by size.
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, format);
    return reader.read();
}

} // namespace

TEST(GifImage, WritesAndReadsBackFramesMapsAndExtensions)
{
    const TGIFImage gif = TwoFrames();
    const std::string bytes = gif.SaveToBytes();
    ASSERT_EQ(bytes.compare(0, 6, "GIF89a"), 0);

    TGIFImage back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Width, 6);
    EXPECT_EQ(back.Height, 5);
    ASSERT_EQ(back.Frames.size(), 2u);
    // Maps come back padded to a power of two.
    EXPECT_EQ(back.GlobalMap.size(), 4u);
    // Only the first three entries are compared; the fourth is padding, whose colour is not
    // checked.
    EXPECT_EQ(TGIFColorMap(back.GlobalMap.begin(), back.GlobalMap.begin() + 3), gif.GlobalMap);
    EXPECT_EQ(back.Frames[0].Pixels, gif.Frames[0].Pixels);
    EXPECT_TRUE(back.Frames[0].LocalMap.empty());
    ASSERT_EQ(back.Frames[0].Extensions.size(), 1u);
    EXPECT_EQ(back.Frames[0].Extensions[0].Blocks, std::vector<std::string>{"made here"});
    EXPECT_EQ(back.Frames[0].GraphicControl(), nullptr);

    const TGIFFrame& b = back.Frames[1];
    EXPECT_EQ(b.Left, 2);
    EXPECT_EQ(b.Top, 1);
    EXPECT_EQ(b.Pixels, gif.Frames[1].Pixels);
    EXPECT_EQ(b.LocalMap.size(), 8u);
    ASSERT_NE(b.GraphicControl(), nullptr);
    const TGIFGraphicControl g = TGIFGraphicControl::Decode(*b.GraphicControl());
    EXPECT_TRUE(g.Transparent);
    EXPECT_EQ(g.TransparentIndex, 3);
    EXPECT_EQ(g.Delay, 25);
    EXPECT_EQ(g.Disposal, 2);
    ASSERT_EQ(back.TrailingExtensions.size(), 1u);
    EXPECT_EQ(back.TrailingExtensions[0].Blocks, (std::vector<std::string>{"end", "two blocks"}));

    // Another reader sees the same first frame.
    const QImage seen = ReadWithQt(bytes, "gif");
    ASSERT_FALSE(seen.isNull());
    EXPECT_EQ(seen.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(seen.pixel(1, 0), qRgb(0, 255, 0));
    // Index 1 at this place, so green; a reader that lost its row width would most likely show
    // another colour.
    EXPECT_EQ(seen.pixel(2, 2), qRgb(0, 255, 0));
}

TEST(GifImage, DamagedDataRaisesAFormatError)
{
    const std::string bytes = TwoFrames().SaveToBytes();
    // The cuts leave nothing, part of the 6-byte signature, the header and screen descriptor
    // without the map (6 + 7 = 13 bytes), and half of the file.
    for (size_t cut : {size_t(0), size_t(5), size_t(13), bytes.size() / 2}) {
        TGIFImage gif;
        EXPECT_THROW(gif.LoadFromBytes(bytes.substr(0, cut)), EFormatError) << cut;
    }
    // The first four bytes are a valid JPEG start, so the error has to come from what follows
    // them.
    EXPECT_THROW(DecodeJpeg(std::string("\xFF\xD8\xFF\xE0 not really", 15)), EFormatError);
}

TEST(GifImage, BitmapsBecomeOneFrame)
{
    QImage few(3, 2, QImage::Format_RGB32);
    few.fill(qRgb(255, 255, 255));
    few.setPixel(1, 1, qRgb(255, 0, 0));

    // An optimised map keeps a few colours exactly.
    TGIFImage gif;
    gif.Assign(few, TGIFColorReduction::Optimized);
    ASSERT_EQ(gif.Frames.size(), 1u);
    // White and red are the only colours in the picture, so the map has exactly two entries.
    EXPECT_EQ(gif.GlobalMap.size(), 2u);
    EXPECT_EQ(gif.ToImage().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(gif.ToImage().pixel(0, 0), qRgb(255, 255, 255));

    // The web palette: red in the sixth step is entry 5 * 36.
    gif.Assign(few, TGIFColorReduction::WebPalette);
    EXPECT_EQ(gif.GlobalMap.size(), 216u);
    // Pixel (1, 1) of a picture 3 wide is item 1 * 3 + 1 = 4. Full red with no green or blue gives
    // 5 * 36 + 0 * 6 + 0 = 180, and white gives 5 * 36 + 5 * 6 + 5 = 215.
    EXPECT_EQ(gif.Frames[0].Pixels[4], 180);
    EXPECT_EQ(WebPalette216()[180], qRgb(255, 0, 0));
    EXPECT_EQ(WebPalette216()[215], qRgb(255, 255, 255));

    // Many colours are brought down to at most 256.
    QImage many(64, 64, QImage::Format_RGB32);
    // Red and green together identify x and y, so all 4096 pixels differ in colour and the
    // reduction has real work to do.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            many.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    gif.Assign(many, TGIFColorReduction::Optimized);
    EXPECT_LE(gif.GlobalMap.size(), 256u);
    const QImage seen = ReadWithQt(gif.SaveToBytes(), "gif");
    ASSERT_EQ(seen.size(), QSize(64, 64));
    // Before the reduction this pixel had red 40 * 4 = 160 and green 20 * 4 = 80; the tolerance of
    // 24 allows for the nearest colour left in the map.
    const QRgb c = seen.pixel(40, 20);
    EXPECT_NEAR(qRed(c), 160, 24);
    EXPECT_NEAR(qGreen(c), 80, 24);
}

TEST(JpegImage, EncodesAtTheAskedQuality)
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, 128));
    const std::string fine = EncodeJpeg(image, 95);
    const std::string coarse = EncodeJpeg(image, 10);
    EXPECT_LT(coarse.size(), fine.size());

    const QImage seen = ReadWithQt(fine, "jpeg");
    ASSERT_EQ(seen.size(), QSize(40, 30));
    // Pixel (20, 10) was drawn with red 20 * 6 = 120 and green 10 * 8 = 80. JPEG loses detail even
    // at quality 95, hence a tolerance instead of equality.
    const QImage ours = DecodeJpeg(fine);
    ASSERT_EQ(ours.size(), QSize(40, 30));
    EXPECT_NEAR(qRed(ours.pixel(20, 10)), 120, 8);
    EXPECT_NEAR(qGreen(ours.pixel(20, 10)), 80, 8);
}

namespace {

// The smallest GIF: a 1 x 1 frame, on a screen of the given size.
std::string TinyGif(uint16_t screenWidth, uint16_t screenHeight)
{
    // The explicit length of 35 is needed because the data holds zero bytes, at the first of which
    // the string would otherwise end.
    std::string b("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                  "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                  35);
    // The screen size is two 16-bit numbers, low byte first: 16384 is 0x4000, stored as 00 40. The
    // frame further on keeps its 1 x 1 size, so only the screen grows.
    b[6] = char(screenWidth & 0xFF);
    b[7] = char(screenWidth >> 8);
    b[8] = char(screenHeight & 0xFF);
    b[9] = char(screenHeight >> 8);
    return b;
}

// A small picture saved by Qt in the format, its declared size then
// changed in the header at the given offsets.
std::string Declaring(const char* format, int width, int height)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    std::string b(data.constData(), size_t(data.size()));
    // A BMP header has its width at byte 18 and its height at byte 22, each 32 bits with the low
    // byte first: 9000 is 0x2328, stored as 28 23 00 00. For another format the size arguments
    // have no effect.
    if (std::string(format) == "BMP") {
        for (int i = 0; i < 4; ++i) {
            b[size_t(18 + i)] = char((uint32_t(width) >> (8 * i)) & 0xFF);
            b[size_t(22 + i)] = char((uint32_t(height) >> (8 * i)) & 0xFF);
        }
    }
    return b;
}

// A JPEG whose frame header declares the size.
std::string JpegDeclaring(int width, int height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    std::string b = EncodeJpeg(image, 80);
    // FF C0 opens the baseline frame header. Two marker bytes, two of length and one of precision
    // come first, so the height starts at offset 5 and the width at 7, high byte first, unlike GIF
    // and BMP.
    const size_t sof = b.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    b[sof + 5] = char(height >> 8);
    b[sof + 6] = char(height & 0xFF);
    b[sof + 7] = char(width >> 8);
    b[sof + 8] = char(width & 0xFF);
    return b;
}

std::string WriteTemp(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = (dir.path() + "/" + QString::fromStdString(name)).toStdString();
    // The QFile is destroyed on return, which flushes and closes it, so the caller can read the
    // path at once.
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly);
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
}

} // namespace

TEST(Picture, PicturesOverThePixelBudgetAreRefusedBeforeTheyAreBuilt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The two 9000 x 8000 files declare 72 million pixels but contain only a tiny picture, so the
    // refusal has to rest on the header.
    const Case over[] = {
        {"screen.gif", TinyGif(16384, 16384)}, // 35 bytes, a 1 GB screen
        {"big.jpg", JpegDeclaring(9000, 8000)},
        {"big.bmp", Declaring("BMP", 9000, 8000)},
    };
    for (const Case& c : over) {
        SCOPED_TRACE(c.name);
        TPicture picture;
        // Only EPictureTooLarge counts as the right refusal; a plain load is reported as a
        // failure, and another exception leaves the loop and fails the test.
        try {
            picture.LoadFromFile(WriteTemp(dir, c.name, c.bytes));
            ADD_FAILURE() << "loaded";
        } catch (const EPictureTooLarge& e) {
            EXPECT_NE(std::string(e.what()).find("Imagen demasiado grande"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(picture.Empty());
    }
    // The GIF class must refuse the size by itself, for callers that do not go through TPicture.
    TGIFImage gif;
    EXPECT_THROW(gif.LoadFromBytes(TinyGif(16384, 16384)), EPictureTooLarge);

    // Within the budget they load as before.
    const Case within[] = {
        {"small.gif", TinyGif(300, 200)},
        {"small.jpg", JpegDeclaring(16, 16)},
        {"small.bmp", Declaring("BMP", 8, 8)},
    };
    for (const Case& c : within) {
        SCOPED_TRACE(c.name);
        TPicture picture;
        picture.LoadFromFile(WriteTemp(dir, c.name, c.bytes));
        EXPECT_FALSE(picture.Empty());
        EXPECT_FALSE(picture.Image().isNull());
    }
}

TEST(Picture, AGifsFirstFrameIsComposedOnceAndAgainOnlyAfterAnEdit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPicture picture;
    picture.LoadFromFile(WriteTemp(dir, "two.gif", TwoFrames().SaveToBytes()));
    ASSERT_EQ(picture.GetKind(), TPicture::Kind::Gif);
    // The image has the size of the 6 x 5 screen, not that of the 4 x 3 first frame.
    const QImage first = picture.Image();
    EXPECT_EQ(first.size(), QSize(6, 5));
    EXPECT_EQ(first.pixel(1, 0), qRgb(0, 255, 0));
    // Equal cache keys mean that both QImages share the same data, which a second composing would
    // not give.
    EXPECT_EQ(picture.Image().cacheKey(), first.cacheKey()) << "the same image, not a new one";

    TPicture copy;
    copy.Assign(picture);
    EXPECT_EQ(copy.Image().pixel(1, 0), qRgb(0, 255, 0));

    // Pixels[1] is the pixel at (1, 0); going from index 1 to 2 turns it from green to blue.
    // GifEdited has to follow the change, as it tells the picture that its composed image is out
    // of date.
    picture.EditGif()->Frames[0].Pixels[1] = 2;
    picture.GifEdited();
    EXPECT_EQ(picture.Image().pixel(1, 0), qRgb(0, 0, 255));
    // The copy was taken before the edit and must not share the frames that were changed.
    EXPECT_EQ(copy.Image().pixel(1, 0), qRgb(0, 255, 0));
}

} // namespace gifImageTest
