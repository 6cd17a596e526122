// The reading window draws a table of a page's header page with the
// borders of its record, as it draws the same table in the page's text:
// what the screen shows is read back from the X display.
#include "EdgeColour.h"
#include "ReaderTestUtil.h"
#include "TablePages.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>


namespace headerTableBordersTest {

namespace {

// The table's record: 2 x 2 cells with borders of 2 pixels, 80% wide.
tometest::TTableShape Bordered()
{
    tometest::TTableShape shape;
    shape.widthPercent = 80;
    shape.cellPadding = 2;
    shape.cellSpacing = 3;
    shape.border = 2;
    shape.proportionalColumns = false;
    return shape;
}

// The edge colour of a widget as the screen shows it.
tometest::TEdgeColour EdgeOnScreen(QWidget& w)
{
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    return tometest::LeftTopEdgeColour(
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w.width(), w.height()).toImage());
}

} // namespace

class HeaderTableBordersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        platform::setProgramKind(platform::ProgramKind::Reading);
        dir = tometest::newScratchSubdir("headertable");
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(HeaderTableBordersTest, TheHeaderTableShowsTheBordersOfTheTableInTheText)
{
    const QString path = dir + "/cabecera.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"portada"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        auto table = [&] { return tometest::TableOfFourWords(*tometest::NewTable(book, Bordered())); };
        TNXHoggetto* header = book.NewObject(TOggettiHel::testoHtml);
        header->SetMemoryData(std::make_unique<TMemoryStream>(table() + "<Z S0 >cabecera" + std::string(1, '\0')));
        TNXHoggetto* page = book.FindObject(0, pages[0]);
        page->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >texto" + table() + "<Z S0 >fin" + std::string(1, '\0')));
        page->Rec().Set(RecPage::HeaderPage, header->Index());
    };
    readertest::WriteBook(path, plan);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    TMyyTable* inHeader = nullptr;
    TMyyTable* inText = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] {
        inHeader = inText = nullptr;
        for (TMyyTable* t : form->Editor->findChildren<TMyyTable*>())
            if (t->isVisible())
                (t->Inactive() ? inHeader : inText) = t;
        return inHeader && inText;
    })) << "the page does not show both tables";
    form->repaint();

    // The table of the text is the oracle: its edge is its border.
    tometest::TEdgeColour text;
    ASSERT_TRUE(tometest::waitUntil([&] { return (text = EdgeOnScreen(*inText)).share > 0.9; }))
        << "the text's table shows no border on the screen (" << text.share << ")";
    const tometest::TEdgeColour head = EdgeOnScreen(*inHeader);
    EXPECT_EQ(head.colour, text.colour) << "the header table's edge is not drawn as a border";
    EXPECT_GT(head.share, 0.75) << "the header table's edge is not drawn as a border";
    const tometest::TEdgeColour textCell = EdgeOnScreen(*inText->CellBox(1, 1));
    const tometest::TEdgeColour headCell = EdgeOnScreen(*inHeader->CellBox(1, 1));
    EXPECT_EQ(headCell.colour, textCell.colour) << "a header cell's edge is not drawn as a border";
    EXPECT_GT(headCell.share, 0.75) << "a header cell's edge is not drawn as a border";
}

} // namespace headerTableBordersTest
