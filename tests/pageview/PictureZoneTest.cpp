// Pictures and their clickable zones: the zone records as the picture
// object stores them, and the picture control on a real page in an
// offscreen page view: zones made from the records, added, sized with the
// picture, pasted and undone, stored into the book and read back from a
// saved file.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHundo.h"
#include "foundation/KoClipbrd.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHundo_visual.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/GifImage.h"
#include "platform/MessageBox.h"
#include "platform/ScreenCursors.h"
#include "platform/Streams.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace pictureZoneTest {

namespace {

// Follows clickable picture zones from their slots in an object record to live controls and back.
// Plain record tests come first. Then a picture in a page's text has its zones built when the page
// is shown, changed through the control, recorded in the book's undo list and written to the book
// when the page is left. Last, two free-standing pictures take their stacking order through the
// same trip. Both fixtures register the controls and the undo support when built and clear the
// static undo recorder when they end.
const std::string kZero(1, '\0');

TObjectRecord FreeZones()
{
    TObjectRecord r;
    ZoneRecords::Store(r, {});
    return r;
}

TEST(ZoneRecordsTest, UsedSlotsRunFromTheLastToTheFirst)
{
    TObjectRecord r = FreeZones();
    EXPECT_TRUE(ZoneRecords::UsedSlots(r).empty()) << "every link id -1: no zone";
    ZoneRecords::Write(r, 2, {7, 1, 2, 3, 4});
    ZoneRecords::Write(r, 29, {0, 5, 6, 7, 8});
    // kNoLink is not the -1 of a free slot: a zone without a link still counts as used, and so
    // does one with link id 0. Free slots are skipped and the order is by slot number downwards,
    // whatever the order of writing.
    ZoneRecords::Write(r, 5, {ZoneRecords::kNoLink, 9, 9, 9, 9});
    EXPECT_EQ(ZoneRecords::UsedSlots(r), (std::vector<int>{29, 5, 2}));
    EXPECT_EQ(ZoneRecords::Read(r, 29), (TZoneRecord{0, 5, 6, 7, 8}));
}

TEST(ZoneRecordsTest, StoringRenumbersFromTheTopMostAndFreesTheRest)
{
    TObjectRecord r;
    r.Fill(0x55); // whatever the slots held before
    // Listed bottom first, as Store takes them. Slots run the other way: of three zones the last
    // goes to slot 0, the middle one to slot 1 and the first to slot 2.
    const TZoneRecord bottom{10, 1, 1, 5, 5}, middle{11, 2, 2, 5, 5}, top{ZoneRecords::kNoLink, 3, 3, 5, 5};
    ZoneRecords::Store(r, {bottom, middle, top});
    EXPECT_EQ(ZoneRecords::Read(r, 0), top);
    EXPECT_EQ(ZoneRecords::Read(r, 1), middle);
    EXPECT_EQ(ZoneRecords::Read(r, 2), bottom);
    for (int slot = 3; slot < RecZone::Count; ++slot) {
        // A free slot holds -1 as its link id in the first four bytes and zeros in the twelve
        // after them, so none of the 0x55 filling may be left there.
        const int at = RecPicture::Zones + RecZone::Size * slot;
        EXPECT_EQ(r.Int32At(at), -1) << slot;
        EXPECT_EQ(r.BytesAt(at + 4, 12), std::string(12, '\0')) << slot;
    }
    EXPECT_EQ(r.Int32At(RecPicture::Zones + 4), 0) << "reserved word written 0";
    // A round trip keeps the order: read back bottom first, stored again.
    std::vector<TZoneRecord> again;
    for (int slot : ZoneRecords::UsedSlots(r))
        again.push_back(ZoneRecords::Read(r, slot));
    EXPECT_EQ(again, (std::vector<TZoneRecord>{bottom, middle, top}));
}

TEST(ZoneRecordsTest, ScalingFollowsEachAxisAndNeverDividesByZero)
{
    struct Case {
        int oldW, oldH, newW, newH;
        TZoneRecord in, out;
    } cases[] = {
        {200, 100, 100, 100, {1, 40, 30, 60, 20}, {1, 20, 30, 30, 20}}, // halved across, kept down
        {100, 100, 150, 50, {1, 10, 10, 20, 20}, {1, 15, 5, 30, 10}},
        {3, 3, 1, 1, {1, 3, 3, 3, 3}, {1, 0, 0, 0, 0}},                  // thousandths, integer division
        {0, 0, 100, 100, {1, 10, 20, 30, 40}, {1, 10, 20, 30, 40}},      // no old size: kept
    };
    // Each axis is scaled by a factor in thousandths, rounded down. Going from 200 to 100 gives
    // 500, so 40 becomes 40 * 500 / 1000 = 20. Going from 3 to 1 gives 333, and 3 * 333 / 1000 is
    // 0, where a direct 3 * 1 / 3 would give 1; the order of the divisions is part of the result.
    for (const Case& c : cases)
        EXPECT_EQ(ZoneRecords::Scale(c.in, c.oldW, c.oldH, c.newW, c.newH), c.out)
            << c.oldW << "x" << c.oldH << " -> " << c.newW << "x" << c.newH;
}

// A book whose second page holds a picture with two zones: one linked to
// the first page (slot 3) and one stored by an older book with link id 0
// (slot 7).
class PictureZoneTest : public ::testing::Test {
protected:
    PictureZoneTest()
    {
        RegisterObjectControls();
        RegisterVisualUndo();
        book.NewBook();
        book.NewObject(TOggettiHel::testoHtml); // page 0, which a zone stored with id 0 names
        first = book.NewObject(TOggettiHel::testoHtml);
        firstId = first->GetId();
        firstIndex = first->Index();
        first->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >primera" + kZero));
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        r.Set(RecPicture::MainImage, -1);
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Align, RecPicture::AlignMiddle);
        r.Set(RecPicture::Width, 200);
        r.Set(RecPicture::Height, 100);
        r.Set(RecPicture::WholeLink, -1);
        ZoneRecords::Store(r, {});
        ZoneRecords::Write(r, 3, {first->GetId(), 40, 10, 60, 20});
        ZoneRecords::Write(r, 7, {0, 0, 50, 20, 20});
        pictureIndex = picture->Index();
        page = book.NewObject(TOggettiHel::testoHtml);
        char mark[16];
        // The mark names the picture by its id as eight hexadecimal digits, so the picture has to
        // be created before the page text is put together. Eleven characters and the closing zero
        // fit in the 16 bytes.
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(picture->GetId()));
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes " + std::string(mark) + " despues" + kZero));
        view.resize(600, 400);
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(false);
        // With this on, the view writes the page back to the book when it is left, which the save
        // test relies on.
        view.SetSaveOnExit(true);
    }
    // The recorder is static and would outlast the test. The destructor body runs before the
    // members go, so it is cleared while the view and the book still exist.
    ~PictureZoneTest() override { TMyyVisual::SetUndoRecorder({}); }

    TMyyImage* Shown()
    {
        // Showing the page and running the queue builds the controls. The search covers the whole
        // view and gives null unless exactly one picture is found, so a doubled or missing control
        // fails the caller's check. The view owns the picture; the pointer is good while that page
        // stays shown.
        view.SetMainPageNumber(page->Index());
        pvtest::RunQueued();
        const QList<TMyyImage*> all = view.findChildren<TMyyImage*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TNXHoggetto* StoredPicture(TNXHset& in) { return in.FindObject(16, pictureIndex); }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TNXHoggetto* first = nullptr;
    int32_t firstId = -1;
    int32_t firstIndex = -1;
    TNXHoggetto* page = nullptr;
    int32_t pictureIndex = -1;
    TInsiemeCornici view;
};

TEST_F(PictureZoneTest, ZonesAreMadeFromTheRecordsWithTheirLinks)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 200);
    EXPECT_EQ(picture->height(), 100);
    ASSERT_EQ(picture->Zones().size(), 2u);
    TMyyZona* bottom = picture->Zones()[0];
    TMyyZona* top = picture->Zones()[1];
    // UsedSlots lists the higher slot first and zones are made in that order, so slot 7 ends up at
    // the bottom and slot 3 on top.
    EXPECT_EQ(bottom->ZoneNumber(), 7);
    EXPECT_EQ(top->ZoneNumber(), 3);
    EXPECT_EQ(top->geometry(), QRect(40, 10, 60, 20));
    ASSERT_NE(top->LinkObject(), nullptr);
    EXPECT_EQ(top->LinkObject()->GetId(), firstId);
    ASSERT_NE(bottom->LinkObject(), nullptr) << "an older book's 0 names the first page, as it always did";
    EXPECT_EQ(bottom->LinkObject()->GetId(), 0);
    EXPECT_EQ(picture->FindZone(3), top);
    EXPECT_EQ(picture->FindZone(4), nullptr);
}

TEST_F(PictureZoneTest, AnAddedZoneWithoutLinkIsStoredAsNamingNoObjectAndSurvivesSaving)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    TMyyZona* added = picture->AddZone();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(picture->Zones().back(), added) << "a new zone goes on top of the others";
    EXPECT_EQ(added->LinkObject(), nullptr);
    EXPECT_EQ(added->toolTip(), "...");
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Agregar zona cliqueable");

    // The view stores the page when it is left; the file is saved and read.
    view.SetMainPageNumber(firstIndex);
    const std::string file = (tometest::newScratchSubdir("zonas") + "/zonas.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, file));
    const TNXHoggetto* stored = nullptr;
    for (int i = 0; i < loaded.ObjectCount(16); ++i)
        if (TNXHoggetto* o = loaded.ObjectAt(16, i); o && !o->IsFree())
            stored = o;
    ASSERT_NE(stored, nullptr);
    const TObjectRecord& r = stored->Rec();
    // In the fixture's record the zones held slots 7 and 3, and a new one was put on top. Storing
    // renumbers from the top: the new zone gets slot 0, the linked one slot 1 and the old one with
    // id 0 slot 2.
    EXPECT_EQ(ZoneRecords::UsedSlots(r), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(ZoneRecords::Read(r, 0).linkId, ZoneRecords::kNoLink)
        << "the new zone is the top-most, stored first; not 0: that is the first page";
    EXPECT_EQ(ZoneRecords::Read(r, 0).width, 30);
    EXPECT_EQ(ZoneRecords::Read(r, 1), (TZoneRecord{firstId, 40, 10, 60, 20}));
    EXPECT_EQ(ZoneRecords::Read(r, 2).linkId, 0) << "the old zone keeps what it named";
}

TEST_F(PictureZoneTest, SizingThePictureScalesItsZonesAndUndoPutsThemBack)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    picture->BeginSizing();
    picture->resize(100, 100);
    picture->EndSizing();
    // Across, 200 becomes 100, so the zone's 40 and 60 become 20 and 30; the height stays 100, so
    // 10 and 20 are kept. The object's record follows at once, without the page being left.
    EXPECT_EQ(picture->Zones()[1]->geometry(), QRect(20, 10, 30, 20));
    EXPECT_EQ(picture->Object()->Rec().Get(RecPicture::Width), 100);
    ASSERT_EQ(book.UndoList().UndoCaptions().back(), "Cambiar tama\xF1o de la im\xE1gen");

    book.UndoList().Undo();
    EXPECT_EQ(picture->Object()->Rec().Get(RecPicture::Width), 200);
    ASSERT_EQ(picture->Zones().size(), 2u);
    EXPECT_EQ(picture->Zones()[1]->geometry(), QRect(40, 10, 60, 20));
}

TEST_F(PictureZoneTest, ScaleToPercentUsesTheNaturalSize)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    // Without an image the picture becomes 100 x 100.
    picture->ScaleToPercent(50);
    // Half of the present 200 by 100 would be 100 by 50; the height of 100 shows that the
    // percentage is not taken from the present size.
    EXPECT_EQ(picture->size(), QSize(100, 100));
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Cambiar tama\xF1o de la im\xE1gen");
}

TEST_F(PictureZoneTest, APastedZoneIsCheckedFirstAndAPasteThatAddsNothingRecordsNoStep)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    const size_t steps = book.UndoList().UndoCaptions().size();
    auto put = [](const std::string& bytes) {
        TMemoryStream s(bytes);
        GetKoClipboard().SetAsStream(CF_KOZONE, s);
    };
    TKoZoneRecord zone;
    zone.ObjectId = firstId;
    zone.Left = 10;
    zone.Top = 20;
    zone.Width = 30;
    zone.Height = 40;
    const std::string good = zone.Encode();
    TKoZoneRecord empty = zone;
    empty.Width = 0;
    std::string wrongMarker = good;
    wrongMarker[0] = 3;
    // Four ways for clipboard data to be wrong: cut short, too long, a wrong first byte, and a
    // zone of no width. PasteObject has to reject them before it changes the picture, so both the
    // zone count and the number of undo steps stay as they were.
    for (const std::string& bad : {good.substr(0, 12), good + "xx", wrongMarker, empty.Encode()}) {
        put(bad);
        picture->PasteObject();
        EXPECT_EQ(picture->Zones().size(), 2u);
        EXPECT_EQ(book.UndoList().UndoCaptions().size(), steps);
    }
    put(good);
    picture->PasteObject();
    ASSERT_EQ(picture->Zones().size(), 3u);
    TMyyZona* pasted = picture->Zones().back();
    EXPECT_EQ(pasted->geometry(), QRect(15, 25, 30, 40)) << "moved 5 right and 5 down";
    ASSERT_NE(pasted->LinkObject(), nullptr);
    EXPECT_EQ(pasted->LinkObject()->GetId(), firstId);
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Inserci\xF3n del clipboard ");
}

TEST_F(PictureZoneTest, AThirtyFirstZoneIsRefused)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    // The fixture starts with two zones, so this adds 28. The assertion leaves the test if an
    // addition fails; otherwise the loop would not end.
    while (picture->Zones().size() < 30)
        ASSERT_NE(picture->AddZone(), nullptr);
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    EXPECT_EQ(picture->AddZone(), nullptr);
    EXPECT_EQ(picture->Zones().size(), 30u);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "No hay m0s área para esta imágen.");
}

TEST_F(PictureZoneTest, DeletingAZoneIsQueuedAndUndone)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    TMyyZona* top = picture->Zones()[1];
    // The deletion is posted, so the zone stays in the list until the queue is run. After that the
    // old pointer must not be used; undo brings back a zone in the same place, and it is read from
    // the list.
    picture->PostDeleteZone(top);
    EXPECT_EQ(picture->Zones().size(), 2u) << "after the present event";
    pvtest::RunQueued();
    ASSERT_EQ(picture->Zones().size(), 1u);
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Borrar zona cliqueable");
    book.UndoList().Undo();
    ASSERT_EQ(picture->Zones().size(), 2u);
    EXPECT_EQ(picture->Zones()[1]->geometry(), QRect(40, 10, 60, 20));
}

TEST_F(PictureZoneTest, AReadOnlyClickOnAZoneFollowsItsLink)
{
    view.SetReadOnly(true);
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    // Starts at -2 so that a handler that did not run can be told from one called with a null
    // link, which gives -1.
    int32_t followed = -2;
    view.OnDoLink = [&](QObject*, QObject*, TNXHoggetto* link) { followed = link ? link->GetId() : -1; };
    picture->Zones()[1]->Click();
    // The click posts the link. Since the view may then jump and close the picture's page, nothing
    // of the picture is used after this.
    pvtest::RunQueued();
    EXPECT_EQ(followed, firstId);
}

// The cursor set the user chose reaches the zones: the zone hand while
// editing, the link hand while reading.
TEST_F(PictureZoneTest, ZonesShowTheChosenCursorSet)
{
    // Screen cursors are shared by the whole process. Clearing them in a destructor works also
    // when an ASSERT returns early, and as this object is declared first, it runs after the other
    // locals are gone.
    struct TCursorSetScope {
        ~TCursorSetScope()
        {
            platform::ClearScreenCursor(2);
            platform::ClearScreenCursor(8);
        }
    } restore;
    // The hot spot serves as the cursor's mark: 3, 4 is the editing hand under number 8 and 5, 6
    // the reading hand under number 2. Both are set before the page is shown, and the later switch
    // to read-only must change the cursor of the zones on it.
    const auto hotSpotOf = [](TMyyZona* zone) { return zone->cursor().hotSpot(); };
    QPixmap zoneHand(16, 16), linkHand(16, 16);
    zoneHand.fill(Qt::red);
    linkHand.fill(Qt::blue);
    platform::SetScreenCursor(8, QCursor(zoneHand, 3, 4));
    platform::SetScreenCursor(2, QCursor(linkHand, 5, 6));
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Zones()[1]->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(hotSpotOf(picture->Zones()[1]), QPoint(3, 4));
    view.SetReadOnly(true);
    EXPECT_EQ(hotSpotOf(picture->Zones()[1]), QPoint(5, 6));
}

TEST_F(PictureZoneTest, ABitmapPastedOnAPictureGoesToTheViewsOwnerAndThePictureIsPlacedAgain)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    QImage bitmap(16, 8, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(bitmap);
    ASSERT_TRUE(GetKoClipboard().HasFormat(CF_BITMAP));
    ASSERT_FALSE(GetKoClipboard().HasFormat(CF_KOZONE));
    QObject* handedControl = nullptr;
    TNXHoggetto* handedObject = nullptr;
    int calls = 0;
    view.OnImageFromClip = [&](QObject*, QObject* control, TNXHoggetto*& object) {
        ++calls;
        handedControl = control;
        handedObject = object;
        object->Rec().Set(RecPicture::Width, 120); // what the picture dialogs would change
    };
    // Edit > Paste with the picture selected.
    view.SelectControl(picture);
    view.PasteClipboard();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(handedControl, picture);
    EXPECT_EQ(handedObject, picture->Object());
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Inserci\xF3n del clipboard ");
    // The undo step and the new placement are the picture's part of the paste; the width of 120
    // set by the owner must outlast both.
    EXPECT_TRUE(picture->Object()->PlaceControl()) << "taken out of its line to be placed again";
    EXPECT_EQ(picture->Object()->Rec().Get(RecPicture::Width), 120);
    EXPECT_EQ(picture->Zones().size(), 2u) << "a bitmap adds no zone";
}

TEST_F(PictureZoneTest, APictureInTheTextKeepsItsPlaceWhenBroughtForward)
{
    TMyyImage* picture = Shown();
    ASSERT_NE(picture, nullptr);
    const size_t steps = book.UndoList().UndoCaptions().size();
    picture->BringToForeground();
    picture->SendToBackground();
    EXPECT_EQ(book.UndoList().UndoCaptions().size(), steps) << "only free-standing objects have an order";
}

TEST_F(PictureZoneTest, APictureIsPaintedOnAnEditedPageAndInAViewThatDoesNotAnimate)
{
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    TGIFImage gif;
    gif.Assign(red, TGIFColorReduction::Optimized);
    const std::string path = (tometest::newScratchSubdir("pintada") + "/roja.gif").toStdString();
    gif.SaveToFile(path);
    TNXHoggetto* image = book.AddImageFile(path);
    ASSERT_NE(image, nullptr);
    TObjectRecord& r = StoredPicture(book)->Rec();
    // The record is changed before the views below show the page. The main image is named by its
    // index, and its own size of 20 by 10 is stretched to the control's 200 by 100.
    r.Set(RecPicture::MainImage, image->Index());
    r.Set(RecPicture::UnscaledWidth, 20);
    r.Set(RecPicture::UnscaledHeight, 10);
    for (bool animated : {false, true}) {
        TInsiemeCornici shown;
        shown.resize(600, 400);
        shown.SetAnimated(animated);
        shown.SetLinkedNXHset(&book);
        shown.SetReadOnly(false);
        shown.show();
        shown.SetMainPageNumber(page->Index());
        pvtest::RunQueued();
        const QList<TMyyImage*> all = shown.findChildren<TMyyImage*>();
        ASSERT_EQ(all.size(), 1);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const QImage shot = all[0]->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(200, 100));
        EXPECT_EQ(shot.pixelColor(100, 50), QColor(255, 0, 0)) << (animated ? "animated" : "still");
    }
}

// A page with two free-standing pictures, 50 and 70 pixels wide, the
// narrow one first (at the bottom).
class FreePictureOrderTest : public ::testing::Test {
protected:
    FreePictureOrderTest()
    {
        RegisterObjectControls();
        RegisterVisualUndo();
        book.NewBook();
        book.NewObject(TOggettiHel::testoHtml);
        std::string marks;
        // The widths double as names: 50 and 70 tell the pictures apart later, also in a reloaded
        // book where the pointers differ. Created and marked in this order, the narrow one starts
        // at the bottom.
        for (int width : {50, 70}) {
            TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
            TObjectRecord& r = picture->Rec();
            r.Set(RecPicture::MainImage, -1);
            r.Set(RecPicture::HoverImage, -1);
            r.Set(RecPicture::Align, 255);
            r.Set(RecPicture::Width, width);
            r.Set(RecPicture::Height, 40);
            r.Set(RecPicture::WholeLink, -1);
            ZoneRecords::Store(r, {});
            char mark[16];
            std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(picture->GetId()));
            marks += "<Z S0 f0 >" + std::string(mark);
        }
        page = book.NewObject(TOggettiHel::testoHtml);
        pageIndex = page->Index();
        page->SetMemoryData(std::make_unique<TMemoryStream>(marks + "<Z S0 >texto" + kZero));
    }
    ~FreePictureOrderTest() override { TMyyVisual::SetUndoRecorder({}); }

    static void Show(TInsiemeCornici& in, TNXHset& of, int index)
    {
        in.resize(600, 400);
        in.SetLinkedNXHset(&of);
        in.SetReadOnly(false);
        in.SetSaveOnExit(true);
        in.SetMainPageNumber(index);
        pvtest::RunQueued();
    }
    static TMyyImage* WithWidth(TInsiemeCornici& in, int width)
    {
        for (TMyyImage* p : in.findChildren<TMyyImage*>())
            if (p->width() == width)
                return p;
        return nullptr;
    }
    // The widths of the page's floating pictures, bottom first.
    static std::vector<int> Order(TMyyImage& any)
    {
        std::vector<int> widths;
        // Reads the widths from the objects in the page's own list and not from the controls, so
        // this order is checked apart from the stacking of the widgets. If the surface is no
        // TNXHpage, the result is empty and the comparison fails.
        if (auto* surface = dynamic_cast<TNXHpage*>(any.PageSurface()))
            for (TNXHoggetto* o : surface->FloatingObjects())
                widths.push_back(o->Rec().Get(RecPicture::Width));
        return widths;
    }
    // Whether one control is stacked above the other.
    static bool Above(QWidget* upper, QWidget* lower)
    {
        // Qt keeps child widgets in stacking order, the last one in front, so a higher index means
        // nearer the viewer. Both widgets must share a parent: one that is not among the siblings
        // has index -1.
        const QObjectList siblings = upper->parent()->children();
        return siblings.indexOf(upper) > siblings.indexOf(lower);
    }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TNXHoggetto* page = nullptr;
    int pageIndex = -1;
};

TEST_F(FreePictureOrderTest, BringingForwardAndSendingBackChangeTheOrderUndoPutsItBackAndSavingKeepsIt)
{
    TInsiemeCornici view;
    Show(view, book, pageIndex);
    TMyyImage* narrow = WithWidth(view, 50);
    TMyyImage* wide = WithWidth(view, 70);
    ASSERT_TRUE(narrow && wide);
    ASSERT_TRUE(narrow->FreeStanding());
    ASSERT_EQ(Order(*narrow), (std::vector<int>{50, 70}));

    narrow->BringToForeground();
    EXPECT_EQ(Order(*narrow), (std::vector<int>{70, 50}));
    EXPECT_TRUE(Above(narrow, wide));
    EXPECT_EQ(view.SelectedControl(), narrow);
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Traer al primer plano");

    // Undo has to restore the object list and the widget stacking together. The next command then
    // reaches 70, 50 from the same start, this time by moving the wide picture down.
    book.UndoList().Undo();
    EXPECT_EQ(Order(*narrow), (std::vector<int>{50, 70}));
    EXPECT_TRUE(Above(wide, narrow));

    wide->SendToBackground();
    EXPECT_EQ(Order(*wide), (std::vector<int>{70, 50}));
    EXPECT_TRUE(Above(narrow, wide));
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Mandar al fondo");

    // Left, saved and opened again: the wide picture lies at the bottom.
    view.SetMainPageNumber(0);
    pvtest::RunQueued();
    const std::string file = (tometest::newScratchSubdir("orden") + "/orden.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, file));
    TInsiemeCornici again;
    Show(again, loaded, pageIndex);
    TMyyImage* reopened = WithWidth(again, 50);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Order(*reopened), (std::vector<int>{70, 50}));
    EXPECT_TRUE(Above(reopened, WithWidth(again, 70)));
}

} // namespace

} // namespace pictureZoneTest
