// Times a search of a generated tree of 100,000 files (1,000 folders of
// 100, ten deep at most) for "*.nxh", next to `find -iname '*.nxh'` on the
// same tree in the same run. The two lists are compared first: a wrong
// list is not timed.
//   bench_findfile [folder] [files]
// Goal: within twice find's time.
#include "dialogs/uFindFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Folders f0..f(n/100), each under the one ten before it; every tenth file
// is a book.
void MakeTree(const std::string& root, int files)
{
    const int folders = std::max(1, files / 100);
    std::vector<std::string> paths(folders);
    for (int f = 0; f < folders; ++f) {
        paths[f] = (f < 10 ? root : paths[f - 10]) + "/f" + std::to_string(f);
        mkdir(paths[f].c_str(), 0755);
        for (int i = 0; i < 100; ++i) {
            const std::string name = paths[f] + "/file" + std::to_string(i) + (i % 10 == 0 ? ".NXH" : ".txt");
            std::ofstream(name) << 'x';
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    const std::string root = argc > 1 ? argv[1] : scratch.path().toStdString();
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    MakeTree(root, files);

    TFindFile find;
    find.Directory = root;
    find.Filter = "*.nxh";
    find.Recurse = true;
    // Warm the caches once, then time.
    find.Execute();
    auto t = std::chrono::steady_clock::now();
    find.Execute();
    const double ours = Since(t);

    const QString findProgram = QStandardPaths::findExecutable("find");
    if (findProgram.isEmpty()) {
        std::printf("findfile: %zu found in %.3f s (find is not installed: nothing to compare)\n", find.Files.size(), ours);
        return 0;
    }
    QProcess process;
    t = std::chrono::steady_clock::now();
    process.start(findProgram, {QString::fromStdString(root), "-iname", "*.nxh"});
    process.waitForFinished(-1);
    const double theirs = Since(t);
    std::vector<std::string> listed;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            listed.push_back(line.toStdString());
    std::vector<std::string> mine = find.Files;
    std::sort(listed.begin(), listed.end());
    std::sort(mine.begin(), mine.end());
    if (mine != listed) {
        std::printf("findfile: the lists differ (%zu found, find lists %zu)\n", mine.size(), listed.size());
        return 1;
    }
    std::printf("findfile: %zu found in %.3f s; find -iname: %.3f s; ratio %.2f (goal: within 2)\n", mine.size(), ours,
                theirs, theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
