// In the reading program, every link to an anchor brings the anchor's line
// into view, wherever the anchor stands (the page's text, a table cell, the
// page of a split page's frame), on a page the link has just shown and on
// one already shown: the links of the special-links dialog's "Normal"
// choices, "Ancla" and "en marco o ventana", and the links made by a click
// on the anchor in the link dialog's preview, clicked with the pointer.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/window/authoring/RealPointer.h"
#include "tests/window/common/AnchorInView.h"
#include "tests/window/common/AnchorsBook.h"

#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace anchorLinksReaderTest {

using anchorsbook::kCellAnchor;
using anchorsbook::kSideCellAnchor;
using anchorsbook::kSideTextAnchor;
using anchorsbook::kTextAnchor;

struct TCase {
    const char* name;
    int32_t anchorsbook::TAnchorsBook::*page; // shown first; nullptr: the page stays
    bool toTop;                               // every page of the view scrolled to its top first
    const char* word;                         // the link clicked
    int anchor;                               // in view afterwards
};

class AnchorLinksReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        path = tometest::newScratchSubdir("anchorlinks") + "/anclas.nxh";
        pages = anchorsbook::WriteAnchorsBook(path.toStdString(), true);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString path;
    anchorsbook::TAnchorsBook pages;
};

TEST_F(AnchorLinksReaderTest, EveryLinkToAnAnchorBringsItsLineIntoView)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    using B = anchorsbook::TAnchorsBook;
    const TCase cases[] = {
        // A page just shown, with its anchor; then the page's own jumps.
        {"Normal: a cell anchor of a page just shown", &B::origin, false, "saltocelda", kCellAnchor},
        {"Ancla: a text anchor of the page shown", nullptr, true, "anclatexto", kTextAnchor},
        {"Ancla: a cell anchor of the page shown", nullptr, true, "anclacelda", kCellAnchor},
        {"Normal: a text anchor of a page just shown", &B::origin, false, "saltotexto", kTextAnchor},
        {"Normal, the page replaced: a cell anchor", &B::origin, false, "cambiocelda", kCellAnchor},
        {"Normal, the page replaced: a text anchor", &B::origin, false, "cambiotexto", kTextAnchor},
        // The links made by a click on the anchor in the link dialog's
        // preview.
        {"Preview's choice, Normal: a text anchor of a page just shown", &B::origin, false, "elegidotexto",
         kTextAnchor},
        {"Preview's choice, Normal: a cell anchor of a page just shown", &B::origin, false, "elegidocelda",
         kCellAnchor},
        {"Preview's choice, Ancla: a cell anchor of the page shown", nullptr, true, "propiacelda", kCellAnchor},
        // The page of a split page's frame jumps to its own anchors.
        {"Ancla in a frame's page: a cell anchor", &B::split, false, "ladocelda", kSideCellAnchor},
        {"Ancla in a frame's page: a text anchor", nullptr, true, "ladotexto", kSideTextAnchor},
        {"Preview's choice, Ancla in a frame's page: a cell anchor", nullptr, true, "propialado",
         kSideCellAnchor},
        {"Preview's choice, Ancla in a frame's page: a text anchor", nullptr, true, "propiolado", kSideTextAnchor},
        // A link of the other frame shows a page in that frame, at its
        // anchor: a page the frame does not show yet, then one it shows.
        {"en marco: a cell anchor of a page the frame does not show", nullptr, false, "marcocelda", kCellAnchor},
        {"en marco: a text anchor of the page the frame shows", nullptr, true, "marcotexto", kTextAnchor},
        {"Ancla in the page the frame now shows: a cell anchor", nullptr, true, "anclacelda", kCellAnchor},
    };

    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    form->resize(900, 650);
    QWidget* view = form->Editor;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.page) {
            form->Editor->SetMainPageNumber(pages.*c.page);
            ASSERT_EQ(form->Editor->MainPageNumber(), pages.*c.page);
        }
        QPoint at;
        TNXHbox* box = anchorinview::WordToClick(view, c.word, c.toTop, at);
        ASSERT_NE(box, nullptr) << "no page shows " << c.word;
        ASSERT_FALSE(anchorinview::AnchorInView(view, c.anchor)) << "the anchor is in view before the click";
        ASSERT_TRUE(realPointer::ClickOn(box, at)) << "the pointer did not reach " << c.word;
        EXPECT_TRUE(tometest::waitUntil([&] { return anchorinview::AnchorInView(view, c.anchor); }, 5000))
            << anchorinview::DescribeAnchor(view, c.anchor);
        // The pointer leaves the link, so that the next click is a new one.
        realPointer::MoveTo(form->mapToGlobal(QPoint(2, 2)));
    }
}

} // namespace anchorLinksReaderTest
