// Opens pages whose tables nest 5, 10, 20, 40, 80 and 300 deep (each table
// two rows of two cells, the first row holding a word and the next table)
// in an offscreen page view, editable and read-only, and prints for each
// depth the time to show the page and the table layouts it took per
// table. The goal: both grow linearly with the depth, so the layouts per
// table stay the same and the time per level stays flat. Once, it checks
// that the page shown is real: every table is there and the deepest cell
// holds its word.
//   bench_nestedtables
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "pageview/uRegisterPageView.h"
#include "tests/common/TablePages.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string Texts(TNXHbox* box)
{
    std::string s;
    for (int i = 0; box && i < box->Model().ParagraphCount(); ++i)
        s += box->Model().Paragraph(i).text + "|";
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterPageViewServices();
    std::printf("Goal: linear in the depth (the same layouts per table and the same time per level at every depth)\n");
    std::printf("%8s %10s %12s %14s %16s\n", "depth", "mode", "time (ms)", "ms per level", "layouts/table");
    bool checked = false;
    for (const int depth : {5, 10, 20, 40, 80, 300}) {
        for (const bool reading : {false, true}) {
            TNXHset book;
            book.NewBook();
            const int32_t page = tometest::NestedTablesPage(book, depth);
            TInsiemeCornici view;
            view.resize(800, 600);
            view.SetLinkedNXHset(&book);
            view.SetReadOnly(reading);
            view.show();
            const uint64_t before = TableLayout::LayoutPasses();
            const Clock::time_point start = Clock::now();
            view.SetMainPageNumber(page);
            QCoreApplication::processEvents();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const uint64_t passes = TableLayout::LayoutPasses() - before;
            const QList<TMyyTable*> tables = view.findChildren<TMyyTable*>();
            if (!checked) {
                bool deepest = false;
                for (TMyyTable* t : tables)
                    if (Texts(t->CellBox(0, 0)) == "nivel " + std::to_string(depth - 1) + "|")
                        deepest = Texts(t->CellBox(0, 1)) == "fondo|";
                if (tables.size() != depth || !deepest) {
                    std::fprintf(stderr, "the page shown is not the nested page (%d tables)\n",
                                 static_cast<int>(tables.size()));
                    return 1;
                }
                checked = true;
            }
            std::printf("%8d %10s %12.1f %14.3f %16.2f\n", depth, reading ? "reading" : "editing", ms, ms / depth,
                        static_cast<double>(passes) / depth);
        }
    }
    return 0;
}
