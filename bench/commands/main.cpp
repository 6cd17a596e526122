// Bold switched on and off over a selection of 100,000 characters (1,000
// paragraphs of 100) in the authoring window, through its toolbar button:
// the text attributes change the selection and record the undo step, the
// window describes the selection again, and the box repaints what changed.
// Prints the median and the worst time per command.
//   bench_commands [commands]
// Run it with QT_QPA_PLATFORM=offscreen where there is no display; it uses
// settings in a temporary folder of its own.
#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "convert/uRegisterConvert.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QAction>
#include "../common/RandomWords.h"

#include <QApplication>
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
constexpr int kParagraphs = 1000;
constexpr int kChars = 100;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("TOME_CONFIG_DIR", settings.path().toUtf8());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    RegisterPageViewServices();
    RegisterConvertServices();
    SetProgramPathForTests(settings.path().toStdString() + "/tomescribe");
    WriteOption("demoShown", "1");

    std::mt19937 rng(12345);
    std::string markup;
    for (int i = 0; i < kParagraphs; ++i)
        markup += "<Z S0 >" + bench::RandomWords(rng, kChars);
    markup += '\0';
    const std::string file = settings.path().toStdString() + "/largo.nxh";
    {
        TNXHset book;
        book.NewBook();
        book.NewObject(TOggettiHel::testoHtml)->SetMemoryData(std::make_unique<TMemoryStream>(markup));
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
    TNXHbox* box = window.Editor()->GetMainTextBox();
    if (!box || box->Model().ParagraphCount() < kParagraphs) {
        std::fprintf(stderr, "the page was not shown\n");
        return 1;
    }
    box->setFocus();
    const int last = box->Model().ParagraphCount() - 1;
    box->SetSelection({0, 0}, {last, box->Model().Paragraph(last).TextLength()});
    window.DescribeSelection();
    QApplication::processEvents();
    QAction* bold = window.Item("BoldButton");

    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto a = Clock::now();
        bold->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        times.push_back(Ms(Clock::now() - a));
    }
    // Checked after the timing: an even count leaves the text as it was.
    TNXHTextAttributes* text = box->GetTextAttributes();
    box->SetSelection({last, 0}, {last, 5});
    const bool boldNow = text && (text->GetStyle() & 1);
    if (boldNow != (count % 2 == 1)) {
        std::fprintf(stderr, "the bold command did not change the text\n");
        return 1;
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("bold on and off over %d characters, %d commands, described and repainted: median %.2f ms "
                "(goal at most 16 ms), worst %.2f ms; undo steps %d\n",
                kParagraphs * kChars, count, sorted[sorted.size() / 2], sorted.back(),
                window.mainNXHset().UndoList().UndoCount());
    return 0;
}
