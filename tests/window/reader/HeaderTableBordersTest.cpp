// The reading window draws a table of a page's header page with the
// borders of its record, as it draws the same table in the page's text:
// what the screen shows is read back from the X display.
#include "ReaderTestUtil.h"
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
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace headerTableBordersTest {

namespace {

TNXHoggetto* NewTable(TNXHset& book)
{
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::Rows, 2);
    r.Set(RecTable::Columns, 2);
    r.Set(RecTable::WidthInPercent, 1);
    r.Set(RecTable::WidthPercent, 80);
    r.Set(RecTable::CellPadding, 2);
    r.Set(RecTable::CellSpacing, 3);
    r.Set(RecTable::Border, 2);
    r.Set(RecTable::Background, -1);
    return table;
}

std::string TableText(const TNXHoggetto& table)
{
    char mark[16];
    std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(table.GetId()));
    return "<Z S0 >" + std::string(mark) + "<Z S0 >uno<T><Z S0 >dos<T><Z S0 >tres<T><Z S0 >cuatro<T>";
}

// The colour most pixels of a widget's left and top edges show on the
// screen, and the share of them that show it.
struct TEdge {
    QRgb colour = 0;
    double share = 0;
};

TEdge EdgeOnScreen(QWidget& w)
{
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), w.width(), w.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    int total = 0;
    for (int y = 0; y < image.height(); ++y, ++total)
        ++counts[image.pixel(0, y)];
    for (int x = 0; x < image.width(); ++x, ++total)
        ++counts[image.pixel(x, 0)];
    TEdge edge;
    for (const auto& [colour, count] : counts)
        if (count > edge.share) {
            edge.colour = colour;
            edge.share = count;
        }
    edge.share = total ? edge.share / total : 0;
    return edge;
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
        TNXHoggetto* header = book.NewObject(TOggettiHel::testoHtml);
        header->SetMemoryData(
            std::make_unique<TMemoryStream>(TableText(*NewTable(book)) + "<Z S0 >cabecera" + std::string(1, '\0')));
        TNXHoggetto* page = book.FindObject(0, pages[0]);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >texto" + TableText(*NewTable(book)) +
                                                            "<Z S0 >fin" + std::string(1, '\0')));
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
    TEdge text;
    ASSERT_TRUE(tometest::waitUntil([&] { return (text = EdgeOnScreen(*inText)).share > 0.9; }))
        << "the text's table shows no border on the screen (" << text.share << ")";
    const TEdge head = EdgeOnScreen(*inHeader);
    EXPECT_EQ(head.colour, text.colour) << "the header table's edge is not drawn as a border";
    EXPECT_GT(head.share, 0.75) << "the header table's edge is not drawn as a border";
    const TEdge textCell = EdgeOnScreen(*inText->CellBox(1, 1));
    const TEdge headCell = EdgeOnScreen(*inHeader->CellBox(1, 1));
    EXPECT_EQ(headCell.colour, textCell.colour) << "a header cell's edge is not drawn as a border";
    EXPECT_GT(headCell.share, 0.75) << "a header cell's edge is not drawn as a border";
}

} // namespace headerTableBordersTest
