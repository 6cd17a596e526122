// Shows pages of a 5,000-page book one after another in an offscreen page
// view and prints the median and the worst time of a page change (leaving
// the page shown and building the next one).
//   bench_pageview [changes]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"

#include <QApplication>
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

// A page of 20 to 60 paragraphs of words, some of them bold runs.
std::string PageMarkup(std::mt19937& rng)
{
    std::uniform_int_distribution<int> paragraphs(20, 60), words(8, 40), length(1, 9), letter('a', 'z'), bold(0, 9);
    std::string s;
    const int n = paragraphs(rng);
    for (int p = 0; p < n; ++p) {
        s += "<Z S0 >";
        const int w = words(rng);
        for (int i = 0; i < w; ++i) {
            const bool strong = bold(rng) == 0;
            if (strong)
                s += "<Y y1 >";
            const int l = length(rng);
            for (int c = 0; c < l; ++c)
                s += static_cast<char>(letter(rng));
            s += ' ';
            if (strong)
                s += "<Y y0 >";
        }
    }
    s += '\0';
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    TNXHset book;
    book.NewBook();
    std::mt19937 rng(4711);
    std::vector<int32_t> pages;
    for (int i = 0; i < kPages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(PageMarkup(rng)));
        pages.push_back(page->Index());
    }

    TInsiemeCornici view;
    view.resize(800, 600);
    view.SetLinkedNXHset(&book);
    view.SetReadOnly(true);
    view.show();

    std::uniform_int_distribution<size_t> pick(0, pages.size() - 1);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(changes));
    for (int i = 0; i < changes; ++i) {
        const int32_t next = pages[pick(rng)];
        const auto start = Clock::now();
        view.SetMainPageNumber(next);
        QApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("pages in book     %d\n", kPages);
    std::printf("page changes      %d\n", changes);
    std::printf("median change ms  %.3f\n", times[times.size() / 2]);
    std::printf("worst change ms   %.3f\n", times.back());
    std::printf("error latch       %s\n", view.ErrorLatch() ? "set" : "clear");
    return 0;
}
