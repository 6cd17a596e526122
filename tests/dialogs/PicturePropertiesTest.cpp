// Picture properties: the resampler and the size formulas as tables, then
// the dialog on pictures of a small book: alignment shown, resampling to
// the shown size, a new picture from a loose image, a chosen but unapplied
// replacement, and the changes after save and reload.
#include "DialogFixture.h"

#include "book/uNXHpicture.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3propImm.h"
#include "dialogs/uPictureResample.h"
#include "convert/u3ScegliApriHtml.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace picturePropertiesTest {

using namespace dialogfixture;

TEST(PictureResampleTest, BellFilterAndIntermediateSizes)
{
    // The filter is 0.75 - t² up to 0.5 from the centre and (1.5 - |t|)² / 2 from there to 1.5,
    // then zero. For 0.75 that is 0.5625 / 2 = 0.28125. These values are exact in binary, so they
    // can be compared as doubles.
    const struct {
        double t, value;
    } bell[] = {{0, 0.75}, {0.25, 0.6875}, {-0.25, 0.6875}, {0.75, 0.28125}, {1.25, 0.03125}, {1.5, 0}, {2, 0}};
    for (const auto& c : bell)
        EXPECT_DOUBLE_EQ(BellFilter(c.t), c.value) << c.t;

    // Each side is taken separately as the smaller of the source and twice the target. In the last
    // row 1000 shrinks to 2 * 10 = 20, while the height stays 10 because the target's 100 is
    // larger.
    const struct {
        QSize source, target, middle;
    } sizes[] = {
        {{400, 300}, {100, 75}, {200, 150}}, // reduced to twice the target first
        {{150, 150}, {100, 100}, {150, 150}}, // already within twice
        {{50, 40}, {100, 80}, {50, 40}},     // growing keeps the source
        {{1000, 10}, {10, 100}, {20, 10}},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(ResampleIntermediateSize(c.source, c.target), c.middle);
}

TEST(PictureResampleTest, FilteredHalvingMatchesTheHandComputedWeights)
{
    // Pixels 0, 0, 255, 255 halved: the first target pixel is centred at
    // 0.5; its six taps (edge pixels repeated) weigh 1/32, 9/32, 22/32,
    // 22/32, 9/32, 1/32 of 2, so it takes (9 + 1) / 64 of 255 = 39.84.
    QImage row(4, 1, QImage::Format_RGB32);
    const int grey[] = {0, 0, 255, 255};
    for (int x = 0; x < 4; ++x)
        row.setPixel(x, 0, qRgb(grey[x], grey[x], grey[x]));
    const QImage half = ResampleBell(row, {2, 1});
    ASSERT_EQ(half.size(), QSize(2, 1));
    // 39.84 rounds to 40. The second pixel is the mirror case, 54/64 of 255 = 215.16, so the two
    // add up to 255 and show that the weights are evenly spread.
    EXPECT_EQ(qRed(half.pixel(0, 0)), 40);
    EXPECT_EQ(qRed(half.pixel(1, 0)), 215);

    // One colour stays that colour at any size.
    QImage flat(37, 23, QImage::Format_RGB32);
    flat.fill(qRgb(10, 120, 200));
    // Covers shrinking, the unchanged size and growing, with odd sides that do not divide evenly.
    // Weights that did not add up to one would shift the colour at the edges first.
    for (QSize target : {QSize(5, 3), QSize(37, 23), QSize(80, 41)}) {
        const QImage out = ResamplePicture(flat, target);
        ASSERT_EQ(out.size(), target);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y) | 0xFF000000u, qRgb(10, 120, 200));
    }
    // A target without width gives a null image, which callers have to check for before they use
    // the result.
    EXPECT_TRUE(ResamplePicture(flat, {0, 5}).isNull());
}

TEST(PictureResampleTest, PercentFormulasRoundDownAndClampTo16Bits)
{
    // Each row goes from the typed value to pixels and back. Both directions divide whole numbers
    // and drop the rest, so the trip can lose: 33 % of 10 is 3 pixels, and 3 of 10 shows as 30 %.
    const struct {
        int value, natural;
        bool percent;
        int displayed, shownBack;
    } cases[] = {
        {50, 101, true, 50, 49},       // 50 % of 101 is 50; 50 of 101 shows 49 %
        {100, 200, true, 200, 100},
        {33, 10, true, 3, 30},
        {120, 0, true, 120, 120},      // no natural size: no percentage
        {40000, 0, false, 32767, 32767},
        {1000, 30000, true, 32767, 109}, // 10 times 30000 passes 16 bits
        {-5, 10, false, 0, 0},
    };
    for (const auto& c : cases) {
        const int displayed = DisplayedPictureSize(c.value, c.natural, c.percent);
        EXPECT_EQ(displayed, c.displayed) << c.value << "/" << c.natural;
        EXPECT_EQ(ShownPictureSize(displayed, c.natural, c.percent), c.shownBack) << c.value << "/" << c.natural;
    }
}

namespace {

// A picture file written as the program writes them.
std::string PropPictureFile(const std::string& folder, const char* name, QSize size, bool gif)
{
    QImage image(size, QImage::Format_RGB32);
    // Red follows the column and green the row, so in small images each pixel has its own colour
    // and a preview can be checked against one known pixel.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    std::string written;
    // SaveGraphicAs reports the path it wrote through `written`, and that path is returned instead
    // of the one put together here. The flag chooses GIF; the tests that pass false name a .jpg.
    SaveGraphicAs(image, nullptr, gif, written, 80, folder + name, 0, false);
    return written;
}

} // namespace

class PicturePropertiesTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs before the folder is asked for, and leaving it out would leave the
        // tests without the book and editor they use.
        LinkDialogFixture::SetUp();
        folder = Folder("propimm");
    }
    TNXHoggetto* AlbumImage(const char* name, QSize size, bool gif)
    {
        const std::string path = PropPictureFile(folder, name, size, gif);
        TNXHset::TImportResult made = book.CreateImageObject(path, false, size.width(), size.height());
        // The result owns the new object until release(). Register then puts it in the book, which
        // keeps it from there on, so the tests hold a plain pointer and must not delete it.
        TNXHoggetto* image = made.made.release();
        image->Register();
        return image;
    }
    // Builds a picture at its natural size, with the unscaled and the shown sizes both copied from
    // the image, so a dialog opened on it starts at 100 %. The low resolution and hover images are
    // -1, meaning none.
    TNXHoggetto* PictureOf(TNXHoggetto* image, int align)
    {
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        r.Set(RecPicture::MainImage, image->Index());
        r.Set(RecPicture::LowResImage, -1);
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Align, static_cast<uint8_t>(align));
        r.Set(RecPicture::UnscaledWidth, image->Rec().Get(RecImage::Width));
        r.Set(RecPicture::UnscaledHeight, image->Rec().Get(RecImage::Height));
        r.Set(RecPicture::Width, image->Rec().Get(RecImage::Width));
        r.Set(RecPicture::Height, image->Rec().Get(RecImage::Height));
        return picture;
    }
    // The book saved under `name` and read again into `again`: the picture
    // object of that index there (null when missing).
    TNXHoggetto* Reloaded(TNXHset& again, const char* name, int32_t pictureIndex)
    {
        // Loading is tried after a save that worked, so null can mean a failed save, a failed load
        // or a missing object. The picture returned belongs to `again`, which must outlive the
        // pointer.
        const std::string path = folder + name;
        if (!SaveBook(book, path, 2, false) || !LoadBook(again, path))
            return nullptr;
        return again.FindObject(16, pictureIndex);
    }
    std::string folder;
};

TEST_F(PicturePropertiesTest, AlignmentByteChoosesThePosition)
{
    TNXHoggetto* image = AlbumImage("a.gif", {20, 10}, true);
    // Bytes 3, 4 and 5 are the three positions of the group. 6 and 252 have no button of their own
    // and show as the middle one, item 1, while 254 makes the picture float and hides the group.
    const struct {
        int align, item;
        bool floating;
    } cases[] = {{3, 0, false}, {4, 1, false}, {5, 2, false}, {6, 1, false}, {252, 1, false}, {254, 1, true}};
    for (const auto& c : cases) {
        TFPropImm d(nullptr, &editor);
        d.SetPictureObject(PictureOf(image, c.align));
        ASSERT_TRUE(d.Fill());
        EXPECT_EQ(d.Rallinea->ItemIndex(), c.item) << c.align;
        EXPECT_EQ(d.Floating(), c.floating) << c.align;
        // The dialog is never shown here, so isVisible() would be false for all its parts.
        // isVisibleTo asks whether the part would appear if the dialog did.
        EXPECT_EQ(d.Rallinea->isVisibleTo(&d), !c.floating) << c.align;
        EXPECT_EQ(d.EditXX->text(), QStringLiteral("20"));
    }
}

TEST_F(PicturePropertiesTest, AFloatingPicturesPlaceIsShownChangedAndKeptAfterReload)
{
    TNXHoggetto* image = AlbumImage("flota.gif", {20, 10}, true);
    TNXHoggetto* picture = PictureOf(image, 255);
    // The percentage byte decides how a place is read: 0 means that the pixel field counts,
    // another value is the place in percent. The picture therefore starts 33 pixels from the left
    // and 20 % down, one axis of each kind.
    picture->Rec().Set(RecPicture::FloatLeftPercent, static_cast<uint8_t>(0));
    picture->Rec().Set(RecPicture::FloatLeft, 33);
    picture->Rec().Set(RecPicture::FloatTopPercent, static_cast<uint8_t>(20));
    picture->Rec().Set(RecPicture::FloatTop, 0);
    // The dialog's OK and the save store the picture, which replaces its
    // object: it is found again by its id.
    const int32_t pictureId = picture->GetId(), pictureIndex = picture->Index();
    {
        TFPropImm d(nullptr, &editor);
        d.SetPictureObject(picture);
        ASSERT_TRUE(d.Fill());
        EXPECT_TRUE(d.PanelFloat->isVisibleTo(&d));
        EXPECT_FALSE(d.Rallinea->isVisibleTo(&d));
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral(" (flotante)")));
        EXPECT_EQ(d.EditLeft->text(), QStringLiteral("33"));
        EXPECT_FALSE(d.CBpercentL->isChecked());
        EXPECT_EQ(d.EditTop->text(), QStringLiteral("20"));
        EXPECT_TRUE(d.CBpercentT->isChecked());
        // The author puts it at 40 % from the left and 120 pixels down.
        d.CBpercentL->setChecked(true);
        d.EditLeft->setText(QStringLiteral("40"));
        // The unit is switched before the number is typed, on both axes, so the typed value is the
        // last thing the field receives.
        d.CBpercentT->setChecked(false);
        d.EditTop->setText(QStringLiteral("120"));
        d.BOk->click();
        EXPECT_EQ(d.result(), 1);
    }
    TNXHset again;
    TNXHoggetto* reloaded = Reloaded(again, "flotante.nxh", pictureIndex);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->IsFloating());
    const TObjectRecord& r = reloaded->Rec();
    EXPECT_EQ(r.Get(RecPicture::FloatLeftPercent), 40);
    // Changing to pixels has to clear the percentage byte. Were 20 left there, the 120 would be
    // stored but not used.
    EXPECT_EQ(r.Get(RecPicture::FloatTopPercent), 0);
    EXPECT_EQ(r.Get(RecPicture::FloatTop), 120);

    // Reopened: the fields show the new place; OK without a change keeps
    // it, and a percentage beyond a byte is held at 255.
    picture = book.FindObjectById(pictureId);
    ASSERT_NE(picture, nullptr);
    TFPropImm d(nullptr, &editor);
    d.SetPictureObject(picture);
    ASSERT_TRUE(d.Fill());
    EXPECT_EQ(d.EditLeft->text(), QStringLiteral("40"));
    EXPECT_TRUE(d.CBpercentL->isChecked());
    EXPECT_EQ(d.EditTop->text(), QStringLiteral("120"));
    EXPECT_FALSE(d.CBpercentT->isChecked());
    // The percentage is kept in one byte, so 900 is held at 255. Cutting it to its low byte would
    // give 132, a wrong place that looks valid.
    d.EditLeft->setText(QStringLiteral("900"));
    d.BOk->click();
    picture = book.FindObjectById(pictureId);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Rec().Get(RecPicture::FloatLeftPercent), 255);
    // The untouched axis must come through this second OK with its 120 pixels.
    EXPECT_EQ(picture->Rec().Get(RecPicture::FloatTop), 120);
    EXPECT_TRUE(picture->IsFloating());
}

TEST_F(PicturePropertiesTest, StretchFitsEveryPreviewToItsBox)
{
    TNXHoggetto* image = AlbumImage("estira.gif", {20, 10}, true);
    TFPropImm d(nullptr, &editor);
    d.SetPictureObject(PictureOf(image, 4));
    ASSERT_TRUE(d.Fill());
    // The box is far larger than the picture of 20 by 10, so its far corner stays empty until the
    // picture is stretched. The two shapes differ as well: reaching the corner takes 10 times the
    // width and 15 times the height.
    d.DisplayImg->resize(200, 150);
    // The box's far corner: the window's background, or, stretched, the
    // picture's own last pixel.
    const auto corner = [&d] {
        // Draws the widget again at each call, so the result follows the current setting. The
        // pixel is taken a little inside the corner to keep clear of the very edge.
        const QImage shown = d.DisplayImg->grab().toImage();
        return shown.pixel(shown.width() - 2, shown.height() - 2);
    };
    const QRgb background = corner();
    d.CBstretch->setChecked(true);
    // One check box drives the previews of several tabs, so each display is asked and its name
    // printed if it was left out.
    for (TNXHpictureDisplay* shown : {d.DisplayImg, d.DisplayImg1, d.DisplayLow, d.DisplayOver, d.DisplayDop})
        EXPECT_TRUE(shown->Stretch()) << shown->objectName().toStdString();
    const QRgb last = image->GetPicture()->Image().pixel(19, 9);
    const QRgb stretched = corner();
    EXPECT_NE(stretched, background);
    // Enlarging may blend neighbouring pixels, so the colour has to come near the picture's last
    // pixel without being equal to it.
    EXPECT_NEAR(qRed(stretched), qRed(last), 8);
    EXPECT_NEAR(qGreen(stretched), qGreen(last), 8);
    EXPECT_NEAR(qBlue(stretched), qBlue(last), 8);
    d.CBstretch->setChecked(false);
    EXPECT_FALSE(d.DisplayImg->Stretch());
    EXPECT_EQ(corner(), background);
}

TEST_F(PicturePropertiesTest, ResamplingAJpegMakesAnImageOfTheShownSizeThatStaysAfterReload)
{
    TNXHoggetto* image = AlbumImage("foto.jpg", {400, 300}, false);
    TNXHoggetto* picture = PictureOf(image, 4);
    // Counted after the original was registered, so images + 1 below stands for the resampled
    // image alone.
    const int images = book.LiveObjectCount(5);
    TFPropImm d(nullptr, &editor);
    d.SetPictureObject(picture);
    ASSERT_TRUE(d.Fill());
    d.CBpercent->setChecked(true);
    EXPECT_EQ(d.EditX->text(), QStringLiteral("100"));
    // 25 % of 400 by 300 is 100 by 75, the size the new image must have. The fields then return to
    // 100 %, because the percentages now refer to the new image; left at 25 they would shrink it a
    // second time.
    d.EditX->setText(QStringLiteral("25"));
    d.EditY->setText(QStringLiteral("25"));
    d.BResample->click();
    ASSERT_NE(d.Image(), image);
    EXPECT_EQ(d.Image()->GetPicture()->Width(), 100);
    EXPECT_EQ(d.Image()->GetPicture()->Height(), 75);
    EXPECT_EQ(d.EditX->text(), QStringLiteral("100"));
    EXPECT_EQ(d.EditY->text(), QStringLiteral("100"));
    EXPECT_EQ(d.EditXX->text(), QStringLiteral("100"));
    d.BOk->click();
    EXPECT_EQ(d.result(), 1);
    // The old image stays in the album; the picture shows the new one.
    EXPECT_FALSE(image->IsFree());
    EXPECT_EQ(book.LiveObjectCount(5), images + 1);
    const int32_t shown = picture->Rec().Get(RecPicture::MainImage);
    EXPECT_NE(shown, image->Index());
    TNXHset again;
    TNXHoggetto* reloaded = Reloaded(again, "resampled.nxh", picture->Index());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->Rec().Get(RecPicture::MainImage), shown);
    EXPECT_EQ(reloaded->Rec().Get(RecPicture::Width), 100);
    EXPECT_EQ(reloaded->Rec().Get(RecPicture::Height), 75);
    // The natural size must follow the new image too. With the old 400 kept, the 100 pixels shown
    // would read as 25 % when the dialog is opened again.
    EXPECT_EQ(reloaded->Rec().Get(RecPicture::UnscaledWidth), 100);
    EXPECT_EQ(reloaded->Rec().Get(RecPicture::SizeInPercent), 1);
    TNXHoggetto* newImage = again.FindObject(5, shown);
    ASSERT_TRUE(newImage && newImage->GetPicture());
    EXPECT_EQ(newImage->GetPicture()->Width(), 100);
    // The resampled image keeps the kind of its source, so a photograph is still a JPEG after the
    // save.
    EXPECT_EQ(newImage->GetPicture()->GetKind(), TPicture::Kind::Jpeg);
}

TEST_F(PicturePropertiesTest, ResamplingABitmapChangesNothing)
{
    QImage bitmap(64, 32, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    ASSERT_TRUE(bitmap.save(QString::fromStdString(folder + "b.bmp")));
    TNXHset::TImportResult made = book.CreateImageObject(folder + "b.bmp", false, 64, 32);
    TNXHoggetto* image = made.made.release();
    image->Register();
    TFPropImm d(nullptr, &editor);
    d.SetPictureObject(PictureOf(image, 4));
    ASSERT_TRUE(d.Fill());
    // Asks for a size that differs from the 64 pixels of the image, so that a resampling would
    // have something to do. The same image object must still be there afterwards.
    d.EditX->setText(QStringLiteral("16"));
    d.BResample->click();
    EXPECT_EQ(d.Image(), image);
}

TEST_F(PicturePropertiesTest, NewPictureFromALooseImageRegistersItAtOk)
{
    const std::string path = PropPictureFile(folder, "clip.gif", {30, 20}, true);
    TNXHset::TImportResult made = book.CreateImageObject(path, false, 30, 20);
    // Stays the owner while the dialog is open, so the image is freed if the test stops before OK
    // has put it in the book.
    std::unique_ptr<TNXHoggetto> loose = std::move(made.made);
    TFPropImm d(nullptr, &editor);
    d.SetSourceImage(loose.get());
    ASSERT_TRUE(d.Fill());
    // An image not in the book cannot be replaced everywhere.
    EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TSsostituisci)));
    EXPECT_EQ(d.Rallinea->ItemIndex(), 1);
    d.EditAlt->setText(QStringLiteral("Una foto con un texto alternativo demasiado largo"));
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    // The new picture comes back as a void pointer in a property, and the caller has to take it
    // over. A void pointer carries no type, so the cast must name the very type that was stored.
    std::unique_ptr<TNXHoggetto> picture(static_cast<TNXHoggetto*>(d.property("PictureObject").value<void*>()));
    ASSERT_TRUE(picture);
    // Checked before release(): an image that was not in the book would have no owner after the
    // next line.
    ASSERT_TRUE(loose->Registered());
    TNXHoggetto* image = loose.release(); // the book keeps it now
    EXPECT_EQ(picture->Type(), 16);
    EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), image->Index());
    // The middle position shown for a new picture is stored as byte 4, the same pairing that an
    // existing picture shows.
    EXPECT_EQ(picture->Rec().Get(RecPicture::Align), 4);
    EXPECT_EQ(picture->Rec().Get(RecPicture::Width), 30);
    EXPECT_EQ(picture->Rec().Get(RecPicture::LowResImage), -1);
    EXPECT_EQ(picture->Rec().Get(RecPicture::AltText), "Una foto con un texto alternativ"); // 32 characters
}

TEST_F(PicturePropertiesTest, OkWithAChosenButUnappliedReplacementAsksFirst)
{
    TNXHoggetto* image = AlbumImage("viejo.gif", {20, 10}, true);
    TNXHoggetto* picture = PictureOf(image, 4);
    // No comes first because Yes changes the shared image for good: the first pass still expects
    // 20 pixels, the second finds 48.
    for (int answer : {platform::msgresult::No, platform::msgresult::Yes}) {
        TFPropImm d(nullptr, &editor);
        d.SetPictureObject(picture);
        ASSERT_TRUE(d.Fill());
        const std::string path = PropPictureFile(folder, answer == platform::msgresult::Yes ? "n1.gif" : "n2.gif",
                                                 {48, 24}, true);
        d.SetCandidate(book.CreateImageObject(path, false, 48, 24).made.release());
        // A new answerer for each pass, set up before the click, so that shown() counts the
        // questions of this pass alone. Exactly one is expected.
        platform::MessageBoxAnswerer answers;
        answers.answerNext(answer);
        d.BOk->click();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text, "Remplazar?");
        const bool replaced = answer == platform::msgresult::Yes;
        EXPECT_EQ(image->Rec().Get(RecImage::Width), replaced ? 48 : 20);
        EXPECT_EQ(picture->Rec().Get(RecPicture::Width), replaced ? 48 : 20);
        // The replacement goes into the existing image object, so the picture keeps its index and
        // its size follows. After No, both the image and the picture keep their 20 pixels.
        EXPECT_EQ(picture->Rec().Get(RecPicture::MainImage), image->Index());
    }
}

namespace {

// The insert-picture dialog answering one loose image.
class PropFakePictures : public QDialog {
public:
    PropFakePictures(TNXHoggetto* answer, QWidget* parent) : QDialog(parent), m_answer(answer) {}
    // Returns at once without an event loop, so the button that opens this dialog does not block
    // the test. The answer is left in the property where the caller looks for the chosen image.
    int exec() override
    {
        setProperty("ChosenObject", QVariant::fromValue(static_cast<void*>(m_answer)));
        return Accepted;
    }

private:
    // Not owned: the image has to outlive this dialog, which is gone before OK registers the
    // image.
    TNXHoggetto* m_answer;
};

} // namespace

TEST_F(PicturePropertiesTest, ARolloverPictureIsRegisteredAtOkAndKeptAfterReload)
{
    TNXHoggetto* image = AlbumImage("base.gif", {20, 10}, true);
    TNXHoggetto* picture = PictureOf(image, 4);
    const std::string path = PropPictureFile(folder, "encima.gif", {24, 12}, true);
    TNXHoggetto* over = book.CreateImageObject(path, false, 24, 12).made.release();
    ASSERT_TRUE(over);
    DialogFactories::Register("TFimmagini", [over](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<PropFakePictures>(over, parent);
    });
    {
        TFPropImm d(nullptr, &editor);
        d.SetPictureObject(picture);
        // Set before Fill, which then opens on the rollover tab. The label there is visible while
        // no rollover image is chosen and goes away after the choice.
        d.SetOpenOnRollover(true);
        ASSERT_TRUE(d.Fill());
        EXPECT_EQ(d.PageControl1->currentWidget(), d.TabSheet1);
        EXPECT_TRUE(d.LOver->isVisibleTo(&d));
        d.Bover->click();
        EXPECT_EQ(d.RolloverImage(), over);
        EXPECT_FALSE(d.LOver->isVisibleTo(&d));
        d.BOk->click();
    }
    DialogFactories::Unregister("TFimmagini");
    // Choosing the image does not put it in the book, OK does. Its index is read after this check
    // because the picture's record refers to the image by that index.
    ASSERT_TRUE(over->Registered());
    const int32_t overIndex = over->Index();
    EXPECT_EQ(picture->Rec().Get(RecPicture::HoverImage), overIndex);
    EXPECT_NE(overIndex, image->Index());
    TNXHset again;
    TNXHoggetto* reloaded = Reloaded(again, "rollover.nxh", picture->Index());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->Rec().Get(RecPicture::HoverImage), overIndex);
    ASSERT_TRUE(reloaded->GetHoverPicture());
    // The rollover image is 24 pixels wide and the base 20, so the width proves that the reloaded
    // picture did not get its main image in the hover place.
    EXPECT_EQ(reloaded->GetHoverPicture()->Width(), 24);
}

} // namespace picturePropertiesTest
