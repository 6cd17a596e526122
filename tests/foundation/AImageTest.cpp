/*
 * Checks how a GIF is switched to transparent, how a graphic is saved as GIF or JPEG, and how the
 * image control loads a named file. Sample builds a small two-frame GIF, which the transparency
 * tests save to a scratch folder and load again, so that object and file start out equal. After a
 * call they compare the object in memory with a fresh load from disk, and in places with what Qt's
 * own reader sees. Write failures are provoked by file name, inside a fault scope that must exist
 * before the call it disturbs.
 */
#include "foundation/uAImage.h"
#include "platform/FileFaults.h"
#include "platform/GifImage.h"
#include "platform/Picture.h"

#include "TestEnv.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QImageReader>
#include <QFileInfo>

namespace aImageTest {

namespace {

// A 3 x 4 frame whose bottom-left pixel has colour index 2, a 5 x 1 frame
// that already has a graphic control with index 7.
TGIFImage Sample(bool secondHasControl = true)
{
    TGIFImage gif;
    gif.Width = 5;
    gif.Height = 4;
    // Eight entries, so the indexes used below, up to 7, all lie inside the map. Entry 2, for
    // example, is red 60, green 195.
    for (int i = 0; i < 8; ++i)
        gif.GlobalMap.push_back(qRgb(i * 30, 255 - i * 30, 0));
    TGIFFrame tall;
    tall.Width = 3;
    tall.Height = 4;
    // Rows run from the top, three pixels each, so the bottom row starts at position 3 * 3 = 9,
    // which holds the 2. The top-left pixel has index 0 and must stay opaque.
    tall.Pixels = {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 1, 1};
    TGIFFrame flat;
    flat.Width = 5;
    flat.Height = 1;
    // The leftmost pixel is 3, not 7: if the index is still 7 after a switch, it was kept and not
    // taken from the pixels.
    flat.Pixels = {3, 3, 4, 4, 5};
    if (secondHasControl) {
        TGIFGraphicControl g;
        g.TransparentIndex = 7;
        g.Delay = 10;
        flat.Extensions.push_back(g.Encode());
    }
    gif.Frames = {tall, flat};
    return gif;
}

TGIFGraphicControl ControlOf(const TGIFFrame& f)
{
    // A failed expectation does not end the test, so the next line needs its own null check and
    // falls back to a default control.
    EXPECT_NE(f.GraphicControl(), nullptr);
    return f.GraphicControl() ? TGIFGraphicControl::Decode(*f.GraphicControl()) : TGIFGraphicControl();
}

std::string Path(const QString& dir, const char* name) { return (dir + "/" + name).toStdString(); }

} // namespace

TEST(AImage, TransparencyIsSwitchedInEveryFrameAndWrittenToTheFile)
{
    const QString dir = tometest::newScratchSubdir("gif-transparent");
    const std::string file = Path(dir, "pic.gif");
    Sample().SaveToFile(file);
    TGIFImage gif;
    gif.LoadFromFile(file);

    SetGifTransparent(gif, file, true);
    EXPECT_FALSE(GifRewriting());
    TGIFImage onDisk;
    onDisk.LoadFromFile(file);
    // The loop runs over the object and the reloaded file, so a change made to one of them alone
    // fails.
    for (const TGIFImage* g : {&gif, &onDisk}) {
        ASSERT_EQ(g->Frames.size(), 2u);
        // The first frame had no control: it gets one, with its bottom-left colour.
        EXPECT_TRUE(ControlOf(g->Frames[0]).Transparent);
        EXPECT_EQ(ControlOf(g->Frames[0]).TransparentIndex, 2);
        // A frame one pixel high keeps its index; its other fields stay.
        EXPECT_TRUE(ControlOf(g->Frames[1]).Transparent);
        EXPECT_EQ(ControlOf(g->Frames[1]).TransparentIndex, 7);
        EXPECT_EQ(ControlOf(g->Frames[1]).Delay, 10);
        // One extension means that the control was changed in place and no second one was put
        // beside it.
        EXPECT_EQ(g->Frames[1].Extensions.size(), 1u);
    }
    // Another reader sees the bottom-left pixel clear.
    const QImage seen(QString::fromStdString(file));
    ASSERT_FALSE(seen.isNull());
    // Row 3 is the last of the four rows, where index 2 stands; pixel (0, 0) has index 0 and keeps
    // full alpha.
    EXPECT_EQ(qAlpha(seen.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(seen.pixel(0, 0)), 255);

    // Switching off clears the flag but leaves the control and its index 2 in the first frame.
    SetGifTransparent(gif, file, false);
    onDisk.LoadFromFile(file);
    EXPECT_FALSE(ControlOf(onDisk.Frames[0]).Transparent);
    EXPECT_FALSE(ControlOf(onDisk.Frames[1]).Transparent);
    EXPECT_EQ(ControlOf(onDisk.Frames[0]).TransparentIndex, 2);
}

TEST(AImage, TurningTransparencyOffAddsNoControl)
{
    const QString dir = tometest::newScratchSubdir("gif-opaque");
    const std::string file = Path(dir, "pic.gif");
    Sample(false).SaveToFile(file);
    TGIFImage gif;
    gif.LoadFromFile(file);
    SetGifTransparent(gif, file, false);
    TGIFImage onDisk;
    onDisk.LoadFromFile(file);
    for (const TGIFFrame& f : onDisk.Frames)
        EXPECT_TRUE(f.Extensions.empty());
}

TEST(AImage, AFailedRewriteLeavesTheFileAndReloadsFromIt)
{
    const QString dir = tometest::newScratchSubdir("gif-fault");
    const std::string file = Path(dir, "pic.gif");
    Sample(false).SaveToFile(file);
    // The whole content is kept, so that even a partly written file would show as a difference.
    const QByteArray before = tometest::readFile(QString::fromStdString(file));
    TGIFImage gif;
    gif.LoadFromFile(file);

    {
        // The scope ends with this block, so the fault is not in force for the checks and the call
        // that follow.
        platform::filefaults::Scope faults;
        platform::filefaults::FailCreate("pic.gif");
        EXPECT_NO_THROW(SetGifTransparent(gif, file, true));
    }
    EXPECT_EQ(tometest::readFile(QString::fromStdString(file)), before);
    // The two frames without a control show that the switch made in memory was dropped as well,
    // not just the file spared.
    ASSERT_EQ(gif.Frames.size(), 2u);
    EXPECT_EQ(gif.Frames[0].GraphicControl(), nullptr); // as read from the file
    EXPECT_FALSE(GifRewriting());

    // Where no file can be written or read, nothing raises either.
    EXPECT_NO_THROW(SetGifTransparent(gif, Path(dir, "missing/pic.gif"), true));
    EXPECT_FALSE(GifRewriting());
}

TEST(AImage, SaveGraphicAsWritesAGifWithItsTransparentColour)
{
    const QString dir = tometest::newScratchSubdir("save-gif");
    // White but for one blue pixel at the top left. Magenta is a colour the picture lacks, white
    // one that it has.
    QImage graphic(4, 2, QImage::Format_RGB32);
    graphic.fill(qRgb(255, 255, 255));
    graphic.setPixel(0, 0, qRgb(0, 0, 255));

    // A colour the picture lacks is added to the map.
    TPicture picture;
    std::string out;
    const std::string file = Path(dir, "a.gif");
    SaveGraphicAs(graphic, &picture, true, out, 75, file, qRgb(255, 0, 255), true);
    EXPECT_EQ(out, file);
    ASSERT_EQ(picture.GetKind(), TPicture::Kind::Gif);
    const TGIFImage& gif = *picture.Gif();
    const TGIFGraphicControl g = ControlOf(gif.Frames[0]);
    EXPECT_TRUE(g.Transparent);
    // The colour is looked up through the index, so the test does not depend on where in the map
    // it was added.
    EXPECT_EQ(gif.GlobalMap.at(g.TransparentIndex), qRgb(255, 0, 255));
    EXPECT_EQ(picture.Image().pixel(0, 0), qRgb(0, 0, 255));

    // A colour it has is made transparent where it stands.
    SaveGraphicAs(graphic, &picture, true, out, 75, file, qRgb(255, 255, 255), true);
    const QImage seen(QString::fromStdString(file));
    ASSERT_EQ(seen.size(), QSize(4, 2));
    EXPECT_EQ(qAlpha(seen.pixel(3, 1)), 0);
    // qRgb sets alpha to 255, so this also proves that the blue pixel stayed opaque.
    EXPECT_EQ(seen.pixel(0, 0), qRgb(0, 0, 255));

    // Without a picture only the file is written.
    const std::string plain = Path(dir, "b.gif");
    SaveGraphicAs(graphic, nullptr, true, out, 75, plain, 0, false);
    EXPECT_EQ(QImageReader(QString::fromStdString(plain)).format(), "gif");
}

TEST(AImage, SaveGraphicAsWritesAJpegOfTheQualityAsked)
{
    const QString dir = tometest::newScratchSubdir("save-jpeg");
    QImage graphic(32, 32, QImage::Format_RGB32);
    // Colours change from pixel to pixel, so that the quality has detail to cost. Blue wraps
    // round: at (31, 31) it is 961 % 256 = 193.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            graphic.setPixel(x, y, qRgb(x * 8, 255 - y * 8, (x * y) % 256));
    TPicture picture;
    std::string out;
    SaveGraphicAs(graphic, &picture, false, out, 90, Path(dir, "fine.jpg"), 0, false);
    EXPECT_EQ(picture.GetKind(), TPicture::Kind::Jpeg);
    EXPECT_EQ(picture.Width(), 32);
    SaveGraphicAs(graphic, nullptr, false, out, 5, Path(dir, "coarse.jpg"), 0, false);
    EXPECT_LT(QFileInfo(dir + "/coarse.jpg").size(), QFileInfo(dir + "/fine.jpg").size());
    EXPECT_EQ(QImageReader(dir + "/coarse.jpg").format(), "jpeg");

    // A file that cannot be written raises.
    platform::filefaults::Scope faults;
    platform::filefaults::FailCreate("nowhere.jpg");
    EXPECT_ANY_THROW(SaveGraphicAs(graphic, nullptr, false, out, 90, Path(dir, "nowhere.jpg"), 0, false));
}

TEST(AImage, TheControlShowsTheFileNamedAndReloadsOnlyForAnotherName)
{
    EXPECT_FALSE(PaletteScreen());
    const QString dir = tometest::newScratchSubdir("aimage");
    const std::string file = Path(dir, "pic.gif");
    Sample().SaveToFile(file);

    TAImage image;
    image.SetImageNameL(file);
    EXPECT_EQ(image.Picture().GetKind(), TPicture::Kind::Gif);
    EXPECT_EQ(image.size(), QSize(5, 4)); // sized to the picture

    // The same name again does not read the changed file.
    QImage other(9, 9, QImage::Format_RGB32);
    other.fill(Qt::red);
    // The new file is 9 wide and the old one 5, so the width tells which content the control
    // holds.
    TGIFImage bigger;
    bigger.Assign(other, TGIFColorReduction::Optimized);
    bigger.SaveToFile(file);
    image.SetImageNameL(file);
    EXPECT_EQ(image.Picture().Width(), 5);

    // An empty name clears the picture and counts as another name, so naming the same file
    // afterwards reads it again, now 9 wide.
    image.SetImageNameL("");
    EXPECT_TRUE(image.Picture().Empty());
    image.SetImageNameL(file);
    EXPECT_EQ(image.Picture().Width(), 9);

    // A file that is not a picture leaves the control empty.
    tometest::writeFile(dir + "/broken.gif", "GIF89a\x01");
    // The file has a GIF signature and one more byte. The load fails without raising, and the
    // control still reports the name it was given.
    image.SetImageNameL(Path(dir, "broken.gif"));
    EXPECT_TRUE(image.Picture().Empty());
    EXPECT_EQ(image.ImageNameL(), Path(dir, "broken.gif"));
}

} // namespace aImageTest
