// The pointer the X server shows in the reading window where it comes to
// rest while something else had it: moved from a link onto plain text
// while the about box (? > Info) is up, it shows the arrow of the text as
// soon as Escape has closed the box, not the link hand; moved from the
// text onto a link while the page's pop-up menu is up, it shows the link
// hand as soon as Escape has closed the menu, not the arrow. The tests named "AtEachScale" run at the program's scales 1, 1.25
// and 2 (tests/window/CMakeLists.txt).
#include "ReaderWindowFixture.h"

#include "PointerShapes.h"
#include "ReaderTestUtil.h"
#include "RestingPointer.h"
#include "TestEnv.h"

#include "dialogs/u3abouts.h"
#include "dialogs/uRegisterAbout.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"

#include <QApplication>

namespace restingPointerReaderTest {

using namespace restingPointer;

// Words of plain text in the cover's first paragraph: "llano", and "fin"
// after the link.
constexpr int kRestChar = 8;
constexpr int kEndChar = 25;

class RestingPointerReaderTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        if (const QString unreadable = TPointerCatalogue::WhyUnreadable(); !unreadable.isEmpty())
            GTEST_SKIP() << "the pointer the server shows cannot be read: " << unreadable.toStdString();
        QString why;
        ASSERT_TRUE(known.Build(why)) << "the standard pointers were not read: " << why.toStdString();
        RegisterAboutBox();
        const QString path = tometest::newScratchSubdir("reposo") + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"uno", "destino", "dentro del marco"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            pointerShapes::AddPointerPlaces(book, pages[0], pages[1], pages[2]);
        };
        readertest::WriteBook(path, plan);
        Start({path.toStdString()});
        if (HasFatalFailure())
            return;
        box = form->Editor->GetMainTextBox();
        ASSERT_NE(box, nullptr);
    }

    void TearDown() override
    {
        DialogFactories::Unregister("TFabout");
        ReaderWindowFixture::TearDown();
    }

    TPointerCatalogue known;
    TNXHbox* box = nullptr;
};

TEST_F(RestingPointerReaderTest, AfterTheAboutBoxClosesThePointerIsTheTextsAtEachScale)
{
    std::string seen;
    ASSERT_TRUE(pointerShapes::PointAt(box, pointerShapes::TextPoint(box, pointerShapes::kLinkChar)));
    ASSERT_TRUE(known.Shows("HANDPNT", seen)) << "over the link the pointer is " << seen;
    std::string trouble;
    tometest::ModalAnswer answer(tometest::modalOf<TFabout>(),
                                 [&](QWidget* dialog) { MoveAwayAndEscape(dialog, box, kRestChar, trouble); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"?", "Info"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }))
        << "? > Info opened no about box";
    ASSERT_EQ(trouble, "");
    ExpectRestingPointer(known, box, "text", "flecha", "after the about box closed");
}

// A right click on a link follows it here: the menu is the page's, opened
// on the text after the link, and the pointer comes to rest on the link.
TEST_F(RestingPointerReaderTest, AfterThePagesMenuClosesThePointerIsTheLinksAtEachScale)
{
    CloseMenuElsewhere(known, box, {kEndChar, "text", "flecha"}, {pointerShapes::kLinkChar, "link", "HANDPNT"});
}

} // namespace restingPointerReaderTest
