// Fills the export file list of a 5,000-page book whose export folder holds
// an earlier export of the whole site (pages and frame-free twins), and
// prints the time of the fill. The list is checked first: a wrong list is
// not timed.
//   bench_exportlist [folder] [pages]
// Goal: the list fills in under 0.5 s.
#include "bench/export/SiteBook.h"
#include "convert/uNXHexp_list.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/uMsgDir.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace sitebench;

namespace {

constexpr const char* kGoal = "goal: under 0.5 s";

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
    const int pages = argc > 2 ? std::atoi(argv[2]) : 5000;

    TNXHset book;
    std::vector<int32_t> indexes;
    size_t textBytes = 0;
    MakeSiteBook(book, folder, pages, indexes, textBytes);
    TNXHtoHtml conv;
    conv.SetLinkedNXHset(&book);
    conv.SetExportPath(folder + "/site");
    conv.ExportPages(indexes); // the earlier export
    // Frame-free twins of every page, as a site with frames leaves them.
    for (int32_t i : indexes) {
        const std::string twin = conv.ObjectFileName(book.FindObject(0, i), 1);
        if (!twin.empty())
            TFileStream(conv.ExportFilePath(twin), TFileStream::fmCreate).WriteBytes("<html></html>");
    }

    TNXHListHtmlToTx list;
    list.resize(800, 600);
    list.SetLinkedNXHtoHtml(&conv);
    list.SetListType(TKoListType::ltHtml);
    list.Reload(); // a first fill, checked
    if (list.Count() != pages + 2) {
        std::printf("list check failed: %d entries for %d pages\n", list.Count(), pages);
        return 1;
    }
    for (int r = 0; r < list.Count(); ++r) {
        if (list.Data(r) < 0)
            continue;
        const std::string file = list.SubItem(r, TNXHListHtmlToTx::colFile);
        const std::string size = list.SubItem(r, TNXHListHtmlToTx::colSize);
        if (file.empty() || size != std::to_string(FileSizeByName(conv.ExportPath() + file)) ||
            list.SubItem(r, TNXHListHtmlToTx::colFrameSize) != "13") {
            std::printf("list check failed: entry %d shows \"%s\" of %s bytes\n", r, file.c_str(), size.c_str());
            return 1;
        }
    }

    const auto t0 = std::chrono::steady_clock::now();
    list.Reload();
    const double fill = Since(t0);
    const auto files = QDir(QString::fromStdString(conv.ExportPath())).entryList(QDir::Files).size();
    std::printf("pages: %d, files in the folder: %lld\n", pages, static_cast<long long>(files));
    std::printf("export list fill: %.3f s  [%s: %s]\n", fill, kGoal, fill < 0.5 ? "met" : "NOT met");
    return 0;
}
