// Media and independent frames on an editable page: deleted and undone
// (the control comes back with its object, and the page saved afterwards
// still holds the object's mark and record), and sized by their handles.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_media.h"
#include "textengine/uNXHbox.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

namespace objectEditTest {

namespace {

// Puts a video, a frame or both on a text page, then drives the editable view with simulated keys
// and mouse. The fixture makes the objects and writes their marks into the page; two templates do
// the checking, so the same steps serve both control classes. One deletes, undoes, saves and
// reloads, the other drags a handle. Controls are looked up by their object's id, and only after
// the page has been shown.
const std::string kZero(1, '\0');

// Writes the id as eight uppercase hex digits: id 26 gives <$0000001A>. That is 11 characters and
// a terminator, which fits the 16-byte buffer.
std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

class ObjectEditTest : public ::testing::Test {
protected:
    ObjectEditTest()
    {
        RegisterObjectControls();
        book.NewBook();
        page = book.NewObject(TOggettiHel::testoHtml);
        other = book.NewObject(TOggettiHel::testoHtml);
        // kZero adds a real zero byte. Appending the literal "\0" would add nothing, because a C
        // string ends at its first zero.
        other->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >otra" + kZero));
        view.resize(700, 500);
        view.SetLinkedNXHset(&book);
        view.SetAutoJump(false);
        view.SetReadOnly(false);
    }
    // The view is cleared here, while the book and the other members still exist; members are
    // destroyed only after this body has run.
    ~ObjectEditTest() override { view.ClearView(); }

    TNXHoggetto* Frame()
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = o->Rec();
        r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
        r.Set(RecFormField::Name, std::string("marco"));
        // The frame refers to its page by index, whereas marks and lookups in these tests use ids.
        r.Set(RecFloatingFrame::Page, other->Index());
        r.Set(RecFloatingFrame::SizeInPercent, uint8_t(0));
        r.Set(RecFloatingFrame::Width, int16_t(200));
        r.Set(RecFloatingFrame::Height, int16_t(100));
        return o;
    }
    TNXHoggetto* Video()
    {
        TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
        TObjectRecord& r = m->Rec();
        r.Set(RecMedia::Subtype, uint8_t(4)); // a video with its buttons
        r.Set(RecMedia::Media, -1);
        r.Set(RecMedia::Width, int16_t(160));
        r.Set(RecMedia::Height, int16_t(120));
        r.Set(RecMedia::SizeInPercent, uint8_t(0));
        return m;
    }
    // Rewrites the page before the view goes to it, so the view reads the new marks. With a second
    // object the text becomes "antes", the first mark, "y", the second mark, "despues".
    void Show(TNXHoggetto* object, TNXHoggetto* beside = nullptr)
    {
        const std::string more = beside ? " y " + Mark(beside) : std::string();
        page->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >antes " + Mark(object) + more + " despues" + kZero));
        view.SetMainPageNumber(page->Index());
        pvtest::RunQueued();
    }
    // Returns the first control of class C whose object has the same id, or null when there is
    // none. Controls without an object are skipped.
    template <class C>
    C* ControlOf(const TNXHoggetto* o)
    {
        for (C* c : view.findChildren<C*>())
            if (c->Object() && c->Object()->GetId() == o->GetId())
                return c;
        return nullptr;
    }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
    // Both are set in the constructor from NewObject, and the fixture does not delete them.
    TNXHoggetto* page;
    TNXHoggetto* other;
};

// Selects the control's anchor, deletes it with the Delete key, undoes,
// then stores the page, saves, reloads and looks for the object.
template <class C>
void DeleteUndoSaveReload(ObjectEditTest& t, TInsiemeCornici& view, TNXHset& book, TNXHoggetto* page,
                          TNXHoggetto* object, const char* what)
{
    SCOPED_TRACE(what);
    // Taken before the deletion, so that the later lookups need neither the object pointer nor the
    // old control.
    const int32_t id = object->GetId();
    const std::string mark = Mark(object);
    // Storing the page puts a new object in its place: keep its number.
    const int32_t pageId = page->GetId();
    C* control = nullptr;
    for (C* c : view.findChildren<C*>())
        if (c->Object() && c->Object()->GetId() == id)
            control = c;
    ASSERT_NE(control, nullptr);
    TNXHbox* box = view.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    // The Delete key acts on the selection, so the test stops here if the anchor cannot be
    // selected.
    ASSERT_TRUE(box->SelectObject(control));
    QTest::keyClick(box, Qt::Key_Delete);
    pvtest::RunQueued();
    // substr(1, 9) drops the angle brackets: <$0000001A> is searched for as $0000001A.
    EXPECT_EQ(pvtest::Texts(box).find(mark.substr(1, 9)), std::string::npos) << pvtest::Texts(box);
    int left = 0;
    for (C* c : view.findChildren<C*>())
        left += c->Object() && c->Object()->GetId() == id && c->isVisible();
    EXPECT_EQ(left, 0);

    ASSERT_TRUE(book.UndoList().CanUndo());
    book.UndoList().Undo();
    pvtest::RunQueued();
    // The control is searched for afresh, because undo may bring back a different widget from the
    // one deleted.
    C* back = nullptr;
    for (C* c : view.findChildren<C*>())
        if (c->Object() && c->Object()->GetId() == id)
            back = c;
    ASSERT_NE(back, nullptr) << "the control comes back";
    // A control alone is not enough: the book must also still know the object under its old id and
    // not count it as free.
    ASSERT_NE(book.FindObjectById(id), nullptr);
    EXPECT_FALSE(book.FindObjectById(id)->IsFree());

    // Leaving the page stores it; the saved file holds the object.
    view.SetMainPageNumber(-1);
    const std::string file = (tometest::newScratchSubdir("borrar") + "/borrar.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // Loading into a second book tests what reached the file, not what the first book still holds
    // in memory.
    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, file));
    TNXHoggetto* stored = loaded.FindObjectById(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->IsFree());
    TNXHoggetto* storedPage = loaded.FindObjectById(pageId);
    ASSERT_NE(storedPage, nullptr);
    const std::string text = storedPage->ReadDataBytes();
    // Here the whole mark is expected, brackets included, since these are the page's stored bytes.
    EXPECT_NE(text.find(mark), std::string::npos) << text;
    (void)t;
}

} // namespace

TEST_F(ObjectEditTest, AnIndependentFrameComesBackAfterUndoAndIsSaved)
{
    TNXHoggetto* frame = Frame();
    Show(frame);
    DeleteUndoSaveReload<TMyyFloating>(*this, view, book, page, frame, "frame");
}

TEST_F(ObjectEditTest, AVideoComesBackAfterUndoAndIsSaved)
{
    TNXHoggetto* video = Video();
    Show(video);
    DeleteUndoSaveReload<TMyyMultimedia>(*this, view, book, page, video, "video");
}

TEST_F(ObjectEditTest, AVideoBesideAnIndependentFrameComesBackAfterUndo)
{
    // The frame's own page, refreshed or closed meanwhile, keeps the steps.
    TNXHoggetto* video = Video();
    // The video's mark comes first and the frame's after it. Only the video is deleted; the frame
    // is there to be on the page meanwhile.
    Show(video, Frame());
    DeleteUndoSaveReload<TMyyMultimedia>(*this, view, book, page, video, "video beside a frame");
}

TEST_F(ObjectEditTest, ShowingAPageWithMediaAndAFrameChangesNothing)
{
    Show(Video(), Frame());
    // The window is shown only now, so steps recorded while it first appears would be caught as
    // well.
    view.show();
    pvtest::RunQueued();
    // Show writes the page data directly, so the undo list must still be empty. Comparing captions
    // makes a failure name the unwanted steps.
    EXPECT_EQ(book.UndoList().UndoCaptions(), std::vector<std::string>{});
}

// Clicks the control to select it, then drags its bottom-right handle 30
// pixels right and 20 down; the handle must be the widget under the mouse.
template <class C>
void SizeByTheCornerHandle(TInsiemeCornici& view, C* control, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(control, nullptr);
    view.show();
    view.activateWindow();
    // The simulated clicks wait until the window is active; if it never becomes so, the test ends
    // here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(control->width() / 2, 3));
    pvtest::RunQueued();
    TDragBorder* corner = control->Borders().Handle(3);
    ASSERT_NE(corner, nullptr) << "the click selects the control";
    ASSERT_TRUE(corner->isVisible());
    QWidget* parent = corner->parentWidget();
    // The check below uses the handle's geometry in its parent's coordinates, which match the
    // control's only if both share that parent.
    ASSERT_EQ(parent, control->parentWidget());
    // childAt gives the topmost visible child at a point, so a widget covering the handle would be
    // returned instead. Three points along the diagonal also catch a partial cover.
    for (const QPoint& inHandle : {QPoint(1, 1), QPoint(4, 4), QPoint(6, 6)})
        EXPECT_EQ(parent->childAt(corner->geometry().topLeft() + inHandle), corner)
            << "the handle is on top at " << inHandle.x() << "," << inHandle.y();
    // Measured after the selecting click, so that only the drag is compared.
    const QSize before = control->size();
    const QPoint press(4, 4);
    QTest::mousePress(corner, Qt::LeftButton, Qt::NoModifier, press);
    // Positions are relative to the handle. The drag goes through a halfway point, as a hand
    // would, before the full 30 by 20.
    QTest::mouseMove(corner, press + QPoint(15, 10));
    QTest::mouseMove(corner, press + QPoint(30, 20));
    QTest::mouseRelease(corner, Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 20));
    pvtest::RunQueued();
    // The control must grow by exactly the mouse's travel: from 160 by 120 to 190 by 140, for
    // instance.
    EXPECT_EQ(control->size(), before + QSize(30, 20));
}

TEST_F(ObjectEditTest, AVideoIsSizedByItsHandles)
{
    TNXHoggetto* video = Video();
    Show(video);
    TMyyMultimedia* control = ControlOf<TMyyMultimedia>(video);
    SizeByTheCornerHandle(view, control, "video");
    // The edit-mode caption on the video spans the panel less the icon.
    ASSERT_NE(control->CaptionLabel(), nullptr);
    QWidget* panel = control->CaptionLabel()->parentWidget();
    ASSERT_NE(panel, nullptr);
    // Checked after the drag, so the inner widgets must have followed the new size: a panel 190
    // wide leaves 134 for the caption.
    EXPECT_EQ(control->CaptionLabel()->width(), panel->width() - 56);
    EXPECT_EQ(panel->width(), control->width());
}

TEST_F(ObjectEditTest, AnIndependentFrameIsSizedByItsHandles)
{
    TNXHoggetto* frame = Frame();
    Show(frame);
    // A missing control arrives as null and is caught by the template's first assertion.
    SizeByTheCornerHandle(view, ControlOf<TMyyFloating>(frame), "frame");
}

} // namespace objectEditTest
