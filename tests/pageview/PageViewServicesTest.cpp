// The page view's find and book-wide spelling: finding from the start of
// a page and onwards from the selection, and the spelling dialog run page
// after page with the page shown before coming back.
#include "PageViewFakes.h"

#include "book/uKoSpellChecker.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"

#include <QObject>
#include <gtest/gtest.h>

namespace pageViewServicesTest {

namespace {

const std::string kZero(1, '\0');

class PageViewServicesTest : public ::testing::Test {
protected:
    PageViewServicesTest()
    {
        book.NewBook();
        for (const char* text : {"<Z S0 >uno dos<Z S0 >tres dos cuatro", "<Z S0 >cinco", "<Z S0 >seis dos",
                                 "<Z S0 >siete", "<Z S0 >ocho"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetMemoryData(std::make_unique<TMemoryStream>(text + kZero));
        }
        view.resize(500, 400);
        view.SetLinkedNXHset(&book);
        view.SetMainPageNumber(0);
    }
    std::string Selection()
    {
        TNXHbox* box = view.GetActiveTextBox();
        if (!box)
            return "(no box)";
        const TNXHcharPos a = box->GetSelStart(), b = box->GetSelEnd();
        return std::to_string(a.paragraph) + "," + std::to_string(a.character) + "-" + std::to_string(b.paragraph)
               + "," + std::to_string(b.character);
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
};

TEST_F(PageViewServicesTest, FindFromTheStartAndOnwards)
{
    ASSERT_NE(view.GetActiveTextBox(), nullptr);
    EXPECT_TRUE(view.FindInActivePage("dos"));
    EXPECT_EQ(Selection(), "0,4-0,7");
    EXPECT_TRUE(view.FindNext("dos"));
    EXPECT_EQ(Selection(), "1,5-1,8");
    // an empty text finds nothing and leaves the selection
    EXPECT_FALSE(view.FindNext(""));
    EXPECT_EQ(Selection(), "1,5-1,8");
    EXPECT_FALSE(view.FindNext("dos"));
    // from the start again
    EXPECT_TRUE(view.FindInMainPage("uno"));
    EXPECT_EQ(Selection(), "0,0-0,3");
    EXPECT_FALSE(view.FindInActivePage("nueve"));
}

// A speller whose dialog notes the page it was shown on.
class BookSpeller : public QObject, public TKoSpellChecker {
public:
    bool IsOpen() const override { return true; }
    bool CheckWord(const std::string&) const override { return true; }
    void SetDialogModes(bool modal, bool multiPage) override { modes.push_back(modal && multiPage); }
    void CheckWithDialog() override
    {
        shown.push_back(view->MainPageNumber());
        nestedDuring = view->ShowNested();
        autoDuring = view->AutoSpellCheck;
    }
    bool StopRequested() const override { return stopAfter > 0 && int(shown.size()) >= stopAfter; }
    TNXHCustomFrameSet* view = nullptr;
    std::vector<int32_t> shown;
    std::vector<bool> modes;
    bool nestedDuring = true, autoDuring = true;
    int stopAfter = 0;
};

TEST_F(PageViewServicesTest, CheckSpellingBookShowsEveryPageAndComesBack)
{
    BookSpeller speller;
    speller.view = &view;
    view.SetLinkedSpellChecker(&speller);
    view.SetShowNested(true);
    view.AutoSpellCheck = true;
    view.SetMainPageNumber(2);
    view.CheckSpellingBook();
    EXPECT_EQ(speller.shown, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(speller.modes, std::vector<bool>(5, true)); // modal, page after page
    EXPECT_FALSE(speller.nestedDuring);
    EXPECT_FALSE(speller.autoDuring);
    EXPECT_EQ(view.MainPageNumber(), 2);
    EXPECT_TRUE(view.ShowNested());
    EXPECT_TRUE(view.AutoSpellCheck);

    // the dialog's stop ends the walk
    speller.shown.clear();
    speller.stopAfter = 2;
    view.CheckSpellingBook();
    EXPECT_EQ(speller.shown, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(view.MainPageNumber(), 2);
    view.SetLinkedSpellChecker(nullptr);
}

} // namespace

} // namespace pageViewServicesTest
