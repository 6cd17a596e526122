// Paging through a book of 5,000 pages in the authoring window: "Página +1"
// from the cover to the last page, then back through the history to the
// cover. Each page change stores the page left, shows the next one, enters
// it in the history and the recent-page menus. Prints the median and the
// worst time per page change.
//   bench_pagenav [steps]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display; it uses
// settings in a temporary folder of its own.
#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uRegisterConvert.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Streams.h"

#include "../common/RandomWords.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPages = 5000;
constexpr int kParagraphs = 5;
constexpr int kChars = 80;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("TOME_CONFIG_DIR", settings.path().toUtf8());
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, kPages - 1) : kPages - 1;
    RegisterPageViewServices();
    RegisterConvertServices();
    SetProgramPathForTests(settings.path().toStdString() + "/tomescribe");
    WriteOption("demoShown", "1");

    std::mt19937 rng(4242);
    const std::string file = settings.path().toStdString() + "/paginas.nxh";
    {
        TNXHset book;
        book.NewBook();
        for (int p = 0; p < kPages; ++p) {
            std::string markup;
            for (int i = 0; i < kParagraphs; ++i)
                markup += "<Z S0 >" + bench::RandomWords(rng, kChars);
            markup += '\0';
            book.NewObject(TOggettiHel::testoHtml)->SetMemoryData(std::make_unique<TMemoryStream>(markup));
        }
        if (!SaveBook(book, file, 2, false)) {
            std::fprintf(stderr, "the book could not be written\n");
            return 1;
        }
    }

    TMainForm window;
    window.resize(1000, 800);
    window.show();
    QApplication::processEvents();
    window.OpenFileByExtension(file, false);
    QApplication::processEvents();
    TInsiemeCornici* editor = window.Editor();
    if (!editor || editor->MainPageNumber() != 0 || window.mainNXHset().ObjectCount(0) != kPages) {
        std::fprintf(stderr, "the book was not shown\n");
        return 1;
    }
    auto changePage = [](QAction* item, std::vector<double>& times) {
        const auto a = Clock::now();
        item->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        times.push_back(Ms(Clock::now() - a));
    };

    std::vector<double> forward, back;
    QAction* next = window.Item("Pagina11");
    for (int i = 0; i < steps; ++i)
        changePage(next, forward);
    if (editor->MainPageNumber() != steps) {
        std::fprintf(stderr, "stepping ended on page %d, not %d\n", editor->MainPageNumber(), steps);
        return 1;
    }
    QAction* previous = window.Item("BPrecedente");
    for (int i = 0; i < steps; ++i)
        changePage(previous, back);
    if (editor->MainPageNumber() != 0) {
        std::fprintf(stderr, "the history led back to page %d, not the cover\n", editor->MainPageNumber());
        return 1;
    }

    std::vector<double> all = forward;
    all.insert(all.end(), back.begin(), back.end());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("paging a %d-page book: %d steps of \"Página +1\" and %d back through the history; "
                "median page change %.2f ms (goal at most 20 ms), forward %.2f ms, back %.2f ms, worst %.2f ms\n",
                kPages, steps, steps, median(all), median(forward), median(back),
                *std::max_element(all.begin(), all.end()));
    return 0;
}
