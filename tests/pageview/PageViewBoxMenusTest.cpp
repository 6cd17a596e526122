// What a text box of the page view asks of the view's menus and speller:
// the drop menu of text dragged with the right button, the spelling menu,
// and the spelling dialog started from a place in the box (the page is
// prepared from there, the background check stays off while it runs and
// is scheduled again afterwards).
#include "PageViewFakes.h"

#include "book/uKoSpellChecker.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

namespace pageViewBoxMenusTest {

namespace {

// The program's speller as the view links it: a component that checks
// words; its dialog reads the first paragraph the page hands out.
class DialogSpeller : public QObject, public TKoSpellChecker {
public:
    bool IsOpen() const override { return open; }
    bool CheckWord(const std::string&) const override { return true; }
    void GetSuggestions(const std::string&, std::vector<std::string>& list) const override { list = {"tres"}; }
    void IgnoreAlways(const std::string& word) override { ignored.push_back(word); }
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
    std::vector<std::string> ignored;
    TNXHCustomFrameSet* view = nullptr;
    TNXHpage* page = nullptr;
};

class PageViewBoxMenusTest : public ::testing::Test {
protected:
    PageViewBoxMenusTest()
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
    TNXHbox* Box() { return view.GetMainTextBox(); }
    QPoint At(int paragraph, int character)
    {
        const TNXHtextPos p = Box()->Navigator().Resolve(TNXHcharPos{paragraph, character});
        return {p.x + 2, p.y + 5};
    }
    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(point), QPointF(Box()->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(Box(), &e);
    }
    std::string Paragraph(int i) { return Box()->Model().Paragraph(i).text; }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
    DialogSpeller speller;
};

TEST_F(PageViewBoxMenusTest, TheDialogChecksThePageFromTheBoxsPlace)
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

TEST_F(PageViewBoxMenusTest, TextDroppedWithTheRightButtonAsksWithTheViewsDropMenu)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_NE(Box(), nullptr);
    Box()->SetSelection({1, 0}, {1, 4});
    Mouse(QEvent::MouseButtonPress, At(1, 1), Qt::RightButton);
    EXPECT_TRUE(Box()->Selection().dragCandidate);
    Mouse(QEvent::MouseMove, At(1, 1) + QPoint(0, 8), Qt::RightButton);
    EXPECT_TRUE(Box()->TextDragRunning());
    Mouse(QEvent::MouseMove, At(0, 1), Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, At(0, 1), Qt::RightButton);
    QMenu* menu = view.DragPopup();
    ASSERT_TRUE(menu->isVisible());
    QAction* copy = menu->actions().at(1);
    ASSERT_EQ(copy->text(), "&Copiar");
    copy->trigger();
    menu->hide();
    EXPECT_EQ(Paragraph(0), "udos no");
    EXPECT_EQ(Paragraph(1), "dos tress cuatro");
}

TEST_F(PageViewBoxMenusTest, TheSpellingMenuIsTheViewsAndItsChoicesRecheckThePage)
{
    QMenu spellMenu;
    view.SetPopup(TNXHCustomFrameSet::PopupSpell, &spellMenu);
    view.SetLinkedSpellChecker(&speller);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TNXHparag& p = Box()->Model().Paragraph(1);
    p.spelling = std::string(4, ' ') + "!!!!!" + std::string(7, ' ');
    Mouse(QEvent::MouseButtonPress, At(1, 5), Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, At(1, 5), Qt::RightButton);
    ASSERT_TRUE(spellMenu.isVisible());
    ASSERT_GE(spellMenu.actions().size(), 5);
    EXPECT_EQ(spellMenu.actions().at(0)->text(), "tres");
    EXPECT_EQ(spellMenu.actions().at(2)->text(), "&Ignorar todo");
    speller.page->StopSpellThread();
    spellMenu.actions().at(2)->trigger();
    EXPECT_EQ(speller.ignored, (std::vector<std::string>{"tress"}));
    EXPECT_EQ(speller.page->PendingSpellMode(), 1) << "the page is checked again";
    spellMenu.actions().at(0)->trigger();
    spellMenu.hide();
    EXPECT_EQ(Paragraph(1), "dos tres cuatro");
}

} // namespace

} // namespace pageViewBoxMenusTest
