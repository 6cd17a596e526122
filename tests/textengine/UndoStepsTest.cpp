// Undo steps of a text box: an edit undone gives the same markup byte for
// byte, embedded objects come back under their old control numbers, the
// caret and selection after an undo, and a step whose box is gone.
#include "FakeBox.h"
#include "UndoFakes.h"

#include "book/uNXHundo.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHundo_steps.h"

#include <QPointer>
#include <cstdio>
#include <functional>
#include <QWidget>
#include <gtest/gtest.h>

namespace undoStepsTest {

using namespace faketext;

namespace {

using undofake::UndoView;

// Its controls answer with their objects; the factory only passes the
// page through.
class UndoPage : public undofake::UndoPage {
public:
    explicit UndoPage(UndoView& view) : undofake::UndoPage(view)
    {
        // The lookup goes by number through this page's own list. A number held by anything but a
        // NumberedControl, such as the text box itself, gives null.
        controlObject = [this](int number) {
            auto* c = dynamic_cast<NumberedControl*>(controls.GetControl(number));
            return c ? c->object : nullptr;
        };
    }
    TNXHpage* ControlPage() override { return reinterpret_cast<TNXHpage*>(this); }
};

// Makes numbered controls on the one page of the test.
class NumberedControls : public TObjectControlFactory {
public:
    // The factory is registered for as long as this object lives, so controls made during an undo
    // come from here too. The destructor takes the registration back, so no later test meets a
    // dead factory.
    NumberedControls() { BookServices::SetControls(this); }
    ~NumberedControls() override { BookServices::SetControls(nullptr); }
    QObject* CreateControl(TControlKind, TNXHoggetto& object, TNXHpage&) override
    {
        // The number is whatever the page's list hands out, so a control made a second time starts
        // with a fresh one. Moving it back to its old number is the undo step's work, which the
        // deletion test checks.
        auto* c = new NumberedControl;
        c->object = &object;
        c->number = page->controls.AddControl(c);
        ++made;
        return c;
    }
    int ControlNumber(QObject* control) override
    {
        // A null control or one of another class gives -1, since the cast then yields null.
        auto* c = dynamic_cast<NumberedControl*>(control);
        return c ? c->number : -1;
    }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        // One fixed size for all controls keeps the layout of lines with a picture the same on
        // every run.
        width = 30;
        height = 20;
        reapply = false;
    }
    UndoPage* page = nullptr;
    int made = 0;
};

// The tests record a step, change the paragraphs directly through Replace instead of the box's own
// commands, then undo and compare markup. This tests the steps apart from the editing code.
class UndoStepsTest : public ::testing::Test {
public: // the cases' edits reach the fixture
    UndoStepsTest()
    {
        PlainStyle(book.FindObject(17, 0));
        // CreateControl goes through this pointer without checking it, so it must be set before
        // the first picture is made.
        controls.page = &page;
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        for (const char* t : {"first line", "second line", "third line"})
            Fill(box->Model().AddParagraph(), t);
        box->SetBounds(0, 0, 300, 10);
        // Once through the markup, so that the text is as a box reads it.
        const std::string markup = Save();
        // Every comparison in the tests is against text that has been through the reader. Without
        // this pass, a difference between filled and read paragraphs would look like a failed
        // undo.
        Replace(0, 2, markup);
    }

    TNXHboxModel& Model() { return box->Model(); }
    std::string Save()
    {
        // The closing zero byte is part of the result, so this is the whole stored text. MarkupOf
        // leaves it out, so that its results can be cut and joined before Replace adds one.
        TMemoryStream s;
        WriteBoxParagraphs(Model(), s);
        s.WriteByte(0);
        return s.Bytes();
    }
    std::string MarkupOf(int paragraph)
    {
        TMemoryStream s;
        Model().Paragraph(paragraph).WriteMarkup(s, kMarkupWhole);
        return s.Bytes();
    }
    // An edit: paragraphs first..last give way to the markup's paragraphs
    // (objects kept when asked; otherwise they go with their paragraphs).
    void Replace(int first, int last, const std::string& markup, bool keepObjects = false)
    {
        auto& ps = Model().Paragraphs();
        // Going from the last paragraph down keeps the lower indexes valid while erasing. With
        // last below first, as in Replace(0, -1, markup), nothing is erased and the markup is only
        // inserted.
        for (int i = last; i >= first; --i) {
            if (keepObjects)
                ps[static_cast<size_t>(i)]->Objects().clear();
            ps.erase(ps.begin() + i);
        }
        // The zero is added as a counted string because adding the literal "\0" would append
        // nothing.
        TMemoryStream s(markup + std::string(1, '\0'));
        int at = first;
        for (;;) {
            // The position is kept so that a read that consumes nothing ends the loop instead of
            // repeating for ever.
            const int64_t before = s.Position();
            auto p = std::make_unique<TNXHparag>(&Model());
            const bool ended = p->ReadMarkup(s, kMarkupStored);
            // A paragraph read without records is dropped, and the insert position moves on only
            // for those kept, so the new paragraphs stay in markup order.
            if (!p->Records().empty())
                ps.insert(ps.begin() + at++, std::move(p));
            if (ended || s.Position() == before)
                break;
        }
        Model().LayoutAll();
    }
    static std::string Swap(std::string s, const std::string& from, const std::string& to)
    {
        // Only the first match is replaced. A missing one fails the test but returns the text
        // unchanged, so the test goes on without an exception from replace.
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
        return s;
    }
    // A page object embedded at a character of a paragraph; the markup
    // placeholder of its control.
    std::string Placeholder(TNXHoggetto& o)
    {
        // The control number becomes at least six hex digits: 26 gives <$FF00001a>, which is 11
        // characters and the closing zero. Even eight digits fit in the 16 bytes.
        char hex[16];
        std::snprintf(hex, sizeof hex, "<$FF%06x>", o.GetControlNumber());
        return hex;
    }
    TNXHoggetto* NewPicture(const std::string& name)
    {
        auto o = std::make_unique<TNXHoggetto>();
        o->SetOwner(&book);
        o->SetType(TOggettiHel::immagineNew);
        o->Delete();
        o->SetName(name);
        // The control must exist before Placeholder is called, because the placeholder is built
        // from its number.
        o->CreateControl(page.ControlPage());
        return o.release(); // the paragraph that reads it takes it
    }
    void Select(TNXHcharPos from, TNXHcharPos to) { box->SetSelection(from, to); }

    CountingMessages messages;
    // Members are destroyed in reverse order: the page goes first, then the view, the measurer and
    // the book, and the factory after them. Keep it declared ahead of the book and the page.
    NumberedControls controls;
    TNXHset book;
    TFixedTextMeasurer measurer;
    UndoView view{book};
    UndoPage page{view};
    TNXHbox* box; // child of the page
};

TEST_F(UndoStepsTest, AnEditUndoneGivesTheSameMarkup)
{
    const std::string before = Save();
    struct Case {
        const char* name;
        TNXHcharPos from, to;
        // the edit; may set the restore range of the step
        std::function<void(UndoStepsTest&, TboBackup&)> edit;
    };
    const std::vector<Case> cases = {
        {"typing inside a paragraph", {1, 3}, {1, 3},
         [](UndoStepsTest& t, TboBackup&) { t.Replace(1, 1, Swap(t.MarkupOf(1), "second", "secXYZond")); }},
        {"a paragraph break", {1, 3}, {1, 3},
         [](UndoStepsTest& t, TboBackup& step) {
             // The paragraph is split by hand: "second line" loses "ond line", and the same
             // opening tag starts a second paragraph with it. The step is then told that its old
             // paragraph 1 now stands as paragraphs 1 to 2. The caret still returns to {1, 3}, not
             // to that range.
             const std::string m = t.MarkupOf(1);
             const std::string tag = m.substr(0, m.find('>') + 1);
             t.Replace(1, 1, Swap(m, "ond line", "") + tag + "ond line");
             step.SetRestoreSelection({1, 0}, {2, 0});
         }},
        {"a change over three paragraphs", {0, 2}, {2, 4},
         [](UndoStepsTest& t, TboBackup&) {
             t.Replace(0, 2, Swap(t.MarkupOf(0), "first", "fiRST") + Swap(t.MarkupOf(1), "second", "SECOND")
                                 + Swap(t.MarkupOf(2), "third", "THIrd"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.from, c.to);
        // The step is recorded before the edit, while the old text and selection are still there
        // to be kept.
        TboBackup* step = TboBackup::Record(*box, kUndoStep, "Inserci\xF3n del texto ");
        ASSERT_NE(step, nullptr);
        // The path runs from the inside out: box, page, page view.
        EXPECT_EQ(step->UndoPath(), (std::vector<int32_t>{box->GetUndoIndex(), page.number, view.number}));
        EXPECT_TRUE(page.modified);
        EXPECT_TRUE(view.modified);
        c.edit(*this, *step);
        // Guards against an edit that did nothing, after which the undo checks would prove
        // nothing.
        ASSERT_NE(Save(), before);

        EXPECT_EQ(book.UndoList().Undo(), box);
        EXPECT_EQ(Save(), before);
        EXPECT_EQ(Model().ParagraphCount(), 3);
        EXPECT_EQ(box->GetSelStart(), c.from);
        EXPECT_EQ(box->GetSelEnd(), c.to);
        EXPECT_EQ(Model().UpdateCount(), 0);
        // The paragraphs stand one under the other again.
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ(Model().Paragraph(i).top, Model().Paragraph(i - 1).bottom + 1) << i;
    }
}

TEST_F(UndoStepsTest, UndoingAnInsertedObjectFreesItsControl)
{
    const std::string before = Save();
    Select({1, 3}, {1, 3});
    TboBackup::Record(*box, kUndoStep, "Inserci\xF3n del objeto ");
    TNXHoggetto* picture = NewPicture("flor");
    // The number and a guarded pointer are taken now, since the undo destroys the picture and its
    // plain pointer must not be used afterwards.
    const int32_t number = picture->GetControlNumber();
    QPointer<QObject> control = picture->Control();
    Replace(1, 1, Swap(MarkupOf(1), "second", "sec" + Placeholder(*picture) + "ond"));
    // Shows that the paragraph found the picture by its placeholder and took it over.
    ASSERT_EQ(Model().Paragraph(1).Objects().size(), 1u);

    book.UndoList().Undo();
    EXPECT_EQ(Save(), before);
    EXPECT_TRUE(control.isNull());
    EXPECT_EQ(page.controls.GetControl(number), nullptr);
}

TEST_F(UndoStepsTest, AnObjectThatLivedOnIsTakenBackNotFreed)
{
    // A picture that was there before the edit and is only moved by it.
    TNXHoggetto* picture = NewPicture("flor");
    // The picture goes in before the step is recorded, so it belongs to the state the undo must
    // bring back.
    Replace(1, 1, Swap(MarkupOf(1), "second", "sec" + Placeholder(*picture) + "ond"));
    const std::string before = Save();
    QPointer<QObject> control = picture->Control();

    Select({1, 0}, {1, 0});
    TboBackup::Record(*box, kUndoStep, "Inserci\xF3n del texto ");
    // With the objects kept, the old paragraph goes without its picture, and the new one finds the
    // same picture again through the placeholder.
    Replace(1, 1, Swap(MarkupOf(1), "sec", "XYsec"), true);
    book.UndoList().Undo();
    EXPECT_EQ(Save(), before);
    ASSERT_FALSE(control.isNull());
    // "sec" fills places 0 to 2, so the picture stands at 3. Comparing pointers shows it is the
    // same object, not one made again.
    EXPECT_EQ(Model().Paragraph(1).ObjectOf(3), picture);
}

TEST_F(UndoStepsTest, ADeletionUndoneBringsObjectsBackUnderTheirNumbers)
{
    TNXHoggetto* picture = NewPicture("flor");
    Replace(0, 0, Swap(MarkupOf(0), "first", "fi" + Placeholder(*picture) + "rst"));
    const int32_t number = picture->GetControlNumber();
    const std::string before = Save();
    ASSERT_NE(before.find(Placeholder(*picture)), std::string::npos);
    // Something else takes a number meanwhile: the picture must not get it.
    NumberedControl bystander;
    page.controls.AddControl(&bystander);

    struct Case {
        const char* name;
        TNXHcharPos from, to;
        std::string after; // the markup of the deleted range's paragraphs as the deletion leaves them
        int lastAfter;     // last paragraph the deletion left of the range
        bool collapsed;    // the caret at the start, nothing selected
        bool objectKept;   // the object lies outside the range
    };
    const std::string p0 = MarkupOf(0), p1 = MarkupOf(1);
    // With the picture at place 2, the first paragraph has 11 places, so {0, 11} is its end. The
    // last case keeps "f" from it and "nd line" from place 4 of "second line", giving "fnd line".
    // The first two leave only a caret after the undo, although a character or a break was
    // selected.
    const std::vector<Case> cases = {
        {"one character", {1, 2}, {1, 3}, Swap(p1, "second", "seond"), 1, true, true},
        {"a paragraph break", {0, 11}, {1, 0}, Swap(p0, "line", "linesecond line"), 0, true, true},
        {"a range with the object", {0, 1}, {1, 4}, Swap(p0, p0.substr(p0.find('>') + 1), "fnd line"), 0, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Save(), before);
        Select(c.from, c.to);
        // The step works from the box's selection, so the range must be selected first and deleted
        // only afterwards.
        TcancelBackup* step = TcancelBackup::Record(*box, kUndoStep, "Borrado de selecci\xF3n");
        ASSERT_NE(step, nullptr);
        Replace(c.from.paragraph, c.to.paragraph, c.after, c.objectKept);
        ASSERT_NE(Save(), before);
        EXPECT_EQ(page.controls.GetControl(number) != nullptr, c.objectKept);
        EXPECT_EQ(step->ObjectNumbers().size(), c.objectKept ? 0u : 1u);

        EXPECT_EQ(book.UndoList().Undo(), box);
        EXPECT_EQ(Save(), before);
        if (c.collapsed) {
            EXPECT_FALSE(box->Selection().hasSelection);
            EXPECT_EQ(box->GetSelStart(), c.from);
        } else {
            EXPECT_TRUE(box->Selection().hasSelection);
            EXPECT_EQ(box->GetSelStart(), c.from);
            EXPECT_EQ(box->GetSelEnd(), c.to);
        }
        // The object is looked up afresh by number, because in the last case the first picture was
        // destroyed and the old pointer no longer holds.
        auto* control = dynamic_cast<NumberedControl*>(page.controls.GetControl(number));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->object->GetControlNumber(), number);
        EXPECT_EQ(Model().Paragraph(0).ObjectOf(2), control->object);
        EXPECT_EQ(control->object->GetName(), "flor");
    }
    // A control made again is first entered under a new number. That last place must be empty once
    // the control is back under its old one.
    EXPECT_EQ(page.controls.GetControl(page.controls.Count() - 1), nullptr)
        << "no number was left to a control made again";
}

TEST_F(UndoStepsTest, AStepFindsTheBoxMadeAgainOrReportsTheBrokenChain)
{
    const std::string before = Save();
    Select({0, 0}, {0, 5});
    TboBackup::Record(*box, kUndoStep, "Aplicar el color rojo");
    // The number and the text must be read before the box is deleted; the new box gets both.
    const int32_t number = box->GetUndoIndex();
    const std::string markup = Save();

    // The page is shown again: a new box with the same text, put back
    // under the old number.
    delete box;
    box = new TNXHbox(&page, &book, &measurer);
    box->SetPage(&page);
    // The number is set on the box and the box is entered in the page's list under it. The
    // recorded step holds only numbers, so this is how it reaches the new box.
    box->SetUndoIndex(number);
    page.controls.PutControl(box, number);
    box->SetBounds(0, 0, 300, 10);
    Replace(0, -1, markup);
    Replace(0, 0, Swap(MarkupOf(0), "first", "FIRST"));
    EXPECT_EQ(book.UndoList().Undo(), box);
    EXPECT_EQ(Save(), before);

    struct Case {
        const char* name;
        std::function<void(UndoStepsTest&)> breakIt;
        std::vector<std::string> errors;
    };
    // Each case empties one link of the path: the view in the book, the page in the view, or the
    // box in the page. The last gives no message.
    const std::vector<Case> cases = {
        {"page view gone", [](UndoStepsTest& t) { t.book.ViewNumbering().PutControl(nullptr, t.view.number); },
         {"Errore nella catena undo list!"}},
        {"page gone", [](UndoStepsTest& t) { t.view.pages.PutControl(nullptr, t.page.number); },
         {"Error in undo list chain!"}},
        {"box gone", [](UndoStepsTest& t) { t.page.controls.PutControl(nullptr, t.box->GetUndoIndex()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({0, 0}, {0, 5});
        // One step of each kind is recorded, so both meet the broken chain.
        TboBackup::Record(*box, kUndoStep, "Aplicar el color rojo");
        TcancelBackup::Record(*box, kUndoStep, "Borrado de selecci\xF3n");
        Replace(0, 0, Swap(MarkupOf(0), "first", "FIRST"));
        const std::string edited = Save();
        messages.errors.clear();
        c.breakIt(*this);
        EXPECT_EQ(book.UndoList().Undo(), nullptr);
        EXPECT_EQ(book.UndoList().Undo(), nullptr);
        EXPECT_EQ(Save(), edited);
        // Each of the two undos reports on its own, so the expected messages are the case's list
        // twice over; an empty list stays empty.
        std::vector<std::string> twice = c.errors;
        twice.insert(twice.end(), c.errors.begin(), c.errors.end());
        EXPECT_EQ(messages.errors, twice);
        // Steps that could not find their box are gone from the list all the same, so they cannot
        // block older ones.
        EXPECT_FALSE(book.UndoList().CanUndo());
        // Mend the chain for the next case.
        book.ViewNumbering().PutControl(&view, view.number);
        view.pages.PutControl(&page, page.number);
        page.controls.PutControl(box, box->GetUndoIndex());
        // No undo restored the text, so it is changed back by hand; otherwise the next case would
        // find no "first" to swap.
        Replace(0, 0, Swap(MarkupOf(0), "FIRST", "first"));
    }
}

} // namespace

} // namespace undoStepsTest
