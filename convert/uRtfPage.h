#pragma once
// The body of an RTF document read into paragraph markup, one book page at
// a time: groups follow the state stack, control words change the state, a
// paragraph or run tag is written whenever text follows a change; tables,
// pictures, annotations, footnotes and header or footer groups become the
// book's objects and pages.
#include "convert/uRtfRead.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TNXHoggetto;
class TNXHset;
class TNXHtesto;
class TNXHtortf;
class TRtfHeader;

class TRtfPage {
public:
    enum Kind { PageKind = 0, HeaderFooterKind = 1, FootnoteKind = 2 };
    TRtfPage(TRtfImp& run, Kind kind = PageKind);
    ~TRtfPage();
    TRtfPage(const TRtfPage&) = delete;
    TRtfPage& operator=(const TRtfPage&) = delete;

    // Reads from the position until a page or section break (true: more
    // follows) or the end of the data (false).
    bool ReadPage(TRtfInput& in, int32_t footnoteStart);
    // Deals with the group that has just been opened.
    void HandleDestination(TRtfInput& in);
    // Applies one run of control words.
    void ApplyWords(const TRtfWords& words);
    // A paragraph tag or a run tag for the current state: keys only for the
    // fields that differ from the paragraph's book style.
    void WriteFormatTag(bool paragraphStart);
    // The plain text of the current group up to its "}" (left unread),
    // destinations passed over; the words are dropped or kept in `words`.
    void ReadGroupText(TRtfInput& in, TRtfWords* words, std::string& text);

    // --- the page being read (Part of the import that stores pages)
    // Stores the page read; the page index, or the contents page's when the
    // run builds one.
    int32_t StorePage();
    // The continuation links between the split pages and the contents entry.
    void WriteContinuation(TNXHtesto& page, int level);
    // WinHelp bitmap references of the markup to picture objects.
    void ResolveBitmapRefs(std::string& markup, const std::string& fileName);

    std::string Markup;
    int32_t PageParagraphs = 0;   // paragraphs on this page, for cutting
    int32_t OutsideParagraphs = 0; // paragraphs outside tables, for the clipboard
    std::string FileName;
    std::string FootnoteTexts;
    std::vector<TNXHtesto*> SplitPages;

private:
    TNXHset* Book() const;
    TRtfHeader& Header() { return m_run.Header(); }
    TRtfState& State() { return m_states.Current(); }
    // A new object of the book; registered unless pasting, and put on list B.
    TNXHoggetto* MakeListObject(uint8_t type);
    std::string ReferenceOf(const TNXHoggetto& object) const;
    void AppendText(const std::string& text);
    int BookStyleOf(TRtfState& state);
    void TakeStyleFormat(TRtfState& state, int32_t rtfStyle);
    // The image's font name after the run's font changed between its own
    // and the associated one of a right-to-left run.
    void TakeRunFont(TRtfState& state, bool wasAssociated);
    void CloseTable();
    // Places the cells of the table read so far on its column grid.
    void FinishTableGrid();
    void StartTable();
    void ContinueTable();
    void Cellx(int32_t twips);
    void Cell();
    void Row();
    void CutPage(int level);
    void BeforeParagraphTag();
    void HotspotRules();
    TNXHtesto* PageForContext(const std::string& context);
    void ReadFootnote(TRtfInput& in);
    void ReadAnnotation(TRtfInput& in);
    void ReadHeaderFooter(TRtfInput& in);
    void ReadPicture(TRtfInput& in);
    void ReadNumbering(TRtfInput& in);
    TRtfTextRules TextRules();

    TRtfImp& m_run;
    TNXHtortf& m_conv;
    Kind m_kind;
    TRtfStateList m_states;
    bool m_paragraphPending = true;
    bool m_inTable = false;
    TNXHoggetto* m_table = nullptr;
    // The table closed last, for a row that continues it after a break: a
    // copy of its layout, since the object itself may be gone by then (a
    // table without columns leaves the book when its page is stored, and a
    // later object takes its place).
    struct TTableLayout {
        TObjectRecord record;
        std::string cells;
    };
    std::optional<TTableLayout> m_previousTable;
    int m_cellsLeft = 0;
    int m_columnsKnown = -1;
    int32_t m_cellBackground = -1;
    std::vector<int32_t> m_rowBackgrounds;
    // The rows of the open table: each cell's right edge (twips, wider than
    // a parameter: the edges sit at both ends of its range), where its "<T>"
    // ends in the markup, and its background.
    struct TRowCells {
        std::vector<int64_t> edges;
        std::vector<size_t> cellEnds;
        std::vector<int32_t> backgrounds;
    };
    std::vector<TRowCells> m_gridRows;
    bool m_cellStarted = false;
    int32_t m_footnoteCounter = 0;
    char32_t m_highSurrogate = 0; // the first half of a character beyond 16 bits
    std::string m_annotationAuthor;
    // WinHelp topic fields.
    std::string m_context;
    std::string m_title;
    std::vector<std::string> m_keywords;
    size_t m_linkStart = std::string::npos;
    std::string m_linkTarget;
    bool m_collecting = false;
};
