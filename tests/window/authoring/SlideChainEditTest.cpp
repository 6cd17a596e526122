// A book whose pages form a timed slide chain, edited: a word typed, the
// book saved with Archivo > Guardar ebook/elibro, then left alone well past every
// slide's time. The page stays the one edited, nothing is marked changed
// (status bar, book, page), and Archivo > Salir closes without the save
// question; the file holds the edit.
#include "AuthoringWindow.h"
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
        // "uno" -> "dos" -> "tres" -> "uno"; the time 0 is the shortest a
        // slide stays (a tenth of a second), the last one a second.
        TNXHset book;
        book.NewBook();
        const char* names[] = {"uno", "dos", "tres"};
        std::vector<TNXHoggetto*> slides;
        for (const char* name : names)
            slides.push_back(tometest::AddTitledPage(book, name, std::string("<Z S0 >pagina ") + name));
        const int16_t times[] = {0, 0, 1};
        for (size_t i = 0; i < slides.size(); ++i) {
            slides[i]->Rec().Set(RecPage::SlideDelay, times[i]);
            slides[i]->Rec().Set(RecPage::NextSlide, slides[(i + 1) % slides.size()]->GetId());
            pages.push_back(slides[i]->Index());
        }
        file = authtest::S(env.dir + "/diapositivas.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        OpenWindowOn(file);
        Reopen(pages[0]);
        ASSERT_EQ(form->Editor()->MainPageNumber(), pages[0]);
        ASSERT_FALSE(form->Editor()->ReadOnly()) << "the book is not open for editing";
    }

    QString Panels() { return form->StatusPanel(1)->text() + QStringLiteral("|") + form->StatusPanel(2)->text(); }

    std::string file;
    std::vector<int32_t> pages;
};

TEST_F(SlideChainEditTest, ASavedSlideStaysAndTheBookUnchangedPastTheChainsTimes)
{
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return box->hasFocus(); }, 10000)) << "the page has not the keys";
    ASSERT_TRUE(tometest::xdotool({"key", "ctrl+End"}));
    ASSERT_TRUE(tometest::xdotool({"type", "--delay", "30", " nueva"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->IsModified(); }, 10000)) << "typing changed nothing";

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified() && Panels() == QStringLiteral("|"); }, 10000))
        << "the save did not end: " << authtest::S(Panels());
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

    const QByteArray saved = tometest::readFile(QString::fromStdString(file));
    ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                         [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Cancel); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Salir"}));
    tometest::waitUntil([&] { return question.answered() || !form->isVisible(); }, 5000);
    EXPECT_FALSE(question.answered()) << "leaving asked to save the book just saved";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(tometest::readFile(QString::fromStdString(file)), saved);
    TNXHset stored;
    ASSERT_TRUE(stored.SetNXHFileName(file));
    EXPECT_NE(stored.FindObject(0, pages[0])->ReadDataBytes().find("pagina uno nueva"), std::string::npos);
}

} // namespace slideChainEditTest
