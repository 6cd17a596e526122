// The page view widget offscreen: linking a book, its frames, events,
// menus and the link calls it answers.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHundo.h"
#include "foundation/KoClipbrd.h"
#include "pageview/uNXHCornice.h"
#include "foundation/WKoSplit.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHbox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace pageViewWidgetTest {

namespace {

using pvtest::RunQueued;

// Drives a page view with direct calls, made-up mouse and wheel events and a small book, and
// checks what it shows and reports. The fixture fills the book but leaves the view unlinked, so a
// test that needs pages links the book first and then picks a page number, which builds the root
// frame, its page surface and the text box. Link jumps are posted rather than run at once, so
// their effects are read after RunQueued. Handlers assigned to the view record what its owner
// would be told.
class PageViewWidgetTest : public ::testing::Test {
protected:
    PageViewWidgetTest()
    {
        AddPages(book, 4);
        view.resize(300, 200);
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    // Declared after the book, so it is destroyed before it: a view still linked at the end of a
    // test goes while its book exists.
    TInsiemeCornici view;
};

TEST_F(PageViewWidgetTest, StartsWithThePublishedDefaults)
{
    EXPECT_EQ(view.width(), 300);
    EXPECT_EQ(view.LinkedNXHset(), nullptr);
    EXPECT_FALSE(view.ReadOnly());
    EXPECT_TRUE(view.Animated());
    EXPECT_TRUE(view.ShowNested());
    EXPECT_FALSE(view.ShowFramesOnly());
    EXPECT_FALSE(view.SaveOnExit());
    EXPECT_TRUE(view.ShowBoundaries());
    // A view fresh from its constructor has -2; after a relink or ClearView the number reads -1,
    // so the two states can be told apart.
    EXPECT_EQ(view.MainPageNumber(), -2);
    EXPECT_TRUE(view.AutoJump());
    EXPECT_FALSE(view.ActivePreview());
    EXPECT_FALSE(view.Wrapper());
    EXPECT_EQ(view.LineStep(), 10);
    EXPECT_EQ(view.BarWidth(), 10);
    EXPECT_EQ(view.TigerBevel(), bvRaised);
    EXPECT_EQ(view.RootFrame(), nullptr);
    EXPECT_EQ(view.Controller().DelayUnit(), 1000);

    // The published properties are reachable by name, as forms set them.
    EXPECT_TRUE(view.setProperty("SaveOnExit", true));
    // QObject::setProperty returns false for a name the class does not declare, so its true result
    // together with the getter shows that the name reaches the real property and not a dynamic
    // one.
    EXPECT_TRUE(view.SaveOnExit());
    EXPECT_TRUE(view.setProperty("HintMoveToCreate", QStringLiteral("Arrastre")));
    EXPECT_EQ(view.HintMoveToCreate(), "Arrastre");
}

TEST_F(PageViewWidgetTest, LinkingABookRegistersTheViewAndShowsNothing)
{
    view.SetLinkedNXHset(&book);
    ASSERT_EQ(book.Views().size(), 1u);
    EXPECT_EQ(book.Views()[0], &view);
    const int32_t number = view.ControlNumber();
    ASSERT_GE(number, 0);
    EXPECT_EQ(book.ViewNumbering().GetControl(number), &view);
    view.SetMainPageNumber(2);
    ASSERT_NE(view.RootFrame(), nullptr);
    EXPECT_EQ(view.RootFrame()->FrameName(), "Pag2");
    EXPECT_EQ(view.RootFrame()->geometry(), view.rect());
    EXPECT_EQ(view.RootFrame()->GetPageObject(), book.FindObject(0, 2));
    EXPECT_EQ(view.FindFrame("pAG2"), view.RootFrame());

    TNXHset other;
    AddPages(other, 1);
    view.SetLinkedNXHset(&other);
    // The old book keeps the slot and sets it to null instead of shortening the list, so code that
    // walks Views() has to allow for null entries.
    EXPECT_EQ(book.Views()[0], nullptr);
    EXPECT_EQ(book.ViewNumbering().GetControl(number), nullptr) << "the entry is emptied";
    EXPECT_EQ(other.ViewNumbering().GetControl(view.ControlNumber()), &view);
    EXPECT_EQ(view.MainPageNumber(), -1);
    EXPECT_EQ(view.RootFrame(), nullptr);
    EXPECT_EQ(other.Views().size(), 1u);

    // The book lets go of its views through ClearView.
    view.SetMainPageNumber(0);
    other.Views()[0]->ClearView();
    EXPECT_EQ(view.MainPageNumber(), -1);
    // The other book is a local and is destroyed before the fixture's view, so the view is
    // unlinked while both still exist.
    view.SetLinkedNXHset(nullptr);
    EXPECT_EQ(other.Views()[0], nullptr);
}

TEST_F(PageViewWidgetTest, PageEventsFireAroundAChange)
{
    view.SetLinkedNXHset(&book);
    std::vector<std::string> events;
    view.OnPageChanging = [&](QObject* s) { events.push_back(s == &view ? "changing" : "?"); };
    view.OnPageChanged = [&](QObject*) {
        events.push_back(view.InPageChanged() ? "changed inside" : "changed");
        EXPECT_FALSE(view.PageSwitching());
    };
    view.SetMainPageNumber(1);
    // Asking for the page already shown still announces a change but completes none: the first
    // call records "changing" and "changed inside", the second just "changing".
    view.SetMainPageNumber(1);
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "changed inside", "changing"}));
}

TEST_F(PageViewWidgetTest, JumpToPageGoesThroughTheLinkCallAndTheHistory)
{
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(0);
    std::vector<TNXHoggetto*> handed;
    std::vector<QObject*> sources;
    // QPointer turns null when the box is destroyed, which lets the test see that the jump took
    // the box with its page without touching freed memory.
    QPointer<TNXHbox> box = view.GetActiveTextBox();
    ASSERT_NE(box, nullptr);
    view.OnDoLink = [&](QObject* sender, QObject* source, TNXHoggetto* o) {
        EXPECT_EQ(sender, &view);
        sources.push_back(source);
        handed.push_back(o);
    };
    // Handed over without a jump, the link names the active text box.
    view.SetAutoJump(false);
    view.JumpToPage(3);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), 0);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], static_cast<QObject*>(box.data())) << "the active text box is the source";

    view.SetAutoJump(true);
    handed.clear();
    sources.clear();
    view.JumpToPage(3);
    // The call has just posted the link, so the old page is still up. Running the queue then moves
    // from 0 to 3 and puts the page left, 0, in the history.
    EXPECT_EQ(view.MainPageNumber(), 0);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), 3);
    EXPECT_EQ(view.History(), std::vector<int32_t>{0});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], book.FindObject(0, 3));
    // The jump closed the page that held the box: the owner is told of no
    // source rather than of one that is gone.
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(sources[0], nullptr);

    // Without a page shown there is no text box: the view is the source,
    // and a page view's own links never jump.
    view.SetMainPageNumber(-1);
    handed.clear();
    view.OnDoLink = [&](QObject*, QObject* source, TNXHoggetto* o) {
        EXPECT_EQ(source, &view);
        handed.push_back(o);
    };
    // AutoJump is still on here, so the page staying at -1 comes from the source being the view
    // itself and not from the setting.
    view.JumpToPage(2);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), -1);
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(PageViewWidgetTest, ADisabledViewPostsNoLinks)
{
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(0);
    int links = 0;
    view.OnDoLink = [&](QObject*, QObject*, TNXHoggetto*) { ++links; };
    QWidget box;
    view.setEnabled(false);
    // Dropped, not held back: after the view is enabled again and a second link is posted, the
    // count is 1. A link kept from the disabled time would make it 2.
    view.PostLink(&box, book.FindObject(0, 1));
    RunQueued();
    EXPECT_EQ(links, 0);
    view.setEnabled(true);
    view.PostLink(&box, book.FindObject(0, 1));
    RunQueued();
    EXPECT_EQ(links, 1);
    EXPECT_EQ(view.MainPageNumber(), 1);
    EXPECT_EQ(view.LastLinkSource(), &box);
}

TEST_F(PageViewWidgetTest, MenusAndTheDragPopup)
{
    QMenu own, library;
    view.SetPopup(TNXHCustomFrameSet::PopupImage, &own);
    view.SetPopup(TNXHCustomFrameSet::PopupButton, &library);
    EXPECT_FALSE(own.property("AutoPopup").toBool());
    EXPECT_TRUE(library.property("AutoPopup").toBool());
    {
        QMenu gone;
        view.SetPopup(TNXHCustomFrameSet::PopupSpell, &gone);
    }
    EXPECT_EQ(view.Popup(TNXHCustomFrameSet::PopupSpell), nullptr) << "a freed menu is forgotten";

    QStringList items;
    for (QAction* a : view.DragPopup()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"&Mover", "&Copiar", "-", "&Anular"}));
}

TEST_F(PageViewWidgetTest, SelectionEventsAndHints)
{
    std::vector<std::string> events;
    view.OnSelectionChange = [&](QObject*, QObject*) { events.push_back("selection"); };
    view.OnEditStart = [&](QObject*, QObject*) { events.push_back("start"); };
    view.OnEditStop = [&](QObject*, QObject*) { events.push_back("stop"); };
    QWidget control;
    view.SelectControl(nullptr);
    view.SelectControl(&control);
    EXPECT_EQ(view.SelectedControl(), &control);
    view.DoEditStop(&control);
    view.DoEditStart(&control);
    EXPECT_EQ(events, (std::vector<std::string>{"selection", "stop", "start"}));

    std::string hint = "old";
    // Without a handler the hint is emptied, so the old text does not stay; with one, the text the
    // handler writes through the reference comes back.
    view.DoGetHint(nullptr, hint);
    EXPECT_EQ(hint, "");
    view.OnGetHint = [](QObject*, TNXHoggetto*, std::string& h) { h = "Enlace a: inicio"; };
    view.DoGetHint(nullptr, hint);
    EXPECT_EQ(hint, "Enlace a: inicio");
}

// What a text box tells its view through the services: the view's own
// click, whether links may be handed over, the link the link menu acts on.
TEST_F(PageViewWidgetTest, BoxNoticesReachTheView)
{
    TPageViewServices& services = view;
    int clicks = 0;
    services.DoClick();
    view.OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &view);
        ++clicks;
    };
    services.DoClick();
    EXPECT_EQ(clicks, 1);

    EXPECT_TRUE(services.Enabled());
    view.setEnabled(false);
    EXPECT_FALSE(services.Enabled());

    view.SetLinkedNXHset(&book);
    TNXHoggetto* link = book.FindObject(0, 2);
    services.SetPopupLink(link);
    EXPECT_EQ(view.PopupLinkObject, link);
    services.SetPopupLink(nullptr);
    EXPECT_EQ(view.PopupLinkObject, nullptr);
}

TEST_F(PageViewWidgetTest, CutCopyAndPasteReachTheSelectedTextBox)
{
    book.FindObject(0, 1)->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno dos" + std::string(1, '\0')));
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(1);
    TNXHbox* box = view.GetActiveTextBox();
    ASSERT_NE(box, nullptr);
    QGuiApplication::clipboard()->clear();

    // Offsets count characters within a paragraph: 0 to 4 covers "uno " with its space, and 7 is
    // the end of "uno dos". Pasting there gives "uno dosuno ", and cutting the first four
    // characters leaves "dosuno ".
    box->SetSelection({0, 0}, {0, 4});
    view.CopySelection();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(CF_KOOBJECTS)));
    EXPECT_EQ(pvtest::Texts(box), "uno dos|");

    box->SetSelection({0, 7}, {0, 7});
    view.PasteClipboard();
    EXPECT_EQ(pvtest::Texts(box), "uno dosuno |");

    box->SetSelection({0, 0}, {0, 4});
    view.CutSelection();
    EXPECT_EQ(pvtest::Texts(box), "dosuno |");
    EXPECT_TRUE(view.Controller().Modified());
}

// The page shown in the view, with many paragraphs.
void SetLongPage(TNXHoggetto& page, int paragraphs)
{
    // The opening tag in each piece starts a new paragraph, so the number asked for is the number
    // of paragraphs. The zero byte closes the whole text, once. The \xF3 escape ends before the n
    // because n is no hexadecimal digit.
    std::string text;
    for (int i = 0; i < paragraphs; ++i)
        text += "<Z S0 >rengl\xF3n " + std::to_string(i);
    page.SetMemoryData(std::make_unique<TMemoryStream>(text + std::string(1, '\0')));
}

TEST_F(PageViewWidgetTest, ThePageLiesBesideTheBarsAndItsTextStartsAtTheTopSpace)
{
    SetLongPage(*book.FindObject(0, 1), 3);
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(1);
    TNXHFrame* root = view.RootFrame();
    ASSERT_NE(root, nullptr);
    // The view is not shown in this test, so isVisible() would be false; isVisibleTo() tells
    // whether the bar would appear once the view does.
    ASSERT_TRUE(root->TopBar()->isVisibleTo(&view)) << "an editable view shows the split bars";
    ASSERT_TRUE(root->LeftBar()->isVisibleTo(&view));
    const int barsBottom = root->TopBar()->mapTo(&view, QPoint(0, root->TopBar()->height())).y();
    const int barsRight = root->LeftBar()->mapTo(&view, QPoint(root->LeftBar()->width(), 0)).x();
    EXPECT_GE(barsBottom, 9);
    EXPECT_GE(barsRight, 9);

    TNXHbox* box = view.GetActiveTextBox();
    ASSERT_NE(box, nullptr);
    const QPoint boxOrigin = box->mapTo(&view, QPoint(0, 0));
    EXPECT_GE(boxOrigin.y(), barsBottom) << "the page starts below the top bar";
    EXPECT_GE(boxOrigin.x(), barsRight) << "the page starts right of the left bar";
    EXPECT_EQ(root->PageSurface()->mapTo(&view, QPoint(0, 0)), QPoint(barsRight, barsBottom));

    // The first line starts at the book's global margin (8 without one).
    const TNXHparag& first = box->Model().Paragraph(0);
    EXPECT_EQ(first.top, 8);
    EXPECT_EQ(box->Model().Paragraph(1).top, first.bottom + 1);
    EXPECT_GE(box->mapTo(&view, QPoint(0, first.top + first.Lines()[0]->top)).y(), barsBottom + 8);

    // A click on the second line finds the second paragraph.
    const TNXHparag& second = box->Model().Paragraph(1);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                      QPoint(first.GetLeftMargin() + 2, second.top + second.Lines()[0]->height / 2));
    EXPECT_EQ(box->GetSelStart().paragraph, 1);

    // Read-only, the bars go and the page takes their place.
    view.SetReadOnly(true);
    EXPECT_EQ(root->PageSurface()->mapTo(&view, QPoint(0, 0)), QPoint(0, 0));
    view.SetReadOnly(false);
    EXPECT_EQ(root->PageSurface()->mapTo(&view, QPoint(0, 0)), QPoint(barsRight, barsBottom));

    // The book's own margin.
    book.SetGlobalMargin(20);
    // Asking for page 1 while it is shown would change nothing, so the test goes by way of page 2
    // to have the page built again with the new margin. The old box belongs to the closed page and
    // is fetched anew.
    view.SetMainPageNumber(2);
    view.SetMainPageNumber(1);
    box = view.GetActiveTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Model().Paragraph(0).top, 20);
}

TEST_F(PageViewWidgetTest, WheelStepsSmallerThanANotchAddUpAndScroll)
{
    SetLongPage(*book.FindObject(0, 1), 80);
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(1);
    TNXHpage* page = view.RootFrame()->PageSurface();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->VertRange(), 600);
    auto turn = [](QWidget* w, int delta) {
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    };
    // The same turns are sent to the page and to the view itself, since both must scroll the page.
    // The last two steps of 60 make a full notch of 120, so no remainder is carried into the
    // second round.
    for (QWidget* target : {static_cast<QWidget*>(page), static_cast<QWidget*>(&view)}) {
        page->SetVertPosition(0);
        turn(target, -40);
        turn(target, -40);
        EXPECT_EQ(page->VertPosition(), 0) << "two thirds of a notch";
        turn(target, -40);
        EXPECT_EQ(page->VertPosition(), 100) << "a whole notch, gathered";
        turn(target, -120);
        EXPECT_EQ(page->VertPosition(), 200);
        turn(target, -60);
        turn(target, 60); // the other way forgets the half gathered
        EXPECT_EQ(page->VertPosition(), 200);
        // Had the -60 been added to the +60, this step would bring the sum to 60 and nothing would
        // move. Because the change of direction dropped it, the sum is 120 and the page goes back
        // from 200 to 100.
        turn(target, 60);
        EXPECT_EQ(page->VertPosition(), 100);
    }
}

TEST_F(PageViewWidgetTest, ReadOnlyHidesTheBarsAndStopsTheTimedAdvance)
{
    view.SetLinkedNXHset(&book);
    book.FindObject(0, 1)->Rec().Set(RecPage::NextSlide, book.FindObject(0, 2)->GetId());
    book.FindObject(0, 1)->Rec().Set(RecPage::SlideDelay, int16_t(1));
    view.SetActivePreview(true);
    view.SetReadOnly(true);
    view.SetMainPageNumber(1);
    EXPECT_TRUE(view.Controller().AdvanceTimerActive());
    EXPECT_FALSE(view.RootFrame()->TopBar()->isVisibleTo(&view));
    view.SetReadOnly(false);
    EXPECT_TRUE(view.RootFrame()->ReadOnly() == false);
    view.SetReadOnly(true);
    // The same page is still shown, but after a turn through editing mode the return to read-only
    // does not start the timer again.
    EXPECT_FALSE(view.Controller().AdvanceTimerActive());
}

TEST_F(PageViewWidgetTest, TheReadingProgramsViewDropsEditingOperations)
{
    platform::setProgramKind(platform::ProgramKind::Reading);
    TInsiemeCornici reader;
    // The kind is process-wide and the view takes it in when constructed, so it is put back at
    // once: the reader stays a reading view, and views made later are authoring ones again.
    platform::setProgramKind(platform::ProgramKind::Authoring);
    reader.SetLinkedNXHset(&book);
    reader.SetMainPageNumber(0);
    EXPECT_TRUE(reader.Controller().ReadingBuild());
    QObject checker;
    reader.SetLinkedSpellChecker(&checker);
    EXPECT_EQ(reader.LinkedSpellChecker(), nullptr);
    reader.JumpToPage(2);
    RunQueued();
    EXPECT_TRUE(reader.History().empty());
    int clips = 0;
    reader.OnImageFromClip = [&](QObject*, QObject*, TNXHoggetto*&) { ++clips; };
    TNXHoggetto* picture = nullptr;
    reader.DoImageFromClip(nullptr, picture);
    EXPECT_EQ(clips, 0);
}

} // namespace

} // namespace pageViewWidgetTest
