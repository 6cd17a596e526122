// Showing a page on a page surface, editing it and leaving it: what the
// book holds afterwards.
#include "PageSurfaceFakes.h"

#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QTest>
#include <gtest/gtest.h>
#include <cstdio>

namespace pageShowTest {

using namespace fakepage;

namespace {

// Checks what a book holds after one of its pages was shown on a page surface, edited, and then
// saved, left unsaved or closed. The fixture puts one page of two paragraphs in the book. The
// tests show it, change the text box's model directly, mark the surface modified and then call the
// surface to save or leave. The results are read back from the book by type and index, and often
// by showing the page again on a second surface. Later tests put marks of embedded objects in the
// page text and check how copies, controls, headers, links, the undo list and frame names follow.
const std::string kZero(1, '\0');

// Ends each paragraph with '|', so the number of paragraphs can be checked too: a page with one
// empty paragraph gives "|", not an empty string. An embedded object shows as one blank, as in "a
// b|".
std::string Texts(TNXHboxModel& model)
{
    std::string all;
    for (int i = 0; i < model.ParagraphCount(); ++i)
        all += model.Paragraph(i).text + "|";
    return all;
}

// What the user does to the text: the paragraph at `index` is typed over
// and a new one follows it.
void RewriteParagraph(TNXHboxModel& model, int index, const std::string& markup, const std::string& added)
{
    // This is the model's own list, not a copy, so the changes below reach the page directly.
    // Nothing here tells the surface of the edit: a caller that wants it treated as one must call
    // SetModified itself.
    auto& paragraphs = model.Paragraphs();
    auto rewritten = std::make_unique<TNXHparag>(&model);
    TMemoryStream text(markup);
    ReadParagraphMarkup(*rewritten, text, 0);
    // The old paragraph is destroyed by this assignment, so a pointer or reference to it taken
    // before the call is no longer valid.
    paragraphs[static_cast<size_t>(index)] = std::move(rewritten);
    auto next = std::make_unique<TNXHparag>(&model);
    TMemoryStream more(added);
    ReadParagraphMarkup(*next, more, 0);
    // With paragraphs uno, dos and index 0, the list becomes the rewritten one, the added one,
    // dos. Everything after index moves down by one.
    paragraphs.insert(paragraphs.begin() + index + 1, std::move(next));
    // The count is read again after the insertion, so the reflow takes in the added paragraph and
    // the ones that moved.
    model.ReflowParagraphs(0, model.ParagraphCount() - 1);
}

// Looks the page up by index on each call, because a save may have put another object in the slot.
// "(none)" tells an empty slot from a page without data.
std::string StoredText(TNXHset& book, int32_t index)
{
    TNXHoggetto* page = book.FindObject(T(TOggettiHel::testoHtml), index);
    return page ? page->ReadDataBytes() : std::string("(none)");
}

class PageShowTest : public PageTestBase, public ::testing::Test {
protected:
    // The index is kept beside the pointer because saving an edited page puts another object in
    // its slot. After such a save, tests find the page through storedIndex and no longer through
    // stored.
    PageShowTest()
    {
        book.NewBook();
        stored = book.NewObject(TOggettiHel::testoHtml);
        stored->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno<Z S0 >dos" + kZero));
        storedIndex = stored->Index();
    }
    // The surface has no parent widget, so it must be given its view before a page is shown. The
    // caller owns it and it dies with the test body, before the fixture's book and view that it
    // uses.
    std::unique_ptr<TNXHpage> NewSurface()
    {
        auto surface = std::make_unique<TNXHpage>();
        surface->SetPageView(&view);
        surface->resize(500, 400);
        return surface;
    }
    // Tests take this count before an action and compare it afterwards, which shows whether a page
    // was added or just took the place of another.
    int LivePages() const { return book.LiveObjectCount(T(TOggettiHel::testoHtml)); }

    TNXHoggetto* stored;
    int32_t storedIndex;
};

} // namespace

// Follows a page through a whole round: shown, edited, saved, closed and shown again. It pins down
// that the edit happens in an instance apart from the stored page, and that saving puts this
// instance in the same slot, so the number of pages does not change.
TEST_F(PageShowTest, AnEditedPageIsStoredInTheBookAndShowsAgainAsEdited)
{
    auto surface = NewSurface();
    EXPECT_EQ(surface->ShowPage(stored), stored);
    EXPECT_EQ(surface->StoredPage(), stored);
    EXPECT_EQ(surface->StoredPageIndex(), storedIndex);
    EXPECT_FALSE(surface->NewPage());
    EXPECT_EQ(surface->NumberInView(), 0);
    EXPECT_EQ(view.surfaces.GetControl(0), surface.get());
    ASSERT_NE(surface->TextBox(), nullptr);
    EXPECT_NE(surface->PageInstance(), stored) << "the page is edited in an instance";
    EXPECT_EQ(Texts(surface->TextBox()->Model()), "uno|dos|");

    RewriteParagraph(surface->TextBox()->Model(), 1, "<Z S0 >DOS cambiado", "<Z S0 >tres");
    surface->SetModified(true); // as the undo step of the edit does
    const int pages = LivePages();
    surface->SavePage();
    EXPECT_EQ(StoredText(book, storedIndex), "<Z S0 >uno<Z S0 >DOS cambiado<Z S0 >tres" + kZero);
    EXPECT_EQ(LivePages(), pages) << "the instance took the stored page's place";
    EXPECT_TRUE(view.modified);
    // After the save the surface no longer refers to a stored page, so the slot has to be reached
    // through the index from here on.
    EXPECT_EQ(surface->StoredPage(), nullptr);
    surface.reset(); // closing keeps what the book now holds

    auto again = NewSurface();
    again->ShowPage(book.FindObject(T(TOggettiHel::testoHtml), storedIndex));
    EXPECT_EQ(Texts(again->TextBox()->Model()), "uno|DOS cambiado|tres|");
    EXPECT_EQ(again->NumberInView(), 1) << "every page shown takes a new number";
}

// The object in the slot is compared by address after the first and the second save. A second
// store would put a different object there or add a page, even if the text were the same.
TEST_F(PageShowTest, SavingTwiceStoresOnce)
{
    auto surface = NewSurface();
    surface->ShowPage(stored);
    surface->SavePage();
    EXPECT_TRUE(surface->Stored());
    TNXHoggetto* first = book.FindObject(T(TOggettiHel::testoHtml), storedIndex);
    surface->SavePage();
    EXPECT_EQ(book.FindObject(T(TOggettiHel::testoHtml), storedIndex), first);
}

// ShowPage(nullptr) returns the new instance itself, while for a stored page it returns the page
// passed in. Until it is saved the instance is not registered, has index -1 and does not count
// among the book's pages.
TEST_F(PageShowTest, ShowingNoPageShowsANewEmptyPageOutsideTheBook)
{
    const int pages = LivePages();
    auto surface = NewSurface();
    TNXHoggetto* shown = surface->ShowPage(nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, surface->PageInstance());
    EXPECT_TRUE(surface->NewPage());
    EXPECT_FALSE(shown->Registered());
    EXPECT_EQ(surface->StoredPage(), nullptr);
    EXPECT_EQ(surface->StoredPageIndex(), -1);
    EXPECT_FALSE(shown->IsFree());
    EXPECT_EQ(LivePages(), pages);
    ASSERT_NE(surface->TextBox(), nullptr);
    EXPECT_EQ(Texts(surface->TextBox()->Model()), "|");

    // Leaving it stores it as a page of the book.
    RewriteParagraph(surface->TextBox()->Model(), 0, "<Z S0 >nueva", "<Z S0 >p\xE1gina");
    surface->SetModified(true);
    surface->SavePage();
    EXPECT_TRUE(shown->Registered());
    EXPECT_EQ(LivePages(), pages + 1);
    // The page is written from the edited paragraphs in order, with the closing zero byte added.
    // The \xE1 escape ends at the 'g', which is no hex digit.
    EXPECT_EQ(shown->ReadDataBytes(), "<Z S0 >nueva<Z S0 >p\xE1gina" + kZero);
}

// Covers a slot that changes hands between showing and saving. The edits must not overwrite the
// newcomer, nor may they be lost, so they go into a page of their own.
TEST_F(PageShowTest, APageReplacedWhileShownKeepsItsEditsAsANewPageAndTellsTheUser)
{
    auto surface = NewSurface();
    surface->ShowPage(stored);
    RewriteParagraph(surface->TextBox()->Model(), 0, "<Z S0 >UNO", "<Z S0 >uno y medio");
    surface->SetModified(true);

    // Meanwhile another page takes the slot.
    auto replacement = std::make_unique<TNXHtesto>();
    replacement->SetOwner(&book);
    replacement->InitAsNew();
    replacement->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >otra" + kZero));
    book.PutObject(T(TOggettiHel::testoHtml), storedIndex, std::move(replacement));
    // Counted after the replacement is in place, so the rise of one below can come only from the
    // save.
    const int pages = LivePages();

    surface->SavePage();
    EXPECT_EQ(StoredText(book, storedIndex), "<Z S0 >otra" + kZero) << "the replacement stays";
    EXPECT_EQ(LivePages(), pages + 1);
    bool kept = false;
    // The index given to the new page is not known here, so every slot is compared. The text is
    // UNO, the added paragraph and the untouched dos.
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::testoHtml)); ++i)
        kept = kept || StoredText(book, i) == "<Z S0 >UNO<Z S0 >uno y medio<Z S0 >dos" + kZero;
    EXPECT_TRUE(kept) << "the edits are a page of the book";
    ASSERT_EQ(messages.shown.size(), 1u);
    // A result of 0 means that the message begins with "W:". The wording after it is left open.
    EXPECT_EQ(messages.shown[0].rfind("W:", 0), 0u);
}

// The same change of slot as in the test before, but without SetModified. With no edits to keep,
// saving adds no page and shows no message.
TEST_F(PageShowTest, AnUneditedPageReplacedWhileShownIsLeftQuietly)
{
    auto surface = NewSurface();
    surface->ShowPage(stored);
    auto replacement = std::make_unique<TNXHtesto>();
    replacement->SetOwner(&book);
    replacement->InitAsNew();
    book.PutObject(T(TOggettiHel::testoHtml), storedIndex, std::move(replacement));
    const int pages = LivePages();
    surface->SavePage();
    EXPECT_EQ(LivePages(), pages);
    EXPECT_TRUE(messages.shown.empty());
}

// The surface is marked modified and still nothing is written, since LeavePageUnsaved drops the
// instance. Here the slot must hold the very same object as before, not just the same text.
TEST_F(PageShowTest, APageLeftUnsavedLeavesTheBookAsItWas)
{
    auto surface = NewSurface();
    surface->ShowPage(stored);
    RewriteParagraph(surface->TextBox()->Model(), 0, "<Z S0 >cambio", "<Z S0 >otro");
    surface->SetModified(true);
    surface->LeavePageUnsaved();
    EXPECT_EQ(surface->StoredPage(), nullptr);
    surface.reset();
    EXPECT_EQ(book.FindObject(T(TOggettiHel::testoHtml), storedIndex), stored);
    EXPECT_EQ(StoredText(book, storedIndex), "<Z S0 >uno<Z S0 >dos" + kZero);
}

// --- pages with embedded objects -------------------------------------------------------

namespace {

// Writes the mark by which page text refers to an object: its id as eight hex digits between "<$"
// and ">". That makes 11 characters, which fit the buffer with the closing zero. The fixed width
// lets tests cut the text at known positions.
std::string Mark(const TNXHoggetto& o)
{
    char text[16];
    std::snprintf(text, sizeof text, "<$%08x>", static_cast<unsigned>(o.GetId()));
    return text;
}

} // namespace

TEST_F(PageShowTest, AnAnchorOfAShownPageIsFoundAndItsPageStoresWithANewCopy)
{
    TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
    anchor->SetSubtype(14);
    anchor->Rec().Set(RecMarker::Reference, 2);
    stored->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno<Z S0 >a" + Mark(*anchor) + "b" + kZero));

    auto surface = NewSurface();
    surface->ShowPage(stored);
    ASSERT_TRUE(surface->HasAnchors());
    // One above the highest anchor number on the page, which is 2 here.
    EXPECT_EQ(surface->NextAnchorNumber(), 3);
    EXPECT_TRUE(surface->GoToAnchor(2));
    TNXHbox* box = surface->TextBox();
    // The anchor sits in "a<mark>b" in the second paragraph. The whole mark counts as one
    // character of the paragraph, so the cursor lands at character 1, right after the 'a'.
    EXPECT_EQ(box->GetSelStart().paragraph, 1);
    EXPECT_EQ(box->GetSelStart().character, 1);
    EXPECT_TRUE(messages.shown.empty());

    RewriteParagraph(box->Model(), 0, "<Z S0 >UNO", "<Z S0 >medio");
    surface->SetModified(true);
    surface->SavePage();
    const std::string text = StoredText(book, storedIndex);
    // The id of the copy is not known beforehand, so the length is compared against a mark with a
    // dummy id. The 1 added stands for the closing zero byte.
    ASSERT_EQ(text.size(), std::string("<Z S0 >UNO<Z S0 >medio<Z S0 >a<$0b000000>b").size() + 1) << text;
    EXPECT_EQ(text.substr(0, 30), "<Z S0 >UNO<Z S0 >medio<Z S0 >a");
    // The text before the mark takes 10 + 12 + 8 = 30 characters and "<$" two more, so the id's
    // digits start at 32.
    const int32_t id = static_cast<int32_t>(std::stoul(text.substr(32, 8), nullptr, 16));
    TNXHoggetto* copy = book.FindObjectById(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsFree());
    // The stored copy must carry the anchor's number, or GoToAnchor(2) would fail when the page is
    // shown again.
    EXPECT_EQ(copy->Rec().Get(RecMarker::Reference), 2);
    surface.reset();

    auto again = NewSurface();
    again->ShowPage(book.FindObject(T(TOggettiHel::testoHtml), storedIndex));
    EXPECT_EQ(Texts(again->TextBox()->Model()), "UNO|medio|a b|");
    EXPECT_TRUE(again->GoToAnchor(2));
}

TEST_F(PageShowTest, APageWithATableThatHasNoControlShowsAllItsTextAndSaysAtOnceItCannotBeEdited)
{
    // Tables have no control yet: their cells are read as paragraphs of
    // the page, and the text after the table is there too.
    struct NoTables : FakeControls {
        // Refuses a control for tables only. Other objects still get the usual fake, so what the
        // test sees comes from the table alone.
        QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& page) override
        {
            return object.Type() == T(TOggettiHel::tabellaHtml) ? nullptr
                                                                 : FakeControls::CreateControl(kind, object, page);
        }
    } noTables;
    BookServices::SetControls(&noTables);
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    const std::string text = "<Z S0 >antes<Z S0 >" + Mark(*table) +
                             "<Z S0 >celda uno<T><Z S0 >celda dos<T><Z S0 >despu\xE9s<Z S0 >fin" + kZero;
    stored->SetMemoryData(std::make_unique<TMemoryStream>(text));

    auto surface = NewSurface();
    surface->ShowPage(stored);
    TNXHbox* box = surface->TextBox();
    ASSERT_NE(box, nullptr);
    const std::string shown = Texts(box->Model());
    EXPECT_EQ(shown.rfind("antes|", 0), 0u) << shown;
    // Starts the search after "antes" because the paragraph that held the table mark stands
    // between them, and its text is not fixed here.
    EXPECT_NE(shown.find("|celda uno|celda dos|despu\xE9s|fin|"), std::string::npos) << shown;

    // Said when the page is shown, in UTF-8, and the box takes no keys.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], std::string("W:") + TNXHpage::kTextHeldText);
    EXPECT_NE(messages.shown[0].find("página"), std::string::npos);
    EXPECT_TRUE(surface->TextHeld());
    EXPECT_TRUE(box->ReadOnly());
    // The cursor goes to the end of "antes", where both a letter and a backspace would change the
    // text if the box took keys.
    box->SetSelection({0, 5}, {0, 5});
    QTest::keyClick(box, Qt::Key_X);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(Texts(box->Model()), shown) << "typing is refused, not thrown away later";
    // Switching read-only on and off is what a change of edit mode does. The hold on the text must
    // outlast it.
    surface->SetReadOnly(true);
    surface->SetReadOnly(false);
    EXPECT_TRUE(box->ReadOnly()) << "the view's edit mode does not make the page editable";

    // Left unchanged, the page stays as stored and nothing more is said.
    surface->SavePage();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(StoredText(book, storedIndex), text);
    surface.reset();
    // Points the service back at the fixture's controls before noTables goes out of scope, and
    // after the surface that used it is gone.
    BookServices::SetControls(&controls);
}

TEST_F(PageShowTest, AClosedPageWithEmbeddedObjectsLeavesTheBookAsItWas)
{
    TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
    anchor->SetSubtype(14);
    anchor->Rec().Set(RecMarker::Reference, 0);
    const std::string text = "<Z S0 >a" + Mark(*anchor) + "b" + kZero;
    stored->SetMemoryData(std::make_unique<TMemoryStream>(text));
    // The second round shows the page from what the first one left behind, so a marker or text
    // harmed by leaving would come to light.
    for (int round = 0; round < 2; ++round) {
        auto surface = NewSurface();
        surface->ShowPage(stored);
        surface->LeavePageUnsaved();
    }
    EXPECT_EQ(StoredText(book, storedIndex), text);
    EXPECT_FALSE(anchor->IsFree());
}

// Puts one automatic action at a time on the page and counts what the view is asked to post.
// Moving between pages and windows is posted; web addresses, programs, import, printing and
// missing objects are not, whether referred to directly or through a command.
TEST_F(PageShowTest, AutomaticActionsOfAShownPagePostOnlyLinksThatNavigate)
{
    TNXHoggetto* target = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* web = book.NewObject(TOggettiHel::internetLink);
    web->SetName("http://example.org/");
    TNXHoggetto* program = book.NewObject(TOggettiHel::programma);
    // Builds a command object and returns its id for a marker to refer to. The window mode
    // matters: kind 1 with target -1 is posted with mode 6, as an anchor of this page, but not
    // with mode 0, where it leads nowhere.
    auto command = [&](uint8_t kind, int32_t to, uint8_t windowMode = 0) {
        TNXHoggetto* c = book.NewObject(TOggettiHel::speclink);
        c->SetSubtype(kind);
        c->Rec().Set(RecCommand::Target, to);
        c->Rec().Set(RecCommand::WindowMode, windowMode);
        return c->GetId();
    };
    struct Case {
        const char* what;
        int32_t reference;
        bool posted;
    };
    const std::vector<Case> cases = {
        {"a page", target->GetId(), true},
        {"go to a page", command(1, target->GetId()), true},
        {"go to an anchor of this page", command(1, -1, 6), true},
        {"close a window", command(2, -1), true},
        {"keyword window", command(3, -1), true},
        {"previous page", command(4, -1), true},
        {"next page", command(5, -1), true},
        {"go to a web address", command(1, web->GetId()), false},
        {"go to a program", command(1, program->GetId()), false},
        {"go to nothing", command(1, -1), false},
        {"automatic import", command(6, -1), false},
        {"print", command(8, -1), false},
        {"plug-in link", command(10, -1), false},
        {"a web address", web->GetId(), false},
        {"a program", program->GetId(), false},
        {"a missing object", MakeObjectId(0, 999), false},
    };
    view.activePreview = true;
    for (const Case& c : cases) {
        TNXHoggetto* marker = book.NewObject(TOggettiHel::shortObj);
        marker->SetSubtype(13);
        marker->Rec().Set(RecMarker::Reference, c.reference);
        stored->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >a" + Mark(*marker) + kZero));
        // The view is shared by all the cases, so links posted for the one before must be cleared
        // first.
        view.posted.clear();
        auto surface = NewSurface();
        surface->ShowPage(stored);
        EXPECT_EQ(view.posted.size(), c.posted ? 1u : 0u) << c.what;
        // Leaving unsaved keeps the stored page object in its slot, so the next case can give it
        // new text through the same pointer.
        surface->LeavePageUnsaved();
    }

    view.activePreview = false;
    view.posted.clear();
    auto surface = NewSurface();
    surface->ShowPage(stored);
    EXPECT_TRUE(view.posted.empty()) << "only in the view's active preview";
}

TEST_F(PageShowTest, FloatingObjectsOfAStoredPageAndItsHeaderAreShownAndStoredAgain)
{
    TNXHoggetto* floating = book.NewObject(TOggettiHel::shortObj);
    floating->SetSubtype(12);
    TNXHoggetto* inHeader = book.NewObject(TOggettiHel::shortObj);
    inHeader->SetSubtype(12);
    TNXHoggetto* header = book.NewObject(TOggettiHel::testoHtml);
    header->SetMemoryData(
        std::make_unique<TMemoryStream>("<Z S0 f0 >" + Mark(*inHeader) + "<Z S0 >cabeza" + kZero));
    // The page refers to its header by index, not by id. The header is itself a page object with
    // its own text.
    stored->Rec().Set(RecPage::HeaderPage, header->Index());
    stored->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 f0 >" + Mark(*floating) + "<Z S0 >uno" + kZero));

    auto surface = NewSurface();
    surface->ShowPage(stored);
    // The floating object in the header is not listed: only the page's own one counts here.
    ASSERT_EQ(surface->FloatingObjects().size(), 1u);
    EXPECT_NE(surface->FloatingObjects()[0], floating) << "the page shows a copy";
    EXPECT_EQ(surface->FloatingObjects()[0]->Subtype(), 12);
    // The header's floating paragraph stays in the text as a blank, while the page's own is taken
    // out and lives in FloatingObjects. The header therefore takes two paragraphs, the blank and
    // cabeza.
    EXPECT_EQ(Texts(surface->TextBox()->Model()), " |cabeza|uno|");
    EXPECT_EQ(surface->TextBox()->Model().HeaderCount(), 2);

    surface->SetModified(true);
    surface->SavePage();
    const std::string text = StoredText(book, storedIndex);
    ASSERT_EQ(text.substr(0, 12), "<Z S0 f0 ><$");
    // "<Z S0 f0 >" takes 10 characters and the mark 11, so the body starts at 21. The id in the
    // mark is skipped because the stored object is a copy.
    EXPECT_EQ(text.substr(21), "<Z S0 >uno" + kZero) << "the header stays out of the page text";
    surface.reset();

    auto again = NewSurface();
    again->ShowPage(book.FindObject(T(TOggettiHel::testoHtml), storedIndex));
    ASSERT_EQ(again->FloatingObjects().size(), 1u);
    EXPECT_EQ(Texts(again->TextBox()->Model()), " |cabeza|uno|");
}

// Header, body and footer share one paragraph list, and saving must cut out just the body. The
// edit moves dos from index 2 to 3 and the footer from 3 to 4, so limits remembered from when the
// page was shown would cut in the wrong place.
TEST_F(PageShowTest, AnEditThatMovesTextStoresTheBodyBetweenHeaderAndFooterWithItsFloatingObject)
{
    TNXHoggetto* floating = book.NewObject(TOggettiHel::shortObj);
    floating->SetSubtype(12);
    TNXHoggetto* header = book.NewObject(TOggettiHel::testoHtml);
    header->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >cabeza" + kZero));
    TNXHoggetto* footer = book.NewObject(TOggettiHel::testoHtml);
    footer->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >pie" + kZero));
    stored->Rec().Set(RecPage::HeaderPage, header->Index());
    stored->Rec().Set(RecPage::FooterPage, footer->Index());
    stored->SetMemoryData(
        std::make_unique<TMemoryStream>("<Z S0 f0 >" + Mark(*floating) + "<Z S0 >uno<Z S0 >dos" + kZero));

    auto surface = NewSurface();
    surface->ShowPage(stored);
    TNXHboxModel& model = surface->TextBox()->Model();
    EXPECT_EQ(Texts(model), "cabeza|uno|dos|pie|");
    // The first body paragraph is typed over and a new one follows it: the
    // paragraphs after it move down.
    RewriteParagraph(model, model.HeaderCount(), "<Z S0 >UNO", "<Z S0 >entre");
    surface->SetModified(true);
    surface->SavePage();
    const std::string text = StoredText(book, storedIndex);
    ASSERT_EQ(text.substr(0, 12), "<Z S0 f0 ><$");
    EXPECT_EQ(text.substr(21), "<Z S0 >UNO<Z S0 >entre<Z S0 >dos" + kZero);
    surface.reset();

    auto again = NewSurface();
    again->ShowPage(book.FindObject(T(TOggettiHel::testoHtml), storedIndex));
    ASSERT_EQ(again->FloatingObjects().size(), 1u);
    EXPECT_EQ(again->FloatingObjects()[0]->Subtype(), 12);
    EXPECT_EQ(Texts(again->TextBox()->Model()), "cabeza|UNO|entre|dos|pie|");
}

// Text without a paragraph mark leaves the box with nothing that stands for the stored data. Even
// when marked modified, such a page must not be written back, nor be kept as an additional page.
TEST_F(PageShowTest, APageWhoseTextCouldNotBeReadKeepsItWhenLeft)
{
    const std::string damaged = "\x01\x02 sin marcas" + kZero;
    stored->SetMemoryData(std::make_unique<TMemoryStream>(damaged));
    auto surface = NewSurface();
    surface->ShowPage(stored);
    ASSERT_NE(surface->TextBox(), nullptr);
    EXPECT_TRUE(surface->TextBox()->TextUnreadable());
    const int pages = LivePages();
    surface->SetModified(true);
    surface->SavePage();
    EXPECT_EQ(book.FindObject(T(TOggettiHel::testoHtml), storedIndex), stored) << "the stored page stays";
    EXPECT_EQ(StoredText(book, storedIndex), damaged);
    EXPECT_EQ(LivePages(), pages);
    surface->ClosePage();
    EXPECT_EQ(StoredText(book, storedIndex), damaged);
}

TEST_F(PageShowTest, ACopyWhoseMarkNoParagraphReadsGoesWithItsControl)
{
    // The marks stand before the first paragraph, where the text reader
    // skips: the copies made for them, and their controls, have no text to
    // belong to. A marker in a paragraph is kept.
    TNXHoggetto* skipped = book.NewObject(TOggettiHel::shortObj);
    skipped->SetSubtype(14);
    skipped->Rec().Set(RecMarker::Reference, 0);
    TNXHoggetto* kept = book.NewObject(TOggettiHel::shortObj);
    kept->SetSubtype(14);
    kept->Rec().Set(RecMarker::Reference, 0);
    stored->SetMemoryData(std::make_unique<TMemoryStream>("\x01 " + Mark(*skipped) + " <Z S0 >a" + Mark(*kept) + "b"
                                                          + kZero));
    auto surface = NewSurface();
    surface->ShowPage(stored);
    // The part before the first paragraph mark gives an empty paragraph, and the mark in it leaves
    // no blank. The kept marker shows as the blank between a and b.
    EXPECT_EQ(Texts(surface->TextBox()->Model()), "|a b|");
    ASSERT_EQ(controls.objects.size(), 1u) << "only the kept marker has a control";
    EXPECT_EQ(controls.objects.begin()->second->Subtype(), 14);
    surface->ClosePage();
    EXPECT_TRUE(controls.objects.empty());
    // The surface worked with copies, so dropping them and their controls must leave both
    // originals alive in the book.
    EXPECT_FALSE(skipped->IsFree());
    EXPECT_FALSE(kept->IsFree());
}

TEST_F(PageShowTest, ClosingAPageClearsTheBooksUndoList)
{
    auto surface = NewSurface();
    surface->ShowPage(stored);
    // The list is given room before the step is recorded, so that the count of 1 below is a sound
    // starting point.
    book.UndoList().SetDepth(10);
    TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
    ASSERT_NE(TogBackup::Record(*link, kUndoStep, "Cambio del enlace"), nullptr);
    ASSERT_EQ(book.UndoList().UndoCount(), 1);
    surface->LeavePageUnsaved();
    EXPECT_EQ(book.UndoList().UndoCount(), 1) << "leaving alone keeps the steps";
    surface->ClosePage();
    // Leaving the page and closing it differ here: the recorded step outlives LeavePageUnsaved and
    // goes with ClosePage.
    EXPECT_EQ(book.UndoList().UndoCount(), 0);
}

// --- background and named objects -------------------------------------------------

namespace {

// A frame of a page view as the surface sees it: the parent of its parent.
class FakeFrame : public QWidget, public TPageFrameServices {
public:
    FakeFrame(TPageViewServices* view, std::string name, bool top) : m_view(view), m_name(std::move(name)), m_top(top)
    {
    }
    // Gives the surface its view when it sits inside a frame, so those cases do not call
    // SetPageView.
    TPageViewServices* FrameSet() override { return m_view; }
    std::string FrameName() const override { return m_name; }
    bool IsTopFrame() const override { return m_top; }

private:
    TPageViewServices* m_view;
    std::string m_name;
    bool m_top;
};

} // namespace

// The painter stands in for the page before it is shown. ShowPage must remove it, or the surface
// would keep a background left over from the waiting time.
TEST_F(PageShowTest, TheBackgroundPainterTakesThePagesColourUntilThePageIsShown)
{
    stored->Rec().Set(RecPage::BackgroundColor, 0x00FF00);
    auto surface = NewSurface();
    surface->CreateBackground(stored);
    ASSERT_NE(surface->Background(), nullptr);
    EXPECT_EQ(surface->Background()->Color(), 0x00FF00u);
    EXPECT_EQ(surface->Background()->Image(), nullptr);
    surface->ShowPage(stored);
    EXPECT_EQ(surface->Background(), nullptr);
}

// Names are listed in lower case and the button is left out because its type was not asked for. In
// a frame that is not the top one, the frame's name and a dot go in front, cut to 20 characters:
// the long name fills all 20, so its dot is lost.
TEST_F(PageShowTest, NamedObjectsOfTheTypeAskedAreListedUnderTheFramesName)
{
    TNXHoggetto* field = book.NewObject(TOggettiHel::inputStat);
    field->SetSubtype(1);
    field->SetName("Correo");
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    button->SetName("Enviar");
    stored->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >a" + Mark(*field) + "b" + Mark(*button) + kZero));

    struct Case {
        bool inFrame;
        bool top;
        std::string name;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {false, false, "", "correo"},
        {true, true, "arriba", "correo"},
        {true, false, "derecha", "derecha.correo"},
        {true, false, "un_marco_muy_largo_de_nombre", "un_marco_muy_largo_dcorreo"},
    };
    for (const Case& c : cases) {
        FakeFrame frame(&view, c.name, c.top);
        // The panel between them makes the frame the parent of the surface's parent, which is
        // where the surface looks for it. Declaration order matters: the surface goes first at the
        // end of the round, before the panel and frame that would otherwise delete it as their
        // child.
        QWidget panel(&frame);
        auto surface = std::make_unique<TNXHpage>(c.inFrame ? &panel : nullptr);
        if (!c.inFrame)
            surface->SetPageView(&view);
        surface->resize(400, 300);
        surface->ShowPage(stored);
        std::vector<std::pair<std::string, TNXHoggetto*>> list;
        surface->GetNamedObjects(T(TOggettiHel::inputStat), list);
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].first, c.listed);
        EXPECT_EQ(list[0].second->Type(), T(TOggettiHel::inputStat));
        surface->LeavePageUnsaved();
    }
}

} // namespace pageShowTest
