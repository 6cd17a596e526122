// Lays out a page of 100,000 characters in 1,000 paragraphs with the Qt
// measurer, then the same text with Qt's own QTextLayout at the same width
// and font, and prints both times, their ratio, and the time to lay out
// one edited paragraph again (the paragraphs below moved, not laid out).
// Then it reads the same text as stored page markup into a box, as a page
// is opened, and prints that time beside the full layout of the text, at
// 100,000 characters and at 1,000,000.
//   bench_layout [rounds]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHset.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHlayout.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uQtTextMeasurer.h"
#include "platform/Streams.h"

#include <QGuiApplication>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

constexpr int kParagraphs = 1000;
constexpr int kChars = 100;
constexpr int kWidth = 600;

std::vector<std::string> MakeText(int paragraphs = kParagraphs)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> wordLength(1, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> out;
    for (int p = 0; p < paragraphs; ++p) {
        std::string s;
        while (static_cast<int>(s.size()) < kChars) {
            const int n = wordLength(rng);
            for (int i = 0; i < n && static_cast<int>(s.size()) < kChars; ++i)
                s += static_cast<char>(letter(rng));
            if (static_cast<int>(s.size()) < kChars)
                s += ' ';
        }
        out.push_back(s);
    }
    return out;
}

TMeasureFont PageFont()
{
    TMeasureFont f;
    f.Name = "Arial";
    f.Size = 10;
    return f;
}

// Fills a paragraph's records by measuring its bytes, as the markup reader
// does when text enters a box.
void Measure(TNXHparag& p, const std::string& text)
{
    p.text = text;
    p.Records().assign(text.size() + 1, TNXHcharRec{});
    TTextMeasurer& m = p.Box()->Measurer();
    const TTextMetrics tm = m.GetTextMetrics();
    int previous = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        TNXHcharRec& r = p.Records()[i];
        r.width = r.drawnWidth = p.MeasureChar(text[i], previous);
        r.height = tm.tmHeight;
        r.ascent = tm.tmAscent;
    }
    p.defaultLineHeight = tm.tmHeight;
}

// The text as a page stores it: a paragraph tag before each paragraph,
// the zero byte at the end.
std::string PageMarkup(const std::vector<std::string>& text)
{
    std::string markup;
    for (const std::string& s : text) {
        markup += "<Z S0 >";
        markup += s;
    }
    markup += '\0';
    return markup;
}

struct ReadFigures {
    int characters = 0;
    double read = 1e30;   // the markup read into the box (measuring included)
    double layout = 1e30; // the full layout of the same text: measuring and line layout
};

// Reads the page markup into an emptied box, then measures and lays out
// the same text in it as the first figure does; the best of `rounds`.
ReadFigures ReadAndLayOut(TTextMeasurer& measurer, TNXHset& book, const std::vector<std::string>& text, int rounds)
{
    ReadFigures f;
    const std::string markup = PageMarkup(text);
    for (const std::string& s : text)
        f.characters += static_cast<int>(s.size());
    TNXHboxModel box(&book, measurer);
    box.SetLayoutWidth(kWidth);
    for (int round = 0; round < rounds; ++round) {
        box.Clear();
        TMemoryStream stream(markup);
        const auto a = Clock::now();
        box.LoadText(kParagBody, &stream, nullptr, nullptr);
        const auto b = Clock::now();
        if (box.ParagraphCount() != static_cast<int>(text.size()))
            std::fprintf(stderr, "the markup gave %d paragraphs, not %d\n", box.ParagraphCount(),
                         static_cast<int>(text.size()));
        const auto c = Clock::now();
        for (int i = 0; i < box.ParagraphCount(); ++i)
            Measure(box.Paragraph(i), text[static_cast<size_t>(i)]);
        box.LayoutAll();
        const auto d = Clock::now();
        f.read = std::min(f.read, Ms(a, b));
        f.layout = std::min(f.layout, Ms(c, d));
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::string> text = MakeText();

    TQtTextMeasurer measurer;
    measurer.SelectFont(PageFont());
    TNXHset book;
    TNXHboxModel box(&book, measurer);
    box.SetLayoutWidth(kWidth);
    for (int i = 0; i < kParagraphs; ++i)
        box.AddParagraph();

    double ours = 1e30, oursLayoutOnly = 1e30, qt = 1e30, oneParagraph = 1e30;
    int ourLines = 0, qtLines = 0;
    for (int round = 0; round < rounds; ++round) {
        // Measure and lay out the whole page.
        const auto a = Clock::now();
        for (int i = 0; i < kParagraphs; ++i)
            Measure(box.Paragraph(i), text[static_cast<size_t>(i)]);
        const auto b = Clock::now();
        const int32_t bottom = box.LayoutAll();
        const auto c = Clock::now();
        ours = std::min(ours, Ms(a, c));
        oursLayoutOnly = std::min(oursLayoutOnly, Ms(b, c));
        ourLines = 0;
        for (int i = 0; i < kParagraphs; ++i)
            ourLines += static_cast<int>(box.Paragraph(i).Lines().size());
        (void)bottom;

        // The same text through QTextLayout.
        const QFont font = TQtTextMeasurer::QtFont(PageFont());
        const auto d = Clock::now();
        qtLines = 0;
        for (const std::string& s : text) {
            QTextLayout layout(QString::fromLatin1(s.data(), static_cast<int>(s.size())), font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal y = 0;
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(kWidth);
                line.setPosition(QPointF(0, y));
                y += line.height();
                ++qtLines;
            }
            layout.endLayout();
        }
        const auto e = Clock::now();
        qt = std::min(qt, Ms(d, e));

        // One edited paragraph in the middle: a word typed into it.
        TNXHparag& edited = box.Paragraph(kParagraphs / 2);
        std::string changed = text[kParagraphs / 2];
        changed.insert(10, "inserted ");
        Measure(edited, changed);
        const auto f = Clock::now();
        box.ReflowParagraphs(kParagraphs / 2, kParagraphs / 2);
        const auto g = Clock::now();
        oneParagraph = std::min(oneParagraph, Ms(f, g));
    }

    std::printf("page: %d paragraphs, %d characters, width %d px\n", kParagraphs, kParagraphs * kChars, kWidth);
    std::printf("text engine: %.3f ms (measuring %.3f ms, layout %.3f ms), %d lines\n", ours, ours - oursLayoutOnly,
                oursLayoutOnly, ourLines);
    std::printf("QTextLayout: %.3f ms, %d lines\n", qt, qtLines);
    std::printf("ratio (text engine / QTextLayout): %.3f (goal at most 0.5)\n", ours / qt);
    std::printf("one edited paragraph laid out again: %.4f ms (goal under 0.2 ms)\n", oneParagraph);

    for (const int paragraphs : {kParagraphs, 10 * kParagraphs}) {
        const ReadFigures f = ReadAndLayOut(measurer, book, MakeText(paragraphs), rounds);
        std::printf("page markup of %d characters read into a box: %.3f ms; full layout of the same text "
                    "(measuring and lines) %.3f ms; ratio %.2f (goal at most 2)\n",
                    f.characters, f.read, f.layout, f.read / f.layout);
    }
    return 0;
}
