// The package of an e-book export: the OPF package file (Open eBook 1.0 or
// OPF 2.0) and its NCX table of contents. Every value is made UTF-8 and
// escaped for its place before it goes into the markup, so both files are
// UTF-8 throughout, attributes included.
#include "convert/uNXHtoHtml.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHexp_help.h"
#include "foundation/u3Utils_files.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace {

// E-book pages are written under their e-book names.
constexpr int kPageVariant = 3;
// Copied files are written under their data names.
constexpr int kFileVariant = 2;

// The manifest entry in WriteOpfPackage spells this name out literally as its href, so a change
// here has to be made there too.
constexpr const char* kNcxName = "toc.ncx";

// The extension is kept in lower case and without its dot, which is the form MediaTypeOf compares
// against; an entry written any other way would not match.
struct TMediaType {
    const char* extension;
    const char* type;
};
constexpr TMediaType kMediaTypes[] = {
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},         {"jpe", "image/jpeg"},
    {"gif", "image/gif"},         {"png", "image/png"},           {"svg", "image/svg+xml"},
    {"bmp", "image/bmp"},         {"tif", "image/tiff"},          {"tiff", "image/tiff"},
    {"wmf", "image/wmf"},         {"ico", "image/vnd.microsoft.icon"},
    {"css", "text/css"},          {"js", "application/javascript"},
    {"htm", "text/html"},         {"html", "text/html"},          {"xhtml", "application/xhtml+xml"},
    {"xml", "application/xml"},   {"txt", "text/plain"},          {"pdf", "application/pdf"},
    {"ncx", "application/x-dtbncx+xml"},
    {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},           {"mid", "audio/midi"},
    {"midi", "audio/midi"},       {"ogg", "audio/ogg"},           {"aac", "audio/aac"},
    {"m4a", "audio/mp4"},         {"wma", "audio/x-ms-wma"},
    {"mp4", "video/mp4"},         {"m4v", "video/mp4"},           {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},        {"avi", "video/x-msvideo"},     {"mov", "video/quicktime"},
    {"wmv", "video/x-ms-wmv"},    {"asf", "video/x-ms-asf"},      {"asx", "video/x-ms-asf"},
    {"webm", "video/webm"},       {"swf", "application/x-shockwave-flash"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},            {"woff", "font/woff"},
    {"zip", "application/zip"},
};

using convtext::Contains;

std::string Tabs(int level)
{
    // Level 0 gives one tab and level 2 gives three. A negative level still gives one, and the cap
    // of 64 keeps a very deep level from filling the file with tabs.
    return std::string(static_cast<size_t>(std::clamp(level + 1, 1, 64)), '\t');
}

// Lines "{key}={value}": the value of each key's first line.
std::map<std::string, std::string> KeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t eq = line.find('=');
        // The split is at the first "=", so "a=b=c" gives the key "a" and the value "b=c", and a
        // line without "=" is ignored. emplace does not overwrite, which is why the first line of
        // a key wins.
        if (eq != std::string::npos)
            values.emplace(line.substr(0, eq), line.substr(eq + 1));
        // A carriage return and line feed pair yields one empty line between the two characters;
        // it holds no "=" and so adds nothing.
        start = end + 1;
    }
    return values;
}

// Every line ends with a carriage return and a line feed.
std::string CrLfLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // The markup built below mixes both kinds of line end. A line feed that already follows a
        // carriage return is left alone, so "a\n" and "a\r\n" both come out as "a\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// The package and the table of contents are both saved through here, so the builders may write
// plain line feeds.
void SaveText(const std::string& path, const std::string& text)
{
    TFileStream file(path, TFileStream::fmCreate);
    file.WriteBytes(CrLfLines(text));
}

} // namespace

// The order of this list is the order of the elements in the package, and a key must match the
// text before "=" exactly, case included. A key ending in "]" becomes a contributor whose role is
// the code in the brackets; the others serve as element names themselves.
const std::vector<std::string>& OpfMetadataKeys()
{
    static const std::vector<std::string> keys{
        "subject", "description", "publisher", "contributor", "Adapter [adp]", "Annotator [ann]",
        "Arranger [arr]", "Artist [art]", "Associated name [asn]", "Author in quotations or text extracts [aqt]",
        "Author of afterword, colophon, etc. [aft]", "Author of introduction, etc. [aui]",
        "Bibliographic antecedent [ant]", "Book producer [bkp]", "Collaborator [clb]", "Commentator [cmm]",
        "Designer [dsr]", "Editor [edt]", "Illustrator [ill]", "Lyricist [lyr]", "Metadata contact [mdc]",
        "Musician [mus]", "Narrator [nrt]", "Photographer [pht]", "Printer [prt]", "Redactor [red]",
        "Reviewer [rev]", "Sponsor [spn]", "Thesis advisor [ths]", "Transcriber [trc]", "Translator [trl]", "type",
        "format", "source", "relation", "coverage"};
    return keys;
}

// The types "cover" and "toc" are absent because WriteOpfPackage writes those two references
// itself; adding them here could list them twice.
const std::vector<std::string>& OpfGuideTypes()
{
    static const std::vector<std::string> types{"title-page", "index", "glossary", "acknowledgements",
                                                "bibliography", "colophon", "copyright-page", "dedication",
                                                "epigraph", "foreword", "loi", "lot", "notes", "preface", "text"};
    return types;
}

// The extension is lower-cased and loses its dot before the lookup, so "Photo.JPG" is searched as
// "jpg" and gives "image/jpeg". A name without an extension, or with one the table lacks, falls
// through to the general binary type.
std::string MediaTypeOf(const std::string& fileName)
{
    std::string extension = BookText::Lower(BookText::Extension(BookText::BaseName(fileName)));
    if (!extension.empty())
        extension.erase(0, 1);
    for (const TMediaType& m : kMediaTypes)
        if (extension == m.extension)
            return m.type;
    return "application/octet-stream";
}

// The manifest and the spine both take their ids from here, which is what makes each itemref find
// its item. The cover is tested first, so a page that is both cover and summary gets the cover id
// in both places. Without a book the plain form is used, such as "page7".
std::string TNXHtoHtml::SpineItemId(int32_t page)
{
    TNXHset* book = LinkedNXHset();
    if (book && page == book->GetCoverPageId())
        return "html-cover-page";
    if (book && page == book->GetSummaryPageId())
        return "contents";
    return "page" + std::to_string(page);
}

// Goes through OpfMetadataKeys and not through the given text, so the output order is fixed,
// unknown keys are dropped and each key gives at most one element.
std::string TNXHtoHtml::MetadataElements(const std::string& text)
{
    const std::string charSet = ExportCharSet();
    const std::map<std::string, std::string> values = KeyValues(text);
    std::string out;
    for (const std::string& key : OpfMetadataKeys()) {
        const auto found = values.find(key);
        if (found == values.end() || found->second.empty())
            continue;
        const std::string value = HtmlTextValue(WholeTextToUtf8(found->second, charSet));
        // For "Editor [edt]" the bracket is at 7 and the size is 12, so the part taken starts at 8
        // and is 12 - 7 - 2 = 3 characters long: "edt".
        if (key.back() == ']') {
            const size_t open = key.rfind('[');
            out += "\t\t<dc:contributor opf:role=\"" + key.substr(open + 1, key.size() - open - 2) + "\" >" + value +
                   "</dc:contributor>\n";
        } else {
            out += "\t\t<dc:" + key + ">" + value + "</dc:" + key + ">\n";
        }
    }
    return out;
}

// Each value in the text is the decimal index of a page. A type is left out without any message
// when its value is no number, its page is not live or the page has no exported file, so one bad
// line does not stop the others.
std::string TNXHtoHtml::GuideReferences(const std::string& text, const std::string& folder)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return {};
    const std::string charSet = ExportCharSet();
    const std::map<std::string, std::string> values = KeyValues(text);
    std::string out;
    for (const std::string& type : OpfGuideTypes()) {
        const auto found = values.find(type);
        if (found == values.end())
            continue;
        int32_t index = -1;
        try {
            size_t used = 0;
            index = std::stoi(found->second, &used);
            // stoi stops at the first character that is no digit, so "12abc" would pass as 12.
            // Comparing the used length, 2, with the whole length, 5, rejects it; an empty or too
            // large number throws and is skipped below.
            if (used != found->second.size())
                continue;
        } catch (const std::exception&) {
            continue;
        }
        TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), index);
        if (!page || page->IsFree())
            continue;
        const std::string name = ObjectFileName(page, kPageVariant);
        if (!ExportedFileExists(folder, name))
            continue;
        // The name is percent-encoded as a URL first and escaped for the attribute last, so the
        // escaping applies to the finished href.
        out += "\t\t<reference type=\"" + type + "\" title=\"" +
               HtmlAttributeValue(WholeTextToUtf8(page->GetName(), charSet)) + "\" href=\"" +
               HtmlAttributeValue(WholeTextToUtf8(PercentEncodedName(name), charSet)) + "\"/>\n";
    }
    return out;
}

void TNXHtoHtml::WriteOpfPackage(const std::string& fileName, const std::vector<int32_t>& pages, int version,
                                 const std::vector<TNXHoggetto*>& files)
{
    TNXHset* book = LinkedNXHset();
    if (!book)
        return;
    const std::string folder = BookText::FolderOf(fileName);
    const std::string charSet = ExportCharSet();
    auto text = [&](const std::string& value) { return HtmlTextValue(WholeTextToUtf8(value, charSet)); };
    auto attribute = [&](const std::string& value) { return HtmlAttributeValue(WholeTextToUtf8(value, charSet)); };
    auto href = [&](const std::string& name) { return attribute(PercentEncodedName(name)); };
    // Page indexes come from the caller, the chapter tree and the book's settings, and any of them
    // may name a page that is gone or marked free; both cases become null here.
    auto livePage = [&](int32_t index) -> TNXHoggetto* {
        TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), index);
        return page && !page->IsFree() ? page : nullptr;
    };
    // The exported name of a page whose file is there; empty otherwise.
    auto pageFile = [&](int32_t index) {
        const std::string name = ObjectFileName(livePage(index), kPageVariant);
        return ExportedFileExists(folder, name) ? name : std::string();
    };
    // The uid is written twice, as the package's unique-identifier and as the id of the identifier
    // element, and the two must be equal because the first points to the second. The identifier is
    // the value itself.
    const std::string uid = attribute(OpfUid);
    const std::string identifier = text(OpfIdentifier);

    // Metadata.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    if (version == 0)
        out += "<package unique-identifier=\"" + uid +
               "\">\n\t<metadata>\n\t<dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.0/\" "
               "xmlns:oebpackage=\"http://openebook.org/namespaces/oeb-package/1.0/\" "
               "xmlns:opf=\"http://openebook.org/namespaces/oeb-package/1.0/\">\n\t\t<dc:Identifier id=\"" +
               uid + "\">" + identifier + "</dc:Identifier>\n";
    else
        out += "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"" + uid +
               "\">\n\t<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
               "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n\t\t<dc:identifier id=\"" +
               uid + "\" opf:scheme=\"ISBN\">" + identifier + "</dc:identifier>\n";
    // The cleaned and escaped title is kept because the NCX file repeats it as its docTitle.
    const std::string title = text(CleanHelpText(book->Header().Get(BookHdr::Title)));
    const std::string copyright = text(CleanHelpText(book->Header().Get(BookHdr::Copyright)));
    out += "\t\t<dc:title>" + title + "</dc:title>\n\t\t<dc:language>" + text(OpfLanguage) +
           "</dc:language>\n\t\t<dc:date>" + FormatDateTimeText("yyyy-mm-dd", QDateTime::currentDateTime()) +
           "</dc:date>\n\t\t<dc:rights>" + copyright + "</dc:rights>\n\t\t<dc:creator opf:role=\"aut\" >" +
           text(CleanHelpText(book->Header().Get(BookHdr::Author))) +
           "</dc:creator>\r\n\t\t<dc:contributor opf:role=\"oth\" >Tomescribe</dc:contributor>\r\n";
    if (version == 0)
        out += "\t\t<dc:copyrights>" + copyright + "</dc:copyrights>\n";
    out += MetadataElements(OpfMetadata);
    if (version == 0)
        out += "\t\t</dc-metadata>\n\t\t<x-metadata/>\n";
    const std::string coverImage = ObjectFileName(OpfCoverImage, kFileVariant);
    if (!coverImage.empty()) {
        out += "\t\t<meta name=\"cover\" content=\"cover-image\"/>\n";
        // The picture is saved only when the export folder does not hold it yet, so a copy already
        // exported is kept. This has to happen before the manifest, which looks for the file on
        // disk.
        const std::string path = ExportFilePath(coverImage);
        // A picture object keeps its data in its image.
        const TNXHoggetto* data = OpfCoverImage->Type() == T(TOggettiHel::immagineNew)
                                      ? OpfCoverImage->GetAuxObject()
                                      : OpfCoverImage;
        if (data && !ExportedFileExists(ExportPath(), coverImage)) {
            platform::makeFolderPath(BookText::FolderOf(path));
            data->SaveDataToFile(path);
        }
    }

    // Manifest: the table of contents, the cover picture, the pages, the
    // files, the style sheet and the script; each file once.
    out += "\t</metadata>\n\t<manifest>\n";
    // The tree drives both the spine order and the NCX file. With an empty tree useToc is off
    // whatever the option says, and ncx is off with it, so the package then names no table of
    // contents.
    const std::vector<TChapterNode> nodes = ReadChapterTree(*book);
    const bool useToc = OpfUseToc && !nodes.empty();
    const bool ncx = OpfNcx && useToc;
    if (ncx)
        out += "\t\t<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\" />\n";
    // Holds file names and not object ids, so two objects that are exported to the same file give
    // a single item, and the cover picture is not listed again among the files.
    std::set<std::string> listed;
    if (!coverImage.empty() && ExportedFileExists(folder, coverImage)) {
        out += "\t\t<item href=\"" + href(coverImage) + "\" id=\"cover-image\" media-type=\"" +
               MediaTypeOf(coverImage) + "\"/>\n";
        listed.insert(coverImage);
    }

    // The spine: each page once, with the page marked not linear and the
    // one after it marked as such.
    std::string spine;
    std::set<int32_t> inSpine;
    bool afterNonLinear = false;
    auto addToSpine = [&](int32_t index, const std::string& indent) {
        if (!inSpine.insert(index).second)
            return;
        spine += indent + "<itemref idref=\"" + SpineItemId(index) + "\"";
        // With pages 4, 5 and 6 and page 5 marked, page 4 gets no attribute, page 5 gets
        // linear="no" and page 6 linear="yes". The flag is read before it is set for the current
        // page, so the order of these steps matters.
        if (afterNonLinear)
            spine += " linear=\"yes\"";
        // The type is tested along with the index because objects are looked up by type and index
        // together; an object of another type may carry the same index as a page.
        const bool nonLinear = OpfNonLinearPage && OpfNonLinearPage->Type() == T(TOggettiHel::testoHtml) &&
                               OpfNonLinearPage->Index() == index;
        if (nonLinear)
            spine += " linear=\"no\"";
        spine += " />\n";
        afterNonLinear = nonLinear;
    };
    std::set<int32_t> inManifest;
    for (int32_t index : pages) {
        const std::string name = pageFile(index);
        if (name.empty() || !inManifest.insert(index).second)
            continue;
        out += "\t\t<item id=\"" + SpineItemId(index) + "\" href=\"" + href(name) +
               "\" media-type=\"application/xhtml+xml\"/>\r\n";
        listed.insert(name);
        // Without the tree the spine simply follows the order of pages. With it, the spine is
        // filled later, as the tree is walked.
        if (!useToc)
            addToSpine(index, "\t\t");
    }
    out += "\n";
    for (TNXHoggetto* object : files) {
        if (!object || object->IsFree())
            continue;
        const std::string name = ObjectFileName(object, kFileVariant);
        // The file test comes first, so a name enters the set only when its item is really
        // written.
        if (!ExportedFileExists(folder, name) || !listed.insert(name).second)
            continue;
        // The cast keeps a minus sign out of the id: -1 would be written as "ogg4294967295".
        out += "\t\t<item id=\"ogg" + std::to_string(static_cast<uint32_t>(object->GetId())) + "\" href=\"" +
               href(name) + "\" media-type=\"" + MediaTypeOf(name) + "\"/>\n";
    }
    const std::string prefix = ExportPrefix();
    if (!NoStyle && ExportedFileExists(folder, prefix + "_style.css"))
        out += "\n\t\t<item id=\"css\" href=\"" + href(prefix + "_style.css") + "\" media-type=\"text/css\"/>\n";
    if (!StripJS && ExportedFileExists(folder, prefix + "_js.js"))
        out += "\t\t<item id=\"mainjs\" href=\"" + href(prefix + "_js.js") +
               "\" media-type=\"application/javascript\"/>\n";
    out += "\t</manifest>\n";

    if (!useToc) {
        out += "\t<spine>\n" + spine + "\n";
    } else {
        out += ncx ? "\t<spine toc=\"ncx\">\n" : "\t<spine>\n";
        // The navigation map follows the tree: a page's navPoint holds the
        // navPoints of the deeper pages after it; a node ends every open
        // navPoint at its level or deeper. A page met twice keeps its first
        // play order.
        std::string navigation;
        // Levels of the navPoints not yet closed, rising strictly from bottom to top, since
        // closeFrom removes all that are at or above a new level before it is pushed.
        std::vector<int> open;
        size_t depth = 1;
        int navId = 0;
        int playOrder = 0;
        std::map<int32_t, int> orderOfPage;
        auto closeFrom = [&](int level) {
            while (!open.empty() && open.back() >= level) {
                navigation += Tabs(open.back()) + "</navPoint>\n";
                open.pop_back();
            }
        };
        for (const TChapterNode& node : nodes) {
            if (node.Id == TChapterNode::kSkipped)
                continue;
            const int level = node.Level;
            // A chapter or a page that is not exported still closes the open navPoints, though it
            // opens none itself; a skipped node was passed over earlier and closes nothing. For
            // pages at levels 0, 1, 1, 0 the second page is closed by the third, and the last one
            // closes both the third and the first.
            closeFrom(level);
            if (node.Id == TChapterNode::kChapter || !Contains(pages, node.Id))
                continue;
            const std::string name = pageFile(node.Id);
            if (name.empty())
                continue;
            // The pages 3, 8, 3 get the play orders 1, 2, 1, while their navPoint ids run 1, 2, 3,
            // as ids must be unique. The counter moves only when emplace has really added the
            // page.
            const auto [order, first] = orderOfPage.emplace(node.Id, playOrder + 1);
            if (first)
                ++playOrder;
            const std::string tabs = Tabs(level);
            navigation += "\n" + tabs + "<navPoint id=\"navPoint-" + std::to_string(++navId) + "\" playOrder=\"" +
                          std::to_string(order->second) + "\">\n" + tabs + "<navLabel>\n" + tabs + "\t<text>" +
                          text(livePage(node.Id)->GetName()) + "</text>\n" + tabs + "</navLabel>\n" + tabs +
                          "<content src=\"" + href(name) + "\"/>\n";
            open.push_back(level);
            // The largest number of navPoints open at once is the nesting depth that the NCX head
            // states; it starts at 1, so a map without entries still says 1.
            depth = std::max(depth, open.size());
            addToSpine(node.Id, tabs);
        }
        // No level is below the smallest int, so this closes all navPoints that are still open and
        // keeps the map well formed.
        closeFrom(std::numeric_limits<int>::min());
        // Pages the tree does not reach still belong to the reading order.
        for (int32_t index : pages)
            if (!pageFile(index).empty())
                addToSpine(index, "\t\t");
        out += spine;

        if (ncx) {
            // The uid in the head is the same OpfIdentifier as in the package's identifier
            // element; reading systems expect the two files to agree.
            const std::string ncxText =
                "<?xml version=\"1.0\"?>\n<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\n"
                "   \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n\n"
                "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n\n<head>\n"
                "\t<meta name=\"dtb:uid\" content=\"" +
                attribute(OpfIdentifier) + "\"/>\n\t<meta name=\"dtb:depth\" content=\"" + std::to_string(depth) +
                "\"/>\n\t<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
                "\t<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n<docTitle>\n\t<text>" +
                title + "</text>\n</docTitle>\n\n<navMap>" + navigation + "\n</navMap>\n</ncx>";
            SaveText(folder + kNcxName, ncxText);
        }
    }
    out += "\t</spine>\n";
    if (version == 0)
        out += "\t<tours>\n\t</tours>\n";

    // Guide.
    out += "\t<guide>\n";
    const std::string coverPage = pageFile(book->GetCoverPageId());
    if (!coverPage.empty())
        out += "\t\t<reference type=\"cover\" title=\"Cover\" href=\"" + href(coverPage) + "\"/>\n";
    const int32_t summary = book->GetSummaryPageId();
    // A page that serves as both cover and summary is listed as the cover only, the same choice
    // SpineItemId makes.
    if (summary != book->GetCoverPageId())
        if (const std::string name = pageFile(summary); !name.empty())
            out += "\t\t<reference type=\"toc\" title=\"TOC\" href=\"" + href(name) + "\"/>\n";
    out += GuideReferences(OpfGuide, folder);
    out += "\t</guide>\n</package>\n";
    SaveText(fileName, out);
}
