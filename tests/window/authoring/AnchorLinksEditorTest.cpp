// In the authoring program, every link to an anchor brings the anchor's
// line into view, wherever the anchor stands (the page's text, a table
// cell, the page of a split page's frame), on a page the link has just
// shown and on one already shown: followed with "Seguir enlace" while the
// page is edited (the caret goes to the anchor), and clicked in the
// preview ("Sólo Leer / Vista previa").
#include "AuthoringWindow.h"
#include "RealPointer.h"
#include "tests/window/common/AnchorInView.h"
#include "tests/window/common/AnchorsBook.h"

#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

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

class AnchorLinksEditorTest : public AuthoringWindowTest {
protected:
    AnchorLinksEditorTest() : AuthoringWindowTest("anchorlinks") {}

    // "Seguir enlace" of the word's pop-up menu, with the pointer's right
    // button and the menu's keys.
    void FollowWithPopup(TNXHbox* box, QPoint at)
    {
        ASSERT_TRUE(realPointer::MoveOnto(box, at));
        ASSERT_TRUE(realPointer::Xdotool({"click", "3"}));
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
    const std::string file = authtest::S(env.dir + "/anclas.nxh");
    const B pages = anchorsbook::WriteAnchorsBook(file);
    // The link words are no dictionary's: without spelling, their pop-up
    // menu is the link's.
    WriteOption("SpellDisable", "1");
    OpenWindowOn(file);

    const std::vector<TCase> editing{
        {"Normal: a cell anchor of a page just shown", &B::origin, false, "saltocelda", kCellAnchor},
        {"Ancla: a text anchor of the page shown", nullptr, true, "anclatexto", kTextAnchor},
        {"Ancla: a cell anchor of the page shown", nullptr, true, "anclacelda", kCellAnchor},
        {"Normal, the page replaced: a cell anchor", &B::origin, false, "cambiocelda", kCellAnchor},
        {"Normal: a text anchor of a page just shown", &B::origin, false, "saltotexto", kTextAnchor},
        {"Ancla in a frame's page: a cell anchor", &B::split, false, "ladocelda", kSideCellAnchor},
        {"Ancla in a frame's page: a text anchor", nullptr, true, "ladotexto", kSideTextAnchor},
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
        {"Ancla in a frame's page: a cell anchor", &B::split, false, "ladocelda", kSideCellAnchor},
        {"Ancla in a frame's page: a text anchor", nullptr, true, "ladotexto", kSideTextAnchor},
        {"en marco: a cell anchor of a page the frame does not show", nullptr, false, "marcocelda", kCellAnchor},
        {"en marco: a text anchor of the page the frame shows", nullptr, true, "marcotexto", kTextAnchor},
    };
    ASSERT_NO_FATAL_FAILURE(RunCases(pages, preview, true));
}

} // namespace anchorLinksEditorTest
