// The project (.HPJ) and contents (.CNT) files of a WinHelp export.
#include "convert/uNXHtortf.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHexp_help.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <algorithm>

namespace {

using convtext::kCrLf;

// Cuts at the last dot, so a base name "manual.v2.cnt" with ".hlp" gives "manual.v2.hlp"; a name
// without a dot simply gains the extension.
std::string WithExtension(const std::string& path, const std::string& extension)
{
    const std::string base = BookText::BaseName(path);
    const size_t dot = base.rfind('.');
    return (dot == std::string::npos ? base : base.substr(0, dot)) + extension;
}

using convtext::Contains;

} // namespace

// Builds the whole project in memory and creates the file after the last line, so without a linked
// book no file appears. The page indexes in `pages` become the map's numbers.
void TNXHtortf::WriteHelpProject(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += kCrLf;
    };
    line("[OPTIONS]");
    // The cut counts the six characters of "TITLE=" too, which leaves at most 79 bytes for the
    // title itself.
    line(("TITLE=" + book->Header().Get(BookHdr::Title)).substr(0, 85));
    const int32_t cover = book->GetCoverPageId();
    if (cover >= 0) {
        TNXHoggetto* page = book->FindObjectById(cover);
        // A cover index whose object is gone still yields a context string, made from the index
        // alone.
        line("CONTENTS=" + (page ? ContextString(*page) : ContextString(std::string(), IdIndex(cover))));
        std::string citation = "CITATION=Built with Brightmoor Vorta ";
        citation += kMakerAddress;
        line(citation);
        line("");
    }
    line("[WINDOWS]");
    for (const std::string& name : WindowNames)
        line(name + "=\"\",(0,0,512,512),,,,2");
    line("[MAP]");
    for (int32_t index : pages) {
        // An index with no HTML text object is left out of the map. The names come from
        // ContextString, as in the contents file, so both files refer to a topic in the same way.
        TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), index);
        if (page)
            line(ContextString(*page) + " " + std::to_string(index));
    }
    line("");
    line("[FILES]");
    line(BookText::BaseName(ExportFileName()));
    line("[CONFIG]");
    line("BROWSEBUTTONS()");
    TFileStream file(fileName, TFileStream::fmCreate);
    file.WriteBytes(out);
}

void TNXHtortf::WriteHelpContents(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::vector<TChapterNode> nodes = ReadChapterTree(*book);
    // A book without a chapter tree gets no contents file at all.
    if (nodes.empty())
        return;

    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += kCrLf;
    };
    line(":Base " + CleanHelpText(WithExtension(fileName, ".hlp")));
    line(":Title " + CleanHelpText(book->Header().Get(BookHdr::Title)));
    for (const TChapterNode& node : nodes) {
        // Id is either the chapter marker or a page index, so the marker must be tested before Id
        // is used to look up a page.
        if (node.Id == TChapterNode::kChapter) {
            line(node.LevelText + " " + CleanHelpText(node.Caption));
        } else if (Contains(pages, node.Id)) {
            // Pages outside this export are skipped, as their entries would point to topics the
            // help file lacks. The text before "=" is what the reader sees, the text after it is
            // the topic's context string.
            TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), node.Id);
            if (page)
                line(node.LevelText + " " + CleanHelpText(page->GetName()) + "=" + ContextString(*page));
        }
    }
    TFileStream file(fileName, TFileStream::fmCreate);
    file.WriteBytes(out);
}

// The result is false in every case, so a caller can return it directly as the outcome of the
// compile step.
bool ReportNoWinHelpCompiler(const std::string& projectFile)
{
    BookServices::Messages().ShowInfo("No hay ningún compilador de WinHelp instalado. El proyecto queda en " +
                                      projectFile);
    return false;
}
