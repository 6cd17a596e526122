// The Insert menu's small objects, offscreen on a saved book: the
// continuation paragraph over deleted pages and at the end of the book,
// anchors and their numbers, and the quick special link as the book stores
// it after a save.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uPageObjectCommands.h"
#include "authoring/uObjectCommands.h"
#include "book/uNXHrecord.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_icons.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>

#include <algorithm>
#include <cstdio>

namespace pageObjectCommandsTest {

using namespace authtest;

namespace {

// The count constructor is needed here: std::string("\0") would stop at the zero and be empty.
// Page text is stored with this one byte behind it.
const std::string kZero(1, '\0');
// Compared byte for byte with the box's text, one byte for the accented letter. The literal is
// split because a hex escape takes in the hex digits that follow, and the next letter, a, is one.
const std::string kContinues = "(contin\xFA"
                               "a...)";

// Climbs from the widget itself through its parents to the nearest page surface; a null widget or
// one outside a page gives nullptr. The tests resolve link ids through this surface.
TNXHpage* SurfaceOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* page = qobject_cast<TNXHpage*>(w))
            return page;
    return nullptr;
}

// A book of six pages: "cero" .. "cinco", slots 2 and 5 deleted; page 3
// holds an anchor numbered 4.
class PageObjectCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    // Builds the book in a TNXHset of its own, saves it and lets the window open the file, so the
    // tests work on loaded objects and not on the ones made here. Members are constructed before
    // this body runs, so env.dir and the box answerer are ready when the window starts.
    PageObjectCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        TNXHset book;
        book.NewBook();
        // The anchor is made before the pages because MarkOf needs it while the text of page 3 is
        // put together.
        TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
        anchor->SetSubtype(14);
        // With 4 on the page's single anchor, a later test can tell "highest number plus one" (5)
        // from a mere count of anchors (1).
        anchor->Rec().Set(RecMarker::Reference, 4);
        const char* names[] = {"cero", "uno", "dos", "tres", "cuatro", "cinco"};
        for (int i = 0; i < 6; ++i) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            std::string text = std::string("<Z S0 >") + names[i] + " texto";
            if (i == 3)
                text += " ancla " + MarkOf(*anchor);
            page->SetMemoryData(std::make_unique<TMemoryStream>(text + kZero));
            // The slot index the book gave is kept instead of i. Tests name a page by its place in
            // this list, so pages[3] is "tres" whatever slot it got.
            pages.push_back(page->Index());
        }
        // Freed once all six exist, so the indexes in pages are settled and the holes lie where
        // the tests want them: one between live pages and one at the very end.
        book.ObjectAt(0, pages[2])->ResetToFree();
        book.ObjectAt(0, pages[5])->ResetToFree();
        cover = book.GetCoverPageId();
        // EXPECT and not ASSERT, since the fatal macros return from the function in a way a
        // constructor does not allow.
        EXPECT_TRUE(SaveBook(book, S(env.dir + "/paginas.nxh"), 2, false));
        StartWindow(S(env.dir + "/paginas.nxh"));
    }

    // The page (id) each character of the paragraph links to, once.
    std::vector<int32_t> LinkTargets(int paragraph)
    {
        std::vector<int32_t> ids;
        const TNXHparag& p = Box()->Model().Paragraph(paragraph);
        TNXHpage* surface = SurfaceOf(Box());
        for (size_t i = 0; i < p.text.size(); ++i) {
            const int32_t link = p.Records()[i].linkId;
            // A character without a link and one whose link id the surface cannot resolve both end
            // up as -1, so a dangling link is not mistaken for a good one.
            TNXHoggetto* target = link == -1 || !surface ? nullptr : surface->ResolveId(link);
            const int32_t id = target ? target->GetId() : -1;
            // Compares with the last entry alone, so runs collapse but repeats stay visible: link,
            // gap, same link gives {id, -1, id}. A one-element result therefore means the whole
            // paragraph carries that one target.
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
        }
        return ids;
    }
    // First paragraph with exactly this text, or -1. Callers assert the result is at least 0
    // before they use it as an index.
    int FindParagraph(const std::string& text)
    {
        for (int i = 0; i < Box()->Model().ParagraphCount(); ++i)
            if (Box()->Model().Paragraph(i).text == text)
                return i;
        return -1;
    }
    // Both ends of the selection are equal, which makes it a caret, placed behind the last
    // character of the last paragraph. The model must hold at least one paragraph.
    void CaretAtEnd()
    {
        const int last = Box()->Model().ParagraphCount() - 1;
        const int length = static_cast<int>(Box()->Model().Paragraph(last).text.size());
        Box()->SetSelection({last, length}, {last, length});
    }
    // ASSERT leaves just this helper: after a failed save the page is not reopened, while the
    // calling test goes on with its failure recorded. Positions found earlier are looked up again
    // by the callers afterwards.
    void SaveAndReopen(int32_t page)
    {
        form->Item("FileSaveItem")->trigger();
        ASSERT_TRUE(form->SaveSucceeded());
        Reopen(page);
    }

    AuthoringEnv env;
    // Collects the boxes over the whole test, so later checks count on from earlier ones. An
    // answer is queued before the action that opens its box, because the box appears inside
    // trigger().
    platform::MessageBoxAnswerer boxes;
    // Slot indexes, not ids; MakeObjectId(0, index) turns one into the id that links and
    // LinkTargets use.
    std::vector<int32_t> pages;
    int32_t cover = 0;
};

TEST_F(PageObjectCommandsTest, TheNextLivePageSkipsDeletedSlotsAndStartsAgainAtPageZero)
{
    const TNXHset& book = form->mainNXHset();
    Reopen(pages[0]);
    // The count still takes in the freed slot after loading. Without that, the search from
    // pages[4] would run off the end at once and never meet a deleted page there.
    ASSERT_EQ(book.ObjectCount(0), pages[5] + 1) << "the last slot is a deleted page";
    struct TCase {
        int32_t shown, expected;
        bool wrapped;
    };
    const TCase cases[] = {
        {pages[0], pages[1], false}, // the next slot
        {pages[1], pages[3], false}, // over the deleted slot 2
        {pages[3], pages[4], false},
        {pages[4], 0, true},         // the deleted last slot: none left
        {pages[5], 0, true},         // shown past the end
        {-1, 0, false},
    };
    for (const TCase& c : cases) {
        // Set to false for each case, so a wrap reported by one case cannot leak into the next.
        bool wrapped = false;
        const int32_t next = TPageObjectCommands::NextLivePage(book, c.shown, wrapped);
        // The expected column of this row is not read; it is enough that the page found is live
        // and was reached without wrapping.
        if (c.shown == -1) {
            // From before the first slot: the first live page.
            EXPECT_FALSE(wrapped);
            EXPECT_FALSE(book.ObjectAt(0, next)->IsFree());
            continue;
        }
        EXPECT_EQ(next, c.expected) << "from " << c.shown;
        EXPECT_EQ(wrapped, c.wrapped) << "from " << c.shown;
    }
}

// Runs the command twice: from a page with a live successor, where no box may appear, and from the
// last live page, where the box appears and the link falls back to page 0. The first half is
// checked again after a save.
TEST_F(PageObjectCommandsTest, TheContinuationParagraphLinksOnAndSurvivesASave)
{
    // Over the deleted slot: "uno" links on to "tres".
    Reopen(pages[1]);
    CaretAtEnd();
    form->Item("Linktofollowingpage1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.shown().empty()) << "a next page was there";
    EXPECT_EQ(LastCaption(), "Inserci\xF3n del p\xE1rrafo ");
    int at = FindParagraph(kContinues);
    ASSERT_GE(at, 0) << Texts(Box());
    // A single entry also proves that no character of the new paragraph was left without the link.
    EXPECT_EQ(LinkTargets(at), std::vector<int32_t>{MakeObjectId(0, pages[3])});
    SaveAndReopen(pages[1]);
    at = FindParagraph(kContinues);
    ASSERT_GE(at, 0) << "kept by the save: " << Texts(Box());
    EXPECT_EQ(LinkTargets(at), std::vector<int32_t>{MakeObjectId(0, pages[3])});

    // On the last live page: the box says so and the link goes to page 0.
    Reopen(pages[4]);
    CaretAtEnd();
    // Queued before the trigger, which opens the box and waits for its answer.
    boxes.answerNext(platform::msgresult::Ok);
    form->Item("Linktofollowingpage1")->trigger();
    QCoreApplication::processEvents();
    // One box in all, since the first half of the test showed none.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "El programa no puede encontrar la siguiente p\xC3\xA1gina. Podr\xC3\xAD"
              "a emplearse CTRL + para agregar una p\xC3\xA1gina.");
    at = FindParagraph(kContinues);
    ASSERT_GE(at, 0) << Texts(Box());
    EXPECT_EQ(LinkTargets(at), std::vector<int32_t>{0});
}

// Numbers are counted per page: two anchors on an empty page get 0 and 1, and the page that starts
// with anchor 4 goes on with 5 and not with 2.
TEST_F(PageObjectCommandsTest, AnchorsTakeTheNextNumberOfTheirPage)
{
    Reopen(pages[0]);
    CaretAtEnd();
    form->Item("Ancora1")->trigger();
    EXPECT_EQ(form->LastAnchor(), 0) << "the first anchor of a page";
    CaretAtEnd();
    // The first anchor is not saved yet, so the number has to come from the page as it is being
    // edited.
    form->Item("Ancora1")->trigger();
    EXPECT_EQ(form->LastAnchor(), 1);
    SaveAndReopen(pages[3]);
    CaretAtEnd();
    form->Item("Ancora1")->trigger();
    EXPECT_EQ(form->LastAnchor(), 5) << "one more than the 4 already there";

    SaveAndReopen(pages[0]);
    std::vector<int32_t> numbers;
    // Other panels may be children too, so the subtype picks out the anchors. Widgets come in
    // child order, not by number, hence the sort before the comparison.
    for (TMyyBelPanel* anchor : form->Editor()->findChildren<TMyyBelPanel*>())
        if (anchor->Object() && anchor->Object()->Subtype() == 14)
            numbers.push_back(anchor->Object()->Rec().Get(RecMarker::Reference));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1}));
}

// Follows a quick link from the selection to the stored bytes: refused without a selection, put on
// exactly the selected characters, read back from the record after a save, and refused again for
// an unknown page.
TEST_F(PageObjectCommandsTest, AQuickLinkToTheCoverIsStoredAsASpecialLinkRecord)
{
    Reopen(pages[1]);
    // Without a selection nothing is linked.
    Box()->SetSelection({0, 1}, {0, 1});
    boxes.answerNext(platform::msgresult::Ok);
    form->Item("Copertina2")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Primero seleccione una im\xC3\xA1gen o un bloque de texto!");

    // The end is exclusive: 4 to 9 covers characters 4 to 8. The checks below look at 3, the space
    // before, and at both ends, 4 and 8.
    Box()->SetSelection({0, 4}, {0, 9}); // "texto"
    form->Item("Copertina2")->trigger();
    EXPECT_EQ(boxes.shown().size(), 1u);
    SaveAndReopen(pages[1]);
    const TNXHparag& p = Box()->Model().Paragraph(0);
    ASSERT_EQ(p.text, "uno texto");
    EXPECT_EQ(p.Records()[3].linkId, -1);
    const int32_t link = p.Records()[4].linkId;
    ASSERT_NE(link, -1);
    EXPECT_EQ(p.Records()[8].linkId, link);
    TNXHoggetto* object = SurfaceOf(Box())->ResolveId(link);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Type(), 10);
    // The record bytes: show a page (1), no anchor, the cover, the page
    // alone, replacing the window, no target name.
    const TObjectRecord& r = object->Rec();
    // Read by offset and not by field name, so the layout itself is pinned. The two Int32 values
    // take four bytes each: 9 to 12 and 13 to 16, with single bytes from 17 on.
    EXPECT_EQ(r.ByteAt(4), 1);
    EXPECT_EQ(r.Int32At(9), -1);
    EXPECT_EQ(r.Int32At(13), cover);
    EXPECT_EQ(r.ByteAt(17), 0);
    EXPECT_EQ(r.ByteAt(18), 0);
    EXPECT_EQ(r.ByteAt(19), 0) << "an empty name";

    // A page entry whose page the book does not know links nothing.
    Box()->SetSelection({0, 0}, {0, 3});
    // The entry is made by hand because no menu offers such a page, so the handler is called
    // directly. "uno" is selected first; an unlinked result then comes from the unknown page and
    // not from a missing selection.
    QAction entry(nullptr);
    entry.setData(MakeObjectId(0, 999));
    auto* commands = dynamic_cast<TPageObjectCommands*>(form->findChild<QObject*>(QStringLiteral("PageObjectCommands")));
    ASSERT_NE(commands, nullptr);
    commands->QuickLinkToObject(&entry);
    EXPECT_EQ(Box()->Model().Paragraph(0).Records()[0].linkId, -1);
}

TEST_F(PageObjectCommandsTest, TheCommentDialogOpensOnTheItemsTabAndItsObjectGoesInAtTheCaret)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int tabSeen = -1;
    static bool askedNew = false;
    // Replaces exec(), so no modal loop starts. It notes what the command asked for and hands its
    // answer back through the same EditedObject property it was asked with.
    struct TCommentDialog : QDialog {
        using QDialog::QDialog;
        int exec() override
        {
            tabSeen = property("StartTab").toInt();
            askedNew = property("EditedObject").value<void*>() == nullptr;
            auto* note = new TNXHoggetto;
            note->SetType(TOggettiHel::shortObj);
            note->InitAsNew();
            // Set after InitAsNew, so the initialisation cannot overwrite it. Nothing in this
            // dialog deletes the note; it is left to the reader of EditedObject.
            note->SetSubtype(10);
            setProperty("EditedObject", QVariant::fromValue(static_cast<void*>(note)));
            return QDialog::Accepted;
        }
    };
    Reopen(pages[0]);
    EXPECT_FALSE(form->Item("Annotazioni1")->isEnabled()) << "no dialog yet";
    DialogFactories::Register("TFcommenti", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TCommentDialog>(parent);
    });
    // Asks the form to look at the dialog registry again, now that the factory is there.
    form->RefreshDialogItems(true);
    ASSERT_TRUE(form->Item("Annotazioni1")->isEnabled());
    // The three tabs differ, so an entry that opened no dialog would leave the previous value in
    // tabSeen and fail.
    const std::pair<const char*, int> items[] = {{"Inmezzoaltesto1", 0}, {"Annotazioni1", 1}, {"Lanciafinestre1", 2}};
    for (const auto& [name, tab] : items) {
        CaretAtEnd();
        form->Item(name)->trigger();
        EXPECT_EQ(tabSeen, tab) << name;
        EXPECT_TRUE(askedNew) << name;
    }
    int notes = 0;
    // Each of the three entries must have left its own note in the text; the comparison result is
    // added as 0 or 1.
    for (int i = 0; i < Box()->Model().ParagraphCount(); ++i)
        for (TNXHoggetto* o : Box()->Model().Paragraph(i).Objects())
            notes += o && o->Type() == 11 && o->Subtype() == 10;
    EXPECT_EQ(notes, 3);
    // The registry outlives the test, and the check for a disabled entry above relies on finding
    // no dialog there.
    DialogFactories::Unregister("TFcommenti");
}

TEST_F(PageObjectCommandsTest, ThePageOfTheSelectionFollowsTheLastPopupAndADialogsPage)
{
    Reopen(pages[3]);
    TObjectCommands* objects = form->ObjectCommands();
    TNXHpage* shown = SurfaceOf(Box());
    ASSERT_NE(shown, nullptr);
    form->Editor()->SelectControl(Box());
    EXPECT_EQ(objects->GetSelectionPageSurface(), shown);
    EXPECT_EQ(objects->GetSelectionPageObject(), shown->PageInstance() ? shown->PageInstance() : shown->StoredPage());

    // An anchor's popup: the page that holds the anchor.
    TMyyBelPanel* anchor = form->Editor()->findChild<TMyyBelPanel*>();
    ASSERT_NE(anchor, nullptr);
    QMenu* popup = form->Popup("PopupMenuSemplice");
    // Stored as a plain QObject pointer, because a QVariant is read back by the exact type it was
    // made from.
    popup->setProperty("PopupComponent", QVariant::fromValue(static_cast<QObject*>(anchor)));
    // Emitting the signal runs the handlers without opening a menu on the screen.
    emit popup->aboutToShow();
    // With the selection gone, the component remembered from the popup alone can lead to the page.
    form->Editor()->SelectControl(nullptr);
    EXPECT_EQ(objects->GetSelectionPageSurface(), shown);

    // A dialog that edits another page names that page.
    TNXHtesto* other = dynamic_cast<TNXHtesto*>(form->mainNXHset().ObjectAt(0, pages[0]));
    ASSERT_NE(other, nullptr);
    objects->PageObjectOverride = other;
    EXPECT_EQ(objects->GetSelectionPageObject(), other);
    // A raw pointer that wins while it is set, so it is cleared before the page changes and the
    // last check runs.
    objects->PageObjectOverride = nullptr;

    // Another page shown: the popup's anchor is gone with its page.
    Reopen(pages[0]);
    form->Editor()->SelectControl(nullptr);
    // The remembered anchor was destroyed with its page; the answer must be null and not a stale
    // surface.
    EXPECT_EQ(objects->GetSelectionPageSurface(), nullptr);
}

TEST_F(PageObjectCommandsTest, AQuickLinkOnAnObjectInTheTextLinksItsCharacter)
{
    Reopen(pages[3]);
    TMyyBelPanel* anchor = form->Editor()->findChild<TMyyBelPanel*>();
    ASSERT_NE(anchor, nullptr);
    form->Editor()->SelectControl(anchor);
    form->Item("Copertina2")->trigger();
    EXPECT_TRUE(boxes.shown().empty());
    SaveAndReopen(pages[3]);
    const TNXHparag& p = Box()->Model().Paragraph(0);
    int at = -1;
    // Finds the character that stands for an embedded object; with several the last would win, but
    // this page holds one. Text comes before the anchor, so at - 1 below is a valid index.
    for (size_t i = 0; i < p.Records().size(); ++i)
        if (p.Records()[i].object != -1)
            at = static_cast<int>(i);
    ASSERT_GE(at, 0) << "the anchor's character";
    const int32_t link = p.Records()[at].linkId;
    ASSERT_NE(link, -1);
    EXPECT_EQ(p.Records()[at - 1].linkId, -1) << "only the object's character";
    TNXHoggetto* object = SurfaceOf(Box())->ResolveId(link);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Type(), 10);
    EXPECT_EQ(object->Rec().Int32At(13), cover);
}

} // namespace

} // namespace pageObjectCommandsTest
