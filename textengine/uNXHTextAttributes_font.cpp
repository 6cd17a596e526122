// The character formatting commands: colour, font name, size, style bits,
// vertical position and links of the selected characters, the pending
// values without a selection, and the queries of the current font.
#include "textengine/uNXHTextAttributes.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "foundation/Fontcomb.h"
#include "foundation/u3Utils_text.h"
#include "textengine/u3MyFont.h"
#include "platform/Font.h"
#include "platform/Persistent.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <algorithm>

namespace {

// Applies one font property at a time to the selected text, or keeps it as a pending value when
// nothing is selected. Each setter packs its value into a TFontChange and hands it to ChangeFont,
// which tests whether anything would differ, saves an undo step, then edits the font runs and
// paragraph styles and lays the paragraphs out again. A run holds from its record up to the next
// record that has one, so changing a range means giving runs to its two edges. Commands and
// queries share the working font as scratch, so a call to one overwrites what another left there.
// Links sit in the character records and bypass the runs.
const char* const kSelectionMustExist = "Selection must exists!";
// Indexed by the position value, 0 to 2, so the order must match those numbers.
const char* const kPositionNames[] = {"Normal", "Subscript", "Superscript"};

// One property's value: a number, or a name for the font name.
struct TFontValue {
    // Wide enough for an unsigned 32-bit colour and a signed size alike. The half a property does
    // not use stays at its default, which lets the comparison below cover both kinds.
    int64_t number = 0;
    std::string name;
    bool operator==(const TFontValue&) const = default;
};

} // namespace

// The property a command changes and the value it gives: a fixed value,
// or for the style bits a relative change (bits switched on and off).
struct TNXHTextAttributes::TFontChange {
    TFontProp prop;
    TFontValue value;
    // When true, value is ignored and set and clear are applied to whatever each run has already.
    bool relative = false;
    uint8_t set = 0;
    uint8_t clear = 0;

    // Clearing comes last, so a bit named in both set and clear ends up off. With old style 5
    // (bold, underline), set 2 and clear 1 the result is (5 | 2) & ~1 = 6, italic and underline.
    // Applying it again gives 6 again, and ChangeFont relies on this because it can change the
    // same run twice.
    TFontValue Target(const TFontValue& old) const
    {
        if (!relative)
            return value;
        return {static_cast<uint8_t>((old.number | set) & ~clear), {}};
    }

    TFontValue Read(const TMyFont& f) const
    {
        switch (prop) {
        case TFontProp::Color: return {f.Color, {}};
        case TFontProp::FontName: return {0, f.Name};
        case TFontProp::Size: return {f.Size, {}};
        case TFontProp::Style: return {f.Style.Bits(), {}};
        case TFontProp::Position: return {f.Position, {}};
        }
        return {};
    }
    void Write(TMyFont& f, const TFontValue& v) const
    {
        switch (prop) {
        case TFontProp::Color: f.Color = static_cast<uint32_t>(v.number); break;
        case TFontProp::FontName: f.Name = v.name; break;
        case TFontProp::Size: f.Size = static_cast<int32_t>(v.number); break;
        case TFontProp::Style: f.Style = TFontStyles::FromBits(static_cast<uint8_t>(v.number)); break;
        case TFontProp::Position: f.Position = static_cast<uint8_t>(v.number); break;
        }
    }
    // A run or a paragraph style: the value they give, and the new one
    // through their setters.
    template <class S> TFontValue ReadStyle(const S& s) const
    {
        switch (prop) {
        case TFontProp::Color: return {s.GetColor(), {}};
        case TFontProp::FontName: return {0, s.GetFontName()};
        case TFontProp::Size: return {s.GetSize(), {}};
        case TFontProp::Style: return {s.GetStyle().Bits(), {}};
        case TFontProp::Position: return {s.GetPosition(), {}};
        }
        return {};
    }
    // The new value is worked out from this run's or style's own old one, so a relative change
    // keeps the other style bits of each run even where they differ across the selection.
    template <class S> void Change(S& s) const
    {
        const TFontValue v = Target(ReadStyle(s));
        switch (prop) {
        case TFontProp::Color: s.SetColor(static_cast<uint32_t>(v.number)); break;
        case TFontProp::FontName: s.SetFontName(v.name); break;
        case TFontProp::Size: s.SetSize(static_cast<int32_t>(v.number)); break;
        case TFontProp::Style: s.SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(v.number))); break;
        case TFontProp::Position: s.SetPosition(static_cast<uint8_t>(v.number)); break;
        }
    }
};

namespace {

// Nil means that the record starts no run of its own and goes on with the font before it, or with
// the paragraph style's if no run came earlier. A record index or run index out of range and an
// empty slot give nil too. The paragraph keeps ownership.
TNXHFontStyle* RunOf(TNXHparag& p, int index)
{
    const auto& records = p.Records();
    if (index < 0 || index >= static_cast<int>(records.size()))
        return nullptr;
    const int32_t run = records[static_cast<size_t>(index)].fontRun;
    auto& runs = p.FontRuns();
    if (run < 0 || run >= static_cast<int32_t>(runs.size()))
        return nullptr;
    return runs[static_cast<size_t>(run)].get();
}

} // namespace

// --- the shared steps ---------------------------------------------------------------

void TNXHTextAttributes::SplitAt(TNXHparag& p, int index, const TFontChange& change)
{
    auto& records = p.Records();
    // Reached normally when the selection ends at the end of a paragraph: no character follows, so
    // there is nothing to restore.
    if (index < 0 || index >= static_cast<int>(records.size()))
        return;
    // The record has a run already, so only the one property is touched and the run's other values
    // stay.
    if (TNXHFontStyle* run = RunOf(p, index)) {
        const TFontValue v = change.Read(*m_font);
        switch (change.prop) {
        case TFontProp::Color: run->SetColor(static_cast<uint32_t>(v.number)); break;
        case TFontProp::FontName: run->SetFontName(v.name); break;
        case TFontProp::Size: run->SetSize(static_cast<int32_t>(v.number)); break;
        case TFontProp::Style: run->SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(v.number))); break;
        case TFontProp::Position: run->SetPosition(static_cast<uint8_t>(v.number)); break;
        }
        return;
    }
    auto run = std::make_unique<TNXHFontStyle>();
    run->SetBase(p.Style().Base());
    // A new run replaces everything the character inherited, so it takes the complete working font
    // and not just the changed property.
    run->Assign(*m_font);
    p.FontRuns().push_back(std::move(run));
    // Taken after the append: with three runs before, the new one is at index 3.
    records[static_cast<size_t>(index)].fontRun = static_cast<int32_t>(p.FontRuns().size() - 1);
}

// Gives the selection the new value by marking its edges and changing the runs between them. Take
// six characters under one run of size 10, with characters 2 and 3 selected and size 14 asked for:
// record 2 gets a new run of size 14, record 4 gets one of size 10, and the run at record 0 is
// left as it was.
void TNXHTextAttributes::ChangeFont(const TFontChange& change, const std::string& caption)
{
    // Ending both groups here makes the next typed or deleted character record its own step
    // instead of joining one saved before the formatting. This and the clearing of pending values
    // happen even if the command then finds nothing to change.
    typing = false;
    deleting = false;
    ClearPending();
    TNXHboxModel& model = m_box.Model();
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    TNXHparag* first = model.ParagraphAt(start.paragraph);
    TNXHparag* last = model.ParagraphAt(end.paragraph);
    if (!first || !last)
        return;

    // A command that would give every selected character the value it has
    // already leaves the text and the undo list alone.
    // Whether any record from `from` up to, not including, `to` would take
    // another value.
    auto rangeChanges = [&change](TNXHparag& p, int from, int to) {
        TMyFont f;
        f.Assign(p.Style());
        TFontValue current = change.Read(f);
        const int count = static_cast<int>(p.Records().size());
        // Starts at 0 and not at from, because the value in effect at from may come from a run
        // that began earlier. A paragraph without records reports no change.
        for (int i = 0; i < std::min(to, count); ++i) {
            if (const TNXHFontStyle* run = RunOf(p, i)) {
                f.Assign(*run);
                current = change.Read(f);
            }
            if (i >= from && change.Target(current) != current)
                return true;
        }
        return false;
    };
    bool changes = false;
    for (int k = start.paragraph; k <= end.paragraph && !changes; ++k) {
        TNXHparag& p = model.Paragraph(k);
        const int from = k == start.paragraph ? start.character : 0;
        const int to = k == end.paragraph ? end.character : static_cast<int>(p.Records().size());
        changes = rangeChanges(p, from, to);
    }
    if (!changes)
        return;

    // Opened only after the test above, and held until the function returns, so the layout at the
    // end is still inside the update.
    TBoxUpdate update(model);
    SaveUndoStep(caption);

    // Read before any edit: once the start is split, the text behind the selection would inherit
    // the new value and the old one could no longer be found.
    int32_t link = -1;
    GetFontAt(*m_font, link, kPlaceAfterSelection);
    const TFontValue after = change.Read(*m_font);

    // Read second on purpose, since the working font must hold the first selected character's font
    // when SplitAt copies it into a new run.
    GetFontAt(*m_font, link, kPlaceFirstSelected);
    const TFontValue atStart = change.Read(*m_font);
    // A fixed value that the first character has already needs no run at the start; later runs in
    // the selection are still changed below.
    if (change.relative || atStart != change.value) {
        change.Write(*m_font, change.Target(atStart));
        SplitAt(*first, start.character, change);
    }

    // Sets the value in every run that a record before `to` holds; the
    // working font becomes the last of them.
    auto changeRuns = [&](TNXHparag& p, int from, int to) {
        TNXHFontStyle* lastRun = nullptr;
        for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(p.Records().size())); ++i)
            if (TNXHFontStyle* run = RunOf(p, i)) {
                // The run at the start may have been changed by SplitAt already. A second pass
                // does no harm, as a fixed value and a relative change both give the same result
                // when repeated.
                change.Change(*run);
                lastRun = run;
            }
        // Leaves the font of the last selected character in the working font, so a run made behind
        // the selection differs from it in the restored property alone.
        if (lastRun)
            m_font->Assign(*lastRun);
    };
    auto restoreAfter = [&](TNXHparag& p) {
        change.Write(*m_font, after);
        // If the change would not alter the value behind the selection, that text may simply
        // inherit it and no run is added.
        if (change.Target(after) != after)
            SplitAt(p, end.character, change);
    };

    if (start.paragraph == end.paragraph) {
        changeRuns(*first, start.character, end.character);
        restoreAfter(*first);
    } else {
        // The first paragraph's style is left alone, because characters before the selection may
        // depend on it.
        changeRuns(*first, start.character, static_cast<int>(first->Records().size()));
        for (int k = start.paragraph + 1; k < end.paragraph; ++k) {
            TNXHparag& p = model.Paragraph(k);
            // A paragraph wholly inside the selection needs no split: its style covers the
            // characters before the first run, and the loop covers the rest.
            change.Change(p.Style());
            for (auto& run : p.FontRuns())
                if (run)
                    change.Change(*run);
        }
        // Characters ahead of the first run take their value from the style, so it changes even
        // when the selection ends midway; restoreAfter then gives the old value back to the text
        // from the end position on.
        change.Change(last->Style());
        // Drops what the first paragraph left in the working font, which would otherwise pass into
        // a run made in this one.
        m_font->Assign(last->Style());
        changeRuns(*last, 0, end.character);
        restoreAfter(*last);
    }

    // Colour is the one property here that does not affect the size of the characters, so a new
    // layout is enough for it.
    if (change.prop != TFontProp::Color)
        model.RebuildParagraphs(start.paragraph, end.paragraph);
    Reflow(start.paragraph, end.paragraph);
}

// --- the commands ---------------------------------------------------------------------

void TNXHTextAttributes::SetColor(uint32_t color)
{
    if (!m_box.Selection().hasSelection) {
        // With the groups ended, the next typed character, which takes this pending value, gets an
        // undo step of its own.
        typing = deleting = false;
        pendingColor = color;
        pendingColorSet = true;
        return;
    }
    std::string name;
    GetColorName(color, name);
    std::string caption = "Aplicar el color ";
    caption += name;
    ChangeFont({TFontProp::Color, {color, {}}}, caption);
}

void TNXHTextAttributes::SetFontName(const std::string& name)
{
    if (!m_box.Selection().hasSelection) {
        typing = deleting = false;
        pendingFontName = name;
        pendingFontNameSet = true;
        return;
    }
    std::string caption = "Aplicar la fuente ";
    caption += name;
    ChangeFont({TFontProp::FontName, {0, name}}, caption);
}

void TNXHTextAttributes::SetSize(int32_t size)
{
    if (!m_box.Selection().hasSelection) {
        typing = deleting = false;
        pendingSize = size;
        pendingSizeSet = true;
        return;
    }
    // This caption has a letter outside ASCII, so it must go through OwnWords before it is kept.
    // The escape ends at F1 because the letter after it is no hexadecimal digit.
    std::string caption = OwnWords(m_box, "Aplicar el tama\xF1o de la fuente de tipo ");
    caption += std::to_string(size);
    ChangeFont({TFontProp::Size, {size, {}}}, caption);
}

void TNXHTextAttributes::SetStyle(uint8_t bits)
{
    if (!m_box.Selection().hasSelection) {
        typing = deleting = false;
        pendingStyle = bits;
        pendingStyleSet = true;
        return;
    }
    std::string caption = "Aplicar el estilo de tipo: ";
    caption += FontStyleCaption(bits);
    ChangeFont({TFontProp::Style, {bits, {}}}, caption);
}

void TNXHTextAttributes::ChangeStyle(uint8_t set, uint8_t clear)
{
    if (!m_box.Selection().hasSelection) {
        typing = deleting = false;
        // GetStyle answers the pending bits when there are any, so successive switches add up:
        // from plain text, bold on gives 1 and italic on after it gives 3.
        pendingStyle = static_cast<uint8_t>((GetStyle() | set) & ~clear);
        pendingStyleSet = true;
        return;
    }
    TFontChange change{TFontProp::Style, {}};
    change.relative = true;
    change.set = set;
    change.clear = clear;
    ChangeFont(change, "Aplicar el estilo de tipo: ");
}

void TNXHTextAttributes::SetPosition(uint8_t position)
{
    if (!m_box.Selection().hasSelection) {
        typing = deleting = false;
        pendingPosition = position;
        pendingPositionSet = true;
        return;
    }
    std::string caption = "Aplicar la fuente ";
    // Keeps the lookup inside the table; a value of 3 or more leaves the caption without a name.
    if (position < std::size(kPositionNames))
        caption += kPositionNames[position];
    ChangeFont({TFontProp::Position, {position, {}}}, caption);
}

// Writes the id into each selected record, so no run is split. Unlike the font commands it does
// not test for a difference first, and links that are the same already still record a step.
void TNXHTextAttributes::SetLink(TNXHoggetto* object)
{
    typing = false;
    deleting = false;
    if (!m_box.Selection().hasSelection) {
        BookServices::Messages().ShowWarning(kSelectionMustExist);
        return;
    }
    // Comes after the selection test, so a refused call leaves the pending values in place.
    ClearPending();
    TNXHboxModel& model = m_box.Model();
    const TNXHcharPos start = m_box.GetSelStart();
    const TNXHcharPos end = m_box.GetSelEnd();
    if (!model.ParagraphAt(start.paragraph) || !model.ParagraphAt(end.paragraph))
        return;
    int32_t id = -1;
    if (object) {
        TPageSurfaceServices* page = m_box.Page();
        // The id local to the page is preferred, with the object's own id as the fallback if it is
        // registered. If neither exists the id stays -1, the same value that removes links.
        id = page ? page->PageLocalId(*object) : -1;
        if (id == -1 && object->Registered())
            id = object->GetId();
    }
    TBoxUpdate update(model);
    SaveUndoStep("Inserte el enlace ");
    for (int k = start.paragraph; k <= end.paragraph; ++k) {
        TNXHparag& p = model.Paragraph(k);
        auto& records = p.Records();
        const int count = static_cast<int>(records.size());
        // For an empty paragraph count - 1 is -1; the loop lifts that to 0, which equals its end,
        // and nothing is touched.
        int from = k == start.paragraph ? std::min(start.character, count - 1) : 0;
        const int to = k == end.paragraph ? std::min(end.character, count) : count;
        for (int i = std::max(from, 0); i < to; ++i) {
            TNXHcharRec& r = records[static_cast<size_t>(i)];
            r.linkId = id;
            const auto& objects = p.Objects();
            // The object index can be -1 or point at an emptied slot, so both are ruled out before
            // the embedded control is told to apply its object again with the new link in the
            // record.
            if (r.object >= 0 && r.object < static_cast<int32_t>(objects.size()) && objects[static_cast<size_t>(r.object)])
                if (auto* control = dynamic_cast<TInlineControl*>(objects[static_cast<size_t>(r.object)]->Control()))
                    control->ApplyObject();
        }
    }
    model.RebuildParagraphs(start.paragraph, end.paragraph);
    Reflow(start.paragraph, end.paragraph);
}

// --- the queries ------------------------------------------------------------------------

uint32_t TNXHTextAttributes::GetColor()
{
    if (pendingColorSet)
        return pendingColor;
    int32_t link = -1;
    GetCurrentFont(*m_font, link);
    return m_font->Color;
}

std::string TNXHTextAttributes::GetFontName()
{
    if (pendingFontNameSet)
        return pendingFontName;
    int32_t link = -1;
    GetCurrentFont(*m_font, link);
    return m_font->Name;
}

int32_t TNXHTextAttributes::GetSize()
{
    if (pendingSizeSet)
        return pendingSize;
    int32_t link = -1;
    GetCurrentFont(*m_font, link);
    return m_font->Size;
}

uint8_t TNXHTextAttributes::GetStyle()
{
    if (pendingStyleSet)
        return pendingStyle;
    int32_t link = -1;
    GetCurrentFont(*m_font, link);
    return m_font->Style.Bits();
}

uint8_t TNXHTextAttributes::GetPosition()
{
    if (pendingPositionSet)
        return pendingPosition;
    int32_t link = -1;
    GetCurrentFont(*m_font, link);
    return m_font->Position;
}

TNXHoggetto* TNXHTextAttributes::GetLink()
{
    int32_t link = -1;
    GetCurrentFont(*m_font, link);
    // There is no pending link: the answer comes from the text alone, and -1 stands for no link.
    return link == -1 ? nullptr : m_box.Model().ResolveId(link);
}

// Goes through the getters, so pending values win over the font in the text. The name is cut to 32
// characters, the size is narrowed to 16 bits, and the position is stored as 0 whatever the
// current one is.
void TNXHTextAttributes::StoreFontInStyle(TNXHoggetto& entry)
{
    TObjectRecord& r = entry.Rec();
    r.Set(RecStyle::FontName, GetFontName().substr(0, 32));
    r.Set(RecStyle::FontSize, static_cast<int16_t>(GetSize()));
    r.Set(RecStyle::TextColor, static_cast<int32_t>(GetColor()));
    r.Set(RecStyle::FontStyle, GetStyle());
    r.Set(RecStyle::VerticalPos, uint8_t{0});
}

bool TNXHTextAttributes::DiffersFromStyle(const std::string& styleName)
{
    TNXHset* book = m_box.Model().Book();
    TNXHoggetto* entry = book ? book->FindStyle(styleName) : nullptr;
    if (!entry)
        return true;
    int32_t link = -1;
    TNXHparag* p = GetCurrentFont(*m_font, link);
    if (!p)
        return true;
    // The pending values are laid over the scratch font only; neither the text nor the pending
    // flags change.
    TMyFont& f = *m_font;
    if (pendingColorSet)
        f.Color = pendingColor;
    if (pendingSizeSet)
        f.Size = pendingSize;
    if (pendingFontNameSet)
        f.Name = pendingFontName;
    if (pendingStyleSet)
        f.Style = TFontStyles::FromBits(pendingStyle);
    if (pendingPositionSet)
        f.Position = pendingPosition;
    const TObjectRecord& r = entry->Rec();
    // The record keeps the colour as a signed number, hence the cast back to unsigned, the reverse
    // of the one in StoreFontInStyle.
    if (f.Size != r.Get(RecStyle::FontSize) || f.Color != static_cast<uint32_t>(r.Get(RecStyle::TextColor)) ||
        f.Name != r.Get(RecStyle::FontName) || f.Style.Bits() != r.Get(RecStyle::FontStyle) ||
        f.Position != r.Get(RecStyle::VerticalPos))
        return true;
    return p->Style().AnyOverride();
}

// --- assignment between fonts and attributes ---------------------------------

void TNXHTextAttributes::Assign(const TPersistent& source)
{
    if (const auto* my = dynamic_cast<const TMyFont*>(&source)) {
        SetColor(my->Color);
        SetFontName(my->Name);
        SetStyle(my->Style.Bits());
        SetSize(my->Size);
        SetPosition(my->Position);
        return;
    }
    // A TFont carries no position, so the position in the text or pending is left as it is.
    if (const auto* font = dynamic_cast<const TFont*>(&source)) {
        SetColor(font->Color);
        SetFontName(font->Name);
        SetStyle(font->Style.Bits());
        SetSize(font->Size);
        return;
    }
    throw EConvertError("Cannot assign a " + source.ClassName() + " to a TNXHTextAttributes");
}

void TNXHTextAttributes::Assign(TNXHTextAttributes& source)
{
    // Stops here for the same object, so assigning attributes to themselves records no step and
    // sets no pending value.
    if (&source == this)
        return;
    source.AssignTo(*this);
}

// The getters prefer pending values, so the font receives what the next typed character would get.
void TNXHTextAttributes::AssignTo(TPersistent& dest)
{
    if (auto* my = dynamic_cast<TMyFont*>(&dest)) {
        my->Color = GetColor();
        my->Name = GetFontName();
        my->Style = TFontStyles::FromBits(GetStyle());
        my->Size = GetSize();
        my->Position = GetPosition();
        return;
    }
    if (auto* font = dynamic_cast<TFont*>(&dest)) {
        font->Color = GetColor();
        font->Name = GetFontName();
        font->Style = TFontStyles::FromBits(GetStyle());
        font->Size = GetSize();
        return;
    }
    throw EConvertError("Cannot assign a TNXHTextAttributes to a " + dest.ClassName());
}

void TNXHTextAttributes::AssignTo(TNXHTextAttributes& dest)
{
    if (&dest == this)
        return;
    // Every value is read before the first command changes anything.
    const uint32_t color = GetColor();
    const std::string name = GetFontName();
    const uint8_t style = GetStyle();
    const int32_t size = GetSize();
    const uint8_t position = GetPosition();
    TNXHoggetto* link = GetLink();
    dest.SetColor(color);
    dest.SetFontName(name);
    dest.SetStyle(style);
    dest.SetSize(size);
    dest.SetPosition(position);
    dest.SetLink(link);
}
