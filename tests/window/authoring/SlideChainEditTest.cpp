// A book whose pages form a timed slide chain, edited: a word typed, the
// book saved with Archivo > Guardar ebook/elibro, then left alone well past every
// slide's time. The page stays the one edited, nothing is marked changed
// (status bar, book, page), and Archivo > Salir closes without the save
// question; the file holds the edit.
#include "AuthoringWindow.h"
#include "SavedEdits.h"
#include "Xdotool.h"

#include "pageview/uNXHCornice_controller.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace slideChainEditTest {

using namespace authwin;
using tometest::ModalAnswer;

class SlideChainEditTest : public AuthoringWindowTest {
protected:
    SlideChainEditTest() : AuthoringWindowTest("cadenadiapositivas") {}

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
        Reopen(pages[0]);
        ASSERT_EQ(form->Editor()->MainPageNumber(), pages[0]);
        ASSERT_FALSE(form->Editor()->ReadOnly()) << "the book is not open for editing";
    }

    QString Panels() { return StatusPanels(*form); }

    std::string file;
    std::vector<int32_t> pages;
};

TEST_F(SlideChainEditTest, ASavedSlideStaysAndTheBookUnchangedPastTheChainsTimes)
{
    ASSERT_NO_FATAL_FAILURE(TypeAtEndAndSave(*form, Box(), " nueva", [&] { return authtest::S(Panels()); }));
    ASSERT_EQ(form->Editor()->MainPageNumber(), pages[0]);

    // Left alone for more than the whole chain's time, twice over.
    const bool moved = tometest::waitUntil(
        [&] { return form->Editor()->MainPageNumber() != pages[0] || form->IsModified() || form->Editor()->Modified(); },
        2600);
    EXPECT_FALSE(moved) << "page " << form->Editor()->MainPageNumber() << " is shown; status bar "
                        << authtest::S(Panels());
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[0]);
    EXPECT_FALSE(form->Editor()->Controller().AdvanceTimerActive()) << "the slide's time runs while editing";
    EXPECT_EQ(Panels(), QStringLiteral("|"));
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->Editor()->Modified());

    ASSERT_NO_FATAL_FAILURE(QuitWithoutTheSaveQuestion(*form, file, "leaving asked to save the book just saved"));
    TNXHset stored;
    ASSERT_TRUE(stored.SetNXHFileName(file));
    EXPECT_NE(stored.FindObject(0, pages[0])->ReadDataBytes().find("pagina uno nueva"), std::string::npos);
}

} // namespace slideChainEditTest
