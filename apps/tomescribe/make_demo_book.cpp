// Writes the small demo book that `scripts/tome run` opens.
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/CodePage.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-book <file.nxh>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, platform::Utf8ToCodePage("Libro de demostración", 1252));
    for (const char* title : {"Portada", "Capítulo 1", "Capítulo 2"}) {
        if (TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml))
            page->Rec().Set(RecPage::Title, platform::Utf8ToCodePage(title, 1252));
    }
    if (!SaveBook(book, argv[1], 2, false)) {
        for (const std::string& line : book.ErrorList())
            std::fprintf(stderr, "%s\n", platform::CodePageToUtf8(line, 1252).c_str());
        return 1;
    }
    return 0;
}
