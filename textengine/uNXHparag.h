#pragma once
#include "book/uNXHservices.h" // TTextMetrics

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TNXHFontStyle;
class TStream;
class TNXHParaStyle;
class TNXHoggetto;
class TNXHparag;
class TParagraphBox;
class TTableControl;

// Paragraph kinds.
enum : uint8_t { kParagBody = 0, kParagHeader = 1, kParagFooter = 2 };

// The metrics and references of one character. A paragraph of n characters
// has n + 1 records: the last one closes the paragraph (width 0) and gives
// its end a caret place.
struct TNXHcharRec {
    int32_t width = 0;      // advance in its font, after the previous character of that font
    int32_t drawnWidth = 0; // the advance painted and hit (the spread space of a justified blank)
    int32_t height = 0;     // cell height of its font, or of its object
    int32_t ascent = 0;     // part of the height above the base line
    int32_t fontRun = -1;   // index of the font run that starts here, else -1
    int32_t object = -1;    // index of the embedded object anchored here, else -1
    int32_t linkId = -1;    // id of the link the character belongs to, else -1
};

// One laid-out line of a paragraph.
class TNXHline {
public:
    explicit TNXHline(TNXHparag* paragraph);

    TNXHparag* paragraph;  // the owner (not owned)
    int32_t first = 0;     // index of its first character
    int32_t count = 0;     // characters it holds
    int32_t ascent = 0;    // the largest ascent of its characters
    int32_t height = 0;    // pixels
    int32_t top = 0;       // relative to the paragraph's text top
    int32_t alignOffset = 0;
    int32_t indent = 0;    // x where its text starts before alignment
    int32_t usedWidth = 0;
};

// Collected references of a text range (for the clipboard and undo).
struct TReferencedObjects {
    std::vector<TNXHoggetto*> objects;  // duplicates kept
    std::vector<TNXHoggetto*> pictures; // each once
    std::vector<TNXHoggetto*> links;    // each once
};

// A paragraph of a text box: its bytes (in the book's code page, never below
// 32; a blank is the only break opportunity), one record per character plus
// the closing one, its font runs, the objects anchored in it, its style and
// the lines it was last laid out in.
//
// Embedded objects: the paragraph frees the page control of each when it is
// destroyed, and frees the object too when the book does not hold it
// (unregistered); registered objects stay with the book. Callers that move
// objects to another paragraph take them out of Objects() first.
class TNXHparag {
public:
    explicit TNXHparag(TParagraphBox* box);
    ~TNXHparag();
    TNXHparag(const TNXHparag&) = delete;
    TNXHparag& operator=(const TNXHparag&) = delete;

    // --- fields
    uint8_t kind = kParagBody;
    int32_t layoutWidth = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t defaultLineHeight = 0;
    int32_t listNumber = 1;
    std::string spelling; // "!" marks a character of a misspelled word
    std::string text;

    TParagraphBox* Box() const { return m_box; }
    TNXHParaStyle& Style() { return *m_style; }
    const TNXHParaStyle& Style() const { return *m_style; }
    std::vector<TNXHcharRec>& Records() { return m_records; }
    const std::vector<TNXHcharRec>& Records() const { return m_records; }
    std::vector<std::unique_ptr<TNXHFontStyle>>& FontRuns() { return m_runs; }
    const std::vector<std::unique_ptr<TNXHFontStyle>>& FontRuns() const { return m_runs; }
    std::vector<TNXHoggetto*>& Objects() { return m_objects; }
    const std::vector<TNXHoggetto*>& Objects() const { return m_objects; }
    std::vector<std::unique_ptr<TNXHline>>& Lines() { return m_lines; }
    const std::vector<std::unique_ptr<TNXHline>>& Lines() const { return m_lines; }
    int TextLength() const { return static_cast<int>(text.size()); }

    // A new line at the end, indented by the left margin and the first-line
    // indent.
    TNXHline& AddLine();

    // --- metrics (pixels; padding only in a cell box)
    int32_t WithPadding(int32_t value) const;
    int32_t GetLeftMargin() const;
    int32_t GetRightMargin() const;
    // 0 instead of a negative indent on a numbered or bulleted paragraph.
    int32_t GetFirstIndent() const;
    int32_t GetFirstLineWidth() const;
    int32_t GetTopSpace() const;
    // Selects the paragraph's own font for measuring and keeps its height
    // as the default line height.
    TTextMetrics UpdateDefaultLineHeight();
    // The advance of c after the previous character (-1: none) in the font
    // selected on the box canvas; previous becomes c.
    int32_t MeasureChar(char c, int& previous);
    void Invalidate();
    void MoveBy(int32_t delta);

    // --- queries
    TNXHoggetto* ObjectOf(int index) const; // the object anchored at a record, or nil
    TTableControl* GetTable() const;
    bool IsTableParagraph() const;
    bool HasObjectAt(int index) const;
    // The link id at the index and the range of records that carry it;
    // -1 (and the range untouched) when there is no link there.
    int32_t GetLinkRange(int index, int& start, int& end) const;

    // --- markup (the whole paragraph; see uNXHmarkup.h)
    void WriteMarkup(TStream& stream, int mode) const;
    bool ReadMarkup(TStream& stream, int mode);

    // --- object bookkeeping (recursing into table cells)
    void CollectObjectUndoIndexes(std::vector<int32_t>& list, int from, int to) const;
    void RemoveObjectUndoIndexes(std::vector<int32_t>& list) const;
    void CollectReferencedObjects(TReferencedObjects& refs, int from, int to) const;
    void CollectStyles(std::vector<TNXHoggetto*>& list) const;

private:
    TParagraphBox* m_box;
    std::unique_ptr<TNXHParaStyle> m_style;
    std::vector<TNXHcharRec> m_records;
    std::vector<std::unique_ptr<TNXHFontStyle>> m_runs;
    std::vector<TNXHoggetto*> m_objects;
    std::vector<std::unique_ptr<TNXHline>> m_lines;
};

// Calls f for every paragraph of every cell of a table, row by row and
// column by column.
void ForEachCellParagraph(TTableControl& table, const std::function<void(TNXHparag&)>& f);

// Selects a font for measuring on the box canvas: the size zoomed, the
// book's font character set unless that is the default set. The metrics
// come back with a subscript's height and a superscript's ascent grown by
// half the height.
class TMyFont;
TTextMetrics SelectMeasureFont(TParagraphBox& box, const TMyFont& font);
