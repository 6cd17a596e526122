/*
 * Writes the paragraphs of a text box as markup and gathers reports of damaged markup. A paragraph
 * normally opens with a tag for its style index and overrides; its characters follow, with a tag
 * where the look changes, a mark where the link changes and a placeholder for an embedded object.
 * Text collects in a string that is flushed before an object writes to the stream directly. A
 * stored table carries its cells, written by the same box routine, so tables inside cells recurse.
 * Damage scopes form a chain per thread, and only the outermost shows a message.
 */
#include "textengine/uNXHmarkup.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"

#include <algorithm>
#include <string>

// The writer. The reader lives in uNXHmarkup_read.cpp.

namespace {

// The closing blank separates the keys: key s with value 12 gives "s12 ".
void PutNumber(std::string& out, const char* key, int64_t value)
{
    out += key;
    out += std::to_string(value);
    out += ' ';
}

void PutColor(std::string& out, const char* key, uint32_t color)
{
    out += key;
    out += ColorToHex(color);
    out += ' ';
}

// A double quote would end the name early: it is written as "&quot;",
// which the reader turns back.
void PutName(std::string& out, const std::string& name)
{
    out += "F\"";
    for (char c : name) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    out += "\" ";
}

// All five character keys of a font.
void PutAllCharKeys(std::string& out, const TMyFont& f)
{
    PutColor(out, "c", f.Color);
    PutName(out, f.Name);
    PutNumber(out, "s", f.Size);
    PutNumber(out, "y", FontStylesToBits(f.Style));
    PutNumber(out, "p", f.Position);
}

// The run tag: the keys a run overrides against its style entry.
void PutRunTag(std::string& out, const TNXHFontStyle& run)
{
    // Only overrides are written, so a run without any gives a tag with no keys.
    out += "<Y ";
    if (run.Overridden(TFontProp::Color))
        PutColor(out, "c", run.GetColor());
    if (run.Overridden(TFontProp::FontName))
        PutName(out, run.GetFontName());
    if (run.Overridden(TFontProp::Size))
        PutNumber(out, "s", run.GetSize());
    if (run.Overridden(TFontProp::Style))
        PutNumber(out, "y", FontStylesToBits(run.GetStyle()));
    if (run.Overridden(TFontProp::Position))
        PutNumber(out, "p", run.GetPosition());
    out += '>';
}

// The case of a key matters: c, s, y, p and l mean something other than C, S, Y, P and L. S itself
// has two uses: directly after Z it is the index of the style entry, written even without a base
// (as 0), and later it is the link size.
void PutParagraphTag(std::string& out, const TNXHParaStyle& st)
{
    const TNXHoggetto* base = st.Base();
    out += "<Z S";
    out += std::to_string(base ? base->Index() : 0);
    out += ' ';
    auto on = [&](TParaProp p) { return st.Overridden(p); };
    if (on(TParaProp::Color))
        PutColor(out, "c", st.GetColor());
    if (on(TParaProp::FontName))
        PutName(out, st.GetFontName());
    if (on(TParaProp::Size))
        PutNumber(out, "s", st.GetSize());
    if (on(TParaProp::Style))
        PutNumber(out, "y", FontStylesToBits(st.GetStyle()));
    if (on(TParaProp::Position))
        PutNumber(out, "p", st.GetPosition());
    if (on(TParaProp::PValue))
        PutNumber(out, "P", st.GetPValue());
    if (on(TParaProp::Alignment))
        PutNumber(out, "A", st.GetAlignment());
    if (on(TParaProp::Numbering))
        PutNumber(out, "N", st.GetNumbering());
    if (on(TParaProp::Units))
        PutNumber(out, "M", st.GetUnits());
    if (on(TParaProp::LineHeight))
        PutNumber(out, "L", st.GetLineHeight());
    if (on(TParaProp::FirstIndent))
        PutNumber(out, "I", st.GetFirstIndent());
    if (on(TParaProp::LeftMargin))
        PutNumber(out, "l", st.GetLeftMargin());
    if (on(TParaProp::RightMargin))
        PutNumber(out, "r", st.GetRightMargin());
    if (on(TParaProp::TopMargin))
        PutNumber(out, "t", st.GetTopMargin());
    if (on(TParaProp::BottomMargin))
        PutNumber(out, "b", st.GetBottomMargin());
    if (on(TParaProp::LinkColor))
        PutColor(out, "C", st.GetLinkColor());
    if (on(TParaProp::LinkSize))
        PutNumber(out, "S", st.GetLinkSize());
    if (on(TParaProp::LinkStyle))
        PutNumber(out, "Y", FontStylesToBits(st.GetLinkStyle()));
    out += '>';
}

// These three characters have a meaning in the markup, so as plain text they must be written as
// entities; other bytes pass unchanged.
void PutChar(std::string& out, char c)
{
    switch (c) {
    case '&': out += "&#38;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += c; break;
    }
}

// Whether two working fonts draw alike.
bool SameRunLook(const TMyFont& a, const TMyFont& b)
{
    // The same five properties that PutAllCharKeys writes. A property added there must be compared
    // here too, or a run differing only in it would get no tag.
    return a.Name == b.Name && a.Style == b.Style && a.Color == b.Color && a.Size == b.Size &&
           a.Position == b.Position;
}

void Flush(std::string& out, TStream& stream)
{
    if (!out.empty()) {
        stream.WriteBytes(out);
        out.clear();
    }
}

} // namespace

// The mark of an embedded object, and for a table the cells it carries.
void WritePlaceholder(const TNXHoggetto& object, TStream& stream, int mode, bool inside)
{
    // Six hex digits after FF make eight in all, the same length as a link mark; a number beyond
    // 24 bits loses its upper part.
    const uint32_t number = static_cast<uint32_t>(object.GetControlNumber()) & 0xFFFFFFu;
    stream.WriteBytes("<$FF" + IntToHexLower(number, 6) + ">");
    if (object.Type() != T(TOggettiHel::tabellaHtml))
        return;
    // In a deletion only a table within the deleted range carries its cells; one outside it gets a
    // short mark instead. The remaining modes write just the placeholder.
    if (mode == kMarkupStored || (mode == kMarkupDeletion && inside)) {
        if (TTableControl* table = TableControlOf(&object)) {
            const int rows = table->GetRowCount();
            const int cols = table->GetColCount();
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    if (TParagraphBox* cell = table->GetCell(r, c))
                        WriteBoxParagraphs(*cell, stream);
                    // Written even for a cell that has no box, so a table of 2 rows and 3 columns
                    // always yields six cell ends, row by row.
                    stream.WriteBytes("<T>");
                }
        }
    } else if (mode == kMarkupDeletion) {
        stream.WriteBytes("<@>");
    }
}

// Writes the characters from `from` up to but not including `to`; a negative or too large `to`
// means the end of the text. With a length of 10, the range 3 to -1 covers characters 3 to 9.
void WriteParagraphMarkup(const TNXHparag& p, TStream& stream, int mode, int from, int to)
{
    const int length = p.TextLength();
    if (to < 0 || to > length)
        to = length;
    // A deletion writes the whole paragraph, but the range as given is still needed to tell which
    // tables lie inside it.
    const int givenFrom = from;
    const int givenTo = to;
    if (mode == kMarkupDeletion) {
        from = 0;
        to = length;
    }
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(p.Records().size()));

    const TNXHParaStyle& st = p.Style();
    std::string out;
    // A continuation opens with the character look alone, without a paragraph tag, unless it is a
    // table paragraph. All five keys are written, overridden or not.
    if (mode == kMarkupContinuation && !p.IsTableParagraph()) {
        TMyFont own;
        own.Assign(st);
        out += "<Y ";
        PutAllCharKeys(out, own);
        out += '>';
    } else {
        PutParagraphTag(out, st);
    }

    TMyFont working;
    working.Assign(st);
    int32_t lastLink = -1;
    const auto& runs = p.FontRuns();
    // Starts at 0 even for a later part, because a character without a run of its own keeps the
    // look of the text before it. With a run set at character 2 and a part from 5, characters 0 to
    // 4 write nothing but leave that look in `working`, and character 5 then writes it in full.
    for (int i = 0; i < to; ++i) {
        const TNXHcharRec& r = p.Records()[static_cast<size_t>(i)];
        if (r.fontRun >= 0 && r.fontRun < static_cast<int32_t>(runs.size()) && runs[static_cast<size_t>(r.fontRun)]) {
            const TNXHFontStyle& run = *runs[static_cast<size_t>(r.fontRun)];
            TMyFont next;
            next.Assign(run);
            // A run that draws as the text before it changes nothing and
            // writes no tag; the first character of a part written alone
            // always carries its look.
            const bool opensPart = i == from && i > 0;
            if (i >= from && (opensPart || !SameRunLook(working, next)))
                PutRunTag(out, run);
            working.Assign(run);
        } else if (i == from && i > 0) {
            out += "<Y ";
            PutAllCharKeys(out, working);
            out += '>';
        }
        if (i < from)
            continue;
        // A mark is written only on a change, so one link directly after another needs no closing
        // mark between them.
        if (r.linkId != lastLink) {
            if (r.linkId == -1)
                out += "<%>";
            else
                out += "<$" + IntToHexLower(static_cast<uint32_t>(r.linkId), 8) + ">";
            lastLink = r.linkId;
        }
        if (const TNXHoggetto* o = p.ObjectOf(i)) {
            // The placeholder goes straight to the stream; text still waiting in the string would
            // otherwise land behind it.
            Flush(out, stream);
            WritePlaceholder(*o, stream, mode, givenFrom <= i && i < givenTo);
        } else {
            PutChar(out, p.text[static_cast<size_t>(i)]);
        }
    }
    // Closes a link that reaches the end of the part, so no paragraph's markup ends with a link
    // open.
    if (lastLink != -1)
        out += "<%>";
    Flush(out, stream);
}

// Header paragraphs stand first and footer paragraphs last; both come from other page objects and
// are left out. Of 10 paragraphs with 2 in the header and 1 in the footer, indexes 2 to 8 are
// written.
void WriteBoxParagraphs(TParagraphBox& box, TStream& stream)
{
    const int end = box.ParagraphCount() - box.FooterCount();
    for (int i = std::max(box.HeaderCount(), 0); i < end; ++i)
        WriteParagraphMarkup(box.Paragraph(i), stream, kMarkupStored, 0, -1);
}

void TNXHparag::WriteMarkup(TStream& stream, int mode) const
{
    WriteParagraphMarkup(*this, stream, mode, 0, TextLength());
}

// --- damage reports -------------------------------------------------------------

namespace {
thread_local TMarkupDamageScope* g_innermost = nullptr;
}

// Scopes must end in the reverse order of their start and on the same thread, since each one
// restores the scope it found.
TMarkupDamageScope::TMarkupDamageScope() : m_outer(g_innermost)
{
    g_innermost = this;
}

TMarkupDamageScope::~TMarkupDamageScope()
{
    g_innermost = m_outer;
    // An inner scope stays silent, as Note has already marked the outer ones.
    if (m_outer || !Damaged())
        return;
    // An exception leaving a destructor would end the program. If both kinds of damage occurred,
    // the cut number decides and the message is an error.
    try {
        if (m_numberCut)
            BookServices::Messages().ShowError("Truncated line!");
        else
            BookServices::Messages().ShowInfo("Truncated line!");
    } catch (...) {
        // a report that cannot be shown is not worth more than the text
    }
}

// Marks every open scope of this thread, so inner and outer ones can each tell whether damage
// occurred. With no scope open the note is dropped.
void TMarkupDamageScope::Note(Damage damage)
{
    for (TMarkupDamageScope* s = g_innermost; s; s = s->m_outer) {
        if (damage == NumberCut)
            s->m_numberCut = true;
        else
            s->m_fontNameCut = true;
    }
}
