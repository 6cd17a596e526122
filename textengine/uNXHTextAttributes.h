#pragma once
// The text commands of a text box: typing, deleting, replacing, breaking
// paragraphs, inserting embedded objects, linked paragraphs and an index of
// linked entries. Each command records its undo step before it changes
// anything, brackets its work in the box's update counter and lays out
// only the paragraphs it touched. Consecutive typed characters share one
// step, and so do consecutive deletions inside a paragraph, until the box
// clears the flags (the caret placed by keys, the mouse or a program, an
// undo).
#include "textengine/uNXHtextPos.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TNXHbox;

// The program's own words for an undo caption (written in the Windows Latin
// code page) in the code page of the box's book, as captions are kept.
std::string OwnWords(const TNXHbox& box, const char* latin);

class TboBackup;
class TcancelBackup;
class TMyFont;
class TNXHbox;
class TNXHoggetto;
class TNXHparag;
class TNXHset;
// selection data and conversions
class TNXHpicture;
class TSelectionConverter;
class TStream;

// Where GetFontAt reads: the characters around the caret and the selection.
enum : int {
    kPlaceBeforeCaret = 0,
    kPlaceAtCaret = 1,
    kPlaceAfterCaret = 2,
    kPlaceBeforeSelection = 3,
    kPlaceFirstSelected = 4,
    kPlaceAfterSelection = 5,
    kPlaceLastSelected = 6,
};

// Modes of InsertIndex: the entries link to the objects themselves, or
// through command links that open the target in the current window or in
// a named frame.
enum : int { kIndexObjectIds = 0, kIndexLinkSameWindow = 1, kIndexLinkFrame = 2 };

// Modes of WriteSelection: a copy carries every book object the text uses;
// a drag and a print carry only the tables' background pictures and the
// values the target needs to show the objects.
enum : int { kSelectionCopy = 0, kSelectionDrag = 1, kSelectionPrint = 2 };

// The text a one-line edit field's control shows, as it is printed: in the
// book's code page, a password field masked. Nothing for a field without a
// one-line edit control.
std::optional<std::string> EditValueToPrint(const TNXHoggetto& field, TNXHset* book);

class TPersistent;

class TNXHTextAttributes {
public:
    explicit TNXHTextAttributes(TNXHbox& box);
    ~TNXHTextAttributes();
    TNXHTextAttributes(const TNXHTextAttributes&) = delete;
    TNXHTextAttributes& operator=(const TNXHTextAttributes&) = delete;

    // --- state
    // The font last read at a text place; scratch for every command.
    TMyFont& WorkingFont() { return *m_font; }
    TNXHbox& Box() { return m_box; }

    // Pending attributes: the next typed character takes each value whose
    // flag is set (the character formatting commands set them).
    uint32_t pendingColor = 0;
    int32_t pendingSize = 0;
    std::string pendingFontName;
    uint8_t pendingStyle = 0;    // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t pendingPosition = 0; // 0 normal, 1 subscript, 2 superscript

    // The characters being typed already have their undo step.
    bool typing = false;
    // The deletions being made already have their undo step.
    bool deleting = false;

    bool pendingColorSet = false;
    bool pendingSizeSet = false;
    bool pendingFontNameSet = false;
    bool pendingPositionSet = false;
    bool pendingStyleSet = false;

    void ClearPending();
    bool AnyPending() const;
    // Both grouping flags and the pending attributes (the caret was placed).
    void ClearFlags();

    // --- queries
    // Fills the font with the paragraph style's font, then with the font in
    // effect at the place, and the link id with that character's link (-1
    // outside the records). The paragraph read, nil for an unknown place.
    TNXHparag* GetFontAt(TMyFont& font, int32_t& linkId, int place);
    // The first selected character's font, or the one before the caret.
    TNXHparag* GetCurrentFont(TMyFont& font, int32_t& linkId);
    // The selected characters, the parts of several paragraphs joined.
    std::string GetSelectionText();

    // --- paragraph operations
    // Removes paragraphs last down to first; with keepObjects their objects
    // survive (emptied from the paragraph before it is freed).
    void DeleteParagraphs(int first, int last, bool keepObjects);
    // Joins two paragraphs into a new one with the first one's style.
    TNXHparag* MergeParagraphs(int first, int second);
    // Records a text-box undo step under the caption.
    TboBackup* SaveUndoStep(const std::string& caption);

    // --- commands
    void DeleteSelection();
    void ReplaceSelection(const std::string& text);
    void InsertParagraphBreak();
    // The caller moves the caret one character on.
    bool InsertChar(char c);
    bool InsertObject(TNXHoggetto* object, bool takeFocus);
    void InsertLinkedParagraph(const std::string& text, int32_t linkId);
    // One paragraph per item "level.text"; an item may carry an object,
    // whose name becomes the entry's text and whose page the entry links.
    struct TIndexItem {
        std::string text;
        TNXHoggetto* object = nullptr;
    };
    void InsertIndex(const std::vector<TIndexItem>& items, int mode, const std::string& frameName);

    // --- character formatting
    // With a selection each records one undo step and changes exactly the
    // selected characters (their runs are split where needed); without one
    // the value becomes pending for the next typed character.
    void SetColor(uint32_t color);
    void SetFontName(const std::string& name);
    void SetSize(int32_t size);
    void SetStyle(uint8_t bits);
    // Switches style bits on and off, keeping the others of each run.
    void ChangeStyle(uint8_t set, uint8_t clear);
    void SetPosition(uint8_t position);
    // Links the selected characters to the object; nil removes their links.
    void SetLink(TNXHoggetto* object);

    // The pending value when set, else the one at the current place.
    uint32_t GetColor();
    std::string GetFontName();
    int32_t GetSize();
    uint8_t GetStyle();
    uint8_t GetPosition();
    // The object the current place's character links to; nil for none.
    TNXHoggetto* GetLink();
    // Writes the current font into a style entry's font fields.
    void StoreFontInStyle(TNXHoggetto& entry);
    // False only when the named style exists, the current font (with the
    // pending values) matches it and the paragraph's style overrides nothing.
    bool DiffersFromStyle(const std::string& styleName);
    // Character attributes from a font (TFont: colour, name, style, size;
    // TMyFont: the same and the position) or from another box's attributes
    // (the same and the link), each through its command; any other source
    // raises EConvertError.
    void Assign(const TPersistent& source);
    void Assign(TNXHTextAttributes& source);
    // The attributes of the current place into a font, or applied to
    // another box through its commands.
    void AssignTo(TPersistent& dest);
    void AssignTo(TNXHTextAttributes& dest);

    // --- selection data and conversions (uNXHTextAttributes_sel.cpp)
    // Appends the selection data of the selection to the stream; nothing
    // when either end lies outside the text. A copy answers the picture of
    // the first main image among the embedded objects; nil otherwise.
    TNXHpicture* WriteSelection(TStream& stream, int mode);
    // Reads selection data from the stream's position and inserts it at the
    // caret as one undo step under the caption (none for an empty caption).
    // The data is read and checked whole first: data of another kind
    // inserts nothing, and damaged data inserts nothing and is reported
    // once. True when something was inserted.
    bool InsertSelection(TStream& stream, const std::string& caption, bool takeStyle);
    // With replaceParagraph the text before the caret is dropped instead
    // of being joined to the inserted text (an emptied table cell).
    bool InsertMarkup(TStream& stream, const std::string& caption, bool takeStyle, bool replaceParagraph);
    // The selected paragraphs' markup through the converter.
    void ExportSelection(TStream& destination, std::unique_ptr<TSelectionConverter> converter);
    void SaveSelectionAsText(TStream& stream);
    void SaveSelectionAsRtf(TStream& stream);
    // The source (from its position) through the converter into selection
    // data, inserted at the caret.
    // Each answers whether something was inserted.
    // `replaced`, when given, adds the letters of an inserted text that the
    // book's code page could not hold and that became "?".
    bool ImportAndInsert(TStream& source, std::unique_ptr<TSelectionConverter> converter, int* replaced = nullptr);
    bool InsertPlainText(TStream& stream);
    bool InsertRtf(TStream& stream, int* replaced = nullptr);

private:
    void FreeAttachments(TNXHparag& p, int index);
    // Frees the embedded object of a character; the record stays, a plain
    // character now.
    void FreeObject(TNXHparag& p, int index);
    void EndRunAt(TNXHparag& p, int index, const TMyFont& font);
    void Reflow(int first, int last);
    bool CaretOnObject() const;
    TNXHcharPos CaretPlace() const;
    // The paragraph made at `at` for a linked paragraph or an index entry,
    // styled like the one that stands there now.
    TNXHparag& NewStyledParagraph(int at, int styleFrom);
    // Splits the caret's paragraph at the caret without an undo step of its
    // own; the place split, or paragraph -1 when there is none.
    TNXHcharPos BreakParagraphAtCaret();
    void FillLinked(TNXHparag& p, const std::string& text, int32_t linkId);
    struct TFontChange;
    void ChangeFont(const TFontChange& change, const std::string& caption);
    void SplitAt(TNXHparag& p, int index, const TFontChange& change);
    // Divides paragraph k at character c: the rest becomes paragraph k + 1,
    // styled from k and then from the working font, with one empty line.
    TNXHparag& SplitParagraph(int k, int c);
    std::unique_ptr<TSelectionConverter> MakeConverter(int kind);

    TNXHbox& m_box;
    std::unique_ptr<TMyFont> m_font;
};

// The undo steps the commands record (the book's undo list keeps them).
namespace TextUndo {
// A text-box step: the paragraphs of the selection; nil when the box's
// book keeps no undo list.
TboBackup* RecordBoxStep(TNXHbox& box, const std::string& caption);
// A deletion step: the selected text and the objects embedded in it; nil
// when the box's book keeps no undo list.
TcancelBackup* RecordDeletionStep(TNXHbox& box, const std::string& caption);
// How many paragraphs the deletion left where the selected ones stood.
void SetLeftParagraphs(TcancelBackup* step, int count);
// The range that stands where the saved paragraphs stood.
void SetRestoreSelection(TboBackup* step, TNXHcharPos from, TNXHcharPos to);
} // namespace TextUndo

// --- paragraph formatting -------------------------------------------------------------
// The paragraph formatting commands of a text box (uNXHTextAttributes_para.cpp).
// A command changes the paragraph style of every paragraph from the
// selection start's to the selection end's (the caret's paragraph without
// a selection) as one undo step, and lays out only those paragraphs again.
// A command that would change nothing records nothing. Lengths are given
// and read in the paragraph's own unit; the style keeps whole pixels.
class TNXHParaStyle;

class TNXHParaAttributes {
public:
    explicit TNXHParaAttributes(TNXHbox& box);
    ~TNXHParaAttributes();
    TNXHParaAttributes(const TNXHParaAttributes&) = delete;
    TNXHParaAttributes& operator=(const TNXHParaAttributes&) = delete;

    TNXHbox& Box() { return m_box; }

    // --- the caret's paragraph (callers ask NoCurrentParagraph first; the
    // getters then read zero values)
    bool NoCurrentParagraph() const;
    uint8_t GetAlignment() const;
    uint8_t GetNumbering() const;
    uint8_t GetUnits() const;
    float GetLineHeight() const;
    float GetTopMargin() const;
    float GetBottomMargin() const;
    float GetFirstIndent() const;
    float GetLeftMargin() const;
    float GetRightMargin() const;
    uint32_t GetLinkColor() const;
    int32_t GetLinkSize() const;
    uint8_t GetLinkStyle() const;
    // The name of the paragraph's style entry; empty without one.
    std::string GetStyleName() const;

    // --- commands
    // 0 left, 1 right, 2 centre, 3 justified; any other value is ignored.
    void SetAlignment(uint8_t alignment);
    // 0 none, 6 numbered, 10 bullet. Numbering a paragraph that had none
    // gives it a hanging indent of 10 mm; removing it folds the first-line
    // indent into the left margin.
    void SetNumbering(uint8_t numbering);
    // Without an undo step of its own: the next command of this object on
    // the same paragraphs takes the unit change into its step.
    void SetUnits(uint8_t unit);
    void SetLineHeight(float value);
    void SetTopMargin(float value);
    void SetBottomMargin(float value);
    void SetFirstIndent(float value);
    void SetLeftMargin(float value);
    void SetRightMargin(float value);
    void SetLinkColor(uint32_t color);
    void SetLinkSize(int32_t size);
    void SetLinkStyle(uint8_t bits);
    // The book's style entry of that name (without case) becomes the base
    // of each paragraph and its overrides are cleared; a paragraph that
    // has the entry already also loses its characters' own fonts.
    void ApplyStyle(const std::string& name);
    // Every property of the style comes from its base entry again.
    static void ClearParaStyleOverrides(TNXHParaStyle& style);
    // A new unregistered style entry: a copy of the caret paragraph's
    // entry with the paragraph's effective values. Nil without a paragraph.
    std::unique_ptr<TNXHoggetto> NewStyleFromParagraph();
    // The source's values, command by command (one step each that changes
    // something); nothing when the source has no current paragraph.
    void Assign(TNXHParaAttributes& source);

private:
    struct TUnitChange;
    enum class TRelayout { Reflow, RebuildIfJustified, Rebuild };
    const TNXHparag* CurrentParagraph() const;
    bool Range(int& first, int& last) const;
    void ChangeStyles(const std::string& caption, const std::function<void(TNXHParaStyle&)>& apply,
                      TRelayout relayout);
    void SaveStep(const std::string& caption, int first, int last);
    void EndTyping();
    void Reflow(int first, int last);

    TNXHbox& m_box;
    std::unique_ptr<TUnitChange> m_unitChange;
};
