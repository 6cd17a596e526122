// The project (.HPJ) and contents (.CNT) files of a WinHelp export.
#include "convert/uNXHtortf.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtoTxt.h"
#include "platform/Streams.h"

#include <algorithm>

namespace {

constexpr const char* kCrLf = "\r\n";

// Contents texts lose every double quote, "=" and ">".
std::string CleanHelpText(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '"' && c != '=' && c != '>')
            out += c;
    return out;
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    const std::string base = BookText::BaseName(path);
    const size_t dot = base.rfind('.');
    return (dot == std::string::npos ? base : base.substr(0, dot)) + extension;
}

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The decimal number at the start of the text; `fallback` when there is none.
int32_t LeadingNumber(const std::string& text, int32_t fallback)
{
    try {
        size_t used = 0;
        const long v = std::stol(text, &used, 10);
        return used == text.size() ? static_cast<int32_t>(v) : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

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
    line(("TITLE=" + book->Header().Get(BookHdr::Title)).substr(0, 85));
    const int32_t cover = book->GetCoverPageId();
    if (cover >= 0) {
        TNXHoggetto* page = book->FindObjectById(cover);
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
    TNXHoggetto* tree = book ? book->GetChapterTreeObject() : nullptr;
    if (!tree)
        return;
    std::string data = tree->ReadDataBytes();
    data.erase(std::remove(data.begin(), data.end(), '\0'), data.end());
    if (data.empty())
        return;

    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += kCrLf;
    };
    line(":Base " + CleanHelpText(WithExtension(fileName, ".hlp")));
    line(":Title " + CleanHelpText(book->Header().Get(BookHdr::Title)));
    std::string level = "1";
    int32_t id = -2;
    for (const std::string& node : SplitTextLines(data)) {
        std::string title = "error decoding nodes";
        if (!node.empty() && node[0] == 'a') {
            const size_t c1 = node.find(',', 1);
            const size_t c2 = c1 == std::string::npos ? std::string::npos : node.find(',', c1 + 1);
            level = node.substr(1, c1 == std::string::npos ? std::string::npos : c1 - 1);
            const std::string idText =
                c1 == std::string::npos ? std::string() : node.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
            id = LeadingNumber(idText, 1);
            title = c2 == std::string::npos ? std::string() : node.substr(c2 + 1);
        }
        if (id == -3) {
            line(level + " " + CleanHelpText(title));
        } else if (Contains(pages, id)) {
            TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), id);
            if (page)
                line(level + " " + CleanHelpText(page->GetName()) + "=" + ContextString(*page));
        }
    }
    TFileStream file(fileName, TFileStream::fmCreate);
    file.WriteBytes(out);
}

bool StartWinHelpCompiler(const std::string& projectFile)
{
    BookServices::Messages().ShowInfo("No hay ningún compilador de WinHelp instalado. El proyecto queda en " +
                                      projectFile);
    return false;
}
