// Imágen > Guardar como... on a clicked picture: the save dialog names
// its file type with its accent ("Imágenes (*.bmp *.jpg ...)"), and the
// picture's file is written where the user said, byte for byte.
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTest>
#include <QTimer>

namespace pictureSaveAsTest {

using namespace authwin;

// Drives one picture through a full round trip: PNG bytes made in memory go into a small book, the
// book is saved and opened in the window, and a click selects the picture before the menu command
// runs. The same bytes then serve as the yardstick for the exported file. The dialog is answered
// from a callback, which hands the filter names back to the test body through a captured list.
class PictureSaveAsTest : public AuthoringWindowTest {
protected:
    PictureSaveAsTest() : AuthoringWindowTest("picturesaveas") {}
};

TEST_F(PictureSaveAsTest, TheSaveDialogShowsTheAccentedFileTypeAndThePictureIsWritten)
{
    // Declared outside the blocks because the last check compares the written file with it.
    QByteArray png;
    {
        QImage leaf(40, 30, QImage::Format_RGB32);
        leaf.fill(Qt::darkRed);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        leaf.save(&buffer, "PNG");
    }
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->Rec().Set(RecImage::FileName, std::string("hoja.png"));
        image->Rec().Set(RecImage::Width, 40);
        image->Rec().Set(RecImage::Height, 30);
        image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
        TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
        // An empty zone list leaves the click below nothing to hit but the picture itself.
        ZoneRecords::Store(picture->Rec(), {});
        picture->Rec().Set(RecPicture::MainImage, image->Index());
        picture->Rec().Set(RecPicture::Width, 40);
        picture->Rec().Set(RecPicture::Height, 30);
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // The closing zero byte is added as a one-character string, since a zero inside a literal
        // would end the text there.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes " + authtest::MarkOf(*picture) + " despues"
                                                            + std::string(1, '\0')));
        book.Header().Set(BookHdr::CoverPage, page->Index());
        ASSERT_TRUE(SaveBook(book, authtest::S(env.dir + "/foto.nxh"), 2, false));
    }
    OpenWindowOn(authtest::S(env.dir + "/foto.nxh"));
    TMyyImage* picture = nullptr;
    // The search runs anew on each try, because the picture's widget may not exist yet.
    ASSERT_TRUE(tometest::waitUntil([&] {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        picture = all.isEmpty() ? nullptr : all.front();
        return picture && picture->isVisible();
    })) << "no picture shown";
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 5000))
        << "the click did not select the picture";

    const QString copy = env.dir + "/copia.png";
    QStringList filters;
    // Set up before the menu click, so that it is ready when the modal dialog appears.
    tometest::ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // Rejects a dialog still open after 20 seconds, so the test cannot hang; with the dialog
        // as context, the timer lapses if the dialog is destroyed first.
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        filters = dialog->nameFilters();
        tometest::answerFileDialog(dialog, copy);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {QString::fromUtf8("Imágen"), "Guardar como"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return save.answered(); })) << "no save dialog";
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.front().toStdString(), "Imágenes (*.bmp *.jpg *.jpeg *.gif *.png *.ico *.wmf *.emf)");
    // Qt decodes invalid bytes to the replacement character, so a wrongly encoded accent would
    // show here.
    for (const QString& f : filters)
        EXPECT_FALSE(f.contains(QChar::ReplacementCharacter)) << f.toStdString();
    QFile written(copy);
    ASSERT_TRUE(tometest::waitUntil([&] { return written.exists(); })) << "the picture was not written";
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), png);
}

} // namespace pictureSaveAsTest
