// Clickable zones added with "Agregar área de click" from the picture's
// pop-up menu, by the real pointer on the display: the new zone stands
// where the right click was, and a new zone moved over an older one stays
// on top of it, for the pointer's click too, after the book is saved and
// opened again by a new main window.
#include "AuthoringWindow.h"
#include "PointerDrag.h"

#include "book/uNXHrecord.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHvisu_image.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace zoneAddTest {

using namespace authwin;
using namespace pointerdrag;

constexpr int kNewZone = 30; // a new zone's width and height
const QPoint kAwayFromZones(185, 90);

// The cover page: a line of text, then a 200 x 100 picture in the text
// with the zones given, then more text.
std::string WriteZoneBook(const QString& file, const std::vector<TZoneRecord>& bottomFirst)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* picture = tometest::AddColouredPicture(book, "prado.png", Qt::darkGreen, 200, 100);
    ZoneRecords::Store(picture->Rec(), bottomFirst);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >una linea de texto<Z S0 >antes " +
                                                        authtest::MarkOf(*picture) + " despues" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The zones stored for the book's one picture, bottom-most first.
std::vector<TZoneRecord> StoredZones(const std::string& file)
{
    TNXHset book;
    std::vector<TZoneRecord> zones;
    if (!book.SetNXHFileName(file))
        return zones;
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree())
            for (int slot : ZoneRecords::UsedSlots(p->Rec()))
                zones.push_back(ZoneRecords::Read(p->Rec(), slot));
    return zones;
}

QRect RectOf(const TZoneRecord& zone) { return QRect(zone.left, zone.top, zone.width, zone.height); }

std::string Describe(const std::vector<TZoneRecord>& zones)
{
    std::string all;
    for (const TZoneRecord& z : zones)
        all += "(" + std::to_string(z.left) + "," + std::to_string(z.top) + " " + std::to_string(z.width) + "x" +
               std::to_string(z.height) + ") ";
    return all;
}

class ZoneAddTest : public AuthoringWindowTest {
protected:
    ZoneAddTest() : AuthoringWindowTest("zoneadd") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
    }

    void Open(const std::vector<TZoneRecord>& zones)
    {
        OpenWindowOn(WriteZoneBook(env.dir + "/zonas.nxh", zones));
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Picture()->x() >= 0; }))
            << "no picture shown";
        ASSERT_TRUE(WaitStill(Picture()));
    }

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    // The picture's zone with that rectangle, if one has it.
    TMyyZona* ZoneAt(const QRect& rect)
    {
        TMyyImage* picture = Picture();
        for (TMyyZona* zone : picture ? picture->Zones() : std::vector<TMyyZona*>())
            if (zone->geometry() == rect)
                return zone;
        return nullptr;
    }

    // A right click at the point of the picture, then "Agregar área de
    // click" taken from the menu that opens, both with the pointer.
    void AddZoneByMenuAt(const QPoint& at) { AddZoneByMenuOver(Picture(), Picture()->mapToGlobal(at)); }

    // The same at a point of the screen where the widget (the picture, or
    // one of its size handles) is under the pointer.
    void AddZoneByMenuOver(QWidget* under, const QPoint& at)
    {
        TMyyImage* picture = Picture();
        const size_t before = picture->Zones().size();
        ASSERT_TRUE(MoveTo(at));
        ASSERT_TRUE(tometest::waitUntil([&] { return under->underMouse(); }, 10000))
            << "the pointer never reached the " << under->metaObject()->className();
        ASSERT_TRUE(tometest::xdotool({"click", "3"}));
        QMenu* menu = nullptr;
        ASSERT_TRUE(tometest::waitUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }, 10000)) << "the right click opened no menu";
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->text().remove('&') == QString::fromUtf8("Agregar área de click"))
                entry = a;
        ASSERT_NE(entry, nullptr) << "the picture's menu has no entry to add a zone";
        ASSERT_TRUE(entry->isEnabled());
        ASSERT_TRUE(MoveTo(menu->mapToGlobal(menu->actionGeometry(entry).center())));
        ASSERT_TRUE(tometest::waitUntil([&] { return menu->activeAction() == entry; }, 10000))
            << "the pointer does not get onto the entry";
        ASSERT_TRUE(tometest::xdotool({"click", "1"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture()->Zones().size() == before + 1; }, 10000))
            << "no zone was added";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    }

    // Clicks the point of the picture and answers which zone the page view
    // then has selected (its rectangle; empty for none). A click on the
    // picture away from every zone selects the picture first, so that the
    // zone chosen is the one this click chose.
    QRect ClickedZone(const QPoint& at)
    {
        TMyyImage* picture = Picture();
        if (!ClickAt(picture->mapToGlobal(kAwayFromZones))
            || !tometest::waitUntil([&] { return form->Editor()->SelectedControl() == picture; }, 5000))
            return QRect(-2, -2, 0, 0);
        if (!ClickAt(picture->mapToGlobal(at)))
            return QRect(-1, -1, 0, 0);
        QRect chosen;
        tometest::waitUntil([&] {
            auto* zone = qobject_cast<TMyyZona*>(form->Editor()->SelectedControl());
            chosen = zone ? zone->geometry() : QRect();
            return zone != nullptr;
        }, 5000);
        return chosen;
    }

    void SaveAndReopen()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << "the book was not saved";
        form.reset();
        QCoreApplication::processEvents();
        OpenWindowOn(file);
        ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Picture()->x() >= 0; }))
            << "no picture shown";
        ASSERT_TRUE(WaitStill(Picture()));
    }
};

TEST_F(ZoneAddTest, TheNewZoneStandsWhereTheRightClickWas)
{
    // One zone at 10, 10 (40 x 20) stays where it is.
    const TZoneRecord old{ZoneRecords::kNoLink, 10, 10, 40, 20};
    ASSERT_NO_FATAL_FAILURE(Open({old}));
    ASSERT_TRUE(ClickAt(Picture()->mapToGlobal(kAwayFromZones)));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Picture(); }, 5000))
        << "the click did not select the picture";

    const std::vector<QPoint> places{{100, 40}, {60, 62}, {165, 12}};
    for (const QPoint& at : places) {
        SCOPED_TRACE(::testing::Message() << "right click at " << at.x() << "," << at.y());
        ASSERT_NO_FATAL_FAILURE(AddZoneByMenuAt(at));
        const QRect expected(at, QSize(kNewZone, kNewZone));
        EXPECT_NE(ZoneAt(expected), nullptr) << "the new zones are " << [&] {
            std::string all;
            for (TMyyZona* z : Picture()->Zones())
                all += std::to_string(z->x()) + "," + std::to_string(z->y()) + " ";
            return all;
        }();
        EXPECT_EQ(LastCaption(), "Agregar zona cliqueable");
    }

    // Saved and opened again: every zone where it was made.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    const std::vector<TZoneRecord> stored = StoredZones(file);
    ASSERT_EQ(stored.size(), places.size() + 1) << Describe(stored);
    for (const QPoint& at : places) {
        const QRect expected(at, QSize(kNewZone, kNewZone));
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const TZoneRecord& z) { return RectOf(z) == expected; }))
            << "no zone stored at " << at.x() << "," << at.y() << ": " << Describe(stored);
        EXPECT_NE(ZoneAt(expected), nullptr);
    }
    EXPECT_NE(ZoneAt(RectOf(old)), nullptr);
}

TEST_F(ZoneAddTest, ANewZoneOverAnOlderOneStaysOnTopAfterTheSave)
{
    // A large zone covers most of the picture's left part.
    const TZoneRecord old{ZoneRecords::kNoLink, 10, 10, 120, 80};
    ASSERT_NO_FATAL_FAILURE(Open({old}));
    ASSERT_TRUE(ClickAt(Picture()->mapToGlobal(kAwayFromZones)));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Picture(); }, 5000))
        << "the click did not select the picture";

    // A new zone, added right of the old one, is dragged into it.
    ASSERT_NO_FATAL_FAILURE(AddZoneByMenuAt(QPoint(150, 20)));
    TMyyZona* added = nullptr;
    for (TMyyZona* zone : Picture()->Zones())
        if (zone->geometry() != RectOf(old))
            added = zone;
    ASSERT_NE(added, nullptr);
    const QPoint grip = added->mapTo(Picture(), QPoint(kNewZone / 2, kNewZone / 2));
    const QPoint target(55, 45); // the new zone's centre after the drag
    {
        THeldButton button;
        ASSERT_TRUE(DragFromTo(button, Picture()->mapToGlobal(grip), [&] { return Picture()->mapToGlobal(target); }));
        ASSERT_TRUE(button.Release());
    }
    const QRect inner(target - QPoint(kNewZone / 2, kNewZone / 2), QSize(kNewZone, kNewZone));
    ASSERT_TRUE(tometest::waitUntil([&] { return added->geometry() == inner; }, 10000))
        << "the new zone is at " << added->x() << "," << added->y();
    ASSERT_TRUE(QRect(RectOf(old)).contains(inner));

    // While editing the new zone is the one the pointer reaches there.
    EXPECT_EQ(ClickedZone(inner.center()), inner) << "the pointer reaches the old zone over the new one";
    EXPECT_EQ(ClickedZone(QPoint(20, 20)), RectOf(old));

    // Saved and opened again: the same.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    const std::vector<TZoneRecord> stored = StoredZones(file);
    ASSERT_EQ(stored.size(), 2u) << Describe(stored);
    EXPECT_EQ(RectOf(stored.back()), inner) << "the new zone is not stored on top: " << Describe(stored);
    EXPECT_EQ(ClickedZone(inner.center()), inner) << "after the save the old zone covers the new one";
    EXPECT_EQ(ClickedZone(QPoint(20, 20)), RectOf(old));
}

// A right click on any of the eight spots where the picture's size handles
// stand once it is selected (the right click selects it), or near its right
// or bottom edge: the new zone stands where the click was, pulled inside the
// picture far enough that the zone and its own size handles are wholly on
// the picture, also after the book is saved and opened again.
TEST_F(ZoneAddTest, ANewZoneStandsWhollyOnThePictureWithItsHandles)
{
    ASSERT_NO_FATAL_FAILURE(Open({}));
    const int room = TDragBorder::kSize / 2; // a handle stands out of its zone by that
    const QSize size = Picture()->size();
    ASSERT_EQ(size, QSize(200, 100));
    const int right = size.width() - 2, bottom = size.height() - 2;
    const int middleX = size.width() / 2, middleY = size.height() / 2;
    struct TPlace {
        const char* name;
        QPoint point; // in the picture
    };
    // Near the edges first: the zones made at the handles' spots would
    // stand over these points.
    const TPlace places[] = {
        {"near the right edge", {185, 40}},
        {"near the bottom edge", {120, 85}},
        {"near the bottom-right corner", {180, 80}},
        {"top-left handle", {1, 1}},
        {"top-right handle", {right, 1}},
        {"bottom-left handle", {1, bottom}},
        {"bottom-right handle", {right, bottom}},
        {"top middle handle", {middleX, 1}},
        {"bottom middle handle", {middleX, bottom}},
        {"left middle handle", {1, middleY}},
        {"right middle handle", {right, middleY}},
    };
    std::vector<QRect> made;
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.name);
        TMyyImage* picture = Picture();
        // A click on the text above leaves the picture unselected, without
        // handles: the right click selects it.
        ASSERT_TRUE(ClickAt(Box()->mapToGlobal(QPoint(10, 8))));
        ASSERT_TRUE(tometest::waitUntil([&] {
            TDragBorder* first = picture->Borders().Handle(0);
            return form->Editor()->SelectedControl() == Box() && !(first && first->isVisible());
        }, 5000)) << "the click on the text left the picture selected";
        const size_t before = picture->Zones().size();
        ASSERT_NO_FATAL_FAILURE(AddZoneByMenuAt(place.point));
        ASSERT_EQ(picture->Zones().size(), before + 1);
        TMyyZona* added = picture->Zones().back();
        const QRect expected(std::clamp(place.point.x(), room, size.width() - room - kNewZone),
                             std::clamp(place.point.y(), room, size.height() - room - kNewZone), kNewZone, kNewZone);
        EXPECT_EQ(added->geometry(), expected) << "the new zone is at " << added->x() << "," << added->y();
        // Its handles, children of the picture, are all on it.
        ASSERT_TRUE(tometest::waitUntil([&] {
            TDragBorder* first = added->Borders().Handle(0);
            return first && first->isVisible();
        }, 5000)) << "the new zone shows no handles";
        for (int i = 0; i < 8; ++i) {
            TDragBorder* own = added->Borders().Handle(i);
            ASSERT_NE(own, nullptr);
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(QRect(own->mapTo(picture, QPoint(0, 0)), own->size())))
                << "the zone's handle " << i + 1 << " stands off the picture at " << own->x() << "," << own->y();
        }
        made.push_back(added->geometry());
    }

    // Saved and opened again: every zone where it was made.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    const std::vector<TZoneRecord> stored = StoredZones(file);
    ASSERT_EQ(stored.size(), made.size()) << Describe(stored);
    for (const QRect& rect : made) {
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const TZoneRecord& z) { return RectOf(z) == rect; }))
            << "no zone stored at " << rect.x() << "," << rect.y() << ": " << Describe(stored);
        EXPECT_NE(ZoneAt(rect), nullptr);
    }
}

// The picture already selected, its size handles shown: a right click on
// any of them opens the picture's pop-up menu as anywhere else on the
// picture, and the zone added from it stands where the click was, pulled
// inside the picture with its own handles.
TEST_F(ZoneAddTest, ARightClickOnAHandleOfTheSelectedPictureOpensItsMenu)
{
    ASSERT_NO_FATAL_FAILURE(Open({}));
    const int room = TDragBorder::kSize / 2;
    const QSize size = Picture()->size();
    const QPoint free(60, 40); // no zone made here stands over this point
    const char* names[] = {"top-left", "top-right", "bottom-left", "bottom-right",
                           "top middle", "bottom middle", "left middle", "right middle"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(::testing::Message() << "the " << names[i] << " handle");
        TMyyImage* picture = Picture();
        ASSERT_TRUE(ClickAt(picture->mapToGlobal(free)));
        TDragBorder* handle = nullptr;
        ASSERT_TRUE(tometest::waitUntil([&] {
            handle = picture->Borders().Handle(i);
            return form->Editor()->SelectedControl() == picture && handle && handle->isVisible();
        }, 5000)) << "the click did not select the picture";
        ASSERT_TRUE(WaitStill(handle));
        const QPoint at = handle->mapToGlobal(QPoint(TDragBorder::kSize / 2, TDragBorder::kSize / 2));
        const QPoint inPicture = picture->mapFromGlobal(at);
        const size_t before = picture->Zones().size();
        ASSERT_NO_FATAL_FAILURE(AddZoneByMenuOver(handle, at));
        ASSERT_EQ(picture->Zones().size(), before + 1);
        const QRect expected(std::clamp(inPicture.x(), room, size.width() - room - kNewZone),
                             std::clamp(inPicture.y(), room, size.height() - room - kNewZone), kNewZone, kNewZone);
        EXPECT_EQ(picture->Zones().back()->geometry(), expected)
            << "the click at " << inPicture.x() << "," << inPicture.y() << " of the picture made the zone at "
            << picture->Zones().back()->x() << "," << picture->Zones().back()->y();
    }
}

} // namespace zoneAddTest
