// The pointer the X server shows over a table of a page in the reading
// window: its gaps between columns, the spacing between its rows and its
// border show the arrow, not the link hand the text showed last (a hand
// there promised a click that follows nothing). The tests named
// "AtEachScale" run at the program's scales 1, 1.25, 1.75 and 2.
#include "ReaderWindowFixture.h"

#include "HandlePointers.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"

namespace tablePointerReaderTest {

using namespace handlePointers;

class TablePointerReaderTest : public readerwindow::ReaderWindowFixture {};

TEST_F(TablePointerReaderTest, TheTableBetweenItsCellsShowsTheArrowAtEachScale)
{
    TPointerCatalogue known;
    if (const QString unreadable = TPointerCatalogue::WhyUnreadable(); !unreadable.isEmpty())
        GTEST_SKIP() << "the pointer the server shows cannot be read: " << unreadable.toStdString();
    QString why;
    ASSERT_TRUE(known.Build(why)) << "the standard pointers were not read: " << why.toStdString();
    const QString path = tometest::newScratchSubdir("tablapuntero") + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"uno", "destino"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) { AddTableAndPicture(book, pages[0], pages[1]); };
    readertest::WriteBook(path, plan);
    Start({path.toStdString()});
    if (HasFatalFailure())
        return;
    QWidget* view = form->Editor;
    ASSERT_TRUE(tometest::waitUntil([&] { return TableOf(view) && PictureOf(view); }))
        << "the page's table and picture are not shown";
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    CheckTableParts(known, box, view, "HANDPNT", "flecha");
}

} // namespace tablePointerReaderTest
