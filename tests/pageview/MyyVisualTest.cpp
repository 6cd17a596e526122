// The on-page control base: made through the factory on a page surface,
// moved and dragged with the mouse, sized with its handles in the text of
// a box, its popups and keys, and its place in the page's numbering.
#include "../textengine/FakeBox.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "foundation/KoClipbrd.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uMyyVisualFactory.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uTextMeasurer.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace myyVisualTest {

namespace {

// Stands in for the page view around the controls. It keeps what the tests later read: the history
// of selections, the current selection and the modified mark. ReadOnly is false throughout, so any
// read-only state in these tests comes from the surface or from the control itself.
class FakeView : public TPageViewServices {
public:
    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    bool ReadOnly() const override { return false; }
    void SelectControl(QWidget* control) override
    {
        // The same control is appended again if it is selected twice. The right-click test relies
        // on this: a size that stays at 1 proves that an already selected control was not selected
        // a second time.
        selects.push_back(control);
        selected = control;
    }
    QWidget* SelectedControl() const override { return selected; }
    QMenu* PopupInactive() const override { return inactiveMenu; }
    void SetModified(bool on) override { modified = on; }

    std::vector<QWidget*> selects;
    QWidget* selected = nullptr;
    QMenu* inactiveMenu = nullptr;
    bool modified = false;
};

// A page surface with its numbering, shown in a page view.
class FakeSurface : public QWidget, public TPageSurfaceServices {
public:
    // The children go while the page can still answer them, as a real page's do.
    ~FakeSurface() override
    {
        // The first child is looked up afresh on each pass, because deleting one widget changes
        // the list. Left to the QWidget destructor, the children would go after numbering and the
        // overrides of this class are gone, and a control that clears its entry in the numbering
        // on its way out would reach a dead list.
        while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    TPageViewServices* GetFrameSet() override { return view; }
    int ClientWidth() const override { return width(); }
    int ClientHeight() const override { return height(); }
    int OuterWidth() const override { return width() + 17; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return 0; }
    void SetHorzPosition(int) override {}
    int VertRange() const override { return vRange; }
    void SetVertRange(int r) override { vRange = r; }
    int VertPosition() const override { return 0; }
    void SetVertPosition(int) override {}
    TNXHundoIndiciList* ControlNumbering() override { return &numbering; }
    TNXHoggetto* GetIndexedControlObject(int32_t number) override
    {
        // The leading :: picks the free function that searches a numbering. Without it the name
        // would mean this one-argument member, and the call would not compile.
        return ::GetIndexedControlObject(numbering, number);
    }
    bool ReadOnly() const override { return readOnly; }
    bool Animated() const override { return animated; }
    // Null until a test sets it, so a search for the widget that answers a given page finds
    // nothing on a fresh surface.
    TNXHpage* ControlPage() override { return controlPage; }
    void SetModified(bool on) override { modified = on; }
    // Knows a single id, resolvableId, and answers null for the rest, so a test can tell a
    // resolved id from its neighbour.
    TNXHoggetto* ResolveId(int id) override { return id == resolvableId ? resolved : nullptr; }

    TPageViewServices* view = nullptr;
    TNXHundoIndiciList numbering;
    int vRange = 0;
    bool readOnly = false;
    bool animated = false;
    bool modified = false;
    int resolvableId = -1;
    TNXHoggetto* resolved = nullptr;
    int keys = 0; // keys that reached the surface
    TNXHpage* controlPage = nullptr;

protected:
    // The event is not passed to the base class and not ignored, so a key that climbs from a child
    // ends here and is counted once.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// A control that counts what the base calls on it.
class ProbeVisual : public TMyyVisual {
public:
    using TMyyVisual::TMyyVisual;
    // These overrides record the call and do nothing else, so a count such as changed == 1 tells
    // exactly how often the base called the hook.
    void ObjectChanged() override { ++changed; }
    void ApplyObject() override { ++applied; }
    void Activate() override { ++activated; }
    void HostBoundsChanged(int width, int height) override { hostSize = QSize(width, height); }
    int changed = 0;
    QSize hostSize;
    int applied = 0;
    int activated = 0;
};

// A table control: not an object control, but numbered and bound.
class ProbeTable : public QObject, public TTableControl {
public:
    int GetRowCount() const override { return 1; }
    int GetColCount() const override { return 1; }
    TParagraphBox* GetCell(int, int) override { return nullptr; }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream&, const TMarkupIdMaps&, uint8_t) override {}
    TNXHoggetto* TableObject() const override { return object; }
    TNXHoggetto* object = nullptr;
};

// The result is a token, not a page: there is no TNXHpage behind the pointer, so nothing may read
// through it. It works because the fixture's resolver ignores its argument and the lookup without
// a resolver is tested by comparing this same pointer with controlPage.
TNXHpage* PassedThrough(FakeSurface& surface) { return reinterpret_cast<TNXHpage*>(&surface); }

// Gives each test a book, a view and a surface of its own, but the factory is one instance shared
// by the whole process. What the constructor changes there must be put back by the destructor, or
// tests that run later in the same program would get probes or nothing instead of the usual
// controls.
class MyyVisualTest : public ::testing::Test {
protected:
    // The order matters: the empty makers are registered after RegisterObjectControls, so they
    // replace whatever classes were there, and the probe comes last so that the loop does not wipe
    // it. The loop runs from 0 to InizioForm inclusive; a kind numbered above that would keep its
    // class.
    MyyVisualTest()
    {
        surface.view = &view;
        surface.resize(400, 300);
        // Whatever page is asked for, the answer is this fixture's surface. The function holds
        // this, so it must be taken out of the factory before the fixture is gone.
        factory.SetSurfaceOf([this](TNXHpage&) -> QWidget* { return &surface; });
        RegisterObjectControls();
        // Only the probe is registered here: every other kind makes nothing.
        for (int kind = 0; kind <= static_cast<int>(TControlKind::InizioForm); ++kind)
            factory.Register(static_cast<TControlKind>(kind), {});
        factory.RegisterClass<ProbeVisual>(TControlKind::Image);
    }
    // Undoes the constructor on the shared factory: the book lets go of its controls service,
    // every kind up to InizioForm is emptied so that the probe does not linger, the standard
    // classes are registered again, and the resolver that points into this fixture is dropped.
    ~MyyVisualTest() override
    {
        BookServices::SetControls(nullptr);
        for (int kind = 0; kind <= static_cast<int>(TControlKind::InizioForm); ++kind)
            factory.Register(static_cast<TControlKind>(kind), {});
        RegisterControlClasses(factory);
        factory.SetSurfaceOf({});
    }

    // A picture object with its control made on the surface.
    ProbeVisual* MakePicture(TNXHoggetto** made = nullptr)
    {
        // The surface is the parent and owner of the control, which starts hidden and takes the
        // next free number. The result is null if the factory made something other than a probe.
        TNXHoggetto* object = book.NewObject(TOggettiHel::immagineNew);
        object->CreateControl(PassedThrough(surface));
        if (made)
            *made = object;
        return dynamic_cast<ProbeVisual*>(object->Control());
    }

    // Focus and key events need an active window. The ASSERT inside leaves this helper alone when
    // it fails: the calling test is marked as failed but goes on running.
    void ShowActive()
    {
        surface.show();
        QApplication::setActiveWindow(&surface);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&surface));
    }

    // Members are destroyed in reverse order, so the surface goes first and takes its controls
    // with it while the view and the book's objects they refer to still exist. Moving surface
    // above book or view would break that.
    TNXHset book;
    FakeView view;
    FakeSurface surface;
    TMyyVisualFactory& factory = TMyyVisualFactory::Instance();
};

TEST_F(MyyVisualTest, TheFactoryMakesTheRegisteredClassBoundNumberedAndHidden)
{
    // The modes are set before the control exists, so the checks below show that a new control
    // picks them up from its surface and, for inactive, from its object.
    surface.readOnly = true;
    surface.animated = true;
    TNXHoggetto* object = book.NewObject(TOggettiHel::immagineNew);
    object->SetInactive(true);
    object->CreateControl(PassedThrough(surface));
    auto* control = dynamic_cast<ProbeVisual*>(object->Control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), &surface);
    EXPECT_TRUE(control->isHidden());
    EXPECT_EQ(control->Object(), object);
    EXPECT_EQ(control->changed, 1) << "AttachObject refreshed it from its object";
    EXPECT_EQ(control->GetFrameSet(), &view);
    EXPECT_TRUE(control->ReadOnly());
    EXPECT_TRUE(control->Animated());
    EXPECT_TRUE(control->Inactive());
    EXPECT_TRUE(object->PlaceControl());
    EXPECT_EQ(control->size(), QSize(105, 105));
    ASSERT_EQ(control->ControlNumber(), 0);
    EXPECT_EQ(surface.numbering.GetControl(0), control);
    EXPECT_EQ(object->GetControlNumber(), 0) << "the book reads the number through the factory";

    // A second object takes the next number; making the first one's
    // control again frees the old control and numbers the new one.
    TNXHoggetto* other = nullptr;
    ProbeVisual* second = MakePicture(&other);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ControlNumber(), 1);
    // Held weakly, so it turns null if CreateControl really deletes the first control; comparing
    // plain pointers could not tell, as a new control may get the same address.
    QPointer<QObject> old = control;
    object->CreateControl(PassedThrough(surface));
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(surface.numbering.GetControl(0), nullptr) << "the freed control left its entry";
    // Numbers 0 and 1 went to the first control and to the other object, so the control made again
    // gets 2. Entry 0 stays in the list, empty, rather than being reused.
    EXPECT_EQ(object->GetControlNumber(), 2);
}

TEST_F(MyyVisualTest, WithoutAResolverTheSurfaceIsTheWidgetThatAnswersThePage)
{
    // With the resolver gone, the factory has to find the surface itself, by asking widgets which
    // page they answer. Both surfaces still have a null controlPage, so the first attempt must
    // fail.
    factory.SetSurfaceOf({});
    FakeSurface other;
    other.view = &view;
    TNXHoggetto* object = book.NewObject(TOggettiHel::immagineNew);
    EXPECT_EQ(object->CreateControl(PassedThrough(surface)), nullptr) << "no surface answers the page yet";

    surface.controlPage = PassedThrough(surface);
    other.controlPage = PassedThrough(other);
    QObject* control = object->CreateControl(PassedThrough(surface));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parent(), &surface);
    // The same object is made again for the other page: its control now lives on the other surface
    // and takes number 0 there, since each surface counts on its own.
    control = object->CreateControl(PassedThrough(other));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parent(), &other);
    EXPECT_EQ(other.numbering.GetControl(0), control);
}

TEST_F(MyyVisualTest, KindsWithoutARegisteredClassMakeNothing)
{
    struct Case {
        TOggettiHel type;
        uint8_t subtype;
    };
    const Case cases[] = {
        {TOggettiHel::bottoneCGI, 0},   // button: no class in this fixture
        {TOggettiHel::inputStat, 1},    // edit field
        {TOggettiHel::inputStat, 30},   // no kind at all
        {TOggettiHel::shortObj, 3},     // marker subtype without control
        {TOggettiHel::multiMedia, 0},
    };
    for (const Case& c : cases) {
        TNXHoggetto* object = book.NewObject(c.type);
        object->SetSubtype(c.subtype);
        EXPECT_EQ(object->CreateControl(PassedThrough(surface)), nullptr) << int(c.type) << "/" << int(c.subtype);
        // PlaceControl stays true even though no control could be made for the object.
        EXPECT_TRUE(object->PlaceControl());
    }
    // A failed creation uses up no number.
    EXPECT_EQ(surface.numbering.Count(), 0);

    // Registering a class for a kind makes it from then on.
    factory.RegisterClass<ProbeVisual>(TControlKind::Button);
    // The class is looked up when a control is created, so a kind registered late works for the
    // next object.
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    EXPECT_NE(dynamic_cast<ProbeVisual*>(button->CreateControl(PassedThrough(surface))), nullptr);
    // An empty maker counts as no registration, which is also what the fixture relies on to switch
    // kinds off.
    factory.Register(TControlKind::Button, {});
    EXPECT_FALSE(factory.IsRegistered(TControlKind::Button));
}

TEST_F(MyyVisualTest, AttachingWithoutAPageViewLeavesTheControlUnbound)
{
    // The answer is queued beforehand, so the message raised by AttachObject is recorded and
    // answered without waiting for a user.
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    QWidget bare;
    // The parent is a plain widget, not a page surface, so AttachObject gives up before it binds
    // the object or calls ObjectChanged. Declared after its parent, the control is destroyed first
    // and takes itself off the parent's list, so the stack object is not deleted twice.
    ProbeVisual control(&bare);
    TNXHoggetto* object = book.NewObject(TOggettiHel::immagineNew);
    control.AttachObject(object);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Parent insieme?");
    EXPECT_EQ(control.Object(), nullptr);
    EXPECT_EQ(control.changed, 0);
}

TEST_F(MyyVisualTest, AControlMadeAgainGoesBackUnderItsNumber)
{
    TNXHoggetto* object = nullptr;
    ProbeVisual* first = MakePicture(&object);
    // Takes number 1, so the numbering holds entries 0 and 1 before the undo step begins.
    MakePicture();
    ASSERT_EQ(first->ControlNumber(), 0);
    EXPECT_EQ(GetIndexedControlObject(surface.numbering, 0), object);

    // An undo step makes a new control for the object, puts it under the
    // old number and tells it so.
    {
        ProbeVisual restored(&surface);
        // Putting a control at 5 stretches the list over the gap, from two entries to six. That is
        // why Count is 6 at the end and the next fresh number is 6.
        surface.numbering.PutControl(&restored, 5);
        restored.SetUndoIndex(5);
        EXPECT_EQ(restored.ControlNumber(), 5);
        EXPECT_EQ(restored.GetUndoIndex(), 5);
    }
    // Leaving the block destroyed the restored control, and a control that still owns its entry
    // clears it.
    EXPECT_EQ(surface.numbering.GetControl(5), nullptr);

    // The same through RegisterUnder, while the old control still exists.
    auto* again = new ProbeVisual(&surface);
    // For a while two controls are bound to one object. RegisterUnder then takes entry 0 from the
    // first control, which still believes it has that number; when it is deleted, it must compare
    // the entry with itself before clearing it.
    again->AttachObject(object);
    again->RegisterUnder(0);
    EXPECT_EQ(again->ControlNumber(), 0);
    EXPECT_EQ(again->GetUndoIndex(), 0);
    EXPECT_EQ(surface.numbering.GetControl(0), again);

    // The old control going away does not clear the entry it lost.
    delete first;
    EXPECT_EQ(surface.numbering.GetControl(0), again);
    EXPECT_EQ(surface.GetIndexedControlObject(0), object);
    delete again;
    EXPECT_EQ(surface.numbering.GetControl(0), nullptr);
    EXPECT_EQ(surface.numbering.Count(), 6) << "numbers are never given twice";

    // A control made without a number takes one on first use.
    ProbeVisual late(&surface);
    // ControlNumber merely reports, with -1 for none, while GetUndoIndex hands out a number if
    // there is none yet. Asking in the other order would give 6 both times.
    EXPECT_EQ(late.ControlNumber(), -1);
    EXPECT_EQ(late.GetUndoIndex(), 6);
    late.MarkModified();
    EXPECT_TRUE(surface.modified);
    EXPECT_TRUE(view.modified);
}

TEST_F(MyyVisualTest, TheNumberingFindsObjectsOfControlsAndTablesOnly)
{
    TNXHoggetto* picture = nullptr;
    MakePicture(&picture);
    TNXHoggetto* tableObject = book.NewObject(TOggettiHel::tabellaHtml);
    ProbeTable table;
    table.object = tableObject;
    QObject plain;
    // The picture has 0, so the table gets 1 and the plain object 2. The plain one is numbered
    // like the others, yet the lookup gives null because it is neither an on-page control nor a
    // table. Numbers outside the list, below or above, also give null.
    const int tableNumber = surface.numbering.AddControl(&table);
    const int plainNumber = surface.numbering.AddControl(&plain);

    EXPECT_EQ(GetIndexedControlObject(surface.numbering, 0), picture);
    EXPECT_EQ(GetIndexedControlObject(surface.numbering, tableNumber), tableObject);
    EXPECT_EQ(GetIndexedControlObject(surface.numbering, plainNumber), nullptr);
    EXPECT_EQ(GetIndexedControlObject(surface.numbering, -1), nullptr);
    EXPECT_EQ(GetIndexedControlObject(surface.numbering, 99), nullptr);
}

// Press at one point, move by an offset: whether a free-standing control
// starts moving and an embedded one starts a drag of its box.
struct Step {
    // Offset of the pointer from the press, and whether that is far enough to start.
    int dx, dy;
    bool starts;
};

// The cases fit one rule, whatever the signs: the larger of the two distances must reach 5 and the
// smaller must reach 2. So 5,2 starts, while 4,4 fails on the larger and 10,0 or 6,-1 on the
// smaller. A straight pull along one axis, however long, does not start a move.
const Step kSteps[] = {
    {10, 0, false}, {0, 10, false}, {10, 3, true},  {3, 10, true},   {5, 2, true},   {2, 5, true},
    {5, 1, false},  {1, 5, false},  {4, 4, false},  {4, 2, false},   {-5, -2, true}, {-10, 0, false},
    {-2, 5, true},  {6, -1, false}, {30, 30, true}, {2, 2, false},
};

TEST_F(MyyVisualTest, AFreeStandingControlStartsMovingPastBothThresholds)
{
    ShowActive();
    for (const Step& s : kSteps) {
        // A new control for each step, deleted at the end of the loop, so no press or move state
        // carries over and no old control lies at the same place on the surface.
        ProbeVisual* control = MakePicture();
        ASSERT_NE(control, nullptr);
        control->SetFreeStanding(true);
        control->setGeometry(100, 100, 50, 40);
        control->show();
        const QPoint press(20, 20);
        QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, press);
        EXPECT_TRUE(control->Pressed());
        QTest::mouseMove(control, press + QPoint(s.dx, s.dy));
        // Pressed and Moving take turns: passing the thresholds turns the press into a move and
        // starts the band, and a shorter pull leaves the press waiting for its release.
        EXPECT_EQ(control->Moving(), s.starts) << s.dx << "," << s.dy;
        EXPECT_EQ(control->Borders().Sizing(), s.starts) << "the rubber band runs while moving";
        EXPECT_EQ(control->Pressed(), !s.starts);
        QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, press + QPoint(s.dx, s.dy));
        EXPECT_FALSE(control->Moving());
        EXPECT_FALSE(control->Borders().Sizing());
        delete control;
    }
}

TEST_F(MyyVisualTest, TheRubberBandFollowsThePointerAndTheControlLandsWhereItWasDropped)
{
    ShowActive();
    ProbeVisual* control = MakePicture();
    control->SetFreeStanding(true);
    control->setGeometry(100, 100, 50, 40);
    control->show();
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // From the press at 10,10 this is 10,4, past both thresholds. The grab offset is the point
    // where the move began, 20,14, not the point of the press.
    QTest::mouseMove(control, QPoint(20, 14));
    ASSERT_TRUE(control->Moving());
    EXPECT_EQ(control->GrabOffset(), QPoint(20, 14));
    EXPECT_EQ(control->cursor().shape(), TMyyVisual::MoveCursor().shape());
    EXPECT_NE(control->Borders().Band(), nullptr);
    EXPECT_EQ(control->pos(), QPoint(100, 100)) << "only the band moves while the button is down";

    QTest::mouseMove(control, QPoint(50, 34));
    // The band keeps the grab point under the pointer: 100 + 50 - 20 = 130 across and 100 + 34 -
    // 14 = 120 down. The control has not moved, so pointer positions still count from its corner
    // at 100,100.
    const TRect band = control->Borders().GetRect();
    EXPECT_EQ(band.Left, 130);
    EXPECT_EQ(band.Top, 120);
    EXPECT_EQ(band.Right - band.Left, 50) << "same size";
    EXPECT_EQ(band.Bottom - band.Top, 40);

    // Emptied so that the check after the release sees just the selection made by the drop.
    view.selects.clear();
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, QPoint(50, 34));
    EXPECT_EQ(control->geometry(), QRect(130, 120, 50, 40));
    EXPECT_FALSE(control->Moving());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(control->hasFocus());
    EXPECT_FALSE(view.selects.empty()) << "the move ends as a sizing: the control is the view's selection";
    // A release that ends a move is not a click, so Activate is not called.
    EXPECT_EQ(control->activated, 0);
}

// A text box on the surface whose second paragraph holds a picture's
// anchor character between two letters.
class EmbeddedTest : public MyyVisualTest {
protected:
    EmbeddedTest()
    {
        // The content is complete before SetBounds, because it is the layout that takes the
        // control into the box, and it can only do so for a control already listed in its
        // paragraph.
        box = new TNXHbox(&surface, &book, &measurer);
        box->SetPage(&surface);
        faketext::Fill(box->Model().AddParagraph(), "first");
        TNXHparag& host = box->Model().AddParagraph();
        faketext::Fill(host, "a b");
        faketext::Fill(box->Model().AddParagraph(), "last");
        control = MakePicture(&object);
        control->resize(30, 20);
        // Record 1 is the blank between the letters of "a b". Its object field is an index into
        // the paragraph's own Objects list, 0 for the picture pushed next; it is not the control's
        // number.
        host.Records()[1].object = 0;
        host.Objects().push_back(object);
        box->SetBounds(0, 0, 300, 200);
        box->show();
        control->show();
    }
    // The box is a child of the surface and would go with it, but later than measurer, which
    // belongs to this class and to which the box was given a pointer. Deleting it here keeps that
    // pointer valid for the whole life of the box.
    ~EmbeddedTest() override { delete box; }
    int LineHeight(int paragraph) { return box->Model().Paragraph(paragraph).Lines()[0]->height; }

    TFixedTextMeasurer measurer;
    TNXHbox* box = nullptr;
    TNXHoggetto* object = nullptr;
    ProbeVisual* control = nullptr;
};

TEST_F(EmbeddedTest, TheLayoutTakesTheControlIntoTheBox)
{
    EXPECT_EQ(control->GetHostBox(), box);
    EXPECT_TRUE(control->Hosted());
    EXPECT_GE(LineHeight(1), 20) << "the line is as tall as the control at least";
    EXPECT_GT(control->ReferenceWidth(), 0) << "the layout gave it the width of its line";
    // Paragraphs and characters count from 0, so 1,1 is the blank in the second paragraph.
    const TNXHtextPos anchor = box->FindObjectPosition(control, nullptr);
    EXPECT_EQ(anchor.paragraph, 1);
    EXPECT_EQ(anchor.character, 1);
}

TEST_F(EmbeddedTest, SizingWithTheHandlesReflowsTheHostParagraph)
{
    // Both values are read before the sizing, since the checks compare growth: the control goes
    // from 20 to 60 high, so its line and the top of the paragraph below must each gain 40.
    const int lastTop = box->Model().Paragraph(2).top;
    const int hostHeight = LineHeight(1);
    // Starting to size also makes the control note where its anchor is, which the next two checks
    // read back.
    control->Borders().SetSizing(true);
    EXPECT_EQ(control->AnchorPosition().paragraph, 1);
    EXPECT_EQ(control->AnchorPosition().character, 1);
    control->Borders().SetBoundsRect(control->x(), control->y(), 40, 60);
    control->Borders().SetSizing(false);
    EXPECT_EQ(control->size(), QSize(40, 60));
    EXPECT_EQ(LineHeight(1), hostHeight + 40) << "the line grew with the control";
    EXPECT_EQ(box->Model().Paragraph(2).top, lastTop + 40) << "the paragraph below moved down";
    ASSERT_FALSE(view.selects.empty());
    EXPECT_EQ(view.selects.back(), control);
}

TEST_F(EmbeddedTest, AnEmbeddedControlIsDraggedAsACharacterOfItsText)
{
    ShowActive();
    for (const Step& s : kSteps) {
        // One control serves all the steps here, so the selection and the drag left by the step
        // before are cleared first; otherwise a short pull would seem to have started a drag.
        box->ClearSelection();
        box->EndDrag();
        const QPoint press(5, 5);
        QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, press);
        EXPECT_EQ(box->DragOrigin(), control->mapToGlobal(press)) << "the box knows where a drag starts";
        QTest::mouseMove(control, press + QPoint(s.dx, s.dy));
        EXPECT_FALSE(control->Moving()) << "an embedded control never floats";
        EXPECT_EQ(box->Dragging(), s.starts) << s.dx << "," << s.dy;
        if (s.starts) {
            EXPECT_TRUE(box->Selection().hasSelection);
            EXPECT_EQ(box->GetSelStart().paragraph, 1);
            EXPECT_EQ(box->GetSelStart().character, 1);
            // The end of a selection lies after its last character: from 1 to 2 is one character,
            // the anchor.
            EXPECT_EQ(box->GetSelEnd().character, 2) << "exactly the anchor character";
        }
        QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, press + QPoint(s.dx, s.dy));
    }
}

TEST_F(EmbeddedTest, AReadOnlyControlIsNeitherDraggedNorMovedButActivated)
{
    ShowActive();
    // Read-only is set on the control alone; the surface and the box remain editable. The pull of
    // 20,20 that follows would start a drag in the editable case.
    control->SetReadOnly(true);
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(control, QPoint(25, 25));
    EXPECT_FALSE(box->Dragging());
    EXPECT_FALSE(box->Selection().hasSelection);
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
    // The release acts as a click although the pointer was pulled away and 25 lies below a control
    // 20 high.
    EXPECT_EQ(control->activated, 1);
    EXPECT_FALSE(control->hasFocus()) << "a read-only control does not take the focus";

    // A double click: its release is swallowed, the next click acts again.
    auto send = [this](QEvent::Type type) {
        // The events are built by hand to send the exact order of a double click: press, release,
        // double click, release. The buttons still held are none on a release, since the button
        // has just gone up.
        QMouseEvent e(type, QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control, &e);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    EXPECT_TRUE(control->DoubleClickGuard());
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(control->DoubleClickGuard());
    const int afterDouble = control->activated;
    // One activation came from the pull above and one from the first click of this pair. The
    // release after the double click merely lifts the guard, so the count stays at 2 until the
    // next click.
    EXPECT_EQ(afterDouble, 2) << "the first click of the pair activates, the double one does not";
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(control->activated, afterDouble + 1);
}

// Counts the keys that reach a widget and stops them there.
class KeyStop : public QObject {
public:
    int keys = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Other events go on to the box as usual; returning true for a key press keeps the box
        // from acting on it, so its text is unchanged for the next case.
        if (event->type() != QEvent::KeyPress)
            return false;
        ++keys;
        return true;
    }
};

TEST_F(EmbeddedTest, ArrowsAndDeleteHandTheKeyToTheAnchorCharacter)
{
    ShowActive();
    // What the host box then does with the key is its own affair: here the
    // key is only counted where it arrives.
    KeyStop atBox;
    box->installEventFilter(&atBox);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool readOnly;
        bool selects;
    };
    // A key is handed over when it is an arrow or Delete, has no modifier and the control is
    // editable. The other rows each break one of these conditions.
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, false, true},    {Qt::Key_Down, Qt::NoModifier, false, true},
        {Qt::Key_Delete, Qt::NoModifier, false, true},  {Qt::Key_Left, Qt::ShiftModifier, false, false},
        {Qt::Key_Delete, Qt::ControlModifier, false, false}, {Qt::Key_A, Qt::NoModifier, false, false},
        {Qt::Key_Right, Qt::NoModifier, true, false},
    };
    for (const Case& c : cases) {
        box->ClearSelection();
        control->SetReadOnly(c.readOnly);
        control->show();
        // A handed-over key leaves the focus in the box, so the control has to take it back before
        // each case.
        control->setFocus();
        const int keysBefore = atBox.keys;
        const int surfaceBefore = surface.keys;
        QTest::keyClick(control, c.key, c.modifiers);
        EXPECT_EQ(box->Selection().hasSelection, c.selects) << c.key << " " << c.modifiers;
        EXPECT_EQ(atBox.keys - keysBefore, c.selects ? 1 : 0) << "only a handed-over key travels up the text";
        // A key that is not handed over stops at the control and does not climb to the page
        // either.
        EXPECT_EQ(surface.keys, surfaceBefore);
        if (c.selects) {
            EXPECT_EQ(box->GetSelStart().character, 1);
            EXPECT_TRUE(box->hasFocus());
        }
    }
}

TEST_F(EmbeddedTest, CopyAndCutOfASelectedControlGoThroughTheClipboard)
{
    // The page view routes its commands to the control by its class.
    auto* routable = dynamic_cast<TEditRoutable*>(static_cast<QWidget*>(control));
    ASSERT_NE(routable, nullptr) << "an on-page control takes the view's editing commands";
    // The control is found from a plain QWidget pointer, so the cast crosses from the widget to
    // its routing interface at run time.
    EXPECT_EQ(routable->RoutingKind(), TSelectedKind::Visual);
    // The cut frees the control with its anchor: it is held weakly, as the
    // view holds its selection.
    QPointer<QWidget> selected = control;
    // The actions are worked out before the first one runs, and the weak pointer is asked again
    // before each: once a cut has freed the control, routable points at nothing and must not be
    // called. MarkModified is passed over and not sent to the control.
    auto run = [&](TEditCommand command) {
        ASSERT_TRUE(selected);
        const TSelectedKind kind = routable->RoutingKind();
        for (TEditAction action : RouteEditCommand(command, kind, false))
            if (action != TEditAction::MarkModified && selected)
                routable->RunEditAction(action);
    };
    auto text = [this](int i) { return box->Model().Paragraph(i).text; };

    // Emptied first, so the format found afterwards can only come from this copy; the same is done
    // before the cut.
    QGuiApplication::clipboard()->clear();
    run(TEditCommand::Copy);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(QString::fromLatin1(CF_KOOBJECTS))) << "the object went to the clipboard";
    EXPECT_EQ(text(1), "a b") << "a copy leaves the text";
    EXPECT_EQ(box->GetSelStart().character, 1);
    EXPECT_EQ(box->GetSelEnd().character, 2);

    // Paste on such a control does nothing.
    run(TEditCommand::Paste);
    EXPECT_EQ(text(1), "a b");
    EXPECT_TRUE(selected);

    QGuiApplication::clipboard()->clear();
    box->ClearSelection();
    run(TEditCommand::Cut);
    // The clipboard owns its data and replaces it on a change, so the pointer from the copy must
    // not be used again and is fetched anew.
    copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(QString::fromLatin1(CF_KOOBJECTS)));
    EXPECT_EQ(text(1), "ab") << "the cut took the anchor out of its text";
    EXPECT_EQ(text(0), "first");
    EXPECT_EQ(text(2), "last");
    EXPECT_FALSE(selected) << "the control went with its anchor";
    EXPECT_EQ(object->Control(), nullptr) << "the book keeps the picture itself";
}

TEST_F(EmbeddedTest, CuttingAFreeStandingControlLeavesTheTextSelectedBesideIt)
{
    control->SetFreeStanding(true);
    // Selects the whole word "first". The control is no longer part of the text, so deleting the
    // text selection on its behalf must leave these letters alone, though they are selected.
    box->SetSelection({0, 0}, {0, 5});
    control->RunEditAction(TEditAction::CopyObject);
    control->RunEditAction(TEditAction::DeleteTextSelection);
    EXPECT_EQ(box->Model().Paragraph(0).text, "first");
}

TEST_F(EmbeddedTest, RemoveFromPageParksAnEmbeddedControlForItsNextPaint)
{
    // Both marks are set to false first, so finding them true afterwards proves that
    // RemoveFromPage set them.
    object->SetPlaceControl(false);
    object->SetFocusWhenPlaced(false);
    control->move(40, 3);
    control->RemoveFromPage(true);
    // The control is pushed far out of sight to the left and keeps its height on the page. It is
    // neither hidden nor deleted; the two marks ask for it to be placed and focused again.
    EXPECT_EQ(control->x(), -20000);
    EXPECT_EQ(control->y(), 3);
    EXPECT_TRUE(object->PlaceControl());
    EXPECT_TRUE(object->FocusWhenPlaced());

    // A free-standing control stays where it is.
    object->SetPlaceControl(false);
    object->SetFocusWhenPlaced(false);
    control->SetFreeStanding(true);
    control->move(40, 3);
    control->RemoveFromPage(true);
    EXPECT_EQ(control->pos(), QPoint(40, 3));
    EXPECT_FALSE(object->PlaceControl());
    EXPECT_FALSE(object->FocusWhenPlaced());
}

TEST_F(MyyVisualTest, DeleteOnAFreeStandingControlOnlySaysSo)
{
    ShowActive();
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TNXHoggetto* object = nullptr;
    ProbeVisual* control = MakePicture(&object);
    control->SetFreeStanding(true);
    control->show();
    control->setFocus();
    // Held weakly to show that Delete did not free the control behind the test's back.
    QPointer<ProbeVisual> alive = control;
    QTest::keyClick(control, Qt::Key_Delete);
    EXPECT_EQ(surface.keys, 0) << "the key went nowhere else";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "delete");
    // The key is used up by the message: the control, its tie to the object and the object in the
    // book all remain.
    EXPECT_FALSE(alive.isNull());
    EXPECT_EQ(object->Control(), control);
    EXPECT_FALSE(object->IsFree());
}

TEST_F(MyyVisualTest, ARightClickPopsTheMenuOfTheControlsMode)
{
    ShowActive();
    QMenu inactiveMenu;
    QMenu ownMenu;
    view.inactiveMenu = &inactiveMenu;

    // Inactive on an editable page: the view's menu, no selection.
    ProbeVisual* inactive = MakePicture();
    inactive->SetInactive(true);
    inactive->show();
    QTest::mouseClick(inactive, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    // The click returns with the menu still open, so the menu does not block its caller and has to
    // be closed by the test.
    EXPECT_TRUE(inactiveMenu.isVisible());
    // The menu carries the control it was opened for in this property, so one menu shared by many
    // controls can tell which one it serves.
    EXPECT_EQ(inactiveMenu.property("PopupComponent").value<QObject*>(), inactive);
    EXPECT_TRUE(view.selects.empty());
    inactiveMenu.close();

    // Active: its own menu, and it becomes the view's selected control.
    ProbeVisual* active = MakePicture();
    active->SetPopupMenu(&ownMenu);
    active->show();
    QTest::mouseClick(active, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(ownMenu.isVisible());
    EXPECT_EQ(ownMenu.property("PopupComponent").value<QObject*>(), active);
    ASSERT_EQ(view.selects.size(), 1u);
    EXPECT_EQ(view.selects[0], active);
    EXPECT_TRUE(active->hasFocus());
    ownMenu.close();

    // Selected already: not selected again. No menu: nothing pops.
    QTest::mouseClick(active, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    // The view already names this control as its selection, so the history keeps its single entry
    // though the menu opens again.
    EXPECT_EQ(view.selects.size(), 1u);
    ownMenu.close();
    active->SetPopupMenu(nullptr);
    QTest::mouseClick(active, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(ownMenu.isVisible());
    EXPECT_FALSE(inactiveMenu.isVisible());
}

TEST_F(MyyVisualTest, AnOwnPopupIsSwappedWithTheInactiveMenuByMode)
{
    QMenu inactiveMenu;
    QMenu ownMenu;
    view.inactiveMenu = &inactiveMenu;
    ProbeVisual* control = MakePicture();
    control->SetOwnPopup(&ownMenu);
    control->SetReapplyOnModeChange(true);
    // With an own popup the menu follows the mode: the view's inactive menu while the control is
    // inactive and editable, its own menu otherwise.
    EXPECT_EQ(control->PopupMenu(), &ownMenu);

    control->SetInactive(true);
    EXPECT_EQ(control->PopupMenu(), &inactiveMenu) << "inactive while edited";
    control->SetReadOnly(true);
    EXPECT_EQ(control->PopupMenu(), &ownMenu) << "read-only gives the own menu back";
    // SetInactive swapped the menu without applying the object, so the single count comes from the
    // change to read-only.
    EXPECT_EQ(control->applied, 1) << "the mode change applied the object again";
    control->SetReadOnly(true);
    EXPECT_EQ(control->applied, 1) << "no change, no reapply";
    control->SetReadOnly(false);
    EXPECT_EQ(control->PopupMenu(), &inactiveMenu);
    EXPECT_EQ(control->applied, 2);

    // Without the own-popup flag the menu is left alone.
    ProbeVisual* plain = MakePicture();
    plain->SetPopupMenu(&ownMenu);
    plain->SetInactive(true);
    // SetPopupMenu alone does not make the menu follow the mode, so going inactive leaves it in
    // place.
    EXPECT_EQ(plain->PopupMenu(), &ownMenu);
    EXPECT_FALSE(plain->NeedsReapply(true));
    EXPECT_TRUE(control->NeedsReapply(true));
    // The argument is the read-only state of the layout; for an editable layout the answer is
    // false even with the flag set.
    EXPECT_FALSE(control->NeedsReapply(false));
}

TEST_F(MyyVisualTest, TheFactoryGivesExtentsAndResolvesIdsThroughTheSurface)
{
    TNXHoggetto* object = nullptr;
    ProbeVisual* control = MakePicture(&object);
    EXPECT_EQ(factory.ObjectOfControl(control), object);
    factory.ApplyObject(control);
    EXPECT_EQ(control->applied, 1);
    factory.HostBoundsChanged(control, 320, 240);
    EXPECT_EQ(control->hostSize, QSize(320, 240));

    control->resize(33, 22);
    int width = 0, height = 0;
    // Starts as true so that the false checked below must have been written by the call.
    bool reapply = true;
    factory.ControlExtent(control, 0, width, height, reapply);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 22);
    EXPECT_FALSE(reapply);
    control->SetReapplyOnModeChange(true);
    factory.ControlExtent(control, 1, width, height, reapply);
    EXPECT_TRUE(reapply) << "read-only layout of a control that is applied again by mode";

    QObject plain;
    factory.ControlExtent(&plain, 0, width, height, reapply);
    // The width of 33 left from the call before is overwritten, so an object that is not a control
    // takes no room in the layout.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(factory.ControlNumber(&plain), -1);
    EXPECT_EQ(factory.ObjectOfControl(&plain), nullptr);

    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    surface.resolvableId = 0x6F000000;
    surface.resolved = link;
    // The call goes from the control to the surface it sits on, whose ResolveId knows this one id.
    // The next id up gives null, and so does an object without a surface, even for the known id.
    EXPECT_EQ(factory.ResolveOnControlPage(control, 0x6F000000), link);
    EXPECT_EQ(factory.ResolveOnControlPage(control, 0x6F000001), nullptr);
    EXPECT_EQ(factory.ResolveOnControlPage(&plain, 0x6F000000), nullptr) << "not on a page surface";
}

} // namespace

} // namespace myyVisualTest
