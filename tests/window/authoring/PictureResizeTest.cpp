// A picture resized through Imágen > "100%" and "50%": the status bar
// gives the new size, the selection handles surround the new size, and
// what the picture uncovered shows the page as it now is (no copy of the
// line the picture covered is left on screen). The size is kept in the
// book saved and opened again.
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHvisu_image.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace pictureResizeTest {

using namespace authwin;

namespace {

// The cover: a line with a 40 x 30 picture shown at twice its size (its
// size in percent), then the line that the picture stands over.
std::string WriteBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    QByteArray png;
    {
        QImage leaf(40, 30, QImage::Format_RGB32);
        leaf.fill(QColor(30, 110, 40));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        leaf.save(&buffer, "PNG");
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, std::string("hoja.png"));
    image->Rec().Set(RecImage::Width, 40);
    image->Rec().Set(RecImage::Height, 30);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    ZoneRecords::Store(picture->Rec(), {});
    TObjectRecord& r = picture->Rec();
    r.Set(RecPicture::MainImage, image->Index());
    r.Set(RecPicture::Width, 80);
    r.Set(RecPicture::Height, 60);
    r.Set(RecPicture::UnscaledWidth, 40);
    r.Set(RecPicture::UnscaledHeight, 30);
    r.Set(RecPicture::SizeInPercent, 1);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes " + authtest::MarkOf(*picture)
                                                        + " despues<Z S0 >\xAB Anterior Contenido<Z S0 >fin"
                                                        + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

} // namespace

class PictureResizeTest : public AuthoringWindowTest {
protected:
    PictureResizeTest() : AuthoringWindowTest("resize") {}

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.isEmpty() ? nullptr : all.front();
    }
    QString Panel(int i) { return form->StatusPanel(i) ? form->StatusPanel(i)->text() : QString(); }

    // The rectangle that the shown size handles around the picture cover,
    // in the picture's parent.
    QRect Handles()
    {
        QRect all;
        for (TDragBorder* handle : Picture()->parentWidget()->findChildren<TDragBorder*>())
            if (handle->isVisible())
                all |= handle->geometry();
        return all;
    }

    // Pixels of the area (in the text box) where the screen shows something
    // else than the box painted afresh.
    int StalePixels(const QRect& area)
    {
        TNXHbox* box = Box();
        const QImage fresh = box->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = box->mapTo(form.get(), area.topLeft());
        const QImage screen = form->screen()
                                  ->grabWindow(form->winId(), at.x(), at.y(), area.width(), area.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        if (screen.size() != fresh.size())
            return area.width() * area.height();
        int stale = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                stale += fresh.pixel(x, y) != screen.pixel(x, y) ? 1 : 0;
        return stale;
    }

    // Selects the picture with a click, as a user does before choosing
    // its size.
    void ClickPicture()
    {
        QTest::mouseClick(Picture(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture()->Selected(); }, 5000)) << "the picture is not selected";
        ASSERT_TRUE(tometest::waitUntil([&] { return Panel(3).startsWith(QString::fromUtf8("Imágen")); }, 5000))
            << Panel(3).toStdString();
    }

    void Scale(const char* item, int width, int height, const QString& status)
    {
        ClickPicture();
        const QRect before = Picture()->geometry();
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Imágen", item}));
        EXPECT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->size() == QSize(width, height); }, 5000))
            << item << ": the picture is " << Picture()->width() << "x" << Picture()->height();
        EXPECT_TRUE(tometest::waitUntil([&] { return Panel(0) == status; }, 3000))
            << item << ": the status bar says " << Panel(0).toStdString() << " instead of " << status.toStdString();
        // The picture goes back into its line when the line is painted.
        EXPECT_TRUE(tometest::waitUntil([&] { return Picture()->x() >= 0; }, 5000)) << item << ": never placed";
        const QRect now = Picture()->geometry();
        // The handles stand around the new size: those shown, and where
        // they go when the picture is selected again.
        const TRect placed = Picture()->Borders().GetRect();
        EXPECT_EQ(QRect(placed.Left, placed.Top, placed.Width(), placed.Height()), now)
            << item << ": the handles are placed for " << placed.Width() << "x" << placed.Height();
        if (Picture()->Selected()) {
            const QRect h = Handles();
            EXPECT_TRUE(h.contains(now) && h.width() <= now.width() + 2 * TDragBorder::kSize
                        && h.height() <= now.height() + 2 * TDragBorder::kSize)
                << item << ": the handles cover " << h.x() << "," << h.y() << " " << h.width() << "x" << h.height()
                << " around a picture at " << now.x() << "," << now.y() << " " << now.width() << "x"
                << now.height();
        }
        // What the picture covered before, and the lines below it that
        // moved up, look on screen as the page now paints them.
        const QRect uncovered = before.united(now).adjusted(-4, -4, 4, 40).intersected(Box()->rect());
        int stale = -1;
        tometest::waitUntil([&] { return (stale = StalePixels(uncovered)) == 0; }, 3000);
        EXPECT_EQ(stale, 0) << item << ": the screen keeps what the page no longer shows; screen "
                            << tometest::saveScreenOfTest(item).toStdString();
    }
};

TEST_F(PictureResizeTest, TheImageMenuSizesRefreshTheStatusTheHandlesAndTheUncoveredPage)
{
    OpenWindowOn(WriteBook(env.dir + "/tamano.nxh"));
    ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible(); })) << "no picture shown";
    ASSERT_EQ(Picture()->size(), QSize(80, 60));
    ClickPicture();
    ASSERT_EQ(Panel(0).toStdString(), "200x200 % (40x30)");

    Scale("100%", 40, 30, QStringLiteral("100x100 %"));
    Scale("50%", 20, 15, QStringLiteral("50x50 % (40x30)"));

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    form.reset();
    StartWindow(file);
    Reopen();
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible(); })) << "no picture shown";
    EXPECT_EQ(Picture()->size(), QSize(20, 15));
}

} // namespace pictureResizeTest
