// The pointer the X server shows over the text and each kind of control
// of a page while it is edited: the program's own hands over links,
// pictures with links and zones, the I-beam over text, the arrow over
// controls without a link, whatever the text under them showed last; and
// the program's grab pointer over a chosen zone and while it is dragged.
#include "PointerEditor.h"
#include "PointerShapes.h"

#include "foundation/uKoTransCustom_borders.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

namespace pointerShapesEditorTest {

using namespace pointerEditor;
using namespace pointerShapes;

class PointerShapesEditorTest : public PointerEditorTest {
protected:
    PointerShapesEditorTest() : PointerEditorTest("punteros") {}
    ~PointerShapesEditorTest() override
    {
        if (buttonDown)
            QProcess::execute(QStringLiteral("xdotool"), {"mouseup", "1"});
    }

    void SetUp() override
    {
        PointerEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenBook("punteros.nxh", {kCover, kTarget, {"marco", "<Z S0 >dentro del marco"}},
                                         [](TNXHset& book, const std::vector<int>& pages) {
                                             AddPointerPlaces(book, pages[0], pages[1], pages[2]);
                                         }));
        ASSERT_TRUE(tometest::waitUntil([&] {
            return PictureOfWidth(form->Editor(), kMapWidth) && OnlyShown<TMyyFloating>(form->Editor());
        })) << "the page's controls are not shown";
    }

    TMyyZona* Zone()
    {
        TMyyImage* map = PictureOfWidth(View(), kMapWidth);
        return map && map->Zones().size() == 1 ? map->Zones().front() : nullptr;
    }

    bool buttonDown = false;
};

TEST_F(PointerShapesEditorTest, EachKindOfPlaceShowsItsOwnPointer)
{
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    auto middle = [](QWidget* w) { return QPoint(w->width() / 2, w->height() / 2); };
    const std::vector<TPlace> places{
        {"the plain text", [&] { return box; }, [&](QWidget*) { return TextPoint(box, kPlainChar); },
         "cursor de texto"},
        {"the linked text", [&] { return box; }, [&](QWidget*) { return TextPoint(box, kLinkChar); }, "EDITHAND"},
        {"a picture without link", [&] { return PictureOfWidth(View(), kLooseWidth); }, middle, "flecha"},
        {"a picture with a link", [&] { return PictureOfWidth(View(), kLinkedWidth); }, middle, "DEFMANO"},
        {"a zone", [&] { return Zone(); }, middle, "DEFMANOZ"},
        {"a check box", [&] { return OnlyShown<TMyyCheckBox>(View()); }, middle, "flecha"},
        {"a push button without link", [&] { return ButtonCalled(View(), "Enviar"); }, middle, "flecha"},
        {"a push button with a link", [&] { return ButtonCalled(View(), "Ir"); }, middle, "HANDPNT"},
        {"the form start", [&] { return OnlyShown<TMyyInizioForm>(View()); }, middle, "flecha"},
        {"the border of a floating frame", [&] { return OnlyShown<TMyyFloating>(View()); },
         [](QWidget* w) { return QPoint(1, w->height() / 2); }, "flecha"},
    };
    CheckPlaces(known, box, "EDITHAND", "cursor de texto", places);
}

TEST_F(PointerShapesEditorTest, AChosenZoneShowsTheGrabPointerWhileItIsDragged)
{
    TMyyZona* zone = Zone();
    ASSERT_NE(zone, nullptr);
    std::string seen;
    // A click chooses the zone.
    ASSERT_TRUE(PointAt(zone, QPoint(20, 10)));
    EXPECT_TRUE(known.Shows("DEFMANOZ", seen)) << "over the zone the pointer is " << seen;
    ASSERT_TRUE(tometest::xdotool({"click", "1"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return zone->Selected(); }, 10000)) << "the click did not choose the zone";
    EXPECT_TRUE(known.Shows("GRABBR", seen)) << "over the chosen zone the pointer is " << seen;

    // Pressed again, later than a double click (which would follow the
    // zone's link), and dragged 30 pixels to the right.
    QTest::qWait(QApplication::doubleClickInterval() + 300);
    const QPoint from = zone->mapToGlobal(QPoint(20, 10));
    buttonDown = true;
    ASSERT_TRUE(tometest::xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(from.x() + 10 * step),
                                       QString::number(from.y())}));
        tometest::waitUntil([&] { return zone->x() == 10 + 10 * step; }, 5000);
    }
    EXPECT_EQ(zone->x(), 40) << "the zone did not follow the pointer";
    EXPECT_TRUE(known.Shows("GRABBR", seen)) << "while the zone is dragged the pointer is " << seen;

    // Dropped there: the zone lets the mouse go, and the pointer standing
    // still over it shows the chosen zone's pointer at once.
    ASSERT_TRUE(tometest::xdotool({"mouseup", "1"}));
    buttonDown = false;
    EXPECT_TRUE(tometest::waitUntil([] { return QWidget::mouseGrabber() == nullptr; }, 10000));
    ASSERT_TRUE(zone->Selected()) << "the dropped zone is no longer chosen";
    EXPECT_TRUE(known.Shows("GRABBR", seen)) << "over the zone just dropped the pointer is " << seen;
}

// A chosen picture is outlined by a dotted line: over the line the pointer
// is the arrow, whatever the text showed last.
TEST_F(PointerShapesEditorTest, TheOutlineOfAChosenPictureShowsTheArrow)
{
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    for (const int pictureWidth : {kLooseWidth, kLinkedWidth}) {
        SCOPED_TRACE(::testing::Message() << "the picture " << pictureWidth << " wide");
        TMyyImage* picture = PictureOfWidth(View(), pictureWidth);
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(PointAt(picture, QPoint(picture->width() / 2, picture->height() / 2)));
        ASSERT_TRUE(tometest::xdotool({"click", "1"}));
        ASSERT_TRUE(tometest::waitUntil([&] {
            TBoxBorder* top = picture->Borders().Side(0);
            return form->Editor()->SelectedControl() == picture && top && top->isVisible();
        }, 10000)) << "the click did not choose the picture";
        // Along each side, away from the size handles.
        const char* sides[] = {"top", "bottom", "left", "right"};
        std::vector<TPlace> places;
        for (int i = 0; i < 4; ++i)
            places.push_back({std::string("the ") + sides[i] + " side of its outline",
                              [picture, i] { return static_cast<QWidget*>(picture->Borders().Side(i)); },
                              [](QWidget* w) { return QPoint(w->width() / 4, w->height() / 4); }, "flecha"});
        CheckPlaces(known, box, "EDITHAND", "cursor de texto", places);
    }
}

} // namespace pointerShapesEditorTest
