// Times the find window and the word count on the 5,000-page book of the
// export benchmark: the list of pages that hold a word, the replacement of
// a word through the whole book, and the book's word count; beside each,
// grep -c, sed and wc -w on the book's text written out as plain text,
// in the same run.
//   bench_findreplace [pages]
// Goals: the page list within 10 times grep, the replacement within 100
// times sed, the count within 5 times wc.
#include "bench/export/SiteBook.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uRegisterConvert.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "dialogs/u3trovaF.h"
#include "dialogs/u3wordcount.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double FindBenchSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs a tool over the text file; its time and its standard output.
double FindBenchTool(const QString& tool, const QStringList& args, QString& out)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return -1;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    p.start(path, args);
    p.waitForFinished(-1);
    const double t = FindBenchSince(start);
    out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return t;
}

void FindBenchLine(const char* what, double ours, const char* tool, double theirs, double goal, const std::string& note)
{
    if (theirs <= 0) {
        std::printf("%-24s %8.3f s   (%s not installed)%s\n", what, ours, tool, note.c_str());
        return;
    }
    const double ratio = ours / theirs;
    std::printf("%-24s %8.3f s   %s %.3f s   ratio %.1f (goal: within %.0f times) %s%s\n", what, ours, tool, theirs,
                ratio, goal, ratio <= goal ? "ok" : "MISSED", note.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    RegisterPageViewServices();
    RegisterConvertServices();
    const int pages = argc > 1 ? std::atoi(argv[1]) : 5000;
    QTemporaryDir scratch;
    TNXHset book;
    std::vector<int32_t> indexes;
    size_t textBytes = 0;
    sitebench::MakeSiteBook(book, scratch.path().toStdString(), pages, indexes, textBytes);

    // the book's text as plain text, one page after the other
    const QString textFile = scratch.path() + "/book.txt";
    {
        QFile out(textFile);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < book.ObjectCount(0); ++i)
            if (TNXHoggetto* page = book.ObjectAt(0, i); page && !page->IsFree())
                out.write(QByteArray::fromStdString(page->GetPlainText(TNXHoggetto::kKeepCase) + "\n"));
    }

    TInsiemeCornici view;
    view.resize(800, 600);
    view.SetSaveOnExit(true);
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(indexes.front());

    std::printf("pages: %d, markup: %.1f MB\n", pages, static_cast<double>(textBytes) / 1e6);
    QString out;

    // the list of the pages that hold a word
    TFcerca find(nullptr, &view, false);
    find.SetEdit2Text("cursiva");
    auto start = std::chrono::steady_clock::now();
    find.SpeedButton1Click();
    const double listTime = FindBenchSince(start);
    const size_t listed = find.ResultPages().size();
    const double grepTime = FindBenchTool("grep", {"-c", "cursiva", textFile}, out);
    FindBenchLine("matching-page list", listTime, "grep -c", grepTime, 10,
                  "  (" + std::to_string(listed) + " pages, grep " + out.toStdString() + " lines)");

    // the book's word count
    TFwordcount count(nullptr, &view);
    start = std::chrono::steady_clock::now();
    count.CountBook();
    while (count.Counting())
        app.processEvents();
    const double countTime = FindBenchSince(start);
    const double wcTime = FindBenchTool("wc", {"-w", textFile}, out);
    FindBenchLine("book word count", countTime, "wc -w", wcTime, 5,
                  "  (" + count.HypertextText().section(' ', 0, 0).toStdString() + " words, wc "
                      + out.section(' ', 0, 0).toStdString() + ")");

    // a word replaced through the book, without questions
    find.findChild<QCheckBox*>("CBconfT")->setChecked(false);
    find.findChild<QRadioButton*>()->setChecked(true);
    find.SetEsostSrcText("corriente");
    find.SetEsostDestText("comun");
    const double sedTime = FindBenchTool("sed", {"s/corriente/comun/g", textFile}, out);
    start = std::chrono::steady_clock::now();
    find.BSostTutteIpertestoClick();
    while (find.Busy())
        app.processEvents();
    const double replaceTime = FindBenchSince(start);
    view.SetMainPageNumber(indexes.front());
    size_t left = 0;
    for (int32_t i : indexes)
        if (book.ObjectAt(0, i)->GetPlainText(TNXHoggetto::kKeepCase).find("corriente") != std::string::npos)
            ++left;
    FindBenchLine("book-wide replacement", replaceTime, "sed", sedTime, 100,
                  "  (" + std::to_string(left) + " pages still hold the word)");
    return 0;
}
