#pragma once
#include "textengine/uParagraphBox.h"

#include <cstdint>

class TNXHoggetto;
class TNXHparag;
class TStream;

// Paragraph markup: the one stored form of rich text (page and cell texts,
// the program's clipboard format, undo records, paragraph rebuilds). Bytes
// in the book's code page with short tags in angle brackets:
//   "<Z S" style " " keys ">"   paragraph tag (keys only for overrides)
//   "<Y " keys ">"              a character run starts
//   "<$" 8 hex digits ">"       a link starts ("<%>" ends it)
//   "<$FF" 6 hex digits ">"     the blank that anchors an embedded object
//   "<T>"                       end of a table cell's text
// "&", "<" and ">" are written as entities; a text ends with a zero byte.

// Writer forms.
enum : int {
    kMarkupStored = 0,       // full tag; tables carry their cells
    kMarkupWhole = 1,        // full tag; tables as placeholders only
    kMarkupContinuation = 2, // a run tag instead of the paragraph tag (merging)
    kMarkupDeletion = 3,     // whole paragraph; tables inside the range carry their cells
};

// Appends the characters [from, to) of the paragraph (a negative `to` or one
// beyond the text: to its end) with its paragraph tag and every tag that
// applies to that range.
void WriteParagraphMarkup(const TNXHparag& paragraph, TStream& stream, int mode, int from, int to);

// The mark of an embedded object ("<$FF" and its control number in six
// hexadecimal digits); a table in the stored form, or in a deletion with
// the table inside the range, carries its cells' texts after it, and in a
// deletion outside the range "<@>".
void WritePlaceholder(const TNXHoggetto& object, TStream& stream, int mode, bool inside);

// The editable paragraphs of a box (header and footer paragraphs left out),
// each in the stored form.
void WriteBoxParagraphs(TParagraphBox& box, TStream& stream);

// Reads one paragraph from the stream's position into an empty paragraph.
// True when the read ended at the end of a cell text ("<T>") or of the text
// (its zero byte or the stream's end); false when it stopped at the next
// paragraph tag or read nothing. Reader mode 0 hands the cells that follow
// a table placeholder to the table control; any other mode takes every
// placeholder as a bare reference. Only memory streams are read.
bool ReadParagraphMarkup(TNXHparag& paragraph, TStream& stream, int mode, const TMarkupIdMaps& maps = {});

// Broken keys met while markup is read are reported once: the outermost
// scope open on this thread shows one "Truncated line!" box when it closes
// (an error box when a number or colour was cut, else an information box).
// A load or a paste opens one around all its reads; every read opens its
// own, so a lone read reports by itself.
class TMarkupDamageScope {
public:
    enum Damage { NumberCut, FontNameCut };

    TMarkupDamageScope();
    ~TMarkupDamageScope();
    TMarkupDamageScope(const TMarkupDamageScope&) = delete;
    TMarkupDamageScope& operator=(const TMarkupDamageScope&) = delete;

    static void Note(Damage damage);
    // Damage noted in this scope and the scopes inside it.
    bool Damaged() const { return m_numberCut || m_fontNameCut; }

private:
    TMarkupDamageScope* m_outer;
    bool m_numberCut = false;
    bool m_fontNameCut = false;
};
