// A picture's clickable zone dragged with the mouse on the display (X
// pointer events, with the grabs the window system keeps): the zone
// follows the pointer all the way, the release ends the move and every
// grab, so that a click in the text and a click on the menu bar then reach
// their targets; the book saved and opened in a new main window keeps the
// zone at its new place.
#include "Xdotool.h"
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace zoneDragTest {

using namespace authwin;

namespace {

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

bool ClickAt(const QPoint& at)
{
    if (!MoveTo(at))
        return false;
    if (!tometest::xdotool({"click", "1"}))
        return false;
    Settle();
    return true;
}

// The cover page: a line of text, then a 200 x 100 picture in the text
// whose zone (no link) covers 40 x 20 pixels at 10, 10.
std::string WriteZoneBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    QByteArray png;
    {
        QImage leaf(200, 100, QImage::Format_RGB32);
        leaf.fill(Qt::darkGreen);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        leaf.save(&buffer, "PNG");
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, std::string("prado.png"));
    image->Rec().Set(RecImage::Width, 200);
    image->Rec().Set(RecImage::Height, 100);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, ZoneRecords::kNoLink);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >una linea de texto<Z S0 >antes " +
                                                        authtest::MarkOf(*picture) + " despues" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The place stored for the picture's one zone in the book file.
TZoneRecord StoredZone(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return {};
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree()) {
            const std::vector<int> used = ZoneRecords::UsedSlots(p->Rec());
            if (used.size() == 1)
                return ZoneRecords::Read(p->Rec(), used.front());
        }
    return {};
}

} // namespace

class ZoneDragTest : public AuthoringWindowTest {
protected:
    ZoneDragTest() : AuthoringWindowTest("zonedrag") {}

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed: no pointer to drag with";
        OpenWindowOn(WriteZoneBook(env.dir + "/zona.nxh"));
        ASSERT_TRUE(tometest::waitUntil([&] { return Zone() && Zone()->isVisible(); })) << "no zone shown";
    }
    ~ZoneDragTest() override
    {
        // A button still held by a failed run is let go.
        if (buttonDown)
            QProcess::execute(QStringLiteral("xdotool"), {"mouseup", "1"});
    }
    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.isEmpty() ? nullptr : all.front();
    }
    TMyyZona* Zone()
    {
        TMyyImage* picture = Picture();
        const QList<TMyyZona*> all = picture ? picture->findChildren<TMyyZona*>() : QList<TMyyZona*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    bool buttonDown = false;
};

TEST_F(ZoneDragTest, TheZoneFollowsTheDragAndTheMouseWorksAfterTheRelease)
{
    TMyyImage* picture = Picture();
    TMyyZona* zone = Zone();
    ASSERT_EQ(zone->pos(), QPoint(10, 10));

    // The picture is clicked away from its zone, then the zone is pressed
    // and dragged 90 pixels to the right in steps, as a hand moves.
    ASSERT_TRUE(ClickAt(picture->mapToGlobal(QPoint(150, 80))));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 5000))
        << "the click did not select the picture";
    const QPoint from = zone->mapToGlobal(QPoint(20, 10));
    ASSERT_TRUE(MoveTo(from));
    buttonDown = true;
    ASSERT_TRUE(tometest::xdotool({"mousedown", "1"}));
    Settle();
    std::vector<int> followed;
    for (int step = 1; step <= 9; ++step) {
        ASSERT_TRUE(MoveTo(from + QPoint(10 * step, 0)));
        // A busy machine hands the program the pointer's move late: each
        // step is given time to arrive, and what the zone did is noted.
        tometest::waitUntil([&] { return zone->x() == 10 + 10 * step; }, 5000);
        followed.push_back(zone->x());
    }
    ASSERT_TRUE(tometest::xdotool({"mouseup", "1"}));
    buttonDown = false;
    Settle();
    // Each step of the pointer moved the zone with it.
    const std::vector<int> expected{20, 30, 40, 50, 60, 70, 80, 90, 100};
    EXPECT_EQ(followed, expected) << "the zone stopped following the pointer at x " << followed.back();
    EXPECT_EQ(zone->pos(), QPoint(100, 10));
    EXPECT_TRUE(tometest::waitUntil([] { return QWidget::mouseGrabber() == nullptr; }, 5000))
        << "the mouse is still held by "
        << (QWidget::mouseGrabber() ? QWidget::mouseGrabber()->metaObject()->className() : "");

    // A click in the first line of text puts the caret there.
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->GetSelStart() == (TNXHcharPos{0, 5}));
    const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, 5});
    ASSERT_TRUE(ClickAt(box->mapToGlobal(QPoint(p.x + 1, p.y + 4))));
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }, 5000))
        << "the click into the text did not reach it";
    EXPECT_TRUE(box->GetSelStart() == (TNXHcharPos{0, 5}))
        << "the caret is at " << box->GetSelStart().paragraph << ":" << box->GetSelStart().character;

    // A click on the menu bar opens the menu.
    QMenuBar* bar = form->menuBar();
    QAction* archivo = tometest::findMenuAction(form.get(), {"Archivo"});
    ASSERT_NE(archivo, nullptr);
    ASSERT_TRUE(ClickAt(bar->mapToGlobal(bar->actionGeometry(archivo).center())));
    EXPECT_TRUE(tometest::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000))
        << "the click on the menu bar opened nothing";
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000));

    // Saved, and opened in a new main window: the zone stands where it was
    // dropped.
    form->SaveAll();
    form.reset();
    const TZoneRecord stored = StoredZone(file);
    EXPECT_EQ(stored.left, 100);
    EXPECT_EQ(stored.top, 10);
    EXPECT_EQ(stored.width, 40);
    EXPECT_EQ(stored.height, 20);
    OpenWindowOn(file);
    ASSERT_TRUE(tometest::waitUntil([&] { return Zone() && Zone()->isVisible(); })) << "no zone after reopening";
    EXPECT_EQ(Zone()->geometry(), QRect(100, 10, 40, 20));
}

} // namespace zoneDragTest
