#pragma once
// One walk over the paragraph markup of a page, writing its HTML body: the
// body tag, a div per paragraph, character formatting as font, b, i, sub
// and sup tags, and the objects and table cells through the object writer.
#include "convert/uHt2State.h"
#include "convert/uNXHtoHtml.h"

#include <string>
#include <vector>

class THtmlBodyWriter {
public:
    THtmlBodyWriter(TNXHtoHtml& writer, TNXHtesto& page, std::string& buffer, THtmlPageLists& lists);

    // Kind 1 body tag and text, 6 body tag only, 0 and 2 text only.
    void Write(int kind, bool mainPage);

    // --- for the object writer
    TNXHtoHtml& Writer() { return m_writer; }
    TNXHset& Book() { return *m_book; }
    TNXHtesto& Page() { return m_page; }
    std::string& Buffer() { return m_buffer; }
    THtmlPageLists& Lists() { return m_lists; }
    THt2StateList& States() { return m_states; }
    THt2State& State() { return *m_states.Current(); }
    int Variant() const { return m_variant; }
    bool Strict() const { return m_writer.StrictEpub; }
    int Mode() const { return m_writer.WriteMode; }

    // The markup cursor and the end of the text (the zero byte or the end
    // of the data); every scan stops at the end.
    const char*& Cursor() { return m_cursor; }
    const char* End() const { return m_end; }
    // Moves the cursor past the next ">" (to the end when there is none).
    void SkipPastTagEnd();

    // Brings the open formatting to the run font (empty when nothing is
    // pending).
    std::string FontChangeTags();
    // Closes every open inline tag (sub, sup, i, b, font); the next
    // character opens again what its run needs. Links use it so that no
    // formatting crosses an anchor's edge.
    std::string CloseOpenFormatting();
    // "&#160;" (for an empty cell) and the end tags of the open paragraph.
    std::string CloseParagraph(bool cellEmpty);
    std::string ParagraphEnd();
    // A length in pixels in the state's unit, with the unit's name.
    std::string LengthText(int pixels) const;

    TNXHoggetto* CurrentLink = nullptr;
    bool ParagraphOpen = false;
    bool CellEmpty = false;
    bool BlankRun = false;
    int ListCounter = 1;
    int FormsOpened = 0;
    // A form is open, started at this depth of open tables (0: outside
    // any): a form started in a cell ends with the cell, so that the
    // markup nests.
    bool FormOpen = false;
    size_t FormDepth = 0;
    // "</form>" when the open form started in the cell that now closes.
    std::string CloseFormOfCell()
    {
        if (!FormOpen || FormDepth == 0 || FormDepth != Tables.size())
            return {};
        FormOpen = false;
        return "</form>";
    }
    struct TOpenTable {
        TNXHoggetto* Table;
        int Cells;
        bool ParagraphWasOpen;
    };
    std::vector<TOpenTable> Tables;
    // The named style index of the paragraph.
    int StyleIndex = 0;

private:
    std::string BodyTag(bool mainPage);
    std::string FrameBreakout(bool mainPage);
    void WalkText();
    std::string WriteParagraphStart();
    void ReadRunKeys();
    std::string CharacterPiece(unsigned char c);

    // Key reading inside a tag; the key is absent (false) when the text
    // differs, or when its value has no closing blank ("Truncated line!").
    bool ReadIntKey(const char* key, int& value);
    bool ReadColorKey(const char* key, uint32_t& value);
    bool ReadFontNameKey(std::string& value);
    THtmlFont StateFont() const;

    TNXHtoHtml& m_writer;
    TNXHset* m_book;
    TNXHtesto& m_page;
    std::string& m_buffer;
    THtmlPageLists& m_lists;
    int m_variant;
    THt2StateList m_states;
    std::string m_text; // the page's markup when it is not held in memory
    const char* m_cursor = nullptr;
    const char* m_end = nullptr;

    THtmlFont m_paragraphFont;
    uint8_t m_paragraphPosition = 0;
    THtmlFont m_runFont;
    uint8_t m_runPosition = 0;
    bool m_pending = false;
    bool m_reopenAll = false;
};
