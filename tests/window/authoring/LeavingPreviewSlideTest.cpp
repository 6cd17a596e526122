// A slide show in the preview (F11) left by F11 just as a slide's time runs
// out: the next slide is already on its way to the page view when the
// view turns editable. The page shown stays the one the user left the show
// on, nothing is marked changed, and a word typed and saved with Archivo >
// Guardar ebook/elibro stays on that page with the status bar clear.
#include "AuthoringWindow.h"
#include "SavedEdits.h"
#include "Xdotool.h"

#include "pageview/uNXHCornice_controller.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace leavingPreviewSlideTest {

using namespace authwin;

class LeavingPreviewSlideTest : public AuthoringWindowTest {
protected:
    LeavingPreviewSlideTest() : AuthoringWindowTest("dejarvistaprevia") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no keys to type with";
        TNXHset book;
        book.NewBook();
        for (TNXHoggetto* slide : AddSlideChain(book))
            pages.push_back(slide->Index());
        file = authtest::S(env.dir + "/diapositivas.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        OpenWindowOn(file);
        ASSERT_FALSE(form->Editor()->ReadOnly()) << "the book is not open for editing";
    }

    QString Panels() { return StatusPanels(*form); }
    std::string Seen()
    {
        return "page " + std::to_string(form->Editor()->MainPageNumber()) + ", status bar "
            + authtest::S(Panels()) + (form->IsModified() ? ", book changed" : "")
            + (form->Editor()->Modified() ? ", page changed" : "");
    }

    std::string file;
    std::vector<int32_t> pages;
};

TEST_F(LeavingPreviewSlideTest, TheSlideOnItsWayWhenThePreviewEndsMovesNoEditedPage)
{
    TPageViewController& view = form->Editor()->Controller();
    ASSERT_TRUE(tometest::xdotool({"key", "F11"}));
    // The show runs through "uno" and "dos" to "tres", whose second it waits.
    ASSERT_TRUE(tometest::waitUntil(
        [&] { return form->Editor()->ReadOnly() && form->Editor()->MainPageNumber() == pages[2]
                  && view.AdvanceTimerActive(); },
        10000))
        << "the preview's show did not reach \"tres\": " << Seen();

    // F11 comes in right after the slide's time ran out: its next slide is
    // posted, not yet shown.
    auto* timer = view.findChild<QTimer*>(QStringLiteral("AdvanceTimer"));
    ASSERT_NE(timer, nullptr);
    bool pressed = false;
    bool slideOnItsWay = false;
    QObject::connect(timer, &QTimer::timeout, form.get(), [&] {
        if (pressed)
            return;
        pressed = true;
        slideOnItsWay = view.PreviewLinkPending() && view.LinksInFlight() > 0;
        QTest::keyClick(form.get(), Qt::Key_F11);
    });
    ASSERT_TRUE(tometest::waitUntil([&] { return pressed && !form->Editor()->ReadOnly(); }, 5000))
        << "F11 did not end the preview at the slide's time: " << Seen();
    ASSERT_TRUE(slideOnItsWay) << "the next slide was not on its way when F11 came";

    const bool moved = tometest::waitUntil(
        [&] { return form->Editor()->MainPageNumber() != pages[2] || form->IsModified(); }, 800);
    EXPECT_FALSE(moved) << "the edited page moved on by itself: " << Seen();
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[2]);
    EXPECT_EQ(Panels(), QStringLiteral("|"));
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(view.AdvanceTimerActive()) << "the slide's time runs while editing";
    EXPECT_EQ(view.LinksInFlight(), 0);

    // A word typed on that page and saved stays there.
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    ASSERT_NO_FATAL_FAILURE(TypeAtEndAndSave(*form, box, " nueva", [&] { return Seen(); }));
    EXPECT_FALSE(tometest::waitUntil(
        [&] { return form->Editor()->MainPageNumber() != pages[2] || form->IsModified(); }, 1200))
        << "after Guardar: " << Seen();
    TNXHset stored;
    ASSERT_TRUE(stored.SetNXHFileName(file));
    EXPECT_NE(stored.FindObject(0, pages[2])->ReadDataBytes().find("pagina tres nueva"), std::string::npos);
}

} // namespace leavingPreviewSlideTest
