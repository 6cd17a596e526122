// The spelling dialog started from a text box of the page view: the page is
// prepared for the dialog from the box's place, the background check stays
// off while it runs and is scheduled again afterwards.
#include "PageViewFakes.h"

#include "book/uKoSpellChecker.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// The program's speller as the view links it: a component that checks
// words; its dialog reads the first paragraph the page hands out.
class DialogSpeller : public QObject, public TKoSpellChecker {
public:
    bool IsOpen() const override { return open; }
    bool CheckWord(const std::string&) const override { return true; }
    void SetDialogModes(bool modal, bool multiPage) override
    {
        this->modal = modal;
        this->multiPage = multiPage;
    }
    void CheckWithDialog() override
    {
        ++runs;
        autoCheckDuring = view->AutoSpellCheck;
        page->SpellDialogNextParagraph(firstText, firstOffset);
    }
    bool open = true;
    bool modal = false, multiPage = true;
    int runs = 0;
    bool autoCheckDuring = true;
    std::string firstText;
    int firstOffset = -2;
    TNXHCustomFrameSet* view = nullptr;
    TNXHpage* page = nullptr;
};

class PageViewSpellDialogTest : public ::testing::Test {
protected:
    PageViewSpellDialogTest()
    {
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(
            std::make_unique<TMemoryStream>(std::string("<Z S0 >uno<Z S0 >dos tress cuatro") + std::string(1, '\0')));
        view.resize(400, 300);
        view.SetLinkedNXHset(&book);
        view.SetMainPageNumber(page->Index());
        view.AutoSpellCheck = true;
        speller.view = &view;
        speller.page = view.RootFrame()->PageSurface();
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
    DialogSpeller speller;
};

TEST_F(PageViewSpellDialogTest, TheDialogChecksThePageFromTheBoxsPlace)
{
    TNXHbox* box = view.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    TPageViewServices& services = view;
    EXPECT_EQ(services.PageSpellChecker(), nullptr) << "nothing linked";
    services.CheckSpellingFrom(box, 1, 6);

    view.SetLinkedSpellChecker(&speller);
    EXPECT_EQ(services.PageSpellChecker(), &speller);
    speller.open = false;
    services.CheckSpellingFrom(box, 1, 6);
    EXPECT_EQ(speller.runs, 0) << "a closed speller runs no dialog";

    speller.open = true;
    services.CheckSpellingFrom(box, 1, 6);
    ASSERT_EQ(speller.runs, 1);
    EXPECT_TRUE(speller.modal);
    EXPECT_FALSE(speller.multiPage);
    EXPECT_FALSE(speller.autoCheckDuring) << "no background check while the dialog runs";
    // The dialog starts at the word that holds the place.
    EXPECT_EQ(speller.firstText, "dos tress cuatro");
    EXPECT_EQ(speller.firstOffset, 3);
    EXPECT_TRUE(view.AutoSpellCheck);
    EXPECT_EQ(speller.page->PendingSpellMode(), 0) << "the page is checked again";
}

} // namespace
