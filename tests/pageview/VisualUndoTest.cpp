// The undo step of an on-page object control: recorded through the
// control, it puts the object's record and streams back and shows the
// control again; a step whose control is gone changes nothing.
#include "../textengine/FakeBox.h"
#include "UndoFakes.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHundo_visual.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace visualUndoTest {

namespace {

using undofake::UndoView;

// Its controls answer with their objects.
class UndoPage : public undofake::UndoPage {
public:
    explicit UndoPage(UndoView& view) : undofake::UndoPage(view)
    {
        // The lookup reads controls at the moment it is called, not a copy, so it follows a case
        // that empties a slot or fills it again. It holds this, so the page must stay at the
        // address it was built at.
        controlObject = [this](int n) { return ::GetIndexedControlObject(controls, n); };
    }
};

// A control that writes a pending value into its object's record when
// asked to store, and counts how it is refreshed.
class ProbeVisual : public TMyyVisual {
public:
    using TMyyVisual::TMyyVisual;
    // Lies apart from the fields Edit writes, at 40 and from 300 on, so the pending value and the
    // edit do not overwrite each other.
    static constexpr int kPendingOffset = 200;
    void StoreToObject() override
    {
        // Counted before the object is looked at, so a request to store shows even on a control
        // with no object.
        ++stored;
        if (Object())
            Object()->Rec().SetInt32At(kPendingOffset, pending);
    }
    // This and ApplyObject count without calling the base class. The two counters tell which way
    // an undo refreshed the control: applied for a button, changed for a picture.
    void ObjectChanged() override { ++changed; }
    void ApplyObject() override { ++applied; }
    void RemoveFromPage(bool focusWhenPlaced) override
    {
        // The argument is noted first, then the real removal runs, so the control goes through the
        // same steps as one outside the tests.
        removals.push_back(focusWhenPlaced);
        TMyyVisual::RemoveFromPage(focusWhenPlaced);
    }
    int32_t pending = 0;
    int stored = 0;
    int changed = 0;
    int applied = 0;
    // One entry for each call, so comparing with {false} checks both that there was a single
    // removal and that it did not ask for the focus.
    std::vector<bool> removals;
};

// The length is given explicitly because the record may hold zero bytes, which would end a plain C
// string. Comparing the whole text covers every field at once.
std::string RecordBytes(const TNXHoggetto& o)
{
    return std::string(reinterpret_cast<const char*>(o.Rec().Data()), TObjectRecord::Size());
}

std::string Bytes(TStream* stream)
{
    auto* memory = dynamic_cast<TMemoryStream*>(stream);
    return memory ? memory->Bytes() : std::string("<none>");
}

class VisualUndoTest : public ::testing::Test {
public: // the cases' breaks reach the fixture
    VisualUndoTest()
    {
        // The recorder is a static of TMyyVisual and would outlive the case, so the destructor
        // sets it back to an empty one.
        RegisterVisualUndo();
        control = new ProbeVisual(&page);
        control->SetFrameSet(&view);
    }
    ~VisualUndoTest() override { TMyyVisual::SetUndoRecorder({}); }

    // Binds a new object of the type to the control, with the streams
    // given (none for an empty text).
    TNXHoggetto* Bind(TOggettiHel type, const std::string& data, const std::string& attributes)
    {
        TNXHoggetto* object = book.NewObject(type);
        // An empty text means no stream at all, which differs from a stream of no bytes: what a
        // step puts back depends on which streams were there.
        if (!data.empty())
            object->SetMemoryData(std::make_unique<TMemoryStream>(data));
        if (!attributes.empty())
            object->SetAttrStream(std::make_unique<TMemoryStream>(attributes));
        control->AttachObject(object);
        // Attaching may count as a change. Starting from zero afterwards means that a later 1
        // comes from the undo alone.
        control->changed = 0;
        return object;
    }

    // What an edit through the control's dialog does to its object.
    static void Edit(TNXHoggetto& o)
    {
        o.Rec().SetInt32At(40, 123456);
        o.Rec().SetNameAt(300, 20, "otro nombre");
        // At 32 bytes this is longer than the 11 of "button data", so a restore that wrote over it
        // without cutting the rest would leave a tail that the comparison finds.
        o.SetMemoryData(std::make_unique<TMemoryStream>("changed data, longer than before"));
        o.SetAttrStream(std::make_unique<TMemoryStream>("color=red"));
    }

    faketext::CountingMessages messages;
    // The order matters: the view refers to the book and the page to the view, and members are
    // destroyed last to first, so each goes before the one it refers to.
    TNXHset book;
    UndoView view{book};
    UndoPage page{view};
    ProbeVisual* control = nullptr;
};

TEST_F(VisualUndoTest, UndoPutsBackTheRecordAndBothStreamsAndRebuildsTheControl)
{
    TNXHoggetto* object = Bind(TOggettiHel::bottoneCGI, "button data", "caption=Ok");
    // Until the control is asked to store, 77 exists only in the control. Finding it in the saved
    // record at offset 200 shows that the store came before the copy.
    control->pending = 77;
    // The hex escape ends at the n, which is no hex digit, so the text holds the single byte F3.
    control->SetUndoCaption("Modificar bot\xF3n");
    control->CreateUndoStep();

    ASSERT_EQ(book.UndoList().UndoCaptions(), std::vector<std::string>{"Modificar bot\xF3n"});
    auto* step = dynamic_cast<TimBackup*>(book.UndoList().LastUndoStep());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(control->stored, 1) << "the control stored its state before the record was taken";
    EXPECT_EQ(step->SavedRecord().Int32At(ProbeVisual::kPendingOffset), 77);
    EXPECT_TRUE(page.modified);
    EXPECT_TRUE(view.modified);
    // Taken after the step is recorded, because recording makes the control write 77 into the
    // record. A copy made earlier would not match what the undo puts back.
    const std::string record = RecordBytes(*object);

    Edit(*object);
    // Undo answers with the control it restored; the cases with a broken chain get nullptr here.
    EXPECT_EQ(book.UndoList().Undo(), control);
    EXPECT_EQ(RecordBytes(*object), record);
    EXPECT_EQ(Bytes(object->DataStream()), "button data");
    EXPECT_EQ(Bytes(object->AttrStream()), "caption=Ok");
    // The restored stream stands at its start, so the next reader gets the data from the first
    // byte.
    EXPECT_EQ(object->MemoryData()->Position(), 0);
    EXPECT_EQ(control->applied, 1);
    EXPECT_EQ(control->removals, std::vector<bool>{false});
    EXPECT_TRUE(object->PlaceControl()) << "the control is placed again by its line";
    // The one step was used up by the undo.
    EXPECT_FALSE(book.UndoList().CanUndo());
}

TEST_F(VisualUndoTest, StreamsTheObjectLackedOrLostAreHandledByWhatWasSaved)
{
    // Recorded without an attribute stream: undo leaves the one the edit
    // added. Recorded with one that the edit dropped: undo makes it again.
    TNXHoggetto* object = Bind(TOggettiHel::multiMedia, "clip", "");
    // Calls Record directly, without the caption and CreateUndoStep of the control, so the case
    // depends on nothing but what the step saves and restores.
    TimBackup::Record(*control, kUndoStep, "Modificar multimedia");
    object->SetAttrStream(std::make_unique<TMemoryStream>("loop=1"));
    object->SetMemoryData(std::make_unique<TMemoryStream>("other clip"));
    book.UndoList().Undo();
    EXPECT_EQ(Bytes(object->DataStream()), "clip");
    EXPECT_EQ(Bytes(object->AttrStream()), "loop=1");

    // This second step is taken when both streams exist, "clip" and "loop=1", so both can be made
    // again after the next lines remove them.
    TimBackup::Record(*control, kUndoStep, "Modificar multimedia");
    object->SetAttrStream(nullptr);
    object->DropData();
    book.UndoList().Undo();
    EXPECT_EQ(Bytes(object->DataStream()), "clip");
    EXPECT_EQ(Bytes(object->AttrStream()), "loop=1");
}

TEST_F(VisualUndoTest, DataInTheBookFileIsRestoredIntoMemoryAndTheFileIsLeftAlone)
{
    TMemoryStream bookFile(std::string("HEADERbutton dataTRAILER"));
    TNXHoggetto* object = Bind(TOggettiHel::bottoneCGI, "", "");
    // Offset 6 skips "HEADER" and length 11 covers "button data", so the trailer stays outside the
    // object's data.
    object->SetBookFileData(&bookFile, 6, 11);
    TimBackup::Record(*control, kUndoStep, "Modificar bot\xF3n");
    // Nothing was edited in between: the undo itself moves the data from the file into memory,
    // which the checks on DataInBookFile and DataStream show.
    EXPECT_EQ(book.UndoList().Undo(), control);
    EXPECT_EQ(bookFile.Bytes(), "HEADERbutton dataTRAILER");
    EXPECT_FALSE(object->DataInBookFile());
    EXPECT_EQ(Bytes(object->DataStream()), "button data");
}

TEST_F(VisualUndoTest, APictureGetsItsRecordBackAndIsRefreshedWithoutItsStreams)
{
    TNXHoggetto* object = Bind(TOggettiHel::immagineNew, "zones", "");
    control->SetUndoCaption("Cambiar tama\xF1o de la im\xE1gen");
    control->CreateUndoStep();
    auto* step = dynamic_cast<TimBackup*>(book.UndoList().LastUndoStep());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->ObjectType(), T(TOggettiHel::immagineNew));
    EXPECT_EQ(step->ZoneNumber(), -1);
    const std::string record = RecordBytes(*object);

    Edit(*object);
    EXPECT_EQ(book.UndoList().Undo(), control);
    EXPECT_EQ(RecordBytes(*object), record);
    // A picture is refreshed through ObjectChanged and not through ApplyObject, the reverse of the
    // button case.
    EXPECT_EQ(control->changed, 1);
    EXPECT_EQ(control->applied, 0);
    EXPECT_EQ(control->removals, std::vector<bool>{false});
    EXPECT_EQ(Bytes(object->DataStream()), "changed data, longer than before") << "a picture keeps no streams";
}

TEST_F(VisualUndoTest, AStepWhoseControlIsGoneRestoresNothing)
{
    struct Case {
        const char* name;
        // Takes the fixture as an argument, so the table can be built from lambdas without
        // captures that reach its public members.
        std::function<void(VisualUndoTest&)> breakIt;
        std::vector<std::string> errors;
    };
    // Each case cuts one link of the way from book to view to page to control. A missing view or
    // page is reported with its own message, while a missing control gives no message.
    const std::vector<Case> cases = {
        {"page view gone", [](VisualUndoTest& t) { t.book.ViewNumbering().PutControl(nullptr, t.view.number); },
         {"Errore nella catena undo list!"}},
        {"page gone", [](VisualUndoTest& t) { t.view.pages.PutControl(nullptr, t.page.number); },
         {"Error in undo list chain!"}},
        {"control gone", [](VisualUndoTest& t) { t.page.controls.PutControl(nullptr, t.control->ControlNumber()); },
         {}},
    };
    TNXHoggetto* object = Bind(TOggettiHel::bottoneCGI, "button data", "caption=Ok");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step has to be recorded while the chain is whole, since a control outside a page
        // view gets no step. The link is cut only after that.
        TimBackup::Record(*control, kUndoStep, "Modificar bot\xF3n");
        Edit(*object);
        const std::string edited = RecordBytes(*object);
        // Drops the messages of the case before, so the comparison below sees just those of this
        // undo.
        messages.errors.clear();
        c.breakIt(*this);
        EXPECT_EQ(book.UndoList().Undo(), nullptr);
        EXPECT_EQ(RecordBytes(*object), edited);
        EXPECT_EQ(Bytes(object->DataStream()), "changed data, longer than before");
        EXPECT_EQ(Bytes(object->AttrStream()), "color=red");
        EXPECT_EQ(control->applied, 0);
        EXPECT_TRUE(control->removals.empty());
        EXPECT_EQ(messages.errors, c.errors);
        // Mend the chain for the next case.
        book.ViewNumbering().PutControl(&view, view.number);
        view.pages.PutControl(&page, page.number);
        page.controls.PutControl(control, control->ControlNumber());
    }

    // A control freed after the step was recorded is not found either.
    TimBackup::Record(*control, kUndoStep, "Modificar bot\xF3n");
    delete control;
    // Cleared so that nothing in the fixture can reach the freed control.
    control = nullptr;
    EXPECT_EQ(book.UndoList().Undo(), nullptr);
    EXPECT_EQ(Bytes(object->AttrStream()), "color=red");
}

TEST_F(VisualUndoTest, AControlInNoPageViewRecordsNoStep)
{
    // A plain widget in place of a page. The frame set and the object are both given below, so the
    // missing page view is what keeps the step from being recorded.
    QWidget loose;
    auto* alone = new ProbeVisual(&loose);
    alone->SetFrameSet(&view);
    alone->AttachObject(book.NewObject(TOggettiHel::bottoneCGI));
    EXPECT_EQ(TimBackup::Record(*alone, kUndoStep, "Modificar bot\xF3n"), nullptr);
    EXPECT_FALSE(book.UndoList().CanUndo());
}

TEST_F(VisualUndoTest, TheReadingProgramKeepsOnlyThePathAndCaption)
{
    Bind(TOggettiHel::bottoneCGI, "button data", "caption=Ok");
    const platform::ProgramKind before = platform::programKind();
    platform::setProgramKind(platform::ProgramKind::Reading);
    TimBackup* step = TimBackup::Record(*control, kUndoStep, "Modificar bot\xF3n");
    // The program kind is shared by the whole process. It goes back before the first ASSERT, which
    // could leave the function early and let the reading kind leak into later tests.
    platform::setProgramKind(before);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->Caption(), "Modificar bot\xF3n");
    EXPECT_FALSE(step->UndoPath().empty());
    // No object type means that the object was not saved, and the zero below shows that the
    // control was not even asked to store.
    EXPECT_EQ(step->ObjectType(), kNoType);
    EXPECT_EQ(control->stored, 0);
}

} // namespace

} // namespace visualUndoTest
