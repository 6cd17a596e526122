// Shows pages of a 5,000-page book one after another in an offscreen page
// view, editable and storing each page when it is left, with the page
// view's services installed as the programs install them, and prints the
// median and the worst time of a page change (storing the page shown,
// building the next one with its text box, reading and laying out its text,
// painting it). Once, it checks that the pages shown are real: the box
// holds the page's text, and an edit typed into it is stored on leaving.
//   bench_pageview [changes]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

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

int ParagraphTags(const std::string& markup)
{
    int n = 0;
    for (size_t at = markup.find("<Z "); at != std::string::npos; at = markup.find("<Z ", at + 1))
        ++n;
    return n;
}

// The page shown holds the page's text, and a word typed into it is in
// the page's stored text once the view has moved to another page.
bool ShowsRealPages(TInsiemeCornici& view, TNXHset& book, int32_t page, int32_t other)
{
    view.SetMainPageNumber(page);
    QApplication::processEvents();
    TNXHbox* box = view.GetMainTextBox();
    TNXHoggetto* object = book.FindObject(0, page);
    if (!box || !object) {
        std::fprintf(stderr, "check: no text box on the page shown\n");
        return false;
    }
    const std::string stored = object->ReadDataBytes();
    if (box->Model().ParagraphCount() != ParagraphTags(stored) || box->Model().Paragraph(0).TextLength() == 0) {
        std::fprintf(stderr, "check: the box holds %d paragraphs, the page %d\n", box->Model().ParagraphCount(),
                     ParagraphTags(stored));
        return false;
    }
    box->StoreSelection({0, 0}, {0, 0});
    TNXHTextAttributes* attributes = box->GetTextAttributes();
    if (!attributes) {
        std::fprintf(stderr, "check: the box takes no typing\n");
        return false;
    }
    for (char c : std::string("zyzzyva "))
        if (attributes->InsertChar(c))
            box->MoveCaretNext();
    view.SetMainPageNumber(other);
    QApplication::processEvents();
    TNXHoggetto* after = book.FindObject(0, page);
    if (!after || after->ReadDataBytes().find("zyzzyva") == std::string::npos) {
        std::fprintf(stderr, "check: the edit was not stored when the page was left\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterPageViewServices();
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
    view.SetReadOnly(false);
    view.SetSaveOnExit(true);
    view.show();
    if (!ShowsRealPages(view, book, pages[0], pages[1]))
        return 1;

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
    std::printf("page shown        editable text box, stored on leaving (checked)\n");
    std::printf("median change ms  %.3f (goal under 20)\n", times[times.size() / 2]);
    std::printf("worst change ms   %.3f (goal under 100)\n", times.back());
    std::printf("error latch       %s\n", view.ErrorLatch() ? "set" : "clear");
    return 0;
}
