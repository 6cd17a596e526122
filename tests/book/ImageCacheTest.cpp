// The book's picture cache and the pictures of images and picture objects.
#include "BookFakes.h"
#include "book/uNXHpicture.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHundo.h"
#include "platform/GifImage.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace imageCacheTest {

namespace {

// Tests the book's cache of decoded pictures, and how pictures are loaded, shown, made transparent
// and replaced. Tests either hand pictures to CachePicture directly or write small GIFs with
// MakeGif and let GetPicture fill the cache. When a picture leaves the cache, a registered control
// showing it is told to stop its animation and then to forget it. The book's MaxCacheImg bounds
// the cache, and messages collects what the user would be told.
class ImageCacheTest : public ::testing::Test, public BookTestBase {
protected:
    // Each test gets its own folder, removed with its files when the fixture is destroyed.
    QTemporaryDir dir;
    std::string Path(const std::string& name) const { return (dir.path() + "/" + QString::fromStdString(name)).toStdString(); }
};

// A picture control of a page, as the cache sees it.
struct FakePictureUser : TNXHpictureUser {
    // Not owned. The cache compares it with the picture it drops to find the controls concerned.
    const TNXHpicture* shown = nullptr;
    std::vector<std::string> calls;
    const TNXHpicture* ShownPicture() const override { return shown; }
    void StopAnimation() override { calls.push_back("stop"); }
    void ForgetPicture() override
    {
        calls.push_back("forget");
        // Cleared so that ShownPicture cannot hand out a pointer to a picture that is gone.
        shown = nullptr;
    }
};

// A GIF of the given frames, each a solid block of one colour index.
TGIFImage MakeGif(int w, int h, std::vector<uint8_t> frameColours, bool transparent = false)
{
    TGIFImage gif;
    gif.Width = w;
    gif.Height = h;
    // Frame colours are indexes into this map: 0 red, 1 green, 2 blue, 3 white.
    gif.GlobalMap = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (uint8_t c : frameColours) {
        TGIFFrame f;
        f.Width = w;
        f.Height = h;
        f.Pixels.assign(size_t(w * h), c);
        TGIFGraphicControl gc;
        gc.Delay = 5;
        gc.Transparent = transparent;
        // The transparent index is the frame's own colour, so with transparency on the whole frame
        // is see-through.
        gc.TransparentIndex = c;
        f.Extensions.push_back(gc.Encode());
        gif.Frames.push_back(f);
    }
    return gif;
}

// An image object with no file given, enough to serve as a key in the cache.
TNXHoggetto* AddImage(TNXHset& book)
{
    return book.NewObject(TOggettiHel::immagine);
}

} // namespace

TEST_F(ImageCacheTest, FullCacheDropsTheOldestAndItsControlsForgetIt)
{
    TNXHset book;
    book.MaxCacheImg = 3;
    std::vector<TNXHoggetto*> images;
    std::vector<TNXHpicture*> pictures;
    for (int i = 0; i < 4; ++i)
        images.push_back(AddImage(book));
    FakePictureUser first, other;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<TNXHpicture>();
        // The raw pointer is taken before the move, since ownership then passes to the book; it
        // serves for comparing later.
        pictures.push_back(p.get());
        book.CachePicture(images[size_t(i)], std::move(p));
    }
    first.shown = pictures[0];
    other.shown = pictures[1];
    book.AddImageControl(&first);
    book.AddImageControl(&first); // once only
    book.AddImageControl(&other);

    // The same image again keeps its one entry.
    book.CachePicture(images[0], std::make_unique<TNXHpicture>());
    // The second picture offered for image 0 is discarded, and the first stays, so pointers held
    // by controls remain good.
    EXPECT_EQ(book.CachedPictureCount(), 3);
    EXPECT_EQ(book.FindCachedPicture(images[0]), pictures[0]);

    // The cache is at its limit of 3 with images 0, 1 and 2, so image 3 pushes out image 0.
    // Neither the repeated CachePicture nor the lookup above renewed its age: the order is that of
    // first entry.
    book.CachePicture(images[3], std::make_unique<TNXHpicture>());
    EXPECT_EQ(book.CachedPictureCount(), 3);
    EXPECT_EQ(book.FindCachedPicture(images[0]), nullptr);
    EXPECT_NE(book.FindCachedPicture(images[3]), nullptr);
    // One call of each kind, although the control was added twice.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"stop", "forget"}));
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(other.shown, pictures[1]);

    // The control that forgot its picture is off the list: clearing the
    // cache asks only the other one.
    book.ClearImageCache();
    EXPECT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(other.calls, (std::vector<std::string>{"stop", "forget"}));
    EXPECT_EQ(book.CachedPictureCount(), 0);
}

TEST_F(ImageCacheTest, PictureJustCachedIsKeptWhateverTheLimit)
{
    TNXHset book;
    // With a limit of 0 a plain trim after adding would drop the new picture at once, and the
    // caller would be left with a dead pointer. So a survives its own call and goes only when b
    // comes in.
    book.MaxCacheImg = 0;
    TNXHoggetto* a = AddImage(book);
    TNXHoggetto* b = AddImage(book);
    auto pa = std::make_unique<TNXHpicture>();
    TNXHpicture* kept = pa.get();
    book.CachePicture(a, std::move(pa));
    EXPECT_EQ(book.FindCachedPicture(a), kept);
    book.CachePicture(b, std::make_unique<TNXHpicture>());
    EXPECT_EQ(book.FindCachedPicture(a), nullptr);
    EXPECT_NE(book.FindCachedPicture(b), nullptr);
}

TEST_F(ImageCacheTest, OnlyImagesAreCached)
{
    TNXHset book;
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    book.CachePicture(page, std::make_unique<TNXHpicture>());
    EXPECT_EQ(book.CachedPictureCount(), 0);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"E:What happens? Image cache bug?"}));
}

TEST_F(ImageCacheTest, ImageDecodedOnceAndReleasedWithTheImage)
{
    TNXHset book;
    const std::string file = Path("pic.gif");
    MakeGif(7, 5, {1}).SaveToFile(file);
    TNXHoggetto* image = book.AddImageFile(file);
    ASSERT_NE(image, nullptr);
    TNXHpicture* picture = image->GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 7);
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 7);
    EXPECT_EQ(image->Rec().Get(RecImage::Height), 5);
    // The same pointer again shows that the second call was served from the cache.
    EXPECT_EQ(image->GetPicture(), picture);
    EXPECT_TRUE(book.IsCachedGif(picture));

    // A picture object shows its main image's picture; deleting the image
    // drops the picture, and the picture object then shows nothing.
    auto shown = AddImmagineNew(book, {nullptr, image});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPicture(), picture);
    EXPECT_TRUE(shown->IsPictureOpaque());
    // From here on the local picture pointer is dangling and must not be followed.
    image->Delete();
    EXPECT_EQ(book.CachedPictureCount(), 0);
    EXPECT_EQ(shown->GetPicture(), nullptr);
    // Delete left the image in its slot; this empties the slot as well. The picture object must
    // show nothing in both states.
    book.EmptySlot(5, image->Index());
    EXPECT_EQ(shown->GetPicture(), nullptr);
    EXPECT_TRUE(shown->IsPictureOpaque());
}

TEST_F(ImageCacheTest, TransparentGifIsNotOpaque)
{
    const std::string file = Path("t.gif");
    MakeGif(4, 4, {2}, true).SaveToFile(file);
    TNXHpicture picture;
    picture.SetImageNameL(file);
    EXPECT_FALSE(picture.IsOpaque());
    // A failed load does not keep the earlier picture: the object becomes empty and loses its
    // name, and an empty picture counts as opaque.
    picture.SetImageNameL(Path("missing.gif"));
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.ImageNameL(), "");
    EXPECT_TRUE(picture.IsOpaque());
}

TEST_F(ImageCacheTest, TransparencySwitchNeverWritesTheUsersFile)
{
    TNXHset book;
    const std::string file = Path("own.gif");
    MakeGif(4, 4, {1}).SaveToFile(file);
    TMemoryStream before;
    before.LoadFromFile(file);

    TNXHpicture picture;
    picture.SetImageNameL(file);
    picture.SetGifTransparent(true, book);

    TMemoryStream after;
    after.LoadFromFile(file);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    // Fatal on purpose: if the name were still the user's file, the later switch would be tested
    // on the wrong file.
    ASSERT_NE(picture.ImageNameL(), file);
    EXPECT_EQ(QFileInfo(QString::fromStdString(picture.ImageNameL())).absolutePath(),
              QDir(QString::fromStdString(book.GetTempFolder())).absolutePath());
    EXPECT_FALSE(picture.IsOpaque());
    // A fresh object reads the file from disk, which shows that the transparency was written and
    // not just held in memory.
    TNXHpicture reread;
    reread.SetImageNameL(picture.ImageNameL());
    EXPECT_FALSE(reread.IsOpaque());

    // The copy in the book's folder is then written in place.
    const std::string copy = picture.ImageNameL();
    // The file already lies in the book's folder, so no second copy is made and the name stays.
    picture.SetGifTransparent(false, book);
    EXPECT_EQ(picture.ImageNameL(), copy);
    TNXHpicture again;
    again.SetImageNameL(copy);
    EXPECT_TRUE(again.IsOpaque());
}

TEST_F(ImageCacheTest, DisplayAnimatesGifsExceptAsBackground)
{
    const std::string file = Path("anim.gif");
    MakeGif(3, 3, {0, 1, 2}).SaveToFile(file);
    // Declared before the display, so it is destroyed after the display that points to it.
    TNXHpicture picture;
    picture.SetImageNameL(file);

    TAImageDisplay display;
    display.SetPicture(&picture);
    EXPECT_EQ(display.Picture().GetKind(), TPicture::Kind::Gif);
    EXPECT_TRUE(display.Animating());
    // The background setting stops a running animation, and taking it back starts it again without
    // setting the picture anew.
    display.SetShowAsSfondo(true);
    EXPECT_FALSE(display.Animating());
    display.SetShowAsSfondo(false);
    EXPECT_TRUE(display.Animating());
    display.SetPicture(nullptr);
    EXPECT_TRUE(display.Picture().Empty());
    EXPECT_FALSE(display.Animating());
}

TEST_F(ImageCacheTest, SaveAsBitmapAndReplaceContent)
{
    TNXHset book;
    const std::string small = Path("small.gif");
    const std::string large = Path("large.gif");
    MakeGif(4, 3, {1}).SaveToFile(small);
    MakeGif(9, 8, {2}).SaveToFile(large);
    TNXHoggetto* image = book.AddImageFile(small);
    ASSERT_NE(image, nullptr);

    // The extension asked for is replaced: "out.png" is written as "out.bmp".
    ASSERT_TRUE(image->SaveAsBitmap(Path("out.png")));
    QImage written(dir.path() + "/out.bmp", "BMP");
    EXPECT_EQ(written.size(), QSize(4, 3));
    // Colour index 1 of MakeGif is green.
    EXPECT_EQ(written.pixel(0, 0), qRgb(0, 255, 0));
    // Saving leaves no picture behind in the cache.
    EXPECT_EQ(book.CachedPictureCount(), 0);

    // The image takes the other's bytes; its old picture goes from the cache.
    image->GetPicture();
    auto source = book.CreateImageObject(large, false, 9, 8);
    ASSERT_NE(source.made, nullptr);
    EXPECT_TRUE(image->ReplaceContent(*source.made));
    EXPECT_EQ(book.CachedPictureCount(), 0);
    EXPECT_EQ(image->ReadDataBytes(), source.made->ReadDataBytes());
    EXPECT_EQ(image->GetPicture()->Width(), 9);
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 9);
    EXPECT_EQ(image->GetChangeStamp(), book.SaveCounter());

    // The replacement is one undo step that brings the old picture back.
    ASSERT_TRUE(book.UndoList().CanUndo());
    // Taken before the undo, which puts a copy in the object's place; afterwards the image is
    // looked up by index and the old pointer is not used.
    const int32_t index = image->Index();
    book.UndoList().Undo(); // the image object is replaced by its copy
    TNXHoggetto* back = book.FindObject(5, index);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPicture()->Width(), 4);
    EXPECT_FALSE(book.UndoList().CanUndo());

    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    EXPECT_FALSE(page->ReplaceContent(*source.made));
    EXPECT_EQ(messages.shown.back(), "I:ReplaceContent called improperly...");
}

// At 4 bytes a pixel, 16384 x 16384 makes 1,073,741,824 bytes, so the file's small size says
// nothing about the memory needed. The length 35 must be passed because the string contains zero
// bytes and would otherwise be cut at the first.
TEST_F(ImageCacheTest, APictureOverThePixelBudgetIsRefusedAndToldOncePerFile)
{
    // The smallest GIF on a screen of 16384 x 16384: 35 bytes for 1 GB.
    std::string gif("GIF89a\x00\x40\x00\x40\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                    35);
    const std::string path = Path("huge.gif");
    {
        // The inner block closes the file, and so flushes it, before a picture reads it.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gif.data(), qint64(gif.size()));
    }
    TNXHpicture picture;
    picture.SetImageNameL(path);
    EXPECT_TRUE(picture.Empty());
    picture.SetImageNameL(path); // asked again, as a page asks at every paint
    TNXHpicture other;
    other.SetImageNameL(path);
    EXPECT_TRUE(other.Empty());
    // Three loads through two picture objects give one message, so what was already told is
    // remembered outside the picture object.
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"E:Imagen demasiado grande (16384 x 16384 píxeles): " + path});
}

} // namespace imageCacheTest
