// A page given a background picture in its properties shows it: the
// picture of the book's collection, chosen in "Propiedades de página/marco"
// with "Usar imágen como fondo", covers the page in tiles at once, and
// again when the saved book is opened in a new main window.
#include "AuthoringWindow.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3immagini.h"
#include "dialogs/u3propTestoF.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace pageBackgroundTest {

using namespace authwin;
using tometest::ModalAnswer;

namespace {

// A 40 x 24 picture of four flat quarters, so that a pixel tells where in
// the picture it lies.
QImage Quarters()
{
    QImage image(40, 24, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool right = x >= 20, low = y >= 12;
            image.setPixel(x, y, !right && !low ? qRgb(200, 30, 30)
                                 : right && !low ? qRgb(30, 30, 200)
                                 : !right        ? qRgb(240, 200, 20)
                                                 : qRgb(20, 160, 60));
        }
    return image;
}

// The cover and a second page, and the picture in the book's collection.
std::string WriteBook(const QString& folder)
{
    const QString png = folder + "/fondo_cuadros.png";
    EXPECT_TRUE(Quarters().save(png, "PNG"));
    TNXHset book;
    book.NewBook();
    for (const char* text : {"tapa", "segunda p\xE1gina"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(text) + std::string(1, '\0')));
    }
    EXPECT_NE(book.AddImageFile(authtest::S(png)), nullptr) << "the picture did not go into the collection";
    const std::string name = authtest::S(folder + "/fondo.nxh");
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24
        && std::abs(qBlue(a) - qBlue(b)) <= 24;
}

} // namespace

class PageBackgroundTest : public AuthoringWindowTest {
protected:
    PageBackgroundTest() : AuthoringWindowTest("pagebg") {}

    // Points of the page's lower part, away from its one line of text,
    // whose colour shows the tile pattern (each quarter of the picture is
    // met), with what the picture has there.
    void ExpectPictureShown(const char* when)
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr) << when;
        ASSERT_TRUE(tometest::waitUntil([&] { return box->isVisible() && box->height() > 120; })) << when;
        const QImage shown = box->grab().toImage();
        const QImage picture = Quarters();
        int wrong = 0;
        std::string seen;
        for (int y = 80; y < std::min(shown.height() - 4, 80 + 2 * picture.height()); y += 6)
            for (int x = 10; x < std::min(shown.width() - 4, 10 + 3 * picture.width()); x += 7) {
                const QRgb want = picture.pixel(x % picture.width(), y % picture.height());
                const QRgb got = shown.pixel(x * shown.width() / box->width(), y * shown.height() / box->height());
                if (!Near(want, got)) {
                    if (++wrong <= 4)
                        seen += " (" + std::to_string(x) + "," + std::to_string(y) + ") "
                              + QColor(got).name().toStdString() + " instead of " + QColor(want).name().toStdString();
                }
            }
        EXPECT_EQ(wrong, 0) << when << ": the page does not show its background picture:" << seen << "; screen "
                            << tometest::saveScreenOfTest(when).toStdString();
    }
};

TEST_F(PageBackgroundTest, APictureChosenAsThePagesBackgroundCoversThePageAlsoAfterReopening)
{
    OpenWindowOn(WriteBook(env.dir));
    form->Editor()->SetMainPageNumber(1);
    ASSERT_TRUE(tometest::waitUntil([&] { return Box() && authtest::Texts(Box()).find("segunda") == 0; }))
        << authtest::Texts(Box());

    bool chosen = false, ticked = false;
    ModalAnswer pictures(tometest::modalOf<TFimmagini>(), [&](QWidget* w) {
        auto* d = static_cast<TFimmagini*>(w);
        d->PageControl1->setCurrentWidget(d->TSinterno);
        QTreeWidgetItemIterator it(d->NXHListViewImg);
        if (*it) {
            d->NXHListViewImg->scrollToItem(*it);
            QTest::mouseClick(d->NXHListViewImg->viewport(), Qt::LeftButton, {},
                              d->NXHListViewImg->visualItemRect(*it).center());
            chosen = d->NXHListViewImg->SelectedObject() != nullptr;
        }
        QTest::mouseClick(d->BOk, Qt::LeftButton);
    });
    ModalAnswer properties(tometest::modalOf<TFpropTesto>(), [&](QWidget* w) {
        auto* d = static_cast<TFpropTesto*>(w);
        d->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(d->CBsfondo, Qt::LeftButton, {}, QPoint(6, d->CBsfondo->height() / 2));
        ticked = d->CBsfondo->isChecked();
        QTest::mouseClick(d->BVisImmagine, Qt::LeftButton);
        QTest::mouseClick(d->BOk, Qt::LeftButton);
    });
    QAction* button = form->Item("BpropPagina");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return button->isEnabled(); }, 5000)) << "page properties not offered";
    ASSERT_TRUE(tometest::clickToolButton(form.get(), button));
    ASSERT_TRUE(tometest::waitUntil([&] { return properties.answered(); })) << "no page properties dialog";
    ASSERT_TRUE(ticked) << "\"Usar imágen como fondo\" could not be ticked";
    ASSERT_TRUE(pictures.answered()) << "the picture collection did not open";
    ASSERT_TRUE(chosen) << "the picture could not be picked";
    QCoreApplication::processEvents();
    ExpectPictureShown("after Ok");

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    {
        TNXHset saved;
        ASSERT_TRUE(saved.SetNXHFileName(file));
        TNXHoggetto* page = saved.FindObject(static_cast<int>(TOggettiHel::testoHtml), 1);
        ASSERT_NE(page, nullptr);
        TNXHoggetto* image = page->GetAuxObject();
        ASSERT_NE(image, nullptr) << "the saved page has no background picture";
        EXPECT_EQ(image->Type(), static_cast<int>(TOggettiHel::immagine));
    }

    // A new start of the program on the saved book.
    form.reset();
    StartWindow(file);
    Reopen(1);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box() && authtest::Texts(Box()).find("segunda") == 0; }))
        << authtest::Texts(Box());
    ExpectPictureShown("reopened");
}

} // namespace pageBackgroundTest
