// Showing a page on a page surface, editing it and leaving it: what the
// book holds afterwards.
#include "PageSurfaceFakes.h"

#include "book/uNXHrecord.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <gtest/gtest.h>

using namespace fakepage;

namespace {

const std::string kZero(1, '\0');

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
    auto& paragraphs = model.Paragraphs();
    auto rewritten = std::make_unique<TNXHparag>(&model);
    TMemoryStream text(markup);
    ReadParagraphMarkup(*rewritten, text, 0);
    paragraphs[static_cast<size_t>(index)] = std::move(rewritten);
    auto next = std::make_unique<TNXHparag>(&model);
    TMemoryStream more(added);
    ReadParagraphMarkup(*next, more, 0);
    paragraphs.insert(paragraphs.begin() + index + 1, std::move(next));
    model.ReflowParagraphs(0, model.ParagraphCount() - 1);
}

std::string StoredText(TNXHset& book, int32_t index)
{
    TNXHoggetto* page = book.FindObject(T(TOggettiHel::testoHtml), index);
    return page ? page->ReadDataBytes() : std::string("(none)");
}

class PageShowTest : public PageTestBase, public ::testing::Test {
protected:
    PageShowTest()
    {
        book.NewBook();
        stored = book.NewObject(TOggettiHel::testoHtml);
        stored->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno<Z S0 >dos" + kZero));
        storedIndex = stored->Index();
    }
    std::unique_ptr<TNXHpage> NewSurface()
    {
        auto surface = std::make_unique<TNXHpage>();
        surface->SetPageView(&view);
        surface->resize(500, 400);
        return surface;
    }
    int LivePages() const { return book.LiveObjectCount(T(TOggettiHel::testoHtml)); }

    TNXHoggetto* stored;
    int32_t storedIndex;
};

} // namespace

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
    EXPECT_EQ(surface->StoredPage(), nullptr);
    surface.reset(); // closing keeps what the book now holds

    auto again = NewSurface();
    again->ShowPage(book.FindObject(T(TOggettiHel::testoHtml), storedIndex));
    EXPECT_EQ(Texts(again->TextBox()->Model()), "uno|DOS cambiado|tres|");
    EXPECT_EQ(again->NumberInView(), 1) << "every page shown takes a new number";
}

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
    EXPECT_EQ(shown->ReadDataBytes(), "<Z S0 >nueva<Z S0 >p\xE1gina" + kZero);
}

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
    const int pages = LivePages();

    surface->SavePage();
    EXPECT_EQ(StoredText(book, storedIndex), "<Z S0 >otra" + kZero) << "the replacement stays";
    EXPECT_EQ(LivePages(), pages + 1);
    bool kept = false;
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::testoHtml)); ++i)
        kept = kept || StoredText(book, i) == "<Z S0 >UNO<Z S0 >uno y medio<Z S0 >dos" + kZero;
    EXPECT_TRUE(kept) << "the edits are a page of the book";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("W:", 0), 0u);
}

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
