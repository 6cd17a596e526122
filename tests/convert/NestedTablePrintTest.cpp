// A page of tables nested in each other's cells printed to a PDF file and
// read back with pdftotext: every cell's word is printed once, in the
// order the cells stand, and each table is laid out once whatever
// its depth.
#include "book/uNXHset.h"
#include "convert/uNXHpageP.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "pageview/uRegisterPageView.h"
#include "tests/common/TablePages.h"
#include "TestEnv.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace nestedTablePrintTest {

TEST(NestedTablePrint, EveryNestedCellPrintsOnceInOrderAfterOneLayoutATable)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
    RegisterPageViewServices();
    RegisterPrintServices();
    for (const int depth : {1, 3, 4, 6, 9}) {
        SCOPED_TRACE(depth);
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.FindObject(0, tometest::NestedTablesPage(book, depth));
        ASSERT_NE(page, nullptr);
        const QString pdf =
            tometest::newScratchSubdir("nestedprint") + QStringLiteral("/anidadas%1.pdf").arg(depth);
        const uint64_t before = TableLayout::LayoutPasses();
        {
            std::unique_ptr<QPrinter> printer = MakePdfPrinter(pdf.toStdString(), 600);
            TQPrinterDevice device(*printer);
            TPrintSetup setup{1000, 1000, 1000, 1000, &device};
            TNXHpageP job;
            job.Riempi(page, &setup, true, true);
        }
        const uint64_t passes = TableLayout::LayoutPasses() - before;
        EXPECT_LE(passes, static_cast<uint64_t>(depth)) << passes << " table layouts for " << depth << " tables";

        // The words as drawn: the levels' words from the outermost in, the
        // deepest cell's word, then the second rows from the deepest out.
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(tool.waitForFinished(60000)) << "pdftotext did not finish";
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        QStringList expected{QStringLiteral("antes")};
        for (int d = 0; d < depth; ++d)
            expected << QStringLiteral("nivel") << QString::number(d);
        expected << QStringLiteral("fondo");
        for (int d = 0; d < depth; ++d)
            expected << QStringLiteral("a") << QStringLiteral("b");
        expected << QStringLiteral("despues");
        EXPECT_EQ(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(' ').toStdString(),
                  expected.join(' ').toStdString());
    }
}

} // namespace nestedTablePrintTest
