// The undo list: its depth, the redo list, paths of control numbers that
// find a control again after it was made anew, broken paths, the picker
// of steps, and the step that keeps a whole stored object.
#include "BookFakes.h"
#include "UndoFakes.h"

#include "book/uNXHundo.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "book/uUndoBox.h"
#include "platform/ProgramKind.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace undoListTest {

namespace {

using FakeView = undofake::UndoView;
using FakePage = undofake::UndoPage;

// A control numbered in its page, as text boxes and on-page objects are.
class FakeControl : public QWidget, public TUndoNumbered {
public:
    // The page gives the number and the parent gives the place in the widget tree. They are
    // separate arguments so that a test can put a control numbered by the page under a widget
    // outside it.
    FakeControl(FakePage& page, QWidget* parent) : QWidget(parent), m_page(&page) {}
    // The number is taken from the page on the first call and kept from then on. Numbers therefore
    // follow the order of first calls, not the order in which controls are built.
    int32_t GetUndoIndex() override
    {
        if (number < 0)
            number = m_page->controls.AddControl(this);
        return number;
    }
    void MarkModified() override { ++marks; }
    void SetUndoIndex(int32_t n) override { number = n; }
    void ClearTextSelection() override { ++selectionsCleared; }

    int32_t number = -1;
    int marks = 0;
    int selectionsCleared = 0;

private:
    FakePage* m_page;
};

// A step that notes its restore in a shared log and gives its control.
class LogStep : public TNXHbackup {
public:
    // The path is recorded while the step is being built, so `source` must already sit in its
    // final place in the widget tree. The log is held by reference and has to outlive the step,
    // whose destructor still writes to it.
    LogStep(QObject* source, const std::string& caption, std::vector<std::string>& log)
        : TNXHbackup(kUndoStep, caption), m_log(log)
    {
        RecordPath(source);
    }
    ~LogStep() override { m_log.push_back("freed " + Caption()); }
    // Looks the control up again through the recorded path instead of keeping a pointer to it,
    // since the control may have been destroyed meanwhile. Null goes back to the caller when the
    // path leads nowhere.
    QObject* Restore() override
    {
        QObject* target = FindTarget();
        m_log.push_back((target ? "undo " : "lost ") + Caption());
        return target;
    }

private:
    std::vector<std::string>& m_log;
};

// Members are built in the order book, view, page, control, each needing the one before it.
class UndoListTest : public ::testing::Test, public BookTestBase {
protected:
    UndoListTest() : page(view), control(page, &page) {}
    // The list owns the step, and the pointer returned is for looking at it while it is there. It
    // is null when Add does not accept the step.
    LogStep* Record(const std::string& caption, QObject* source = nullptr)
    {
        return TNXHbackup::Add(std::make_unique<LogStep>(source ? source : &control, caption, log));
    }
    void RecordSteps(int n)
    {
        for (int i = 1; i <= n; ++i)
            Record("s" + std::to_string(i));
    }
    // Picks the captions of restored steps out of the log, oldest entry first. "undo s3" gives
    // "s3", while the "freed" and "lost" entries are passed over.
    std::vector<std::string> Undone() const
    {
        std::vector<std::string> r;
        for (const auto& s : log)
            if (s.rfind("undo ", 0) == 0)
                r.push_back(s.substr(5));
        return r;
    }

    // Declared before the book so that it is destroyed after it: steps still in the undo list
    // write "freed" here when they go.
    std::vector<std::string> log;
    TNXHset book;
    FakeView view{book};
    FakePage page;
    FakeControl control;
};

TEST_F(UndoListTest, TheListKeepsExactlyItsDepth)
{
    TNXHundoList& list = book.UndoList();
    EXPECT_EQ(list.Depth(), 10);
    // Twelve steps into a depth of ten: s1 and s2 are pushed out, and s3 becomes the oldest.
    RecordSteps(12);
    EXPECT_EQ(list.UndoCount(), 10);
    EXPECT_EQ(list.UndoCaptions().front(), "s3") << "the oldest went first";
    EXPECT_EQ(list.UndoCaptions().back(), "s12");

    struct Case {
        int depth;
        int left;
        const char* oldest;
    };
    // The cases run one after another on the same list. Depth 5 leaves s8 to s12, 1 and 0 are
    // refused and change nothing, and 2 is accepted and leaves s11 and s12.
    for (const Case& c : {Case{5, 5, "s8"}, Case{1, 5, "s8"}, Case{0, 5, "s8"}, Case{2, 2, "s11"}}) {
        list.SetDepth(c.depth);
        EXPECT_EQ(list.UndoCount(), c.left) << c.depth;
        EXPECT_EQ(list.UndoCaptions().front(), c.oldest) << c.depth;
    }
    EXPECT_EQ(list.Depth(), 2);
    Record("s13");
    EXPECT_EQ(list.UndoCount(), 2);

    // The book passes its depth on, also to the list of its next book.
    book.SetUndoDeep(4);
    EXPECT_EQ(list.Depth(), 4);
    // The book gets a new undo list here, so the lines below ask for it again instead of using
    // `list`.
    book.NewBook();
    EXPECT_EQ(book.UndoList().UndoCount(), 0);
    EXPECT_EQ(book.UndoList().Depth(), 4);
}

// A step that keeps a whole stored page: no control numbers.
class PageLogStep : public TNXHbackup {
public:
    // Sets the book directly instead of recording a path, because no control stands behind this
    // step.
    PageLogStep(TNXHset& book, const std::string& caption) : TNXHbackup(kUndoStep, caption) { SetBook(&book); }
    bool OutlivesPageClose() const override { return true; }
    QObject* Restore() override { return UndoNoFocus(); }
};

// PageClosed drops steps that point at controls in any case. Those that answer true to
// OutlivesPageClose stay while a TUndoBookStepsHold lives, and go with the rest otherwise.
TEST_F(UndoListTest, APageClosedSparesWholePageStepsOnlyWhileTheyAreHeld)
{
    TNXHundoList& list = book.UndoList();
    auto pageStep = [&](const char* caption) { return TNXHbackup::Add(std::make_unique<PageLogStep>(book, caption)); };
    pageStep("p1");
    Record("c1");
    list.PageClosed();
    EXPECT_EQ(list.UndoCount(), 0) << "without a hold every step goes";
    {
        // The hold lasts as long as this block. Closing the page inside it takes c1 and c2 and
        // leaves p1 and p2, in their old order.
        TUndoBookStepsHold hold(&book);
        pageStep("p1");
        Record("c1");
        pageStep("p2");
        Record("c2");
        list.PageClosed();
        EXPECT_EQ(list.UndoCaptions(), (std::vector<std::string>{"p1", "p2"}));
        // a step that kept nothing is taken out unrestored
        const TNXHbackup* last = pageStep("p3");
        EXPECT_TRUE(list.Discard(last));
        // The step has already left the list, so a second Discard with the same pointer finds
        // nothing and answers false.
        EXPECT_FALSE(list.Discard(last));
        EXPECT_EQ(list.UndoCount(), 2);
    }
    list.PageClosed();
    EXPECT_EQ(list.UndoCount(), 0) << "the hold ended";
    // Steps dropped by PageClosed are freed without being restored.
    EXPECT_TRUE(Undone().empty());

    // a book that renews its list meanwhile: the new list is not held, and
    // the end of the hold leaves it alone
    {
        // This hold belongs to the list the book has now, and NewBook replaces that list while the
        // hold is still alive. `inner` then holds the new list and is destroyed first, so that the
        // end of the outer hold comes after the new list has been let go.
        TUndoBookStepsHold hold(&book);
        book.NewBook();
        EXPECT_FALSE(book.UndoList().BookStepsHeld());
        TUndoBookStepsHold inner(&book);
        EXPECT_TRUE(book.UndoList().BookStepsHeld());
    }
    EXPECT_FALSE(book.UndoList().BookStepsHeld());
}

TEST_F(UndoListTest, ANewStepEmptiesTheRedoList)
{
    TNXHundoList& list = book.UndoList();
    // The redo steps are put in by hand, so the test does not depend on anything else to fill that
    // list.
    list.AddRedoStep(std::make_unique<LogStep>(&control, "r1", log));
    list.AddRedoStep(std::make_unique<LogStep>(&control, "r2", log));
    EXPECT_TRUE(list.CanRedo());
    Record("s1");
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(log, (std::vector<std::string>{"freed r2", "freed r1"})) << "newest first";

    // The reading program keeps them.
    platform::setProgramKind(platform::ProgramKind::Reading);
    list.AddRedoStep(std::make_unique<LogStep>(&control, "r3", log));
    Record("s2");
    // The program kind is a global setting. It is put back at once so that the rest of this test
    // and the tests after it run as the authoring program.
    platform::setProgramKind(platform::ProgramKind::Authoring);
    EXPECT_EQ(list.RedoCount(), 1);

    // Redo is a command that does nothing.
    list.Redo();
    EXPECT_EQ(list.RedoCount(), 1);
}

TEST_F(UndoListTest, UndoRestoresTheNewestStepAndFreesIt)
{
    TNXHundoList& list = book.UndoList();
    // On empty lists both calls give null and leave the log untouched.
    EXPECT_EQ(list.Undo(), nullptr);
    EXPECT_EQ(list.RedoLast(), nullptr);
    EXPECT_TRUE(log.empty());

    RecordSteps(3);
    EXPECT_EQ(list.Undo(), &control);
    // The order matters: the list may free a step after its Restore has returned, not before.
    EXPECT_EQ(log, (std::vector<std::string>{"undo s3", "freed s3"}));
    EXPECT_EQ(list.UndoCaptions(), (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(UndoListTest, ThePathFindsAControlMadeAgainUnderItsNumber)
{
    // view > page > frame (not numbered) > control
    QWidget frame(&page);
    auto inner = std::make_unique<FakeControl>(page, &frame);
    inner->GetUndoIndex(); // control 0 is taken first
    FakeControl other(page, &page);
    // Takes number 1, so that the page holds two controls and the path has to pick the right one
    // by its number.
    other.GetUndoIndex();
    LogStep* step = Record("s1", inner.get());
    ASSERT_NE(step, nullptr);
    // The path runs from the inside out: control, page, view. The frame has no number and leaves
    // no entry, so a control can later be found without it.
    EXPECT_EQ(step->UndoPath(), (std::vector<int32_t>{0, page.number, view.number}));
    EXPECT_EQ(step->Book(), &book);
    EXPECT_TRUE(page.modified);
    // Recording a step marks the control as modified once, and the page along with it.
    EXPECT_EQ(inner->marks, 1);

    inner.reset();
    // With the control gone, its number must lead to null and not to the destroyed widget.
    EXPECT_EQ(step->FindTarget(), nullptr);
    // Sits directly in the page and not in a frame. PutControl gives it the old number 0, and that
    // is enough for the recorded path to reach it.
    FakeControl again(page, &page);
    page.controls.PutControl(&again, 0);
    EXPECT_EQ(step->FindTarget(), &again);
    EXPECT_EQ(step->FoundView(), &view);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UndoListTest, ABrokenPathShowsItsErrorAndRestoresNothing)
{
    enum Link { View, Page, Control };
    struct Case {
        Link gone;
        const char* error; // nullptr: none
    };
    // Each case builds its own book, view, page and control, then empties one slot of the
    // numbering. A missing view and a missing page give different messages; a missing control is
    // passed over silently.
    for (const Case& c : {Case{View, "E:Errore nella catena undo list!"}, Case{Page, "E:Error in undo list chain!"},
                          Case{Control, nullptr}}) {
        SCOPED_TRACE(c.gone);
        TNXHset b;
        FakeView v(b);
        FakePage p(v);
        FakeControl ctl(p, &p);
        std::vector<std::string> stepLog;
        ASSERT_NE(TNXHbackup::Add(std::make_unique<LogStep>(&ctl, "s", stepLog)), nullptr);
        // Cleared after recording, so that what is found below was shown by Undo.
        messages.shown.clear();
        if (c.gone == View)
            b.ViewNumbering().PutControl(nullptr, v.number);
        else if (c.gone == Page)
            v.pages.PutControl(nullptr, p.number);
        else
            p.controls.PutControl(nullptr, ctl.number);
        EXPECT_EQ(b.UndoList().Undo(), nullptr);
        // A step that cannot find its target is still taken off the list and freed. It is not kept
        // for another try.
        EXPECT_EQ(stepLog, (std::vector<std::string>{"lost s", "freed s"}));
        if (c.error)
            EXPECT_EQ(messages.shown, (std::vector<std::string>{c.error}));
        else
            EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(b.UndoList().CanUndo());
    }
}

TEST_F(UndoListTest, AStepOutsideAnyPageViewIsNotRecorded)
{
    QWidget loose;
    // Numbered by a real page but placed under a widget with no page or view above it. The path is
    // built along the parents, so the number alone does not help.
    FakeControl orphan(page, &loose);
    EXPECT_EQ(Record("s1", &orphan), nullptr);
    EXPECT_FALSE(book.UndoList().CanUndo());
    // Add owns the step even when it refuses it, so the step has been freed by the time null comes
    // back.
    EXPECT_EQ(log, (std::vector<std::string>{"freed s1"}));
}

// --- the picker -----------------------------------------------------------------

class UndoPickerTest : public UndoListTest {
protected:
    // Opens the picker under a button, lets `act` work on it once it is
    // shown, and gives what DropDownSteps returned.
    QObject* Pick(const std::function<void(TUndoBox&)>& act, int kind = 0)
    {
        // DropDownSteps leaves the button disabled, so a second Pick in the same test has to
        // enable it first.
        button.setEnabled(true);
        bool acted = false;
        // DropDownSteps returns once the picker has closed, so the work on the picker is queued
        // beforehand and runs from the event loop while it is open. `act` must close or hide the
        // box, or the call will not come back.
        QTimer::singleShot(0, [&] {
            TUndoBox* box = book.UndoList().Picker();
            if (!box)
                return;
            acted = true;
            EXPECT_TRUE(book.UndoList().Busy());
            act(*box);
        });
        QObject* result = book.UndoList().DropDownSteps(kind, &button);
        // Fails when the timer found no picker, in which case the checks inside `act` never ran.
        EXPECT_TRUE(acted);
        EXPECT_FALSE(book.UndoList().Busy());
        EXPECT_EQ(book.UndoList().Picker(), nullptr);
        return result;
    }
    // The point is in viewport coordinates, and so the mouse events go to box.viewport() while
    // keys go to the box itself.
    static QPoint RowCentre(TUndoBox& box, int row) { return box.visualItemRect(box.item(row)).center(); }

    QPushButton button{"Deshacer"};
};

TEST_F(UndoPickerTest, ShowsAtMostTenRowsNewestFirst)
{
    RecordSteps(10);
    // Raised once the list is full at its default depth of ten, so that the next two steps fit
    // without pushing out s1.
    book.UndoList().SetDepth(20);
    Record("s11");
    Record("Borrado de selecci\xF3n");
    Pick([](TUndoBox& box) {
        // The box holds all twelve steps; the limit of ten applies to its height, and the rest is
        // reached by scrolling.
        EXPECT_EQ(box.count(), 12);
        // Captions are kept with one byte per accented letter, here F3, and must be converted
        // before they are shown.
        EXPECT_EQ(box.item(0)->text(), QString::fromUtf8("Borrado de selecci\xC3\xB3n"));
        EXPECT_EQ(box.item(11)->text(), "s1");
        EXPECT_EQ(box.height(), box.sizeHintForRow(0) * 10 + 2);
        EXPECT_EQ(box.width(), 200);
        // The selection is a count of rows from the top and starts at 1, so confirming at once
        // undoes the newest step.
        EXPECT_EQ(box.SelectedFromTop(), 1);
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_TRUE(Undone().empty());
    EXPECT_FALSE(button.isEnabled()) << "the main window enables it again";
}

TEST_F(UndoPickerTest, ChoosingTheFourthRowUndoesFourNewestFirst)
{
    struct Case {
        const char* name;
        std::function<void(TUndoBox&)> choose;
        std::vector<std::string> undone;
    };
    const std::vector<Case> cases = {
        {"keys",
         [](TUndoBox& b) {
             // From the first row four steps down reach the fifth, and one up returns to the
             // fourth. Rows run newest first, so four rows of six steps are s6 to s3.
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(&b, Qt::Key_Down);
             QTest::keyClick(&b, Qt::Key_Up); // back to the fourth
             QTest::keyClick(&b, Qt::Key_Return);
         },
         {"s6", "s5", "s4", "s3"}},
        {"up stops at the top",
         [](TUndoBox& b) {
             // Left acts as Up, and neither leaves the first row, so one step is still undone.
             QTest::keyClick(&b, Qt::Key_Left);
             QTest::keyClick(&b, Qt::Key_Up);
             QTest::keyClick(&b, Qt::Key_Enter);
         },
         {"s6"}},
        {"down stops at the bottom",
         [](TUndoBox& b) {
             // Nine moves from the first of six rows stop at the sixth, and all six steps are
             // undone.
             for (int i = 0; i < 9; ++i)
                 QTest::keyClick(&b, Qt::Key_Right);
             QTest::keyClick(&b, Qt::Key_Return);
         },
         {"s6", "s5", "s4", "s3", "s2", "s1"}},
        {"mouse drag",
         [](TUndoBox& b) {
             // Rows count from 0 here: the drag starts on the second row and ends on index 3, the
             // fourth. The row under the release decides.
             QTest::mousePress(b.viewport(), Qt::LeftButton, {}, RowCentre(b, 1));
             QTest::mouseMove(b.viewport(), RowCentre(b, 3));
             QTest::mouseRelease(b.viewport(), Qt::LeftButton, {}, RowCentre(b, 3));
         },
         {"s6", "s5", "s4", "s3"}},
        {"release without a press cancels",
         [](TUndoBox& b) { QTest::mouseRelease(b.viewport(), Qt::LeftButton, {}, RowCentre(b, 3)); },
         {}},
        {"escape cancels",
         [](TUndoBox& b) {
             QTest::keyClick(&b, Qt::Key_Down);
             QTest::keyClick(&b, Qt::Key_Escape);
         },
         {}},
        {"hidden from outside cancels",
         [](TUndoBox& b) {
             QTest::keyClick(&b, Qt::Key_Down);
             b.hide();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the list frees steps left by the case before, and these write to the log, so
        // the log is emptied afterwards.
        book.UndoList().Clear();
        log.clear();
        RecordSteps(6);
        QObject* result = Pick(c.choose);
        EXPECT_EQ(Undone(), c.undone);
        EXPECT_EQ(book.UndoList().UndoCount(), 6 - static_cast<int>(c.undone.size()));
        // The result is what the last restored step gave back, or null when the picker was
        // cancelled.
        EXPECT_EQ(result, c.undone.empty() ? nullptr : &control);
        // Between steps the control a step gave back lets go of its selection.
        EXPECT_EQ(control.selectionsCleared, c.undone.empty() ? 0 : static_cast<int>(c.undone.size()) - 1);
        control.selectionsCleared = 0;
    }
}

TEST_F(UndoPickerTest, AnEmptyListOrNoControlShowsNothing)
{
    EXPECT_EQ(book.UndoList().DropDownSteps(0, &button), nullptr);
    EXPECT_EQ(book.UndoList().DropDownSteps(1, &button), nullptr);
    RecordSteps(2);
    EXPECT_EQ(book.UndoList().DropDownSteps(0, nullptr), nullptr);
    EXPECT_FALSE(book.UndoList().Busy());
    // The button is disabled when a picker opens, so a call that shows none must leave it enabled.
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(book.UndoList().UndoCount(), 2);
}

// --- a whole stored object --------------------------------------------------------

TEST_F(UndoListTest, AStyleEditIsUndoneInPlaceAndPagesRebuilt)
{
    TNXHoggetto* style = book.DefaultStyle();
    ASSERT_NE(style, nullptr);
    const std::string before = style->Rec().Get(RecStyle::FontName);
    const int16_t size = style->Rec().Get(RecStyle::FontSize);
    book.SetModified(false);

    // Recorded before the edit, because the step copies the object as it stands at this moment.
    TogBackup* step = TogBackup::Record(*style, kUndoStep, "Modif\xEDque estilo: Normal");
    ASSERT_NE(step, nullptr);
    // With an empty path, the object is found again through the book and not through control
    // numbers.
    EXPECT_TRUE(step->UndoPath().empty());
    EXPECT_TRUE(book.Modified());
    // The copy stays outside the book's own objects, so the style does not appear there twice.
    EXPECT_FALSE(step->Copy()->Registered());

    style->Rec().Set(RecStyle::FontName, std::string("Courier New"));
    style->Rec().Set(RecStyle::FontSize, static_cast<int16_t>(size + 7));
    EXPECT_EQ(book.UndoList().Undo(), UndoNoFocus());
    // Undo writes the old values into the existing object, so pointers to the style held elsewhere
    // stay valid.
    EXPECT_EQ(book.FindObject(17, style->Index()), style) << "the same object, rewritten";
    EXPECT_EQ(style->Rec().Get(RecStyle::FontName), before);
    EXPECT_EQ(style->Rec().Get(RecStyle::FontSize), size);
    EXPECT_TRUE(style->Registered());
    EXPECT_EQ(view.rebuilds, 1);
}

TEST_F(UndoListTest, AnImageIsPutBackIntoItsSlot)
{
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    ASSERT_NE(image, nullptr);
    image->Rec().Set(RecImage::Name, std::string("flor"));
    // Kept apart from the object, because the check after the undo looks the image up by its
    // number and does not rely on the old pointer.
    const int32_t index = image->Index();
    TogBackup::Record(*image, kUndoStep, "Modificar im\xE1gen flor");
    image->Rec().Set(RecImage::Name, std::string("arbol"));

    EXPECT_EQ(book.UndoList().Undo(), UndoNoFocus());
    TNXHoggetto* back = book.FindObject(5, index);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Registered());
    EXPECT_EQ(back->Index(), index);
    EXPECT_EQ(back->Rec().Get(RecImage::Name), "flor");
    EXPECT_EQ(view.rebuilds, 1);
}

TEST_F(UndoListTest, ObjectsOfOtherKindsOrLooseOnesChangeNothing)
{
    // Belongs to the book but is not registered in it. A step is still recorded, but it holds no
    // copy, and undoing it gives null.
    auto loose = MakeObject(&book, 5);
    TogBackup* step = TogBackup::Record(*loose, kUndoStep, "x");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->Copy(), nullptr);
    EXPECT_EQ(book.UndoList().Undo(), nullptr);

    TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
    ASSERT_NE(keyword, nullptr);
    TogBackup::Record(*keyword, kUndoStep, "y");
    // For this kind the undo counts as done, yet the object stays in its place and no page view is
    // rebuilt.
    EXPECT_EQ(book.UndoList().Undo(), UndoNoFocus());
    EXPECT_EQ(book.FindObject(4, keyword->Index()), keyword);
    EXPECT_EQ(view.rebuilds, 0);
}

} // namespace

} // namespace undoListTest
