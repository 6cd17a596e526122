// A click on a letter puts the caret before that letter at every scale of
// the screen (1, 1.25, 1.5, 1.75, 2): on the cover of the examples book, the
// first and the last letter of every word of the line "Todo lo que ve aquí
// se puede cambiar. ..." are clicked with the real pointer on the very
// screen pixels that show them. Where each word is drawn is read from a
// picture of the X screen (the dark columns of the line's rows, the words
// parted by the widest gaps), never from the program's own measures; the
// caret is read from the text box after each click.
#include "AuthoringWindow.h"
#include "ScaledChild.h"
#include "WordClicks.h"
#include "Xdotool.h"

#include "apps/tomescribe/ExamplesBook.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace scaledLetterClicksTest {

using namespace authwin;

const char* const kLineStart = "Todo lo que ve aqu";

// Counts the mouse releases a widget gets: a click has been taken once
// its release has.
class TReleaseCounter : public QObject {
public:
    explicit TReleaseCounter(QObject* watched) : QObject(watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            ++count;

        }
        return false;
    }
};

// Ink: a dark grey or black pixel (the text is black; the spelling's red
// marks and the page's light background are not ink).
bool Ink(QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 128; }

// The runs of columns holding ink in the rows [top, bottom] between the
// columns left and right, as [first, last] pairs.
std::vector<std::pair<int, int>> InkRuns(const QImage& screen, int top, int bottom, int left, int right)
{
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = left; x <= right + 1; ++x) {
        bool ink = false;
        for (int y = top; x <= right && y <= bottom && !ink; ++y)
            ink = Ink(screen.pixel(x, y));
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.emplace_back(start, x - 1);
            start = -1;
        }
    }
    return runs;
}

// The words' spans of screen columns: the runs joined across all but the
// `words - 1` widest gaps, which are the blanks between words.
std::vector<std::pair<int, int>> WordSpans(const std::vector<std::pair<int, int>>& runs, size_t words)
{
    std::vector<size_t> gaps(runs.size() > 1 ? runs.size() - 1 : 0);
    for (size_t i = 0; i < gaps.size(); ++i)
        gaps[i] = i;
    std::stable_sort(gaps.begin(), gaps.end(), [&](size_t a, size_t b) {
        return runs[a + 1].first - runs[a].second > runs[b + 1].first - runs[b].second;
    });
    gaps.resize(std::min(gaps.size(), words - 1));
    std::sort(gaps.begin(), gaps.end());
    std::vector<std::pair<int, int>> spans;
    size_t from = 0;
    for (size_t cut : gaps) {
        spans.emplace_back(runs[from].first, runs[cut].second);
        from = cut + 1;
    }
    spans.emplace_back(runs[from].first, runs.back().second);
    return spans;
}

class ScaledLetterClicksTest : public AuthoringWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    ScaledLetterClicksTest() : AuthoringWindowTest("scaledclicks") {}
};

TEST_P(ScaledLetterClicksTest, AClickOnTheFirstOrLastLetterOfAWordLandsBeforeThatLetter)
{
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed: no pointer to move";
    if (!tometest::InScaledChild()) {
        tometest::RunScaledChild(QString::fromLatin1(GetParam()));
        return;
    }
    const double scale = QString::fromLatin1(GetParam()).toDouble();
    ASSERT_NEAR(QGuiApplication::primaryScreen()->devicePixelRatio(), scale, 0.001) << "the scale did not take";

    const std::string file = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }
    OpenWindowOn(file);
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    const TNXHcharPos start = tometest::FindWord(box, kLineStart);
    ASSERT_EQ(start.character, 0) << "the cover has no paragraph \"" << kLineStart << "...\"";
    const int paragraph = start.paragraph;
    const std::string text = box->Model().Paragraph(paragraph).text;
    QTest::qWait(300); // the window painted whole

    // The words and the line each is laid out on.
    struct TWord {
        int first; // its first character
        int last;  // its last one
        int line;
    };
    std::vector<TWord> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            const int line = box->Navigator().Resolve(TNXHcharPos{paragraph, static_cast<int>(at)}).line;
            words.push_back({static_cast<int>(at), static_cast<int>(end) - 1, line});
        }
        at = end + 1;
    }

    // The screen as it shows the page, before any click moves the caret
    // into the line.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QPoint origin = box->mapToGlobal(QPoint(0, 0));
    auto device = [&](double logical) { return static_cast<int>(std::lround(logical * scale)); };

    struct TClick {
        int x, y; // screen pixels
        int expected;
        const char* which;
    };
    std::vector<TClick> firsts, lasts;
    std::ostringstream where;
    for (int line = 0; line <= words.back().line; ++line) {
        std::vector<TWord> onLine;
        for (const TWord& w : words)
            if (w.line == line)
                onLine.push_back(w);
        if (onLine.empty())
            continue;
        // The line's rows on the screen, a screen pixel inside its band.
        const TNXHtextPos top = box->Navigator().Resolve(TNXHcharPos{paragraph, onLine.front().first});
        const int rowTop = device(origin.y() + top.y) + 1;
        const int rowBottom = device(origin.y() + top.y + top.lineHeight) - 2;
        const int left = device(origin.x() + 1);
        const int right = std::min(device(origin.x() + box->width() - 1), screen.width() - 1);
        ASSERT_TRUE(rowTop >= 0 && rowBottom < screen.height() && rowTop < rowBottom) << "the line is off the screen";
        const auto runs = InkRuns(screen, rowTop, rowBottom, left, right);
        ASSERT_GE(runs.size(), onLine.size()) << "line " << line << " shows " << runs.size() << " marks for "
                                              << onLine.size() << " words";
        const auto spans = WordSpans(runs, onLine.size());
        const int middle = (rowTop + rowBottom) / 2;
        for (size_t i = 0; i < onLine.size(); ++i) {
            firsts.push_back({spans[i].first, middle, onLine[i].first, "first"});
            lasts.push_back({spans[i].second, middle, onLine[i].last, "last"});
            where << text.substr(static_cast<size_t>(onLine[i].first),
                                 static_cast<size_t>(onLine[i].last - onLine[i].first + 1))
                  << " [" << spans[i].first << ".." << spans[i].second << "] ";
        }
    }

    // All first letters, then all last ones: two clicks in a row never
    // stand close enough to make a double click.
    TReleaseCounter releases(box);
    std::ostringstream wrong;
    int misses = 0;
    for (const auto* pass : {&firsts, &lasts})
        for (const TClick& c : *pass) {
            const int before = releases.count;
            ASSERT_TRUE(tometest::xdotool({"mousemove", QString::number(c.x), QString::number(c.y), "click", "1"}));
            ASSERT_TRUE(tometest::waitUntil([&] { return releases.count > before; }, 10000))
                << "the click at " << c.x << "," << c.y << " did not reach the text";
            const TNXHcharPos caret = box->GetSelStart();
            if (caret.paragraph != paragraph || caret.character != c.expected) {
                ++misses;
                wrong << "a click on the " << c.which << " screen column (" << c.x << ") of '"
                      << text[static_cast<size_t>(c.expected)] << "' (character " << c.expected
                      << ") put the caret before character " << caret.character << " of paragraph " << caret.paragraph
                      << "\n";
            }
        }
    EXPECT_EQ(misses, 0) << "at the scale " << scale << ":\n" << wrong.str() << "the words on the screen: " << where.str();
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledLetterClicksTest, ::testing::Values("1", "1.25", "1.5", "1.75", "2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::string("scale_") + info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace scaledLetterClicksTest
