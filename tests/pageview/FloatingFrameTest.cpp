// Independent frames offscreen on real pages: percent sizes, links handed
// to the outer view, targets by the frame's name, the object's margins,
// and pages that would show themselves inside themselves.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHrecord.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_floating.h"
#include "textengine/uNXHbox.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace floatingFrameTest {

namespace {

// Page data ends with a zero byte. The count is given because a plain "\0" literal would convert
// to an empty string.
const std::string kZero(1, '\0');

// Builds the tag that places an object in a page's text, from its id as eight hex digits. With
// "<$" and ">" that is 11 characters and the closing zero, which fits the 16 bytes.
std::string Mark(TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

// Holds a book of four pages, "uno" to "cuatro", and a read-only view linked to it. Tests replace
// a page's text through SetText() with marks from Mark(), show the page and look for the frames
// that appear. Links that reach the view's owner are only collected in links.
class FloatingFrameTest : public ::testing::Test {
protected:
    FloatingFrameTest()
    {
        RegisterObjectControls();
        book.NewBook();
        for (const char* text : {"uno", "dos", "tres", "cuatro"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            SetText(page, std::string("<Z S0 >") + text);
            // Index numbers are kept, not pointers, because pages are named by number in the view
            // and in the frame records. Page() turns a position in this list back into the object.
            pages.push_back(page->Index());
        }
        view.resize(700, 500);
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(true);
        view.OnDoLink = [this](QObject*, QObject* source, TNXHoggetto* object) { links.emplace_back(source, object); };
    }
    void SetText(TNXHoggetto* page, const std::string& markup)
    {
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup + kZero));
    }
    TNXHoggetto* Page(int i) { return book.FindObject(0, pages[i]); }
    // Makes the object for a frame on the given page, which appears only once its mark is in a
    // shown page. Width and height are percentages or pixels depending on percent. Margins start
    // at 0, and a test that needs others changes the record before showing the page.
    TNXHoggetto* Frame(const std::string& name, int page, bool percent, int width, int height)
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = o->Rec();
        r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
        r.Set(RecFormField::Name, name);
        r.Set(RecFloatingFrame::Page, page);
        r.Set(RecFloatingFrame::SizeInPercent, uint8_t(percent ? 1 : 0));
        r.Set(RecFloatingFrame::Width, int16_t(width));
        r.Set(RecFloatingFrame::Height, int16_t(height));
        r.Set(RecFloatingFrame::MarginWidth, uint8_t(0));
        r.Set(RecFloatingFrame::MarginHeight, uint8_t(0));
        r.Set(RecFloatingFrame::BorderColor, 0xFFFFFF);
        r.Set(RecFloatingFrame::ScrollBars, uint8_t(0));
        r.Set(RecFloatingFrame::NestedFrames, uint8_t(0));
        r.Set(RecFloatingFrame::LinksInside, uint8_t(0));
        return o;
    }
    // The search also goes down into the views inside frames, so a nested frame could come up.
    // Only a frame whose frame set is the test's own view counts as outermost; without one the
    // result is null.
    TMyyFloating* Outermost()
    {
        for (TMyyFloating* f : view.findChildren<TMyyFloating*>())
            if (f->GetFrameSet() == static_cast<TPageViewServices*>(&view))
                return f;
        return nullptr;
    }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    // Declared after book and therefore destroyed before it, so the view never outlives the book
    // it is linked to.
    TInsiemeCornici view;
    std::vector<int32_t> pages;
    std::vector<std::pair<QObject*, TNXHoggetto*>> links;
};

TEST_F(FloatingFrameTest, ShowsItsPageAtAPercentOfTheReferenceWidth)
{
    TNXHoggetto* f = Frame("marco", pages[1], true, 50, 40);
    SetText(Page(0), "<Z S0 >antes " + Mark(f) + " despues");
    view.SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    TMyyFloating* floating = Outermost();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->InnerView()->MainPageNumber(), pages[1]);
    EXPECT_EQ(pvtest::Texts(floating->InnerView()->GetMainTextBox()), "dos|");
    EXPECT_TRUE(floating->InnerView()->ReadOnly());
    EXPECT_TRUE(floating->InnerView()->Embedded());
    // Laid out in the page's box: half of that box's width.
    EXPECT_GT(floating->ReferenceWidth(), 0);
    EXPECT_EQ(floating->width(), floating->ReferenceWidth() / 2);
    floating->SetReferenceWidth(600);
    EXPECT_EQ(floating->width(), 300);
    TNXHpage* surface = view.RootFrame()->PageSurface();
    // The percentage of the height is taken from the outer page's visible area, not from the
    // reference width, and is rounded down to whole pixels.
    EXPECT_EQ(floating->height(), surface->ClientHeight() * 40 / 100);
}

TEST_F(FloatingFrameTest, PixelSizesAndTheObjectsMargins)
{
    TNXHoggetto* plain = Frame("a", pages[1], false, 220, 130);
    TNXHoggetto* framed = Frame("b", pages[2], false, 100, 80);
    // Two different values, to show what becomes of them in the panel's single margin: it is 8
    // here, neither 5 nor the sum.
    framed->Rec().Set(RecFloatingFrame::MarginWidth, uint8_t(5));
    framed->Rec().Set(RecFloatingFrame::MarginHeight, uint8_t(8));
    SetText(Page(0), "<Z S0 >" + Mark(plain) + Mark(framed));
    view.SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    // Sorted by name, as the order in which the frames are found is not something to rely on.
    std::map<std::string, TMyyFloating*> byName;
    for (TMyyFloating* f : view.findChildren<TMyyFloating*>())
        byName[f->Object()->GetName()] = f;
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName["a"]->size(), QSize(220, 130));
    EXPECT_EQ(byName["a"]->InnerView()->RootFrame()->InnerPanel()->Margin(), 0); // no border
    EXPECT_EQ(byName["b"]->InnerView()->RootFrame()->InnerPanel()->Margin(), 8);
    // the view's frame margins mode leaves the object's margin alone
    byName["b"]->InnerView()->RootFrame()->SetFrameMargins(true);
    EXPECT_EQ(byName["b"]->InnerView()->RootFrame()->InnerPanel()->Margin(), 8);
}

TEST_F(FloatingFrameTest, LinksInsideReachTheOuterOwnerWithTheInnerSource)
{
    TNXHoggetto* f = Frame("marco", pages[1], false, 200, 100);
    SetText(Page(0), "<Z S0 >" + Mark(f));
    view.SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    TMyyFloating* floating = Outermost();
    ASSERT_NE(floating, nullptr);
    TNXHbox* innerBox = floating->InnerView()->GetMainTextBox();
    ASSERT_NE(innerBox, nullptr);
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    link->Rec().Set(RecCommand::Kind, uint8_t(3)); // the owner's keyword search
    // Posting only queues the link, so the handler sees it after RunQueued() and not before.
    floating->InnerView()->PostLink(innerBox, link);
    pvtest::RunQueued();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].first, innerBox);
    EXPECT_EQ(links[0].second, link);
    // The outer view hands the link to its owner and stays on its own page.
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
}

TEST_F(FloatingFrameTest, ATargetNamingTheFrameShowsInsideIt)
{
    TNXHoggetto* f = Frame("Marco", pages[1], false, 200, 100);
    SetText(Page(0), "<Z S0 >" + Mark(f));
    view.SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    TMyyFloating* floating = Outermost();
    ASSERT_NE(floating, nullptr);
    // The frame is called "Marco": letter case does not count in a target name.
    EXPECT_TRUE(view.ShowInTargetFrame("marco", Page(3), -1, 0));
    pvtest::RunQueued();
    EXPECT_EQ(pvtest::Texts(floating->InnerView()->GetMainTextBox()), "cuatro|");
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
}

TEST_F(FloatingFrameTest, APageNeverShowsItselfInsideItself)
{
    // page 0 holds a frame on itself; page 1 holds a frame on page 2,
    // which holds a frame back on page 1
    TNXHoggetto* self = Frame("self", pages[0], false, 100, 60);
    SetText(Page(0), "<Z S0 >" + Mark(self));
    TNXHoggetto* toTwo = Frame("two", pages[2], false, 200, 120);
    SetText(Page(1), "<Z S0 >" + Mark(toTwo));
    TNXHoggetto* backToOne = Frame("one", pages[1], false, 150, 90);
    SetText(Page(2), "<Z S0 >" + Mark(backToOne));

    view.SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    TMyyFloating* floating = Outermost();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->ShowsAHolder());
    // The frame itself exists, but its inner view is left without a page, which stops the nesting
    // at the first level.
    EXPECT_EQ(floating->InnerView()->MainPageNumber(), -1);

    // Here the loop takes two steps. Page 1 shows page 2 in "two", as page 2 is not yet open
    // around it. Inside, "one" asks for page 1, which is already open two levels up, and stays
    // empty.
    view.SetMainPageNumber(pages[1]);
    pvtest::RunQueued();
    const auto all = view.findChildren<TMyyFloating*>();
    ASSERT_EQ(all.size(), 2); // page 1's frame and, inside it, page 2's
    for (TMyyFloating* f : all) {
        if (f->Object()->GetName() == "two") {
            EXPECT_FALSE(f->ShowsAHolder());
            EXPECT_EQ(f->InnerView()->MainPageNumber(), pages[2]);
        } else {
            EXPECT_TRUE(f->ShowsAHolder());
            EXPECT_EQ(f->InnerView()->MainPageNumber(), -1);
        }
    }
}

TEST_F(FloatingFrameTest, NoLinkShowsTheHoldingPageInsideTheFrame)
{
    // Page 0 holds a frame on page 1; a link that names the frame, and one
    // followed inside it, ask it to show page 0 itself.
    TNXHoggetto* f = Frame("marco", pages[1], false, 200, 100);
    SetText(Page(0), "<Z S0 >" + Mark(f));
    view.SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    TMyyFloating* floating = Outermost();
    ASSERT_NE(floating, nullptr);
    ASSERT_EQ(floating->InnerView()->MainPageNumber(), pages[1]);

    // True says that the target was found, not that the page changed: the frame refuses page 0 and
    // keeps page 1.
    EXPECT_TRUE(view.ShowInTargetFrame("marco", Page(0), -1, 0));
    pvtest::RunQueued();
    // Setting the number directly on the inner view, past the target lookup, has to be refused in
    // the same way.
    floating->InnerView()->SetMainPageNumber(pages[0]);
    pvtest::RunQueued();
    EXPECT_EQ(floating->InnerView()->MainPageNumber(), pages[1]);
    EXPECT_EQ(pvtest::Texts(floating->InnerView()->GetMainTextBox()), "dos|");
    // A second frame here would mean that page 0 had been built inside its own frame.
    EXPECT_EQ(view.findChildren<TMyyFloating*>().size(), 1);
    // Any other page shows there.
    EXPECT_TRUE(view.ShowInTargetFrame("marco", Page(2), -1, 0));
    pvtest::RunQueued();
    EXPECT_EQ(pvtest::Texts(floating->InnerView()->GetMainTextBox()), "tres|");
    floating->InnerView()->SetMainPageNumber(pages[3]);
    EXPECT_EQ(pvtest::Texts(floating->InnerView()->GetMainTextBox()), "cuatro|");
}

} // namespace

} // namespace floatingFrameTest
