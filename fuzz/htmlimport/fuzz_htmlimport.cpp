// Feeds arbitrary bytes to the HTML import: the character set they declare
// into a book's code page, then the reading of the text into a page's
// markup and objects, once plainly and once as a preview that skips tables
// and keeps scripts. Reading must end without a fault whatever the bytes
// are, and the markup must begin with a paragraph. The page "lies" in a
// folder of its own that holds a picture and a style sheet, so that
// references are followed too. Seeds: corpus/ holds a few pages.
//   fuzz_htmlimport fuzz/htmlimport/corpus
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uHtmlImport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }
};

QuietMessages g_messages;
std::string g_page;

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void Read(const std::string& bytes, bool preview)
{
    TNXHset book;
    book.NewBook();
    const std::string text = HtmlTextInCodePage(bytes, book.GetCharSet(), BookCodePage(&book));
    THtmlImportOptions options;
    options.Preview = preview;
    options.SkipTables = preview;
    options.KeepScripts = preview;
    THtmlImport run(book, g_page, options);
    run.Parse(text);
    if (run.Markup().compare(0, 4, "<Z S") != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    BookServices::SetMessages(&g_messages);
    static QTemporaryDir folder;
    const QString root = folder.path();
    QDir().mkpath(root + "/site");
    Write(root + "/site/a.gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00"
                                           "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                           35));
    Write(root + "/site/s.css", "/* x */\n/* Nombre */\ndiv.s1 { font-size:12pt; color:#FF0000 }\na.s1 { color:#00FF00 }\n");
    Write(root + "/site/b.htm", "<p>b");
    g_page = (root + "/site/page.htm").toStdString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 200000)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Read(bytes, false);
    Read(bytes, true);
    return 0;
}
