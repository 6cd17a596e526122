// Checks a Spanish text of 10,000 words with the speller (opening the
// es_ES dictionary, then walking the text as the spelling dialog does) and,
// in the same run, lists its unknown words with the hunspell program; prints
// the medians of five runs of each.
//   bench_spell
// Goal: the speller within twice the hunspell program's time.
#include "platform/CodePage.h"
#include "tools/uKoSpellChecker.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Some words, such as vivia and salpicon, lack their accent and give the speller something to
// flag. The space at the end keeps the last word apart from the first when the paragraph is
// repeated.
const char* kParagraph =
    "En un lugar de la Mancha, de cuyo nombre no quiero acordarme, no ha mucho tiempo que vivia un hidalgo "
    "de los de lanza en astillero, adarga antigua, rocín flaco y galgo corredor. Una olla de algo más vaca "
    "que carnero, salpicon las más noches, duelos y quebrantos los sábados, lantejas los viernes, algún "
    "palomino de añadidura los domingos, consumian las tres partes de su hacienda. El resto della concluían "
    "sayo de velarte, calzas de velludo para las fiestas, con sus pantuflos de lo mesmo, y los dias de "
    "entresemana se honraba con su vellorí de lo más fino. ";

// Takes a copy, so the caller's times keep their order. The list must not be empty; of five runs
// it returns the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("TOME_CONFIG_DIR", config.path().toUtf8());

    std::string utf8;
    int words = 0;
    // Adds whole paragraphs and counts the full text again each time, so the text ends with a
    // complete paragraph, at 10,000 words or a little over.
    while (words < 10000) {
        utf8 += kParagraph;
        words = 0;
        bool in = false;
        for (char c : utf8) {
            const bool letter = c != ' ' && c != ',' && c != '.';
            // Counts a word where a letter follows a separator, so "la Mancha, de" is three words
            // although a comma and a space stand together. The bytes of an accented UTF-8 letter
            // are not separators and do not split a word.
            words += letter && !in;
            in = letter;
        }
    }
    // The speller gets the text in code page 1252 and the hunspell program gets it in UTF-8: the
    // same words in two encodings.
    const std::string text = platform::Utf8ToCodePage(utf8, 1252);

    std::string aff, dic;
    // Without the dictionary there is nothing to measure, which is not a failure: the run ends
    // with 0.
    if (!FindSpellEngine(3082, aff, dic)) {
        std::printf("bench_spell: the es_ES dictionary is not installed (hunspell-es)\n");
        return 0;
    }
    const QString hunspell = QStandardPaths::findExecutable("hunspell");

    std::vector<double> ours, checkOnly, theirs;
    size_t flagged = 0, listed = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        // A new checker in every run, so that each total includes opening the dictionary, as each
        // start of the hunspell program does.
        TKoHunspellChecker checker;
        checker.SetLanguage(3082);
        checker.Open();
        const auto opened = Clock::now();
        checker.StartBuffer(text);
        size_t n = 0;
        // Each pass stops at one flagged word, and SkipFlagged lets the next call go on after it,
        // until ssNoErrors ends the text.
        while (checker.CheckBuffer() != ssNoErrors) {
            ++n;
            checker.SkipFlagged();
        }
        const auto end = Clock::now();
        ours.push_back(Ms(end - start));
        checkOnly.push_back(Ms(end - opened));
        flagged = n;

        if (!hunspell.isEmpty()) {
            QProcess p;
            const auto t0 = Clock::now();
            p.start(hunspell, {"-d", "es_ES", "-i", "UTF-8", "-l"});
            p.waitForStarted();
            p.write(utf8.data(), static_cast<qint64>(utf8.size()));
            // Closing the input tells hunspell that the text is complete. Without it the program
            // would go on waiting for more, and the wait below would run its full 120 seconds.
            p.closeWriteChannel();
            p.waitForFinished(120000);
            const QByteArray out = p.readAllStandardOutput();
            theirs.push_back(Ms(Clock::now() - t0));
            // With -l hunspell prints one unknown word per line, so the line ends give their
            // number.
            listed = static_cast<size_t>(out.count('\n'));
        }
    }
    // The real work: the text holds unknown words and every one is found.
    if (flagged == 0) {
        std::printf("bench_spell: nothing was flagged; the check did not run\n");
        return 1;
    }
    std::printf("bench_spell: %d words, %zu flagged (hunspell lists %zu)\n", words, flagged, listed);
    std::printf("  speller, dictionary opened and text checked: median %.1f ms (check alone %.1f ms)\n",
                Median(ours), Median(checkOnly));
    if (theirs.empty()) {
        std::printf("  hunspell program: not installed\n");
        return 0;
    }
    // Compared with the speller's time including the dictionary: a hunspell median of 40 ms allows
    // 80 ms. The result is only printed; a missed goal does not change the exit code.
    const double goal = 2 * Median(theirs);
    std::printf("  hunspell -l: median %.1f ms; goal: speller at most %.1f ms (twice hunspell) -> %s\n",
                Median(theirs), goal, Median(ours) <= goal ? "met" : "NOT met");
    return 0;
}
