// The help projects written beside an exported site: the HTML Help
// contents, index and project files, and the four files of a JavaHelp set.
#include "convert/uNXHtoHtml.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHexp_help.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

using convtext::kCrLf;

using convtext::Contains;

// Null stands for both a missing and a freed page, so one test covers the two cases.
TNXHoggetto* LivePage(TNXHset& book, int32_t index)
{
    TNXHoggetto* page = book.FindObject(T(TOggettiHel::testoHtml), index);
    return page && !page->IsFree() ? page : nullptr;
}

std::string WithoutExtension(const std::string& name)
{
    // A dot before the last slash belongs to a folder, not to an extension: "a.b/page" stays
    // whole, while "a.b/page.htm" becomes "a.b/page".
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
}

// A file name without folder, its extension replaced.
std::string BaseWithExtension(const std::string& path, const std::string& extension)
{
    return WithoutExtension(BookText::BaseName(path)) + extension;
}

// Text for one line of the project file: no control character may end it.
std::string LineValue(const std::string& text)
{
    std::string out;
    // The cast matters where char is signed: bytes above 127 would be negative there and would be
    // dropped with the control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32)
            out += c;
    return out;
}

// Gathers a file's text in memory and writes it in one go. Nothing reaches the disk before SaveTo,
// so a writer that returns early leaves an existing file as it was. Write adds the text as it is,
// Line adds a line end after it.
class TLines {
public:
    void Write(const std::string& text) { m_text += text; }
    void Line(const std::string& text)
    {
        m_text += text;
        m_text += kCrLf;
    }
    void SaveTo(const std::string& fileName) const
    {
        TFileStream file(fileName, TFileStream::fmCreate);
        file.WriteBytes(m_text);
    }

private:
    std::string m_text;
};

// Brings its own line end, so callers append the next line of the head directly.
std::string GeneratorLine()
{
    std::string line = "    <meta name=\"generator\" content=\"";
    line += kMakerAddress;
    line += " Tomescribe\"/>\r\n";
    return line;
}

std::string HelpIndent(int level)
{
    // Level 1 gives 6 blanks, level 3 gives 10. A negative level counts as 0; without that, the
    // cast to size_t would ask for an enormous string.
    return std::string(4 + 2 * static_cast<size_t>(std::max(level, 0)), ' ');
}

// The start of a JavaHelp file: its XML declaration and document type.
std::string JavaHelpHeader(const std::string& root, const std::string& publicId, const std::string& systemId)
{
    return "<?xml version='1.0' encoding='UTF-8' ?>\n<!DOCTYPE " + root + "\n  PUBLIC \"" + publicId +
           "\"\n         \"" + systemId + "\">\n\n";
}

} // namespace

// --- HTML Help ----------------------------------------------------------------

void TNXHtoHtml::WriteHtmlHelpContents(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::vector<TChapterNode> nodes = ReadChapterTree(*book);
    // A book without chapter nodes gets no contents file.
    if (nodes.empty())
        return;
    const std::string folder = BookText::FolderOf(fileName);
    TLines out;
    TNXHoggetto* cover = LivePage(*book, book->GetCoverPageId());
    out.Line("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<html>\r\n  <head>\r\n" + GeneratorLine() +
             "    <!-- Sitemap 1.0 -->\r\n  </head>\r\n<body>\r\n  <object type=\"text/site properties\">\r\n"
             "    <param name=\"FrameName\" value=\"right\">\r\n"
             "    <param name=\"Window Styles\" value=\"0x800025\">\r\n"
             "    <param name=\"comment\" value=\"title:" +
             HtmlAttributeValue(CleanHelpText(book->Header().Get(BookHdr::Title))) +
             "\">\r\n    <param name=\"comment\" value=\"base:" + HtmlAttributeValue(ObjectFileName(cover, 0)) +
             "\">\r\n  </object>\r\n  <ul>\r\n");

    // Every list opened below the top one, with the indent it was opened at
    // and the level it holds; a node at a lower level closes each list
    // deeper than itself, and the end closes all.
    struct TOpenList {
        // The level of the nodes in this list, compared with later nodes to decide when it ends.
        int level;
        // The indent its opening tag was written with, reused so that the closing tag lines up.
        std::string indent;
    };
    std::vector<TOpenList> open;
    // The list opened in the head above holds level 1, so a first node at level 1 opens no further
    // list.
    int previous = 1;
    std::string indent;
    for (const TChapterNode& node : nodes) {
        // A skipped node leaves the previous level alone and so has no effect on the nesting.
        if (node.Id == TChapterNode::kSkipped)
            continue;
        const int level = node.Level;
        // A step down opens a single list however many levels it jumps: from 1 to 3 there is one
        // new list, recorded with level 3. The indent is still that of the node before, which is
        // why it is updated only afterwards.
        if (previous < level) {
            out.Line(indent + "<ul>");
            open.push_back({level, indent});
        }
        indent = HelpIndent(level);
        // Lists at the node's own level stay open, as the node belongs in them. With lists of
        // levels 2 and 4 open, a node at level 3 closes the second and goes into the first.
        while (!open.empty() && open.back().level > level) {
            out.Line(open.back().indent + "</ul>");
            open.pop_back();
        }
        // A chapter is a heading with a name and no file. A page is written only if it is among
        // the exported pages and still live.
        if (node.Id == TChapterNode::kChapter) {
            out.Line(indent + "<li><object type=\"text/sitemap\">\r\n" + indent +
                     "      <param name=\"Name\" value=\"" + HtmlAttributeValue(node.Caption) + "\">\r\n" + indent +
                     "    </object>");
        } else if (TNXHoggetto* page = Contains(pages, node.Id) ? LivePage(*book, node.Id) : nullptr) {
            out.Write(indent + "<li><object type=\"text/sitemap\">\r\n" + indent +
                      "      <param name=\"Name\" value=\"" + HtmlAttributeValue(page->GetName()) + "\">\r\n");
            // One entry can carry two "Local" lines, for the site page and its twin; a variant
            // whose file is not in the folder is left out.
            for (int variant : {0, 1}) {
                const std::string name = ObjectFileName(page, variant);
                if (ExportedFileExists(folder, name))
                    out.Write(indent + "      <param name=\"Local\" value=\"" + HtmlAttributeValue(name) + "\">\r\n");
            }
            out.Line(indent + "    </object>");
        }
        // This also runs for a page that wrote no entry, so its level still counts for the nodes
        // that follow.
        previous = level;
    }
    // Innermost list first, so that the end tags mirror the start tags.
    for (auto list = open.rbegin(); list != open.rend(); ++list)
        out.Line(list->indent + "</ul>");
    out.Line("  </ul></body>\r\n</html>\r\n");
    out.SaveTo(fileName);
}

void TNXHtoHtml::WriteHtmlHelpIndex(const std::string& fileName, const std::vector<int32_t>& pages,
                                    bool withTitles)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::string folder = BookText::FolderOf(fileName);
    TLines out;
    out.Line("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<html>\r\n  <head>\r\n" + GeneratorLine() +
             "    <!-- Sitemap 1.0 -->\r\n  </head>\r\n<body>\r\n  <object type=\"text/site properties\">\r\n"
             "    <param name=\"FrameName\" value=\"right\">\r\n");
    out.Line("  </OBJECT>\r\n  <UL>\r\n");

    // One index entry per keyword, with a "Name" and "Local" pair inside it for each page found.
    // The first "Name" is the keyword itself, the later ones are the topics offered for it.
    for (TNXHoggetto* keyword : SortedKeywords(*book)) {
        out.Line("\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t<param name=\"Name\" value=\"" +
                 HtmlAttributeValue(keyword->GetName()) + "\">");
        const int count = book->ObjectCount(T(TOggettiHel::testoHtml));
        for (int32_t index = 0; index < count; ++index) {
            TNXHoggetto* page = LivePage(*book, index);
            // A page counts only if it is live, among the exported pages and carries the keyword.
            // The loop runs over the book's indexes, so topics come in the book's order and not in
            // that of the page list.
            if (!page || !Contains(pages, index) || !PageCarriesKeyword(*page, keyword->Index()))
                continue;
            const std::string name = ObjectFileName(page, 0);
            if (!ExportedFileExists(folder, name))
                continue;
            out.Line("\t\t<param name=\"Name\" value=\"" + HtmlAttributeValue(page->GetName()) +
                     "\">\r\n\t\t<param name=\"Local\" value=\"" + HtmlAttributeValue(name) + "\">");
        }
        out.Line("\t</OBJECT>\r\n");
    }

    // Page titles are added after the keywords as entries of their own, sorted among themselves
    // and not merged into the keyword order.
    if (withTitles) {
        std::vector<TNXHoggetto*> titled;
        const int count = book->ObjectCount(T(TOggettiHel::testoHtml));
        for (int32_t index = 0; index < count; ++index)
            if (TNXHoggetto* page = LivePage(*book, index))
                titled.push_back(page);
        // Titles are compared in lower case; pages whose titles then match keep their index order,
        // which makes the output repeatable.
        std::stable_sort(titled.begin(), titled.end(), [](const TNXHoggetto* a, const TNXHoggetto* b) {
            return BookText::Lower(a->GetName()) < BookText::Lower(b->GetName());
        });
        for (TNXHoggetto* page : titled) {
            const std::string title = HtmlAttributeValue(page->GetName());
            const std::string name = ObjectFileName(page, 0);
            // The title appears twice because the first "Name" is the index word and the second
            // the topic it leads to.
            std::string entry = "\t<LI> <OBJECT type=\"text/sitemap\">\r\n\t\t<param name=\"Name\" value=\"" + title +
                                "\">\r\n\t\t<param name=\"Name\" value=\"" + title + "\">\r\n";
            if (ExportedFileExists(folder, name))
                entry += "\t\t<param name=\"Local\" value=\"" + HtmlAttributeValue(name) + "\">\r\n";
            out.Line(entry + "\t</OBJECT>");
        }
    }
    out.Line("  </ul></body>\r\n</html>\r\n");
    out.SaveTo(fileName);
}

void TNXHtoHtml::WriteHtmlHelpProject(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::string folder = BookText::FolderOf(fileName);
    const std::string base = BookText::BaseName(fileName);
    TNXHoggetto* cover = LivePage(*book, book->GetCoverPageId());
    // The cast to 16 bits limits the number to four hex digits, so it fits the buffer with its
    // closing zero: 1033 becomes "0409".
    char language[8];
    std::snprintf(language, sizeof language, "%04X", static_cast<unsigned>(static_cast<uint16_t>(
                                                         book->Header().Get(BookHdr::Language))));
    TLines out;
    std::string comment = "; This help file was created with Tomescribe\r\n; Tomescribe\r\n; ";
    comment += kMakerAddress;
    out.Write(comment);
    // The companion files are named after the project file: "manual.hhp" names "manual.chm",
    // "manual.hhc" and "manual.hhk", and the log becomes "manualLOGFILE.txt" since its ending has
    // no dot. The contents and index files therefore have to be saved under these names to be
    // found.
    out.Write("\r\n\r\n[OPTIONS]\r\nAuto Index=Yes\r\nCompatibility=1.0\r\nCompiled file=" +
              BaseWithExtension(base, ".chm") + "\r\nContents file=" + BaseWithExtension(base, ".hhc") +
              "\r\nDefault topic=" + LineValue(ObjectFileName(cover, 0)) +
              "\r\nDisplay compile progress=No\r\nError log file=" + BaseWithExtension(base, "LOGFILE.txt") +
              "\r\nFull-text search=Yes\r\nIndex file=" + BaseWithExtension(base, ".hhk") + "\r\nLanguage=0x" +
              language + "\r\nTitle=" + LineValue(book->Header().Get(BookHdr::Title)) +
              "\r\nBinary TOC=No\r\nBinary Index=Yes\r\nDefault Font=\r\nCreate CHI file=No\r\n\r\n[FILES]\r\n");

    // The files of the pages, site page then twin, where they were written.
    struct TTopic {
        // The file name relative to the project's folder; without its extension it is also the
        // symbol used in the alias and map sections.
        std::string name;
        // The context number that a calling program passes to open the page.
        int32_t number;
    };
    // Kept apart so that the alias and map sections list the site pages before the twins, while
    // the file section has a page's two files next to each other.
    std::vector<TTopic> sitePages, twins;
    for (int32_t index : pages) {
        TNXHoggetto* page = LivePage(*book, index);
        for (int variant : {0, 1}) {
            const std::string name = LineValue(ObjectFileName(page, variant));
            // Only files present in the folder are listed, and since the topic lists are filled
            // after this test, the alias and map sections name no others.
            if (!ExportedFileExists(folder, name))
                continue;
            out.Line(name);
            // A twin's context number is the page index plus $1000000.
            (variant == 0 ? sitePages : twins).push_back({name, variant == 0 ? index : index + 0x1000000});
        }
    }
    // A context number reaches its page through an alias of its name.
    out.Line("\r\n[ALIAS]");
    // For "intro.htm" the line is "intro=intro.htm". The symbol on the left must be the same as in
    // the map section, so both are made by the same call.
    for (const auto* list : {&sitePages, &twins})
        for (const TTopic& topic : *list)
            out.Line(WithoutExtension(topic.name) + "=" + topic.name);
    out.Line("\r\n\r\n;use the Context Identifiers below (the numbers) to call\r\n;a page for Context-Sensitive Help\r\n"
             "[MAP]");
    // A page with index 5 gets the number 5 and its twin 16777221, so the two ranges stay apart
    // for indexes below $1000000.
    for (const auto* list : {&sitePages, &twins})
        for (const TTopic& topic : *list)
            out.Line("#define " + WithoutExtension(topic.name) + " " + std::to_string(topic.number));
    out.SaveTo(fileName);
}

// --- JavaHelp ------------------------------------------------------------------

void TNXHtoHtml::WriteJavaHelpSet(const std::string& fileName)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    // The header declares UTF-8, so texts from the book are converted from the export character
    // set before they are escaped and written.
    const std::string charSet = ExportCharSet();
    TLines out;
    out.Write(JavaHelpHeader("helpset", "-//Sun Microsystems Inc.//DTD JavaHelp HelpSet Version 1.0//EN",
                             "http://java.sun.com/products/javahelp/helpset_1_0.dtd") +
              "<helpset version=\"1.0\">\r\n");
    out.Line("<title>" + HtmlTextValue(WholeTextToUtf8(book->Header().Get(BookHdr::Title), charSet)) + "</title>");
    // The home ID has to match a target in the map file. Both are the page's file name without
    // extension, so a change to one must be made in the other.
    const std::string home = WithoutExtension(ObjectFileName(LivePage(*book, book->GetCoverPageId()), 0));
    // The names Map.jhm, TOC.xml and Index.xml are fixed here, and the three writers below save
    // under the same names.
    out.Line("  <maps>\r\n    <mapref location=\"Map.jhm\"/>\r\n    <homeID>" +
             HtmlTextValue(WholeTextToUtf8(home, charSet)) +
             "</homeID>\r\n  </maps>\r\n  <view>\r\n    <name>TOC</name>\r\n    <label>TOC</label>\r\n"
             "    <type>javax.help.TOCView</type>\r\n    <data>TOC.xml</data>\r\n  </view>\r\n       <view>\r\n"
             "            <name>Index</name>\r\n            <label>Index</label>\r\n"
             "            <type>javax.help.IndexView</type>\r\n            <data>Index.xml</data>\r\n"
             "       </view>\r\n</helpset>");
    out.SaveTo(fileName);
}

void TNXHtoHtml::WriteJavaHelpMap(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::string charSet = ExportCharSet();
    TLines out;
    out.Write(JavaHelpHeader("map", "-//Sun Microsystems Inc.//DTD JavaHelp Map Version 1.0//EN",
                             "http://java.sun.com/products/javahelp/map_1_0.dtd") +
              "<map version=\"1.0\">\r\n\r\n");
    for (int32_t index : pages) {
        TNXHoggetto* page = LivePage(*book, index);
        // The twin's entry comes before the site page's. An empty name means there is nothing to
        // map; whether the file exists is not tested here.
        for (int variant : {1, 0}) {
            const std::string name = ObjectFileName(page, variant);
            if (name.empty())
                continue;
            // The target is an identifier and keeps the plain name, while the url is
            // percent-encoded.
            out.Line("  <mapID target=\"" + HtmlAttributeValue(WholeTextToUtf8(WithoutExtension(name), charSet)) +
                     "\" url=\"" + HtmlAttributeValue(WholeTextToUtf8(PercentEncodedName(name), charSet)) + "\" />");
        }
    }
    out.Line("</map>");
    // Only the folder of the given name is used; the file's own name is the one the help set
    // refers to.
    out.SaveTo(BookText::FolderOf(fileName) + "Map.jhm");
}

void TNXHtoHtml::WriteJavaHelpIndex(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::string charSet = ExportCharSet();
    TLines out;
    out.Write(JavaHelpHeader("index", "-//Sun Microsystems Inc.//DTD JavaHelp Index Version 1.0//EN",
                             "http://java.sun.com/products/javahelp/index_1_0.dtd") +
              "<index version=\"1.0\">\r\n\r\n");
    const int count = book->ObjectCount(T(TOggettiHel::testoHtml));
    for (TNXHoggetto* keyword : SortedKeywords(*book)) {
        const std::string text = HtmlAttributeValue(WholeTextToUtf8(keyword->GetName(), charSet));
        // A line is written per pair of keyword and page, so a keyword carried by three pages
        // gives three items with the same text and different targets.
        for (int32_t index = 0; index < count; ++index) {
            TNXHoggetto* page = LivePage(*book, index);
            if (!page || !Contains(pages, index) || !PageCarriesKeyword(*page, keyword->Index()))
                continue;
            // The same form of identifier as in the map, taken from the site page and not from the
            // twin.
            const std::string id = WithoutExtension(ObjectFileName(page, 0));
            out.Line("  <indexitem target=\"" + HtmlAttributeValue(WholeTextToUtf8(id, charSet)) + "\" text=\"" +
                     text + "\"/>");
        }
    }
    out.Line("</index>");
    out.SaveTo(BookText::FolderOf(fileName) + "Index.xml");
}

void TNXHtoHtml::WriteJavaHelpToc(const std::string& fileName, const std::vector<int32_t>& pages)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::vector<TChapterNode> nodes = ReadChapterTree(*book);
    if (nodes.empty())
        return;
    const std::string charSet = ExportCharSet();
    TLines out;
    out.Write(JavaHelpHeader("toc", "-//Sun Microsystems Inc.//DTD JavaHelp TOC Version 1.0//EN",
                             "http://java.sun.com/products/javahelp/toc_1_0.dtd") +
              "<toc version=\"1.0\">\r\n\r\n");
    // The levels of the chapters still open: a node ends every chapter at
    // its own level or deeper, and the end closes the rest.
    std::vector<int> open;
    // Differs from the HTML Help contents in that an equal level closes too, because here an open
    // element is a chapter and not a list. With chapters at levels 1 and 2 open, a node at level 2
    // ends the second and a node at level 1 ends both.
    auto closeFrom = [&](int level) {
        while (!open.empty() && open.back() >= level) {
            out.Line(HelpIndent(open.back()) + "</tocitem>");
            open.pop_back();
        }
    };
    for (const TChapterNode& node : nodes) {
        if (node.Id == TChapterNode::kSkipped)
            continue;
        const int level = node.Level;
        const std::string indent = HelpIndent(level);
        // Runs before the node is written, and for pages as well: a page belongs to a chapter only
        // if its level is deeper than the chapter's.
        closeFrom(level);
        if (node.Id == TChapterNode::kChapter) {
            out.Line(indent + "<tocitem text=\"" + HtmlAttributeValue(WholeTextToUtf8(node.Caption, charSet)) +
                     "\">");
            // Only chapters are remembered, since a page's element closes itself.
            open.push_back(level);
        } else if (TNXHoggetto* page = Contains(pages, node.Id) ? LivePage(*book, node.Id) : nullptr) {
            const std::string id = WithoutExtension(ObjectFileName(page, 0));
            out.Line(indent + "<tocitem target=\"" + HtmlAttributeValue(WholeTextToUtf8(id, charSet)) + "\" text=\"" +
                     HtmlAttributeValue(WholeTextToUtf8(page->GetName(), charSet)) + "\"/>");
        }
    }
    // No level is below the smallest int, so this closes whatever chapters are left.
    closeFrom(std::numeric_limits<int>::min());
    out.Line("</toc>");
    out.SaveTo(BookText::FolderOf(fileName) + "TOC.xml");
}
