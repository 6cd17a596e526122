// The authoring program's preview (F11), as the reading program: a link of
// a split page's frame that shows a page in the named other frame, then
// "Tapa": the history box goes on to the cover, "Previo" shows the split
// page with its own frames again and "Próximo" the cover. A slide show
// whose second slide has the time -1 stays on that slide: its timer does
// not run, and long after the first slide's time it still shows.
#include "AuthoringWindow.h"
#include "RealPointer.h"
#include "tests/window/common/AnchorInView.h"

#include "book/uNXHspecLink.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHCornice_controller.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"

#include <QComboBox>
#include <QTest>

#include <cstdio>

namespace previewFramesAndSlidesTest {

using namespace authwin;

// The frame is looked up by its object name at each call, so a caller that polls sees whatever
// frames exist at that moment. A missing frame and a frame without a page both give "(no page)",
// so a wait simply goes on instead of crashing.
std::string FrameText(TMainForm& form, const char* name)
{
    auto* frame = form.Editor()->findChild<TNXHFrame*>(QString::fromLatin1(name));
    TNXHpage* page = frame ? frame->PageSurface() : nullptr;
    return page ? authtest::Texts(page->TextBox()) : std::string("(no page)");
}

// Both tests write their own book, open it in the window and go into the preview; "file" has to be
// set before Entry is used, since the expected history text is built from it.
class PreviewFramesAndSlidesTest : public AuthoringWindowTest {
protected:
    PreviewFramesAndSlidesTest() : AuthoringWindowTest("previewframes") {}

    // The text serves as both the page's name and its content. The closing zero byte is added as a
    // one-character string, because a "\0" literal appended to a std::string would add nothing.
    TNXHoggetto* NewPage(TNXHset& book, const std::string& text)
    {
        TNXHoggetto* p = book.NewObject(TOggettiHel::testoHtml);
        p->SetName(text);
        p->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        return p;
    }
    // A failed ASSERT here leaves only this helper, not the test that called it, so callers look
    // at HasFatalFailure before they go on.
    void Preview()
    {
        QTest::keyClick(form.get(), Qt::Key_F11);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";
    }
    QComboBox* History() { return form->findChild<QComboBox*>(QStringLiteral("HistoryCombo")); }
    std::string Entry(int32_t page) const { return "vorta://" + file + "|" + std::to_string(page); }
    std::string CurrentEntry() { return History() ? History()->currentText().toStdString() : "(no history box)"; }
    // The enabled state is checked before the click, so that a grey button is reported as such and
    // not as a page that never came. As in Preview, a failure returns to the test, whose next wait
    // then fails too.
    void Press(const char* button)
    {
        QAction* action = form->Item(button);
        ASSERT_NE(action, nullptr) << button;
        ASSERT_TRUE(action->isEnabled()) << button << " is grey";
        ASSERT_TRUE(tometest::clickToolButton(form.get(), action)) << button;
    }
};

TEST_F(PreviewFramesAndSlidesTest, AfterALinkIntoANamedFrameTheHistoryFollowsEveryPageShown)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    // The page numbers are kept outside the block, because the book that made them is gone before
    // the window opens the saved file.
    int32_t cover = -1, split = -1;
    {
        TNXHset book;
        book.NewBook();
        cover = NewPage(book, "Portada del libro")->Index();
        TNXHoggetto* marcos = NewPage(book, "Marcos");
        TNXHoggetto* index = NewPage(book, "Indice");
        TNXHoggetto* target = NewPage(book, "Destino del enlace");
        TNXHoggetto* start = NewPage(book, "Inicio a la derecha");
        // The link carries both its page and the name of the frame to show it in, which must match
        // the name of the right frame recorded below.
        TNXHoggetto* link = tometest::AddSpecialLink(book, SpecialLink::LinkToTarget, target->GetId(), -1,
                                                     SpecialLink::NamedTarget, "derecha");
        // The index page gets its content a second time because the mark needs the link object,
        // which is made after the page. Its name stays "Indice".
        index->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Indice: ver " + authtest::MarkOf(*link)
                                                             + "eldestino<%> ahora" + std::string(1, '\0')));
        // The left frame starts on the index, which holds the link, and the right one on "Inicio a
        // la derecha"; that text later tells the page's own frames from the state the link left.
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 50, index->Index());
        root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, start->Index());
        ASSERT_TRUE(tometest::SplitPage(book, *marcos, root));
        // The cover is a page without frames, different from the one the test starts on, so going
        // to it is a real change of the main page.
        book.Header().Set(BookHdr::CoverPage, cover);
        split = marcos->Index();
        file = authtest::S(env.dir + "/marcos.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    StartWindow(file);
    Reopen(split);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    ASSERT_EQ(form->Editor()->MainPageNumber(), split);
    // The starting point of the history: the split page is the current entry before any link is
    // followed.
    ASSERT_EQ(CurrentEntry(), Entry(split));
    Preview();
    if (HasFatalFailure())
        return;

    QPoint at;
    // The search goes through the frames' text boxes; it gives back the box that shows the word
    // and puts the point to click into "at".
    TNXHbox* box = anchorinview::WordToClick(form->Editor(), "eldestino", false, at);
    ASSERT_NE(box, nullptr) << "no frame shows the link";
    ASSERT_TRUE(realPointer::ClickOn(box, at));
    EXPECT_TRUE(tometest::waitUntil([&] { return FrameText(*form, "derecha") == "Destino del enlace|"; }))
        << FrameText(*form, "derecha");
    realPointer::MoveTo(form->mapToGlobal(QPoint(2, 2)));
    // The link changed the content of one frame only, so the main page is still the split one.
    EXPECT_EQ(form->Editor()->MainPageNumber(), split);

    Press("CoverButton");
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == cover; }))
        << "Tapa did not show the cover: " << form->Editor()->MainPageNumber();
    EXPECT_EQ(CurrentEntry(), Entry(cover)) << "the history box stayed on another page";
    // The entry before the current one is read next, so the current index has to be at least 1.
    ASSERT_GE(History()->currentIndex(), 1);
    // The split page stands directly before the cover: following the link put no other address
    // between them.
    EXPECT_EQ(History()->itemText(History()->currentIndex() - 1).toStdString(), Entry(split));
    // The cover is the newest place in the history, so there is nothing to go forward to.
    EXPECT_FALSE(form->Item("Bseguente")->isEnabled());

    Press("BPrecedente");
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == split; }))
        << "Previo did not show the split page: " << form->Editor()->MainPageNumber();
    // Going back shows the frame's recorded start page, not "Destino del enlace", which the link
    // had put there. The wait is needed because the main page number can change before the frame
    // has its text.
    EXPECT_TRUE(tometest::waitUntil([&] { return FrameText(*form, "derecha") == "Inicio a la derecha|"; }))
        << FrameText(*form, "derecha");
    EXPECT_EQ(CurrentEntry(), Entry(split));
    EXPECT_TRUE(form->Editor()->ReadOnly()) << "the preview ended";

    Press("Bseguente");
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == cover; }))
        << "Próximo did not show the cover: " << form->Editor()->MainPageNumber();
    EXPECT_EQ(authtest::Texts(form->Editor()->GetMainTextBox()), "Portada del libro|");
    EXPECT_EQ(CurrentEntry(), Entry(cover));
    EXPECT_FALSE(form->Editor()->IsShowingTmpFrameSet());
}

TEST_F(PreviewFramesAndSlidesTest, TheShowStaysOnTheSlideWhoseTimeIsMinusOne)
{
    std::vector<int32_t> pages;
    {
        TNXHset book;
        book.NewBook();
        // "uno" (1 s) -> "dos" (-1: the chain stops) -> "tres" (1 s) -> "uno".
        std::vector<TNXHoggetto*> made{NewPage(book, "uno"), NewPage(book, "dos"), NewPage(book, "tres")};
        const int16_t times[] = {1, -1, 1};
        for (size_t i = 0; i < made.size(); ++i) {
            made[i]->Rec().Set(RecPage::SlideDelay, times[i]);
            // The remainder closes the ring: for the last slide, i = 2, (2 + 1) % 3 is 0, so
            // "tres" leads to "uno". The second slide has a successor too, so only its time of -1
            // can hold the show there.
            made[i]->Rec().Set(RecPage::NextSlide, made[(i + 1) % made.size()]->GetId());
            pages.push_back(made[i]->Index());
        }
        book.Header().Set(BookHdr::CoverPage, pages[0]);
        file = authtest::S(env.dir + "/diapositivas.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_EQ(form->Editor()->MainPageNumber(), pages[0]);
    Preview();
    if (HasFatalFailure())
        return;
    TNXHCustomFrameSet* view = form->Editor();

    // The first slide lasts 1 second; the 10 seconds are only a deadline, and the wait ends as
    // soon as the second slide shows.
    ASSERT_TRUE(tometest::waitUntil([&] { return view->MainPageNumber() == pages[1]; }, 10000))
        << "the show did not reach the second slide: " << view->MainPageNumber();
    EXPECT_EQ(authtest::Texts(view->GetMainTextBox()), "dos|");
    EXPECT_FALSE(view->Controller().AdvanceTimerActive()) << "the slide's timer runs";
    // Three times the other slides' time later, the show is still there.
    EXPECT_FALSE(tometest::waitUntil([&] { return view->MainPageNumber() != pages[1]; }, 3000))
        << "the show moved on to page " << view->MainPageNumber();
    // Text and timer are looked at again after the wait, so that a show that stayed on the page
    // but changed its content or restarted its timer would fail as well.
    EXPECT_EQ(authtest::Texts(view->GetMainTextBox()), "dos|");
    EXPECT_FALSE(view->Controller().AdvanceTimerActive());
    EXPECT_TRUE(view->ReadOnly());
}

} // namespace previewFramesAndSlidesTest
