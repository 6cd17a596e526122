// Types 10,000 characters one by one into the middle of a page of 100,000
// characters (1,000 paragraphs) through the text box's typing command, with
// the Qt measurer, and prints the median, the 99th percentile and the worst
// time per keystroke: layout, caret placing and the repaint the keystroke
// causes (the page shown offscreen, 600 by 800 pixels, scrolled to follow
// the caret; only what the keystroke invalidated is painted).
//   bench_typing [characters]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "book/uPageSurfaceServices.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uQtTextMeasurer.h"

#include "../common/RandomWords.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kParagraphs = 1000;
constexpr int kChars = 100;

// A page surface 600 pixels wide in a view of the book, both numbered as
// the page view numbers them, so that the first keystroke records its undo
// step as in the program.
class BenchView : public QWidget, public TPageViewServices {
public:
    explicit BenchView(TNXHset& book) : m_book(&book) { number = book.ViewNumbering().AddControl(this); }
    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    TNXHset* LinkedNXHset() const override { return m_book; }
    int32_t ControlNumber() const override { return number; }
    TNXHundoIndiciList* PageSurfaceNumbering() override { return &pages; }

    int32_t number = -1;
    TNXHundoIndiciList pages;

private:
    TNXHset* m_book;
};

// The page surface scrolls its box as the page view's does: the box is
// placed at minus the scroll position, as tall as its text.
class BenchPage : public QWidget, public TPageSurfaceServices {
public:
    explicit BenchPage(BenchView& view) : QWidget(&view), m_view(&view)
    {
        number = view.pages.AddControl(this);
        setGeometry(0, 0, ClientWidth(), ClientHeight());
    }
    TPageViewServices* GetFrameSet() override { return m_view; }
    int ClientWidth() const override { return 600; }
    int ClientHeight() const override { return 800; }
    int OuterWidth() const override { return 617; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return 0; }
    void SetHorzPosition(int) override {}
    int VertRange() const override { return vRange; }
    void SetVertRange(int r) override
    {
        vRange = r;
        SetVertPosition(vPosition);
    }
    int VertPosition() const override { return vPosition; }
    void SetVertPosition(int position) override
    {
        vPosition = std::clamp(position, 0, std::max(0, vRange - ClientHeight()));
        if (box && !placing) {
            placing = true;
            box->SetBounds(0, -vPosition, ClientWidth(), std::max(vRange, ClientHeight()));
            placing = false;
        }
    }
    TNXHundoIndiciList* ControlNumbering() override { return &controls; }
    int32_t NumberInView() const override { return number; }

    int32_t number = -1;
    TNXHundoIndiciList controls;
    int vRange = 0;
    int vPosition = 0;
    TNXHbox* box = nullptr;
    bool placing = false;

private:
    BenchView* m_view;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the box's paint events and the pixels they cover.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }
    long long paints = 0;
    long long pixels = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    std::mt19937 rng(12345);
    std::string markup;
    for (int i = 0; i < kParagraphs; ++i) {
        markup += "<Z S0 >";
        markup += bench::RandomWords(rng, kChars);
    }
    markup += '\0';
    const std::string typed = bench::RandomWords(rng, count);

    TNXHset book;
    TQtTextMeasurer measurer;
    BenchView view(book);
    auto* page = new BenchPage(view); // child of the view
    auto* box = new TNXHbox(page, &book, &measurer); // child of the page
    box->SetPage(page);
    page->box = box;
    TNXHboxModel& model = box->Model();
    {
        TMemoryStream s(markup);
        for (;;) {
            const int64_t before = s.Position();
            TNXHparag& p = model.AddParagraph();
            if (ReadParagraphMarkup(p, s, 0) || s.Position() == before)
                break;
        }
    }
    model.SetBounds(0, 0, 600, 10);
    model.LayoutAll();
    page->SetVertRange(model.TextBottom());
    view.resize(page->OuterWidth(), page->ClientHeight());
    view.show();
    view.activateWindow();
    box->setFocus();
    box->StoreSelection({kParagraphs / 2, kChars / 2}, {kParagraphs / 2, kChars / 2});
    page->SetVertPosition(model.Paragraph(kParagraphs / 2).top - 100);
    PaintCounter counter;
    box->installEventFilter(&counter);
    QApplication::processEvents(); // the first paint of the page
    const long long paintsBefore = counter.paints;
    const long long pixelsBefore = counter.pixels;

    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    for (char c : typed) {
        const auto a = Clock::now();
        if (TNXHTextAttributes* attributes = box->GetTextAttributes(); attributes && attributes->InsertChar(c))
            box->MoveCaretNext();
        // The repaint the keystroke asked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        times.push_back(Ms(Clock::now() - a));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const double worst = sorted.back();
    int characters = 0;
    for (int i = 0; i < model.ParagraphCount(); ++i)
        characters += model.Paragraph(i).TextLength();
    std::printf("page: %d paragraphs, %d characters after typing %d\n", model.ParagraphCount(), characters, count);
    std::printf("per keystroke with its repaint: median %.4f ms (goal under 2 ms), 99th percentile %.4f ms "
                "(goal under 16 ms), worst %.4f ms\n",
                median, p99, worst);
    const long long paints = counter.paints - paintsBefore;
    std::printf("repaints: %lld paint events for %d keystrokes, %.0f pixels each on average (page %d x %d)\n",
                paints, count, paints > 0 ? static_cast<double>(counter.pixels - pixelsBefore) / paints : 0.0,
                page->ClientWidth(), page->ClientHeight());
    if (paints < count / 2) {
        std::fprintf(stderr, "the keystrokes were not painted: the figures above do not count\n");
        return 1;
    }
    std::printf("first keystroke (records the undo step): %.4f ms; undo steps: %d\n", times.front(),
                book.UndoList().UndoCount());
    return 0;
}
