// In the reading program, a click on a word whose special link shows its
// page "en marco o ventana" named after an independent frame of the page
// shows the page inside that frame; the page around it stays.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace frameTargetReaderTest {

// Formats the object's id as eight upper-case hex digits, so id 26 gives "<$0000001A>". That is 11
// characters and a terminator, which fits the 16 bytes of m.
std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

// The opening of a link run, as the text stores it.
std::string LinkOpen(const TNXHoggetto* o)
{
    // Same shape as Mark but with lower-case digits: id 26 gives "<$0000001a>". The two are not
    // interchangeable, since this case is the stored form of a link's opening.
    char m[16];
    std::snprintf(m, sizeof m, "<$%08x>", static_cast<unsigned>(o->GetId()));
    return m;
}

// Ends each paragraph with "|", so a page of the single paragraph "dos" reads "dos|". The expected
// strings in the test count on that last bar.
std::string Texts(TNXHbox* box)
{
    if (!box)
        return "(no page)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

class FrameTargetReaderTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the page view services are registered
    // before a window is opened.
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        path = tometest::newScratchSubdir("frametarget") + "/libro.nxh";
        // "uno" holds the word linked to "tres" in the frame "lateral",
        // and the independent frame "lateral" that shows "dos".
        readertest::TBookPlan plan;
        plan.pages = {"uno", "dos", "tres destino final"};
        // The page numbers come in as a parameter because the fixture's own `pages` is filled only
        // when WriteBook returns.
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            TNXHoggetto* holder = book.FindObject(0, pages[0]);
            TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
            TObjectRecord& r = frame->Rec();
            r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
            // The link below names its target frame with this same string; if the two differ, the
            // link no longer names this frame.
            r.Set(RecFormField::Name, "lateral");
            r.Set(RecFloatingFrame::HolderPage, pages[0]);
            r.Set(RecFloatingFrame::Page, pages[1]);
            // With the percent flag at 0, the 300 and 120 below are not shares of the page.
            r.Set(RecFloatingFrame::SizeInPercent, uint8_t(0));
            r.Set(RecFloatingFrame::Width, int16_t(300));
            r.Set(RecFloatingFrame::Height, int16_t(120));
            r.Set(RecFloatingFrame::BorderColor, 0);
            TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
            TSpecialLinkRecord s;
            s.Subtype = SpecialLink::LinkToTarget;
            s.Display = SpecialLink::NamedTarget;
            s.Name = "lateral";
            // The link stores the id of the target page's object, while the frame's record above
            // takes page numbers as they are.
            s.Target = book.FindObject(0, pages[2])->GetId();
            s.Anchor = -1;
            s.Write(link->Rec());
            // The link run goes from its opening mark to "<%>" around "enlazar", and the frame's
            // mark stands in a paragraph of its own. The closing zero byte is added as a counted
            // string, because a "\0" inside the literal would end it there and be lost.
            holder->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno con " + LinkOpen(link) +
                                                                  "enlazar<%> para probar<Z S0 >" + Mark(frame) +
                                                                  "<Z S0 >fin" + std::string(1, '\0')));
        };
        pages = readertest::WriteBook(path, plan);
        // The kind outlives the test, so TearDown sets it back to Authoring for the tests that
        // follow in the same process.
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString path;
    std::vector<int> pages;
};

TEST_F(FrameTargetReaderTest, AClickOnTheLinkShowsItsPageInsideTheIndependentFrame)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[0]);
    // Looks the frame up afresh on every call, so no pointer is kept across a change of view.
    // Anything but exactly one floating frame gives null, which innerText reports as "(no frame)".
    auto inner = [&]() -> TNXHCustomFrameSet* {
        const QList<TMyyFloating*> all = form->Editor->findChildren<TMyyFloating*>();
        return all.size() == 1 ? all[0]->InnerView() : nullptr;
    };
    auto innerText = [&] {
        TNXHCustomFrameSet* view = inner();
        TNXHFrame* root = view ? view->RootFrame() : nullptr;
        return root && root->PageSurface() ? Texts(root->PageSurface()->TextBox()) : std::string("(no frame)");
    };
    // The frame must show its first page before the click; only then does a later change of text
    // prove that the link was followed.
    ASSERT_TRUE(tometest::waitUntil([&] { return innerText() == "dos|"; }, 5000)) << innerText();

    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    const size_t at = box->Model().Paragraph(0).text.find("enlazar");
    ASSERT_NE(at, std::string::npos) << Texts(box);
    // Two characters past the start of "enlazar" is its "l", so the click lands inside the link
    // and not on its edge.
    const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, static_cast<int>(at) + 2});
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(p.x + 1, p.y + 3));

    EXPECT_TRUE(tometest::waitUntil([&] { return innerText() == "tres destino final|"; }, 5000))
        << "the independent frame shows " << innerText();
    // Checked after the wait, so a link that opened its page in the main view instead is caught
    // here.
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[0]) << "the link replaced the page";
}

} // namespace frameTargetReaderTest
