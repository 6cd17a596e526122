// The picture from the clipboard or a bitmap file: previews by format,
// metafiles saved as the bytes the clipboard holds, the image object made
// on OK, and file mode handing back the converted file.
#include "DialogFixture.h"
#include "dialogs/uImgFromClip.h"
#include "foundation/KoClipbrd.h"
#include "foundation/uAImage.h"
#include "platform/Metafile.h"

#include <QTabWidget>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

namespace imgFromClipTest {

namespace {

// Vertical bands four pixels wide: columns 0 to 3 are blue, 4 to 7 white, and so on. With just two
// colours, the picture fits a GIF palette without loss.
QImage Stripes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, (x / 4) % 2 ? qRgb(255, 255, 255) : qRgb(10, 20, 200));
    return image;
}

// An enhanced metafile header: record 1, bounds, a frame of 2540 x 1270
// hundredths of a millimetre (96 x 48 pixels), " EMF", padded to `size`.
QByteArray Emf(int size)
{
    // The buffer is at least 88 bytes whatever the size asked for, so the fixed header writes
    // below stay inside it. Emf(88) is therefore a header with no filler.
    QByteArray b(std::max(size, 88), '\0');
    // Stores a 32-bit value low byte first, independent of the byte order of the machine.
    auto put = [&b](int at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, 1);
    put(4, 88);
    put(24, 0);
    put(28, 0);
    // Left and top are 0, so right and bottom are the size itself. 2540 hundredths of a millimetre
    // is one inch, which is 96 pixels at 96 per inch; 1270 gives 48.
    put(32, 2540);
    put(36, 1270);
    b.replace(40, 4, " EMF");
    // A changing filler instead of zeros, so that a shifted or altered copy fails the byte
    // comparison in the tests.
    for (int i = 88; i < b.size(); ++i)
        b[i] = static_cast<char>(i * 7);
    return b;
}

// A null image or an empty byte array leaves its format off the clipboard, which is how a test
// offers a bitmap alone.
void PutClipboard(const QImage& image, const QByteArray& emf)
{
    auto* data = new QMimeData;
    if (!image.isNull())
        data->setImageData(image);
    if (!emf.isEmpty())
        data->setData(CF_ENHMETAFILE, emf);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

class ImgFromClipTest : public ::testing::Test {
protected:
    void SetUp() override { book.NewBook(); }
    TNXHset book;
};

TEST_F(ImgFromClipTest, ABitmapAloneIsPreviewedAsGifAtOnceAndBecomesTheImage)
{
    PutClipboard(Stripes(40, 20), {});
    TFimgFromClip dialog(nullptr, &book);
    dialog.show();
    EXPECT_FALSE(dialog.PanelWarn->isVisible());
    EXPECT_TRUE(dialog.RBbitmap->isChecked());
    // Nothing is clicked between show and this call, so opening the dialog alone must have made
    // the file.
    const std::string result = dialog.ResultFile();
    ASSERT_FALSE(result.empty());
    // rfind from position 0 can match only at the very start, so a result of 0 means the path
    // begins with the temporary folder.
    EXPECT_EQ(result.rfind(book.GetTempFolder(), 0), 0u);
    EXPECT_EQ(tometest::readFile(QString::fromStdString(result)).left(3), "GIF");
    EXPECT_EQ(dialog.LabelSize->text().toLongLong(), QFileInfo(QString::fromStdString(result)).size());
    // There is no source file to measure here: the label shows twice the 40 x 20 = 800 pixels.
    EXPECT_EQ(dialog.LabelSrcSize->text(), QStringLiteral("1600"));
    // JPG at a quality: the file changes kind.
    dialog.RBjpg->setChecked(true);
    EXPECT_EQ(tometest::readFile(QString::fromStdString(dialog.ResultFile())).left(2), QByteArray("\xFF\xD8"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(result))) << "the earlier result is gone";
    dialog.BOk->click();
    EXPECT_EQ(dialog.result(), 1);
    auto* image = static_cast<TNXHoggetto*>(dialog.property("ClipImage").value<void*>());
    ASSERT_NE(image, nullptr);
    // A registered image belongs to the book. Only an unregistered one is left to the caller, so
    // the pointer takes it in that case alone; otherwise it would be deleted twice.
    std::unique_ptr<TNXHoggetto> owned(image->Registered() ? nullptr : image);
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 40);
    EXPECT_EQ(image->ReadDataBytes().substr(0, 2), std::string("\xFF\xD8"));
}

TEST_F(ImgFromClipTest, AMetafileIsOfferedAndKeptAsItsBytes)
{
    const QByteArray emf = Emf(120000);
    PutClipboard(Stripes(30, 10), emf);
    TFimgFromClip dialog(nullptr, &book);
    dialog.show();
    EXPECT_TRUE(dialog.PanelWarn->isVisible());
    EXPECT_TRUE(dialog.RBemf->isEnabled());
    // PutClipboard offers just the enhanced format, so the other metafile choice stays disabled.
    EXPECT_FALSE(dialog.RBwmf->isEnabled());
    EXPECT_TRUE(dialog.RBbitmap->isChecked());
    dialog.RBemf->setChecked(true);
    // The import options go away because the metafile's bytes are written out without conversion.
    EXPECT_FALSE(dialog.PanelImport->isVisible());
    ASSERT_FALSE(dialog.ResultFile().empty());
    EXPECT_EQ(tometest::readFile(QString::fromStdString(dialog.ResultFile())), emf);
    EXPECT_EQ(dialog.LabelSrcSize2->text(), QStringLiteral("120000"));
    EXPECT_TRUE(dialog.RBemf->styleSheet().contains("red"));
    // Back to the bitmap: the metafile's size stays the source size.
    dialog.RBbitmap->setChecked(true);
    EXPECT_EQ(dialog.LabelSrcSize->text(), QStringLiteral("120000"));
    dialog.RBemf->setChecked(true);
    dialog.BOk->click();
    auto* image = static_cast<TNXHoggetto*>(dialog.property("ClipImage").value<void*>());
    ASSERT_NE(image, nullptr);
    std::unique_ptr<TNXHoggetto> owned(image->Registered() ? nullptr : image);
    EXPECT_EQ(image->ReadDataBytes(), emf.toStdString());
    // Ten times its size in pixels, kept to 16 bits.
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 960);
    EXPECT_EQ(image->Rec().Get(RecImage::Height), 480);
}

TEST_F(ImgFromClipTest, MetafileSizesTable)
{
    struct Case {
        QByteArray bytes;
        int w, h;
    } cases[] = {
        {Emf(88), 96, 48},
        {QByteArray::fromStdString(BitmapToPlaceableMetafile(Stripes(8, 8), 50, 25, 96)), 50, 25},
        {QByteArray("not a metafile at all, just some bytes that go on and on and on and on and on and on."), 0, 0},
        {QByteArray(), 0, 0},
    };
    // The byte count is printed on failure to tell which row of the table went wrong. Bytes that
    // are no metafile, or none at all, must measure 0 x 0.
    for (const Case& c : cases) {
        const TMetafilePixels p = MetafilePixelSize(c.bytes.toStdString());
        EXPECT_EQ(p.width, c.w) << c.bytes.size();
        EXPECT_EQ(p.height, c.h) << c.bytes.size();
    }
}

TEST_F(ImgFromClipTest, FileModeHandsBackTheConvertedFileAndCancelDeletesIt)
{
    const std::string folder = dialogfixture::Folder("clipfile");
    const std::string bmp = folder + "plug.bmp";
    Stripes(12, 9).save(QString::fromStdString(bmp));
    {
        TFimgFromClip dialog(nullptr, &book);
        // Set before show, because a file named here makes the dialog work on that file instead of
        // the clipboard.
        dialog.setProperty("InputFile", QString::fromStdString(bmp));
        dialog.show();
        EXPECT_EQ(dialog.TSclip->tabText(0), QStringLiteral("Plugin"));
        EXPECT_FALSE(dialog.PanelWarn->isVisible());
        dialog.BOk->click();
        // The same property carries the answer: the BMP path goes in and the path of the new GIF
        // comes out. No image object is made in this mode.
        const std::string out = dialog.property("InputFile").toString().toStdString();
        EXPECT_NE(out, bmp);
        EXPECT_EQ(dialog.property("ClipImage").value<void*>(), nullptr);
        EXPECT_EQ(tometest::readFile(QString::fromStdString(out)).left(3), "GIF");
        // After OK the converted file is left to the caller, so the test removes it.
        QFile::remove(QString::fromStdString(out));
    }
    // Kept outside the block so that the path can be checked once the dialog is destroyed.
    std::string left;
    {
        TFimgFromClip dialog(nullptr, &book);
        dialog.setProperty("InputFile", QString::fromStdString(bmp));
        dialog.show();
        left = dialog.ResultFile();
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(left)));
        dialog.BAnnulla->click();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(left)));
}

} // namespace

} // namespace imgFromClipTest
