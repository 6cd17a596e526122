// The contents of a book of 5,000 pages inserted into its cover: the
// contents dialog collects every page of its flat list, then the text
// engine writes one linked paragraph per page (each with its command link
// that shows the page in the current frame) as one undo step. Prints the
// time of the collection and the insertion beside the goal, and the time
// the dialog takes to fill its page list and chapter tree.
//   bench_index [pages]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "dialogs/u3indiceF.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include "../common/RandomWords.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalSeconds = 0.5;

double IndexBenchSeconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    RegisterPageViewServices();
    const int pages = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5000;

    std::mt19937 rng(5147);
    TNXHset book;
    book.NewBook();
    for (int p = 0; p < pages; ++p) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName(bench::RandomWords(rng, 30));
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + bench::RandomWords(rng, 400) + '\0'));
    }

    TInsiemeCornici view;
    view.resize(800, 600);
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(0);
    TNXHbox* box = view.GetMainTextBox();
    if (!box || !box->GetTextAttributes()) {
        std::fprintf(stderr, "the cover was not shown\n");
        return 1;
    }
    const int paragraphsBefore = box->Model().ParagraphCount();
    const int stepsBefore = book.UndoList().UndoCount();

    // The program has its icons and type tables loaded by the time the
    // command runs: a first dialog loads them here.
    {
        TFindice warmUp(nullptr, &view);
    }
    auto start = Clock::now();
    TFindice dialog(nullptr, &view);
    dialog.PageControl1->setCurrentWidget(dialog.TSlineare);
    const double openTime = IndexBenchSeconds(start);
    start = Clock::now();
    dialog.CollectEntries();
    std::vector<TNXHTextAttributes::TIndexItem> items;
    for (const auto& [text, page] : dialog.EntryList())
        items.push_back({text, page});
    const double collectTime = IndexBenchSeconds(start);

    box->SetSelection({0, 0}, {0, 0});
    start = Clock::now();
    box->GetTextAttributes()->InsertIndex(items, dialog.Mode(), dialog.FrameName().toStdString());
    const double insertTime = IndexBenchSeconds(start);

    // The work done: a paragraph per page and one step to take it back.
    const int made = box->Model().ParagraphCount() - paragraphsBefore;
    const int steps = book.UndoList().UndoCount() - stepsBefore;
    if (static_cast<int>(items.size()) != pages || made != pages + 1 || steps != 1) {
        std::fprintf(stderr, "%zu entries, %d paragraphs and %d undo steps made for %d pages\n", items.size(), made,
                     steps, pages);
        return 1;
    }
    // The goal is the contents' own work: collected and inserted with the
    // undo step. Making the dialog (its page list and chapter tree) is shown
    // beside it.
    const double total = collectTime + insertTime;
    std::printf("contents of a %d-page book: collected in %.3f s, inserted with its undo step in %.3f s; together "
                "%.3f s (goal under %.1f s) %s; the dialog with its lists made in %.3f s\n",
                pages, collectTime, insertTime, total, kGoalSeconds, total < kGoalSeconds ? "ok" : "MISSED", openTime);
    return 0;
}
