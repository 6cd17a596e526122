// In the authoring program, every link to an anchor brings the anchor's
// line into view, wherever the anchor stands (the page's text, a table
// cell, the page of a split page's frame), on a page the link has just
// shown and on one already shown: followed with "Seguir enlace" while the
// page is edited (the caret goes to the anchor), and clicked in the
// preview ("Sólo Leer / Vista previa"). Among the links, the ones the test
// makes first as a user does: a word double-clicked, F5, and the anchor
// clicked in the link dialog's preview. A wheel turned right after a jump
// leaves the page where the wheel put it.
#include "AuthoringWindow.h"
#include "PointerGestures.h"
#include "RealPointer.h"
#include "tests/window/common/AnchorInView.h"
#include "tests/window/common/AnchorsBook.h"
#include "tests/window/common/RealKeys.h"

#include "book/uNXHListView.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3linkSpecF.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_icons.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

namespace anchorLinksEditorTest {

using namespace authwin;
using anchorsbook::kCellAnchor;
using anchorsbook::kSideCellAnchor;
using anchorsbook::kSideTextAnchor;
using anchorsbook::kTextAnchor;
using B = anchorsbook::TAnchorsBook;

struct TCase {
    const char* name;
    int32_t B::*page; // shown first; nullptr: the page stays
    bool toTop;       // every page of the view scrolled to its top first
    const char* word; // the link followed
    int anchor;       // in view afterwards
};

// The page surface that shows the widget.
TNXHpage* PageOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* page = dynamic_cast<TNXHpage*>(w))
            return page;
    return nullptr;
}

// A click of the pointer on the middle of a button.
bool ClickButton(QPushButton* button)
{
    return button && button->isVisible() && realPointer::ClickOn(button, button->rect().center());
}

// The link dialog ("Enlace a ...") answered with the pointer: the page
// "Destino uno" clicked in its list (not on the "Ancla" tab, where the
// dialog shows the link's own page), the preview scrolled with the wheel
// until the anchor is in sight, a click on the anchor, "Ok". Returns what
// failed, empty when the anchor was taken.
std::string AnswerLinkDialog(TFCollega& d, int32_t targetPage, int anchor)
{
    if (d.Mode != 3) {
        TNXHListView* list = d.NXHListViewPag;
        // The dialog settles its page list a moment after it shows; the
        // page is chosen on the settled list.
        bool reloaded = false;
        const QMetaObject::Connection c = QObject::connect(list->model(), &QAbstractItemModel::modelReset, &d,
                                                           [&reloaded] { reloaded = true; });
        tometest::waitUntil([&] { return reloaded; }, 3000);
        QObject::disconnect(c);
        QTreeWidgetItem* item = nullptr;
        tometest::waitUntil([&] {
            for (QTreeWidgetItemIterator it(list); *it && !item; ++it)
                if (TNXHoggetto* o = list->ItemObject(*it); o && o->IsPage() && o->Index() == targetPage)
                    item = *it;
            return item && list->isVisible();
        }, 5000);
        if (!item)
            return "the page is not in the dialog's list";
        list->scrollToItem(item);
        const QRect row = list->visualItemRect(item);
        if (!realPointer::ClickOn(list->viewport(), QPoint(row.x() + 30, row.center().y())) ||
            !tometest::waitUntil([&] { return list->SelectedObject() && list->SelectedObject()->Index() == targetPage; }))
            return "the click did not choose the page";
    }
    // The preview lays out the anchor's icon once the page is scrolled
    // near it.
    auto shownIcon = [&]() -> TMyyBelPanel* {
        for (TMyyBelPanel* panel : anchorinview::AnchorIcons(&d, anchor))
            if (anchorinview::InView(panel) && panel->height() > 12)
                return panel;
        return nullptr;
    };
    TNXHpage* page = nullptr;
    if (!tometest::waitUntil([&] {
            const QList<TMyyBelPanel*> icons = anchorinview::AnchorIcons(&d, anchor);
            page = icons.isEmpty() ? nullptr : PageOf(icons.front());
            return page && page->isVisible();
        }, 5000))
        return "the preview shows no page with anchor " + std::to_string(anchor);
    // The wheel over the preview, until the anchor is in sight.
    if (!shownIcon() && !realPointer::MoveOnto(page, QPoint(page->ClientWidth() / 2, page->ClientHeight() / 2)))
        return "the pointer did not reach the preview";
    for (int turn = 0; turn < 200 && !shownIcon(); ++turn) {
        const int before = page->VertPosition();
        if (!tometest::xdotool({"click", "5"}) ||
            !tometest::waitUntil([&] { return page->VertPosition() != before || shownIcon(); }, 5000))
            return "the wheel does not scroll the preview to the anchor: " + anchorinview::DescribeAnchor(&d, anchor);
    }
    TMyyBelPanel* icon = shownIcon();
    if (!icon)
        return "the anchor never came into the preview's sight: " + anchorinview::DescribeAnchor(&d, anchor);
    if (!realPointer::ClickOn(icon, icon->rect().center()))
        return "the pointer did not reach the anchor";
    if (!tometest::waitUntil([&] { return d.AnchorValue() == anchor; }, 5000))
        return "the click on the anchor did not take its number; the dialog holds " +
               std::to_string(d.AnchorValue());
    if (!ClickButton(d.BOk))
        return "no Ok";
    return {};
}

class AnchorLinksEditorTest : public AuthoringWindowTest {
protected:
    AnchorLinksEditorTest() : AuthoringWindowTest("anchorlinks") {}

    // The anchors book, written and opened in the window.
    B OpenAnchorsBook()
    {
        const std::string file = authtest::S(env.dir + "/anclas.nxh");
        const B pages = anchorsbook::WriteAnchorsBook(file);
        // The link words are no dictionary's: without spelling, their
        // pop-up menu is the link's.
        WriteOption("SpellDisable", "1");
        OpenWindowOn(file);
        return pages;
    }

    // Links the chosen word of the page shown as a user does: a double
    // click on it, F5, the tab, in the link dialog a click on the anchor
    // in the preview. The link holds what the reading program's book of
    // these words holds.
    void LinkByPreview(const B& pages, const anchorsbook::TChosenWord& w)
    {
        SCOPED_TRACE(w.word);
        QWidget* view = form->Editor();
        QPoint at;
        TNXHbox* box = anchorinview::WordToClick(view, w.word, true, at);
        ASSERT_NE(box, nullptr) << "no page shows " << w.word;
        ASSERT_TRUE(pointergestures::DoubleClick(box->mapToGlobal(at)));
        ASSERT_TRUE(tometest::waitUntil([&] {
            return box->Selection().hasSelection &&
                   QString::fromStdString(box->GetTextAttributes()->GetSelectionText()).trimmed().toStdString() ==
                       w.word;
        })) << "the double click did not select the word: "
            << (box->Selection().hasSelection ? box->GetTextAttributes()->GetSelectionText() : std::string("nothing"));

        std::string failure;
        bool linkDialog = false;
        tometest::ModalAnswer special(tometest::modalOf<TFLinkSpec>(), [&](QWidget* dialog) {
            auto* d = static_cast<TFLinkSpec*>(dialog);
            QTabWidget* tabs = d->PageControl1;
            QWidget* tab = w.ownPage ? d->TSancora : d->TSnormal;
            const int index = tabs->indexOf(tab);
            QTabBar* bar = tabs->tabBar();
            if (index < 0 || !realPointer::ClickOn(bar, bar->tabRect(index).center()) ||
                !tometest::waitUntil([&] { return tabs->currentWidget() == tab; })) {
                failure = "the tab was not chosen";
                d->BAnnulla->click();
                return;
            }
            if (!w.ownPage) {
                QRadioButton* normal = d->RGnormal->Item(0);
                if (!realPointer::ClickOn(normal, QPoint(6, normal->height() / 2)) ||
                    !tometest::waitUntil([&] { return d->RGnormal->ItemIndex() == 0; })) {
                    failure = "\"Normal\" was not chosen";
                    d->BAnnulla->click();
                    return;
                }
            }
            if (!ClickButton(d->BOk))
                failure = "no Ok in the special-links dialog";
        });
        tometest::ModalAnswer target(tometest::modalOf<TFCollega>(), [&](QWidget* dialog) {
            auto* d = static_cast<TFCollega*>(dialog);
            linkDialog = true;
            failure = AnswerLinkDialog(*d, pages.target, w.anchor);
            if (!failure.empty() && d->isVisible())
                d->BAnnulla->click();
        });
        ASSERT_TRUE(tometest::PressKeys({"F5"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return special.answered() && !QApplication::activeModalWidget(); }, 60000))
            << "the dialogs did not close";
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_TRUE(linkDialog) << "no link dialog";

        ASSERT_TRUE(tometest::waitUntil([&] { return box->GetTextAttributes()->GetLink() != nullptr; }))
            << "the word has no link";
        const TSpecialLinkRecord made = TSpecialLinkRecord::Read(box->GetTextAttributes()->GetLink()->Rec());
        const TSpecialLinkRecord expected = anchorsbook::ChosenRecord(w, pages.targetId);
        EXPECT_EQ(made.Subtype, expected.Subtype);
        EXPECT_EQ(made.Display, expected.Display);
        EXPECT_EQ(made.Target, expected.Target);
        EXPECT_EQ(made.Anchor, expected.Anchor);
        realPointer::MoveTo(form->mapToGlobal(QPoint(2, 2)));
    }

    // "Seguir enlace" of the word's pop-up menu, with the pointer's right
    // button and the menu's keys.
    void FollowWithPopup(TNXHbox* box, QPoint at)
    {
        ASSERT_TRUE(realPointer::MoveOnto(box, at));
        ASSERT_TRUE(tometest::xdotool({"click", "3"}));
        QMenu* menu = nullptr;
        ASSERT_TRUE(tometest::waitUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        })) << "no pop-up menu";
        QAction* follow = nullptr;
        std::string entries = menu->objectName().toStdString() + ":";
        for (QAction* a : menu->actions()) {
            entries += " " + a->objectName().toStdString();
            if (a->objectName() == QLatin1String("Seguicollegamento1") && a->isVisible() && a->isEnabled())
                follow = a;
        }
        if (!follow)
            QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_NE(follow, nullptr) << "no \"Seguir enlace\" in the menu " << entries;
        menu->setActiveAction(follow);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    void RunCases(const B& pages, const std::vector<TCase>& cases, bool preview)
    {
        QWidget* view = form->Editor();
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.page) {
                form->Editor()->SetMainPageNumber(pages.*c.page);
                ASSERT_EQ(form->Editor()->MainPageNumber(), pages.*c.page);
            }
            QPoint at;
            TNXHbox* box = anchorinview::WordToClick(view, c.word, c.toTop, at);
            ASSERT_NE(box, nullptr) << "no page shows " << c.word;
            ASSERT_FALSE(anchorinview::AnchorInView(view, c.anchor)) << "the anchor is in view before the link";
            if (preview) {
                ASSERT_TRUE(realPointer::ClickOn(box, at)) << "the pointer did not reach " << c.word;
            } else {
                ASSERT_NO_FATAL_FAILURE(FollowWithPopup(box, at));
            }
            EXPECT_TRUE(tometest::waitUntil([&] { return anchorinview::AnchorInView(view, c.anchor); }, 5000))
                << anchorinview::DescribeAnchor(view, c.anchor);
            if (!preview) {
                // The caret stands at the anchor, in the box that holds it
                // (once the closing pop-up has given the focus back).
                auto caretAtAnchor = [&] {
                    auto* selected = qobject_cast<TNXHbox*>(form->Editor()->SelectedControl());
                    if (!selected)
                        return false;
                    const TNXHcharPos caret = selected->GetSelStart();
                    return caret.paragraph >= 0 && caret.paragraph < selected->Model().ParagraphCount() &&
                           anchorinview::IsAnchor(
                               selected->Model().Paragraph(caret.paragraph).ObjectOf(caret.character), c.anchor);
                };
                if (!tometest::waitUntil(caretAtAnchor, 5000)) {
                    auto* selected = qobject_cast<TNXHbox*>(form->Editor()->SelectedControl());
                    ADD_FAILURE() << "the caret is not at the anchor: "
                                  << (selected ? authtest::Texts(selected) : std::string("no text box is selected"));
                } else {
                    // The keyboard is with that box too (the window's focus
                    // goes back to it when the window is active again), so
                    // that the next key is typed at the anchor.
                    QWidget* selected = form->Editor()->SelectedControl();
                    EXPECT_TRUE(tometest::waitUntil([&] { return form->focusWidget() == selected; }, 5000))
                        << "the keyboard is with "
                        << (form->focusWidget() ? form->focusWidget()->metaObject()->className() : "nothing")
                        << (qobject_cast<TNXHbox*>(form->focusWidget())
                                ? " " + authtest::Texts(qobject_cast<TNXHbox*>(form->focusWidget()))
                                : std::string());
                }
            }
            realPointer::MoveTo(form->mapToGlobal(QPoint(2, 2)));
        }
    }
};

TEST_F(AnchorLinksEditorTest, EveryLinkToAnAnchorBringsItsLineIntoViewWhileEditingAndInThePreview)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    const B pages = OpenAnchorsBook();

    // The preview's choices are linked first, page by page.
    const std::pair<int32_t B::*, const std::vector<anchorsbook::TChosenWord>*> choices[] = {
        {&B::origin, &anchorsbook::OriginChoices()},
        {&B::target, &anchorsbook::TargetChoices()},
        {&B::split, &anchorsbook::SideChoices()},
    };
    for (const auto& [page, words] : choices) {
        form->Editor()->SetMainPageNumber(pages.*page);
        ASSERT_EQ(form->Editor()->MainPageNumber(), pages.*page);
        for (const anchorsbook::TChosenWord& w : *words)
            ASSERT_NO_FATAL_FAILURE(LinkByPreview(pages, w));
    }

    const std::vector<TCase> editing{
        {"Normal: a cell anchor of a page just shown", &B::origin, false, "saltocelda", kCellAnchor},
        {"Ancla: a text anchor of the page shown", nullptr, true, "anclatexto", kTextAnchor},
        {"Ancla: a cell anchor of the page shown", nullptr, true, "anclacelda", kCellAnchor},
        {"Normal, the page replaced: a cell anchor", &B::origin, false, "cambiocelda", kCellAnchor},
        {"Normal: a text anchor of a page just shown", &B::origin, false, "saltotexto", kTextAnchor},
        {"Preview's choice, Normal: a text anchor of a page just shown", &B::origin, false, "elegidotexto",
         kTextAnchor},
        {"Preview's choice, Normal: a cell anchor of a page just shown", &B::origin, false, "elegidocelda",
         kCellAnchor},
        {"Preview's choice, Ancla: a cell anchor of the page shown", nullptr, true, "propiacelda", kCellAnchor},
        {"Ancla in a frame's page: a cell anchor", &B::split, false, "ladocelda", kSideCellAnchor},
        {"Ancla in a frame's page: a text anchor", nullptr, true, "ladotexto", kSideTextAnchor},
        {"Preview's choice, Ancla in a frame's page: a cell anchor", nullptr, true, "propialado",
         kSideCellAnchor},
        {"Preview's choice, Ancla in a frame's page: a text anchor", nullptr, true, "propiolado", kSideTextAnchor},
        {"en marco: a cell anchor of another page", &B::split, false, "marcocelda", kCellAnchor},
    };
    ASSERT_NO_FATAL_FAILURE(RunCases(pages, editing, false));

    // The preview: links are clicked as in the reading program.
    form->Editor()->SetMainPageNumber(pages.origin);
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";
    const std::vector<TCase> preview{
        {"Normal: a cell anchor of a page just shown", &B::origin, false, "saltocelda", kCellAnchor},
        {"Ancla: a cell anchor of the page shown", nullptr, true, "anclacelda", kCellAnchor},
        {"Normal, the page replaced: a cell anchor", &B::origin, false, "cambiocelda", kCellAnchor},
        {"Preview's choice, Normal: a text anchor of a page just shown", &B::origin, false, "elegidotexto",
         kTextAnchor},
        {"Preview's choice, Normal: a cell anchor of a page just shown", &B::origin, false, "elegidocelda",
         kCellAnchor},
        {"Preview's choice, Ancla: a cell anchor of the page shown", nullptr, true, "propiacelda", kCellAnchor},
        {"Ancla in a frame's page: a cell anchor", &B::split, false, "ladocelda", kSideCellAnchor},
        {"Ancla in a frame's page: a text anchor", nullptr, true, "ladotexto", kSideTextAnchor},
        {"Preview's choice, Ancla in a frame's page: a cell anchor", nullptr, true, "propialado",
         kSideCellAnchor},
        {"Preview's choice, Ancla in a frame's page: a text anchor", nullptr, true, "propiolado", kSideTextAnchor},
        {"en marco: a cell anchor of a page the frame does not show", nullptr, false, "marcocelda", kCellAnchor},
        {"en marco: a text anchor of the page the frame shows", nullptr, true, "marcotexto", kTextAnchor},
    };
    ASSERT_NO_FATAL_FAILURE(RunCases(pages, preview, true));
}

// Counts the wheel turns a widget gets, and whether a caret of the view
// still kept itself in view when each came.
class TWheelWatch : public QObject {
public:
    TWheelWatch(QWidget* watched, QWidget* view) : m_view(view) { watched->installEventFilter(this); }
    int turns = 0;
    int whileKeeping = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            ++turns;
            if (anchorinview::CaretKeepsItselfInView(m_view))
                ++whileKeeping;
        }
        return false;
    }

private:
    QWidget* m_view;
};

// The caret brought to an anchor keeps itself in view for a few blinks,
// while the page settles; a user who turns the wheel at once reads on
// where the wheel took him, and the page does not jump back to the caret.
TEST_F(AnchorLinksEditorTest, TheWheelTurnedRightAfterAJumpLeavesThePageWhereTheWheelPutIt)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    const B pages = OpenAnchorsBook();
    QWidget* view = form->Editor();
    form->Editor()->SetMainPageNumber(pages.target);

    // The wheel has to come while the caret still keeps itself in view;
    // a busy machine may let those blinks pass first, and then the jump
    // is made again.
    bool tried = false;
    for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
        QPoint at;
        TNXHbox* box = anchorinview::WordToClick(view, "anclatexto", true, at);
        ASSERT_NE(box, nullptr) << "no page shows anclatexto";
        ASSERT_NO_FATAL_FAILURE(FollowWithPopup(box, at));
        ASSERT_TRUE(tometest::waitUntil([&] { return anchorinview::AnchorInView(view, kTextAnchor); }, 5000))
            << anchorinview::DescribeAnchor(view, kTextAnchor);
        TNXHpage* page = PageOf(box);
        ASSERT_NE(page, nullptr);
        const int jumped = page->VertPosition();
        ASSERT_GT(jumped, 200) << "the anchor stands too high on the page for this test";

        TWheelWatch watch(page, view);
        ASSERT_TRUE(realPointer::MoveOnto(page, QPoint(page->ClientWidth() / 2, page->ClientHeight() / 2)));
        ASSERT_TRUE(tometest::xdotool({"click", "--repeat", "2", "--delay", "30", "4"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return watch.turns >= 2; }, 5000)) << "the wheel did not reach the page";
        const int wheeled = page->VertPosition();
        EXPECT_LT(wheeled, jumped) << "the wheel did not scroll the page up";
        // The blinks that would have brought the caret back are over.
        ASSERT_TRUE(tometest::waitUntil([&] { return !anchorinview::CaretKeepsItselfInView(view); }, 10000));
        EXPECT_EQ(page->VertPosition(), wheeled) << "the page went back to the caret after the wheel";
        tried = watch.whileKeeping > 0;
        realPointer::MoveTo(form->mapToGlobal(QPoint(2, 2)));
    }
    EXPECT_TRUE(tried) << "the wheel never came while the caret kept itself in view";
}

} // namespace anchorLinksEditorTest
