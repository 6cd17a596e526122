// Writes the examples book that the program opens at its first start. The
// build runs it for the file beside the program; a file that is already
// there is left as it is, so that what a user changed in it stays.
#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHfile.h"
#include "book/uNXHset.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-book <file.nxh>\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(file))
        return 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    QDir().mkpath(QFileInfo(file).absolutePath());
    TNXHset book;
    BuildExamplesBook(book);
    if (!SaveBook(book, argv[1], 2, false)) {
        for (const std::string& line : book.ErrorList())
            std::fprintf(stderr, "%s\n", platform::CodePageToUtf8(line, 1252).c_str());
        return 1;
    }
    return 0;
}
