// Feeds arbitrary bytes to the RTF reader three ways: the head and the body
// read into pages of a fresh book, the same with a page cut every three
// paragraphs at headings and as WinHelp topics, and as pasted data into the
// clipboard object stream. Reading must end without a fault whatever the
// bytes are. Seeds: corpus/ holds a few documents.
//   fuzz_rtf fuzz/rtf/corpus
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uNXHtortf.h"
#include "convert/uRtfPage.h"
#include "convert/uRtfRead.h"
#include "convert/uRtfHeader.h"
#include "platform/Streams.h"

#include <QGuiApplication>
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

} // namespace

// Leaks that the leak checker finds at exit inside third-party libraries:
// fontconfig keeps blocks of its configuration parse (reached from Qt's
// font database) that no call frees, and Qt's GUI library keeps its font
// cache (the font engines with their FreeType faces and HarfBuzz data) for
// the life of the process, the same after a hundred inputs or thousands.
// Entries name libraries only, never a function of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libQt6Gui.so\n";
}

namespace {

void ReadPages(const std::string& bytes, bool winHelp, bool split)
{
    TNXHset book;
    TNXHtortf conv;
    conv.SetLinkedNXHset(&book);
    conv.WinHelpMode = winHelp;
    conv.SplitByTitles = split;
    conv.TitleLevel = 2;
    conv.ParagraphsPerPage = split ? 3 : 0;
    TRtfImp run(conv);
    TRtfInput in(bytes);
    if (!run.Header().ReadHeader(in))
        return;
    TRtfPage page(run);
    bool more = true;
    while (more) {
        SkipLineBreaks(in);
        page.PageParagraphs = 0;
        more = page.ReadPage(in, 0);
        page.StorePage();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    BookServices::SetMessages(&g_messages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 200000)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadPages(bytes, false, false);
    ReadPages(bytes, true, true);
    TNXHset book;
    TNXHtortf conv;
    conv.SetLinkedNXHset(&book);
    TMemoryStream dest;
    conv.ImportToClipboardStream(bytes, dest, 0, 0);
    return 0;
}
