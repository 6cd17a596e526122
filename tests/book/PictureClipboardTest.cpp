// Pictures copied to the clipboard: an image or a picture object travels as
// one-object selection data together with the picture itself, and reaches
// the system clipboard (offscreen here) as an image; a picture alone goes
// as an image; a picture object's own file is named only by a private copy.
#include "BookFakes.h"
#include "book/uNXHpicture.h"
#include "foundation/KoClipbrd.h"
#include "platform/Streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pictureClipboardTest {

namespace {

// Checks what copying a picture leaves on the clipboard. The tests write small one-colour files
// into a temporary directory, load them into a book or a bare TNXHpicture, copy, and read the
// result back as a QImage or as the CF_KOOBJECTS bytes that NativeData fetches. Those bytes are
// parsed strictly in order, so a read that takes too much or too little upsets the ones after it.
// The clipboard is shared by the whole process, so SetUp empties it before each test.
class PictureClipboardTest : public ::testing::Test, public BookTestBase {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes into a
        // directory that was not made.
        ASSERT_TRUE(dir.isValid());
        QGuiApplication::clipboard()->clear();
    }
    // A picture file of one colour (its format from the name).
    std::string PictureFile(const std::string& name, int w, int h)
    {
        const std::string path = (dir.path() + "/" + QString::fromStdString(name)).toStdString();
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 255));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method returns a string.
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    // Gives an empty string both when the clipboard holds nothing and when it holds no such
    // format, so a caller checks the size before parsing.
    static std::string NativeData()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data)
            return {};
        const QByteArray bytes = data->data(QString::fromLatin1(CF_KOOBJECTS));
        // The length is passed along because the data holds zero bytes, at which a plain C string
        // would end.
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    QTemporaryDir dir;
    TNXHset book;
};

} // namespace

TEST_F(PictureClipboardTest, AnImageGoesAsOneObjectDataAndAsAnImage)
{
    TNXHoggetto* image = book.AddImageFile(PictureFile("blue.bmp", 6, 4));
    ASSERT_NE(image, nullptr);
    image->CopyImageToClipboard();

    const QImage shown = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(shown.isNull());
    // The sides differ, so a swap of width and height would show.
    EXPECT_EQ(shown.size(), QSize(6, 4));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 255));

    TMemoryStream s(NativeData());
    // The order is a leading 3, the count of links, the count of images, each image as its type 5
    // and its record, then the picture object and the markup. Counts that later reads rely on are
    // fatal assertions.
    ASSERT_GT(s.Size(), 0);
    EXPECT_EQ(s.ReadInteger(), 3);
    EXPECT_EQ(s.ReadInteger(), 0); // no links
    ASSERT_EQ(s.ReadInteger(), 1); // the image
    EXPECT_EQ(s.ReadInteger(), 5);
    TNXHoggetto copy;
    copy.LoadFromStream(s);
    EXPECT_EQ(copy.Index(), image->Index());
    EXPECT_EQ(copy.ReadDataBytes(), image->ReadDataBytes());
    ASSERT_EQ(s.ReadInteger(), 1); // one embedded picture object numbered 1
    EXPECT_EQ(s.ReadInteger(), 16);
    EXPECT_EQ(s.ReadInteger(), 1);
    TNXHoggetto picture;
    picture.LoadFromStream(s);
    EXPECT_EQ(picture.Type(), 16);
    EXPECT_EQ(picture.Subtype(), RecPicture::Live);
    // The source is a plain image, yet the data holds a picture object around it: its main image
    // is the index of the image read above, and its size is the file's 6 by 4.
    EXPECT_EQ(picture.Rec().Get(RecPicture::MainImage), image->Index());
    EXPECT_EQ(picture.Rec().Get(RecPicture::Width), 6);
    EXPECT_EQ(picture.Rec().Get(RecPicture::UnscaledHeight), 4);
    EXPECT_EQ(s.ReadInteger(), 1);
    // Taking all that remains makes stray bytes at the end fail too. The mark ends in 1, the
    // number under which the picture object was written.
    std::string markup = s.ReadBytes(s.Remaining());
    EXPECT_EQ(markup, std::string("<Z S0 ><$FF000001>") + '\0');
}

TEST_F(PictureClipboardTest, APictureObjectCarriesItsImages)
{
    TNXHoggetto* main = book.AddImageFile(PictureFile("main.bmp", 5, 5));
    TNXHoggetto* hover = book.AddImageFile(PictureFile("hover.bmp", 3, 3));
    ASSERT_TRUE(main && hover);
    auto picture = MakeObject(&book, 16);
    picture->Assign(*main);
    picture->Rec().Set(RecPicture::HoverImage, hover->Index());
    picture->CopyImageToClipboard();
    // Comparing the whole list proves that exactly one message came. The copy goes ahead after it,
    // as the checks below show.
    EXPECT_EQ(messages.shown, std::vector<std::string>{"I:Mah.Occorre salvare oggetti reg?"})
        << "a picture object without its control on a page";

    // 5 by 5 is the main image; the hover image of 3 by 3 travels only in the native data.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(5, 5));
    TMemoryStream s(NativeData());
    EXPECT_EQ(s.ReadInteger(), 3);
    EXPECT_EQ(s.ReadInteger(), 0);
    ASSERT_EQ(s.ReadInteger(), 2);
    std::vector<int32_t> indexes;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.ReadInteger(), 5);
        TNXHoggetto image;
        image.LoadFromStream(s);
        indexes.push_back(image.Index());
    }
    // The main image is written first, then the hover image.
    EXPECT_EQ(indexes, (std::vector<int32_t>{main->Index(), hover->Index()}));
}

TEST_F(PictureClipboardTest, OtherTypesAreRefused)
{
    // Text put there beforehand shows that a refused copy does not even clear the clipboard.
    QGuiApplication::clipboard()->setText("kept");
    TNXHoggetto* style = book.FindObject(17, 0);
    style->CopyImageToClipboard();
    EXPECT_EQ(messages.shown, std::vector<std::string>{"E:Allowed only for immagine"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(PictureClipboardTest, APictureAloneGoesAsAnImage)
{
    TNXHpicture picture;
    picture.SetImageNameL(PictureFile("alone.png", 7, 2));
    // An empty picture copies nothing, so a failed load is caught here and not as a wrong size
    // below.
    ASSERT_FALSE(picture.Empty());
    picture.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(7, 2));

    // An empty picture leaves the clipboard alone.
    QGuiApplication::clipboard()->setText("kept");
    TNXHpicture empty;
    empty.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(PictureClipboardTest, AnOwnPictureIsNamedByAPrivateCopy)
{
    const std::string file = PictureFile("own.png", 4, 4);
    TNXHpicture own;
    own.SetImageNameL(file);
    auto picture = MakeObject(&book, 16);
    picture->InitAsNew();
    // With no image of the book, the own picture is the only one left to write, hence the image
    // count of 0 below.
    picture->Rec().Set(RecPicture::MainImage, -1);
    picture->SetOwnPicture(&own);
    TMemoryStream s;
    WriteClipboardObject(s, *picture);

    // The written block names the copy; the object itself keeps no path
    // that is deleted when the program ends.
    EXPECT_EQ(picture->GetAttribute("externalfile"), "");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), 3);
    EXPECT_EQ(s.ReadInteger(), 0); // no links
    EXPECT_EQ(s.ReadInteger(), 0); // no images
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadInteger(), 16);
    EXPECT_EQ(s.ReadInteger(), 1);
    TNXHoggetto written;
    written.LoadFromStream(s);
    const std::string copy = written.GetAttribute("externalfile");
    ASSERT_FALSE(copy.empty());
    // The copy has a path of its own, and IsOwnCopy tells it from the source file and from an
    // empty name.
    EXPECT_NE(copy, file);
    EXPECT_TRUE(SelectionFiles::IsOwnCopy(copy));
    EXPECT_FALSE(SelectionFiles::IsOwnCopy(file));
    EXPECT_FALSE(SelectionFiles::IsOwnCopy(""));
    EXPECT_EQ(SelectionFiles::MakeCopy(copy), copy) << "a copy is not copied again";
    TNXHpicture back;
    back.SetImageNameL(copy);
    EXPECT_EQ(back.Width(), 4);
}

} // namespace pictureClipboardTest
