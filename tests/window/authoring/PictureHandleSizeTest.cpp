// A picture on the examples book's objects page sized by dragging its
// bottom-right size handle with the mouse on the display (X pointer
// events), smaller and larger: after the release the status bar gives the
// new size, the page below the picture (down to the "« Anterior
// Contenido" line) shows on screen what the page now paints (no copy of
// what the picture covered is left), and the book saved and opened in a
// new main window keeps the new size.
#include "Xdotool.h"
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHrecord.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHvisu_image.h"

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

namespace pictureHandleSizeTest {

using namespace authwin;

namespace {

constexpr int32_t kObjectsPage = 5;

bool MoveTo(const QPoint& at)
{
    return tometest::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

// Lets the program take the events the pointer made.
void Settle()
{
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

// The examples book, its picture's size kept in percent of the picture's
// own size.
std::string WriteExamples(const QString& file)
{
    TNXHset book;
    BuildExamplesBook(book);
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    int marked = 0;
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree()) {
            p->Rec().Set(RecPicture::SizeInPercent, 1);
            ++marked;
        }
    EXPECT_EQ(marked, 1);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The shown size stored for the book's one picture.
QSize StoredSize(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return {};
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree())
            return QSize(p->Rec().Get(RecPicture::Width), p->Rec().Get(RecPicture::Height));
    return {};
}

} // namespace

struct TSizeCase {
    const char* name;
    QPoint drag; // how far the handle is dragged
    QSize size;  // the picture's size afterwards
    const char* status;
};

class PictureHandleSizeTest : public AuthoringWindowTest, public ::testing::WithParamInterface<TSizeCase> {
protected:
    PictureHandleSizeTest() : AuthoringWindowTest("handlesize") {}

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed: no pointer to drag with";
    }
    ~PictureHandleSizeTest() override
    {
        // A button still held by a failed run is let go.
        if (buttonDown)
            QProcess::execute(QStringLiteral("xdotool"), {"mouseup", "1"});
    }

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    QString Panel(int i) { return form->StatusPanel(i) ? form->StatusPanel(i)->text() : QString(); }

    void ShowObjectsPage()
    {
        form->Editor()->SetMainPageNumber(kObjectsPage);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Picture()->x() >= 0; }))
            << "no picture shown";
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

    bool buttonDown = false;
};

TEST_P(PictureHandleSizeTest, DraggingAHandleRefreshesTheStatusAndTheUncoveredPage)
{
    const TSizeCase& c = GetParam();
    const std::string name = WriteExamples(env.dir + "/ejemplos.nxh");
    OpenWindowOn(name);
    ShowObjectsPage();
    TMyyImage* picture = Picture();
    ASSERT_EQ(picture->size(), QSize(240, 90));

    // A click selects the picture; the status bar gives its size.
    ASSERT_TRUE(MoveTo(picture->mapToGlobal(QPoint(120, 45))));
    ASSERT_TRUE(tometest::xdotool({"click", "1"}));
    Settle();
    ASSERT_TRUE(tometest::waitUntil([&] { return picture->Selected(); }, 5000)) << "the click did not select it";
    ASSERT_TRUE(tometest::waitUntil([&] { return Panel(0) == QStringLiteral("100x100 %"); }, 5000))
        << Panel(0).toStdString();
    TDragBorder* handle = picture->Borders().Handle(3);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return handle->isVisible(); }, 5000)) << "no size handles";
    const int top = picture->y();

    // The bottom-right handle is pressed and dragged in steps, as a hand
    // moves.
    const QPoint from = handle->mapToGlobal(QPoint(TDragBorder::kSize / 2, TDragBorder::kSize / 2));
    ASSERT_TRUE(MoveTo(from));
    buttonDown = true;
    ASSERT_TRUE(tometest::xdotool({"mousedown", "1"}));
    Settle();
    for (int step = 1; step <= 6; ++step) {
        ASSERT_TRUE(MoveTo(from + c.drag * step / 6));
        Settle();
    }
    ASSERT_TRUE(tometest::xdotool({"mouseup", "1"}));
    buttonDown = false;
    Settle();

    ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->size() == c.size; }, 5000))
        << "the picture is " << Picture()->width() << "x" << Picture()->height();
    EXPECT_TRUE(tometest::waitUntil([&] { return Picture()->x() >= 0; }, 5000)) << "the picture was never placed";
    EXPECT_TRUE(tometest::waitUntil([&] { return Panel(0) == QString::fromLatin1(c.status); }, 3000))
        << "after the release the status bar says " << Panel(0).toStdString() << " instead of " << c.status;

    // From the picture's line down, the screen shows what the page now
    // paints.
    const QRect below = QRect(0, std::max(0, top - 4), Box()->width(), Box()->height())
                            .intersected(Box()->visibleRegion().boundingRect());
    int stale = -1;
    tometest::waitUntil([&] { return (stale = StalePixels(below)) == 0; }, 3000);
    EXPECT_EQ(stale, 0) << "the screen keeps what the page no longer shows; screen "
                        << tometest::saveScreenOfTest(QString::fromLatin1(c.name)).toStdString();

    // Saved, and opened in a new main window: the picture keeps its size.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    form.reset();
    EXPECT_EQ(StoredSize(name), c.size);
    OpenWindowOn(name);
    ShowObjectsPage();
    EXPECT_EQ(Picture()->size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(Handles, PictureHandleSizeTest,
                         ::testing::Values(TSizeCase{"smaller", QPoint(-120, -45), QSize(120, 45), "50x50 % (240x90)"},
                                           TSizeCase{"larger", QPoint(60, 45), QSize(300, 135),
                                                     "125x150 % (240x90)"}),
                         [](const ::testing::TestParamInfo<TSizeCase>& info) { return std::string(info.param.name); });

} // namespace pictureHandleSizeTest
