// Writes the 5,000-page site of the export benchmark, imports every page of
// it into an empty book (links between the pages fixed up afterwards, as
// the import dialog does) and prints the time. One page is imported and
// checked first: a wrong import is not timed as a good one. When pandoc is
// installed, one "pandoc -f html -t plain" run over the same files is timed
// too, with the ratio.
//   bench_htmlimport [folder] [pages]
// Goal: the import is faster than pandoc on the same files.
#include "bench/export/SiteBook.h"
#include "book/uNXHservices.h"
#include "convert/uNXHtoHtml.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

constexpr const char* kGoal = "goal: faster than pandoc on the same files";

class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }
};

// Whether the page holds its text, its table and its picture, and a link.
bool PageLooksRight(TNXHset& book, int32_t index)
{
    TNXHoggetto* page = book.FindObject(0, index);
    if (!page)
        return false;
    const std::string text = page->ReadDataBytes();
    return text.find("rrafo 5 de la p") != std::string::npos && text.find("Celda 3") != std::string::npos &&
           book.LiveObjectCount(T(TOggettiHel::tabellaHtml)) >= 1 &&
           book.LiveObjectCount(T(TOggettiHel::immagineNew)) >= 1 &&
           book.LiveObjectCount(T(TOggettiHel::speclink)) >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QuietMessages messages;
    BookServices::SetMessages(&messages);
    QTemporaryDir scratch;
    const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
    const int pages = argc > 2 ? std::atoi(argv[2]) : 5000;

    TNXHset source;
    std::vector<int32_t> indexes;
    size_t textBytes = 0;
    sitebench::MakeSiteBook(source, folder, pages, indexes, textBytes);
    TNXHtoHtml exporter;
    exporter.SetLinkedNXHset(&source);
    const QString site = QString::fromStdString(folder) + "/site";
    exporter.SetExportPath(site.toStdString());
    exporter.ExportPages(indexes);

    std::vector<std::string> files;
    QStringList paths;
    for (const QString& name : QDir(site).entryList({"*.html"}, QDir::Files, QDir::Name)) {
        files.push_back((site + "/" + name).toStdString());
        paths << site + "/" + name;
    }
    if (static_cast<int>(files.size()) != pages) {
        std::printf("site check failed: %zu pages written of %d\n", files.size(), pages);
        return 1;
    }

    // One page first.
    {
        TNXHset book;
        book.NewBook();
        TNXHtoHtml conv;
        conv.SetLinkedNXHset(&book);
        const int32_t page = conv.ImportFiles({files.front()}, false);
        if (page < 0 || !PageLooksRight(book, page)) {
            std::printf("import check failed:\n%s\n", page < 0 ? "no page" : book.FindObject(0, page)->ReadDataBytes().c_str());
            return 1;
        }
    }

    TNXHset book;
    book.NewBook();
    book.CreateDefaultStyles();
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&book);
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t first = conv.ImportFiles(files, false);
    const double importTime = Since(t0);
    const auto t1 = std::chrono::steady_clock::now();
    book.ResolvePageReferences();
    const double fixTime = Since(t1);
    const double total = importTime + fixTime;
    if (first < 0 || book.LiveObjectCount(0) < pages) {
        std::printf("import failed: %d pages of %d\n", book.LiveObjectCount(0), pages);
        return 1;
    }
    std::printf("pages: %d, markup exported: %.1f MB\n", pages, static_cast<double>(textBytes) / 1e6);
    std::printf("HTML import: %.3f s, link fix-up %.3f s, together %.3f s (%.1f pages/ms)  [%s]\n", importTime,
                fixTime, total, pages / total / 1000.0, kGoal);

    const QString pandoc = QStandardPaths::findExecutable("pandoc");
    if (pandoc.isEmpty()) {
        std::printf("pandoc: not installed, no comparison with the goal\n");
        return 0;
    }
    QProcess p;
    QStringList args{"-f", "html", "-t", "plain", "-o", QString::fromStdString(folder) + "/all.txt"};
    args << paths;
    const auto t2 = std::chrono::steady_clock::now();
    p.start(pandoc, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("pandoc: failed (%s)\n", p.readAllStandardError().constData());
        return 0;
    }
    const double pandocTime = Since(t2);
    std::printf("pandoc -f html -t plain on the same files: %.3f s\n", pandocTime);
    std::printf("ratio (pandoc / import): %.1f  [%s: %s]\n", pandocTime / total, kGoal,
                total < pandocTime ? "met" : "NOT met");
    return 0;
}
