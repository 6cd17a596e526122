// The pages that an RTF reading makes: cutting after a number of
// paragraphs or at headings, continuation links and the contents page,
// WinHelp topics, hotspots and bitmap references, and storing a page.
#include "convert/uRtfPage.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtortf.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <QDir>
#include <QFileInfo>

#include <cctype>

namespace {

using convtext::Hex6;

using convtext::kEmptyParagraph;
const std::string kContents = "Contenidos";

// Only the opening half of a link; the caller adds the text and the closing "<%>". Index 5 gives
// "<$00000005>", the same eleven characters that HotspotRules writes as a placeholder.
std::string PageLink(int32_t index)
{
    return "<$00" + Hex6(index) + ">";
}

// Works on empty markup too, which then becomes one empty paragraph.
void EnsureParagraphStart(std::string& markup)
{
    if (markup.compare(0, 4, "<Z S") != 0)
        markup.insert(0, kEmptyParagraph);
}

// The page's data without the zero bytes that end it.
std::string DataWithoutEnd(const TNXHoggetto& page)
{
    // More than one zero may stand at the end, as CutPage writes two at a heading. All must go
    // before text is added, or the new text would follow the end mark.
    std::string data = page.ReadDataBytes();
    while (!data.empty() && data.back() == '\0')
        data.pop_back();
    return data;
}

// Replaces all the data and adds no end mark; callers that finish a page append the zero byte
// themselves.
void SetData(TNXHoggetto& page, std::string data)
{
    page.SetMemoryData(std::make_unique<TMemoryStream>(std::move(data)));
}

// The file of that name in the folder: the name itself, else the one entry
// whose name matches it without case. Empty when there is none.
std::string FileInFolder(const std::string& folder, const std::string& name)
{
    const QDir dir(QString::fromStdString(folder));
    const QString wanted = QString::fromStdString(name);
    if (QFileInfo(dir.filePath(wanted)).isFile())
        return dir.filePath(wanted).toStdString();
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry).toStdString();
    return {};
}

} // namespace

// Works before the new tag is written, so Markup holds only finished paragraphs and a cut falls
// between two of them. Footnotes, headers, pasted text and WinHelp topics are not cut.
void TRtfPage::BeforeParagraphTag()
{
    if (m_kind != PageKind || m_conv.ClipboardMode || m_conv.WinHelpMode)
        return;
    if (!Markup.empty()) {
        ++PageParagraphs;
        // The first tag of a page finds Markup empty and is not counted. An open table holds the
        // cut back, since its markup must stay on one page.
        if (m_conv.ParagraphsPerPage > 0 && PageParagraphs > m_conv.ParagraphsPerPage && !m_table) {
            CutPage(0);
            return;
        }
        if (PageParagraphs % 20 == 0)
            m_run.ReportStep();
    }
    if (!m_conv.SplitByTitles || !Book())
        return;
    // Made once for the whole run, at the first paragraph that gets this far. Its markup is
    // gathered in the run while the pages are cut.
    if (!m_run.ContentsPage) {
        m_run.ContentsPage = m_conv.NewImportPage();
        if (m_run.ContentsPage)
            m_run.ContentsMarkup = std::string(kEmptyParagraph) + kContents + kEmptyParagraph;
    }
    TNXHoggetto* style = Book()->FindObject(17, BookStyleOf(State()));
    const std::string name = style ? style->GetName() : std::string();
    if (!BookText::StartsWithNoCase(name, "heading"))
        return;
    // A heading style without a number ranks just below the limit and so makes no cut.
    int level = m_conv.TitleLevel + 1;
    // The digit follows "heading " at position 8, so "heading 2" gives level 2. With TitleLevel 2,
    // levels 1 and 2 start a page and level 3 does not.
    if (name.size() > 8 && std::isdigit(static_cast<unsigned char>(name[8])))
        level = std::atoi(name.c_str() + 8);
    if (m_conv.TitleLevel >= level && !Markup.empty())
        CutPage(level);
}

// Moves the markup read so far to a new page and starts afresh. Level 0 is a cut by paragraph
// count, a higher one a cut at a heading. If no page can be made, the markup stays and goes on
// growing.
void TRtfPage::CutPage(int level)
{
    TNXHtesto* page = m_conv.NewImportPage();
    if (!page)
        return;
    SetData(*page, std::string());
    // Must come before the text is stored: it puts the link to the previous page at the top, and
    // the text is then added after it.
    WriteContinuation(*page, level);
    const bool atHeading = level > 0;
    if (atHeading && m_run.ContentsPage)
        Markup += std::string(kEmptyParagraph) + PageLink(m_run.ContentsPage->Index()) + kContents + "<%>" +
                  kEmptyParagraph;
    EnsureParagraphStart(Markup);
    std::string data = page->ReadDataBytes() + Markup + std::string(1, '\0');
    if (atHeading)
        data += '\0';
    SetData(*page, std::move(data));
    Markup.clear();
    PageParagraphs = 0;
    // Added only now because WriteContinuation takes the last entry as the previous page; added
    // earlier, the page would link to itself.
    SplitPages.push_back(page);
    m_run.ReportStep();
}

// Links the page with the one cut before it, in both directions, and adds its line to the
// contents. The page has to exist already, as its index goes into the links.
void TRtfPage::WriteContinuation(TNXHtesto& page, int level)
{
    const int32_t p = page.Index();
    if (!SplitPages.empty()) {
        TNXHtesto& q = *SplitPages.back();
        const int32_t contents = m_run.ContentsPage ? m_run.ContentsPage->Index() : 0;
        // The literal is split after \xFA because "a" is a hexadecimal digit and would otherwise
        // be read as part of the escape.
        SetData(page, std::string(kEmptyParagraph) + PageLink(q.Index()) + ProgramTextIn(Book(), "(...contin\xFA" "a)") + "<%>" + kEmptyParagraph +
                          DataWithoutEnd(page));
        // The previous page was stored before this page's index was known, so it is opened again
        // here: end mark off, links added, end mark back on.
        SetData(q, DataWithoutEnd(q) + kEmptyParagraph + kEmptyParagraph + PageLink(p) + ProgramTextIn(Book(), "(contin\xFA" "a...)") + "<%> " +
                       PageLink(contents) + "(" + kContents + ")<%>" + kEmptyParagraph + std::string(1, '\0'));
    }
    if (m_run.ContentsPage) {
        std::string entry = kEmptyParagraph;
        // Indents by level: level 3 gives ". . ", levels 0 and 1 give nothing.
        for (int k = 1; k < level; ++k)
            entry += ". ";
        entry += PageLink(p) + ProgramTextIn(Book(), "P\xE1gina ") + std::to_string(p) + "<%>" + kEmptyParagraph;
        m_run.ContentsMarkup += entry;
    }
}

int32_t TRtfPage::StorePage()
{
    EnsureParagraphStart(Markup);
    // Footnote texts go below the page's own text and are cleared, so the next page does not
    // repeat them.
    Markup += FootnoteTexts;
    FootnoteTexts.clear();
    EnsureParagraphStart(Markup);
    TNXHset* book = Book();
    if (!book)
        return -1;

    TNXHtesto* page = nullptr;
    // An earlier hotspot may already have made this topic's page. Filling that same page keeps the
    // links that point to it right.
    if (m_conv.WinHelpMode && !m_context.empty())
        page = PageForContext(m_context);
    else
        page = m_conv.NewImportPage();
    if (!page)
        return -1;
    // Clears what the page holds, such as the empty paragraph PageForContext gives a new topic.
    SetData(*page, std::string());
    WriteContinuation(*page, 0);
    if (m_conv.WinHelpMode)
        ResolveBitmapRefs(Markup, FileName);
    m_conv.RepairTableMarkup(Markup);
    SetData(*page, DataWithoutEnd(*page) + Markup + std::string(1, '\0'));
    if (m_conv.WinHelpMode && !m_keywords.empty())
        page->AddKeywords(m_keywords, &m_conv.ImportReport, true);

    // Cut to 20 characters as in PageForContext; with different lengths a long context would no
    // longer be found.
    std::string context = m_context.substr(0, 20);
    if (context.empty())
        context = "BadPageId" + std::to_string(page->Index());
    if (!m_title.empty())
        page->SetName(m_title.substr(0, 71));
    page->Rec().Set(RecPage::Context, context);
    page->TitleFromText();
    // The dots fill the entry up to 32 characters so that the page names line up: "intro:12)" has
    // 9 characters and gets 23 dots. A longer entry is cut.
    const std::string dots = context + ":" + std::to_string(page->Index()) + ")" + ".................................";
    m_conv.ImportReport.emplace_back("(" + dots.substr(0, 32) + ".." + page->GetName(), 0);

    const int32_t result = m_run.ContentsPage ? m_run.ContentsPage->Index() : page->Index();
    Markup.clear();
    m_run.ReportStep();
    return result;
}

// Finds the topic's page by its context, without regard to case, or makes one. A jump may name a
// topic that comes later in the document, so the page made here holds its index until StorePage
// fills it.
TNXHtesto* TRtfPage::PageForContext(const std::string& context)
{
    TNXHset* book = Book();
    if (!book)
        return nullptr;
    const std::string wanted = context.substr(0, 20);
    for (int i = 0; i < book->ObjectCount(0); ++i) {
        TNXHoggetto* page = book->ObjectAt(0, i);
        if (page && !page->IsFree() && page->IsPage() &&
            BookText::EqualNoCase(page->Rec().Get(RecPage::Context), wanted))
            return static_cast<TNXHtesto*>(page);
    }
    TNXHtesto* page = m_conv.NewImportPage();
    if (page) {
        page->Rec().Set(RecPage::Context, wanted);
        SetData(*page, std::string(kEmptyParagraph) + std::string(1, '\0'));
    }
    return page;
}

// Links a WinHelp hotspot in steps, one state change at a time. Hotspot text opens a link with a
// zero page number, hidden text after it supplies the target, and once the hidden text ends the
// number is filled in.
void TRtfPage::HotspotRules()
{
    TRtfState& st = State();
    const bool linkOpen = m_linkStart != std::string::npos;
    if (!m_linkTarget.empty() && linkOpen && !st.Hidden) {
        std::string target = m_linkTarget;
        if (!target.empty() && target.front() == '*')
            target.erase(0, 1);
        if (TNXHtesto* page = PageForContext(target)) {
            // "<$00000000>": the last six digits name the page.
            if (m_linkStart + 11 <= Markup.size())
                Markup.replace(m_linkStart + 4, 6, Hex6(page->Index()));
        } else {
            // The link keeps its zeros and the target is listed in the import report.
            m_conv.ImportReport.emplace_back(target, 2);
        }
        // Forgetting the position lets the next hotspot open a link of its own.
        m_linkStart = std::string::npos;
        m_linkTarget.clear();
        m_collecting = false;
    }
    if (st.Hotspot) {
        if (m_linkStart == std::string::npos) {
            // Must come before the position is taken, since text put in at the front would shift
            // the placeholder away from it.
            EnsureParagraphStart(Markup);
            m_linkStart = Markup.size();
            Markup += "<$00000000>";
        }
    } else if (m_linkStart != std::string::npos && !m_collecting) {
        Markup += "<%>";
    }
    // Set after the link has been closed above; from then on the flag keeps later calls from
    // writing a second "<%>" while the target is read.
    if (st.Hidden && m_linkTarget.empty() && m_linkStart != std::string::npos)
        m_collecting = true;
}

// Replaces each reference whose file can be loaded and leaves the others as text. In "{bmc
// logo.bmp}" the letters after "bm" and the space are passed over, which leaves "logo.bmp".
void TRtfPage::ResolveBitmapRefs(std::string& markup, const std::string& fileName)
{
    TNXHset* book = Book();
    if (!book)
        return;
    const QFileInfo rtf(QString::fromStdString(fileName));
    const QString folder = rtf.absoluteDir().canonicalPath();
    size_t at = 0;
    for (;;) {
        at = markup.find("{bm", at);
        if (at == std::string::npos)
            return;
        const size_t close = markup.find('}', at);
        if (close == std::string::npos)
            return;
        size_t nameStart = at + 3;
        while (nameStart < close && std::isalpha(static_cast<unsigned char>(markup[nameStart])))
            ++nameStart;
        while (nameStart < close && markup[nameStart] == ' ')
            ++nameStart;
        size_t nameEnd = nameStart;
        while (nameEnd < close && markup[nameEnd] != ' ')
            ++nameEnd;
        if (nameEnd == nameStart)
            return;
        // Only a file of the source's own folder is read: the base name of
        // the reference, found there with or without its case.
        const std::string base = BookText::BaseName(markup.substr(nameStart, nameEnd - nameStart));
        TNXHoggetto* picture = nullptr;
        if (!folder.isEmpty() && !base.empty() && base != "." && base != "..") {
            const std::string file = FileInFolder(folder.toStdString(), base);
            const QFileInfo found(QString::fromStdString(file));
            // Compares the folders with symbolic links resolved, so a link in the folder that
            // leads to a file elsewhere is not followed.
            if (!file.empty() && found.canonicalPath() == folder) {
                if (TNXHoggetto* image = book->AddImageFile(found.canonicalFilePath().toStdString())) {
                    auto made = AddImmagineNew(*book, TNXHset::TImportResult{nullptr, image});
                    if (made) {
                        made->Register(-1);
                        // Ownership is given up only once the object is registered; otherwise it
                        // is deleted here and the reference stays as text.
                        if (made->Registered())
                            picture = made.release();
                    }
                }
            }
        }
        if (!picture) {
            at = close + 1;
            continue;
        }
        const std::string reference = MarkupReference(static_cast<uint32_t>(picture->GetId()));
        markup.replace(at, close + 1 - at, reference);
        // The search goes on after the inserted reference, so the new text is not scanned again.
        at += reference.size();
    }
}
