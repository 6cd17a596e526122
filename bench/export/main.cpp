// Exports a book of 5,000 pages with pictures and tables as an HTML site
// and prints the time. One page is written and checked first: a wrong
// export is not timed. When pandoc is installed, the same text is written
// as one HTML file per page and pandoc converts those files to HTML in one
// run; the ratio of the two times is printed.
//   bench_export [folder] [pages]
// Goal: the site export is faster than pandoc on the same text.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "bench/export/SiteBook.h"
#include "convert/uNXHtoHtml.h"
#include "platform/Streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace sitebench;

namespace {

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

constexpr const char* kGoal = "goal: faster than pandoc on the same text";

// The same text as a plain HTML page for pandoc.
std::string PlainPage(int i, int pages)
{
    std::string h = "<html><head><meta charset=\"utf-8\"><title>P\xC3\xA1gina " + std::to_string(i) +
                    "</title></head><body>\n<h1>Cap\xC3\xADtulo " + std::to_string(i) +
                    " <img src=\"foto.gif\" width=\"40\" height=\"30\" alt=\"\"></h1>\n<table border=\"1\">";
    for (int r = 0; r < 2; ++r)
        h += "<tr><td>Celda " + std::to_string(2 * r) + "</td><td>Celda " + std::to_string(2 * r + 1) + "</td></tr>";
    h += "</table>\n";
    for (int p = 0; p < 6; ++p)
        h += "<p>Este es el p\xC3\xA1rrafo " + std::to_string(p) +
             " de la p\xC3\xA1gina, con texto  corriente, <b>negrita</b>, <i>cursiva</i> y caracteres "
             "&lt;especiales&gt; &amp; acentos: \xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xB1. Lorem ipsum dolor sit "
             "amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n";
    h += "<p>Siguiente: <a href=\"p" + std::to_string((i + 1) % pages) + ".html\">p\xC3\xA1gina</a>.</p>\n<ol>";
    for (int n = 0; n < 3; ++n)
        h += "<li>Elemento " + std::to_string(n) + "</li>";
    return h + "</ol>\n</body></html>\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
    const int pages = argc > 2 ? std::atoi(argv[2]) : 5000;

    TNXHset book;
    std::vector<int32_t> indexes;
    size_t textBytes = 0;
    TNXHoggetto* image = MakeSiteBook(book, folder, pages, indexes, textBytes);

    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&book);
    conv.SetExportPath(folder + "/site");

    // One page first: its picture, its table and its text must be there.
    {
        auto* first = dynamic_cast<TNXHtesto*>(book.FindObject(T(TOggettiHel::testoHtml), indexes.front()));
        TMemoryStream out;
        std::vector<TNXHoggetto*> files;
        conv.WritePage(*first, out, 0, &files, nullptr);
        const std::string html = out.Bytes();
        const char* expected[] = {"<img src=\"bench_i000000.gif\"", "<table", "Celda 3", "</td></tr></table>",
                                  "rrafo 5 de la p", "Elemento 2"};
        for (const char* text : expected) {
            if (html.find(text) == std::string::npos) {
                std::printf("page check failed: \"%s\" is missing\n%s\n", text, html.c_str());
                return 1;
            }
        }
        if (files.size() != 1 || files.front() != image) {
            std::printf("page check failed: the page does not list its picture\n");
            return 1;
        }
    }

    const auto t0 = std::chrono::steady_clock::now();
    conv.ExportPages(indexes);
    const double exportTime = Since(t0);
    std::printf("pages: %d, markup: %.1f MB\n", pages, static_cast<double>(textBytes) / 1e6);
    std::printf("site export: %.3f s (%.1f pages/ms)  [%s]\n", exportTime, pages / exportTime / 1000.0, kGoal);

    const QString pandoc = QStandardPaths::findExecutable("pandoc");
    if (pandoc.isEmpty()) {
        std::printf("pandoc: not installed, no comparison with the goal\n");
        return 0;
    }
    const QString plain = QString::fromStdString(folder) + "/plain";
    QDir().mkpath(plain);
    QStringList args{"-f", "html", "-t", "html", "-o", plain + "/all.out.html"};
    for (int i = 0; i < pages; ++i) {
        const QString name = plain + QString("/p%1.html").arg(i);
        TFileStream f(name.toStdString(), TFileStream::fmCreate);
        f.WriteBytes(PlainPage(i, pages));
        args << name;
    }
    QProcess p;
    const auto t1 = std::chrono::steady_clock::now();
    p.start(pandoc, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("pandoc: failed (%s)\n", p.readAllStandardError().constData());
        return 0;
    }
    const double pandocTime = Since(t1);
    std::printf("pandoc on the same text: %.3f s\n", pandocTime);
    std::printf("ratio (pandoc / export): %.1f  [%s: %s]\n", pandocTime / exportTime, kGoal,
                exportTime < pandocTime ? "met" : "NOT met");
    return 0;
}
