// In the reading program, with the display's pointer: a double click on a
// linked word follows the link on the first click, and the click that
// completes the double click selects nothing on the page now shown; a
// drag that starts on the header's text selects nothing of the text.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace linkDoubleClickTest {

using namespace pointerdrag;

// The opening of a link run, as the text stores it.
std::string LinkOpen(const TNXHoggetto* o)
{
    // The mark is 11 characters plus the closing zero, so 16 bytes are enough. The id is padded to
    // eight digits: 26 gives "<$0000001a>".
    char m[16];
    std::snprintf(m, sizeof m, "<$%08x>", static_cast<unsigned>(o->GetId()));
    return m;
}

// Each test gets its own freshly written book. The order of the names in the plan fixes the
// indexes used throughout: pages[0] holds the link, pages[1] is its target and pages[2] supplies
// the header.
class LinkDoubleClickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        // The skip leaves SetUp at once, so no book is written and the test body does not run, but
        // TearDown still does.
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to click with";
        readertest::ClearReaderSettings();
        path = tometest::newScratchSubdir("linkdouble") + "/libro.nxh";
        // "uno" links "al destino" to "dos", whose text lies under the link.
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos", "tres"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            TNXHoggetto* link = book.FindObject(0, pages[1]);
            // The zero is appended as a string of its own because a "\0" at the end of a literal
            // would be lost when the literal is converted to std::string.
            book.FindObject(0, pages[0])
                ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >ir " + LinkOpen(link) +
                                                                "al destino<%> ya" + std::string(1, '\0')));
            // The text opens with one long unbroken word, so a stray double click landing there
            // would have something to select.
            book.FindObject(0, pages[1])
                ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >paginadestino alcanzado aqui" +
                                                                std::string(1, '\0')));
        };
        // The init capture copies the first function before the assignment replaces it. Capturing
        // plan by reference instead would make the new function call itself without end.
        plan.extra = [extra = plan.extra](TNXHset& book, const std::vector<int>& pages) {
            extra(book, pages);
            book.FindObject(0, pages[2])
                ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Cabecera de pagina" + std::string(1, '\0')));
            // Only "uno" is given a header page, so header counts may differ between the two pages
            // a test sees.
            book.FindObject(0, pages[0])->Rec().Set(RecPage::HeaderPage, book.FindObject(0, pages[2])->GetId());
        };
        pages = readertest::WriteBook(path, plan);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    // The program kind is set outside the fixture and would otherwise carry over into the tests
    // that run next.
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString path;
    std::vector<int> pages;
};

TEST_F(LinkDoubleClickTest, TheClickCompletingADoubleClickOnAFollowedLinkSelectsNothing)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[0]);
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitStill(box));
    // Header paragraphs come first in the model, so their count is also the index of the first
    // body paragraph.
    const int body = box->Model().HeaderCount();
    const size_t at = box->Model().Paragraph(body).text.find("destino");
    ASSERT_NE(at, std::string::npos) << box->Model().Paragraph(body).text;
    // In "ir al destino ya" the word begins at 6, so this aims at character 8, well inside the
    // link.
    const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{body, static_cast<int>(at) + 2});
    // Two pixels right and half a line down puts the pointer on the letter itself, not on its
    // edge.
    ASSERT_TRUE(MoveTo(box->mapToGlobal(QPoint(p.x + 2, p.y + p.lineHeight / 2))));
    ASSERT_TRUE(tometest::xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));

    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[1]; }, 5000))
        << "the link was not followed";
    // The page number can change before the second click has been handled; checking the selection
    // at once could pass too early.
    Settle();
    // The box is fetched again because following the link may have replaced the one clicked on.
    TNXHbox* shown = form->Editor->GetMainTextBox();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->Model().Paragraph(shown->Model().HeaderCount()).text, "paginadestino alcanzado aqui");
    EXPECT_FALSE(shown->Selection().hasSelection)
        << "the second click selected " << shown->GetSelStart().character << "-" << shown->GetSelEnd().character;
}

TEST_F(LinkDoubleClickTest, ADragStartedOnTheHeaderSelectsNoText)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitStill(box));
    // Without a header paragraph the drag would start in the body, and the test would prove
    // nothing about headers.
    ASSERT_GE(box->Model().HeaderCount(), 1);
    ASSERT_EQ(box->Model().Paragraph(0).text, "Cabecera de pagina");
    const int body = box->Model().HeaderCount();
    const TNXHtextPos from = box->Navigator().Resolve(TNXHcharPos{0, 2});
    // The drag ends inside the body's first paragraph, so a selection wrongly begun there would
    // cover up to its first eight characters, "ir al de".
    const TNXHtextPos to = box->Navigator().Resolve(TNXHcharPos{body, 8});
    THeldButton button;
    // The end point is worked out before the button goes down, so nothing that happens during the
    // drag shifts the aim.
    const QPoint target = box->mapToGlobal(QPoint(to.x + 2, to.y + to.lineHeight / 2));
    ASSERT_TRUE(DragFromTo(button, box->mapToGlobal(QPoint(from.x + 2, from.y + from.lineHeight / 2)),
                           [target] { return target; }));
    // The selection is read only after the release, when the whole gesture is complete.
    ASSERT_TRUE(button.Release());
    // The page may have been shown anew meanwhile: the box looked at is the
    // one shown now.
    TNXHbox* shown = form->Editor->GetMainTextBox();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->Selection().hasSelection)
        << "the drag selected " << shown->GetSelStart().paragraph << "," << shown->GetSelStart().character << " to "
        << shown->GetSelEnd().paragraph << "," << shown->GetSelEnd().character;
}

} // namespace linkDoubleClickTest
