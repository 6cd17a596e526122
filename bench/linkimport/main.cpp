// Time on large link inputs: one HTML page with many links (to web
// addresses and to pages of the site) and one with many tables imported
// into an empty book; and the pages that a start page leads to over two
// levels, on a site whose every page links to every other. Each run is
// checked once for the objects it must make or the files it must find.
//   bench_linkimport [links] [tables] [pages]
// Goals: a 50,000-link page imports in under 5 s, a 100,000-table page in
// under 5 s; 1,000 pages of 1,000 links each are collected in under 1 s.
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }
};

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                                static_cast<qint64>(bytes.size());
}

// Imports one file into an empty book; the time, or a negative one when
// the import made no page.
double TimeImport(const std::string& file, TNXHset& book)
{
    book.NewBook();
    book.CreateDefaultStyles();
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&book);
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t page = conv.ImportFiles({file}, false);
    const double took = Since(t0);
    return page < 0 ? -1 : took;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QuietMessages messages;
    BookServices::SetMessages(&messages);
    QTemporaryDir scratch;
    const QString folder = scratch.path();
    const int links = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int tables = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 1000;

    // A page of links: half to web addresses (each its own), half to the
    // one other page of the folder.
    WriteFile(folder + "/other.html", "<p>otra");
    std::string html = "<html><body>";
    for (int i = 0; i < links; ++i)
        html += i % 2 ? "<a href=\"other.html\">p" + std::to_string(i) + "</a> "
                      : "<a href=\"http://example.org/" + std::to_string(i) + "\">w" + std::to_string(i) + "</a> ";
    html += "</body></html>";
    WriteFile(folder + "/links.html", html);
    {
        TNXHset book;
        const double took = TimeImport((folder + "/links.html").toStdString(), book);
        const int web = book.LiveObjectCount(T(TOggettiHel::internetLink));
        const int local = book.LiveObjectCount(T(TOggettiHel::speclink));
        if (took < 0 || web < links / 2 || local < links / 2) {
            std::printf("link page check failed: %d web links, %d page links of %d\n", web, local, links);
            return 1;
        }
        std::printf("page of %d links: %.3f s  [goal: under 5 s for 50,000 links]\n", links, took);
    }

    // A page of tables of one cell each.
    html = "<html><body>";
    for (int i = 0; i < tables; ++i)
        html += "<table><tr><td>c" + std::to_string(i) + "</td></tr></table>";
    html += "</body></html>";
    WriteFile(folder + "/tables.html", html);
    {
        TNXHset book;
        const double took = TimeImport((folder + "/tables.html").toStdString(), book);
        const int made = book.LiveObjectCount(T(TOggettiHel::tabellaHtml));
        if (took < 0 || made < tables) {
            std::printf("table page check failed: %d tables of %d\n", made, tables);
            return 1;
        }
        std::printf("page of %d tables: %.3f s  [goal: under 5 s for 100,000 tables]\n", tables, took);
    }

    // A site whose every page links to every page.
    const QString site = folder + "/site";
    QDir().mkpath(site);
    std::string body;
    for (int j = 0; j < pages; ++j)
        body += "<a href=\"p" + std::to_string(j) + ".html\">" + std::to_string(j) + "</a>\n";
    for (int i = 0; i < pages; ++i)
        WriteFile(site + "/p" + QString::number(i) + ".html", body);
    std::vector<std::string> files;
    const auto t0 = std::chrono::steady_clock::now();
    TNXHtoHtml::CollectLinkedFiles((site + "/p0.html").toStdString(), files, nullptr, 2);
    const double collect = Since(t0);
    if (static_cast<int>(files.size()) != pages - 1) {
        std::printf("collection check failed: %zu files of %d\n", files.size(), pages - 1);
        return 1;
    }
    std::printf("pages reached over two levels, %d pages of %d links: %.3f s  [goal: under 1 s for 1,000 x 1,000]\n",
                pages, pages, collect);
    return 0;
}
