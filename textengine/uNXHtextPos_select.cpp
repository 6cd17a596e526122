/*
 * Orders, tests, stores and streams the two places of a selection. Store resolves both places
 * through the navigator and leaves them in order, while OrderedStart and OrderedEnd sort them on
 * demand for a selection still being extended. Save and Restore mirror each other field by field,
 * so a change in one needs the same change in the other.
 */
#include "textengine/uNXHtextPos_select.h"

#include "platform/Streams.h"

namespace {

void WritePlace(TStream& s, const TNXHtextPos& p)
{
    // This field serves only as a mark on reading: -1 says the place had no paragraph reference.
    // The index itself follows in either case.
    s.WriteInteger(p.paragraphRef ? p.paragraph : -1);
    s.WriteInteger(p.paragraph);
    s.WriteInteger(p.line);
    s.WriteInteger(p.character);
    s.WriteInteger(p.y);
    s.WriteInteger(p.lineHeight);
    s.WriteInteger(p.x);
    s.WriteInteger(p.xEnd);
}

TNXHtextPos ReadPlace(TStream& s, const TTextNavigator& nav)
{
    TNXHtextPos p;
    const int32_t ref = s.ReadInteger();
    p.paragraph = s.ReadInteger();
    p.line = s.ReadInteger();
    p.character = s.ReadInteger();
    p.y = s.ReadInteger();
    p.lineHeight = s.ReadInteger();
    p.x = s.ReadInteger();
    p.xEnd = s.ReadInteger();
    if (ref >= 0) {
        // The recorded line is put back after validation, so it holds whatever line the navigator
        // leaves in the place.
        const int32_t line = p.line;
        nav.ValidatePosition(p);
        if (p.paragraphRef)
            p.line = line;
    }
    return p;
}

} // namespace

const TNXHtextPos& TTextSelection::OrderedStart() const
{
    return IsBefore(anchor.CharPos(), end.CharPos()) ? anchor : end;
}

const TNXHtextPos& TTextSelection::OrderedEnd() const
{
    return IsBefore(anchor.CharPos(), end.CharPos()) ? end : anchor;
}

bool TTextSelection::IsInSelection(const TTextNavigator& nav, TNXHcharPos place) const
{
    TNXHtextPos p;
    p.paragraph = place.paragraph;
    p.character = place.character;
    nav.ValidatePosition(p);
    if (!p.paragraphRef)
        return false;
    // Both ends count: with a selection from character 3 to 7 of one paragraph, places 3 and 7 are
    // inside and 8 is not.
    return !IsBefore(place, OrderedStart().CharPos()) && !IsBefore(OrderedEnd().CharPos(), place);
}

bool TTextSelection::Store(const TTextNavigator& nav, TNXHcharPos from, TNXHcharPos to)
{
    anchor = nav.Resolve(from);
    end = nav.Resolve(to);
    if (from == to) {
        hasSelection = false;
        shown = false;
        return false;
    }
    hasSelection = true;
    shown = true;
    // These must be copies: the ordering methods return references to anchor and end, and the
    // assignments below would overwrite a place before it is read.
    const TNXHtextPos first = OrderedStart();
    const TNXHtextPos last = OrderedEnd();
    anchor = first;
    end = last;
    return true;
}

void TTextSelection::Save(TStream& stream, const TNXHtextPos& caret, bool caretShown) const
{
    stream.WriteByte(hasSelection ? 1 : 0);
    stream.WriteByte(shown ? 1 : 0);
    stream.WriteByte(made ? 1 : 0);
    WritePlace(stream, anchor);
    WritePlace(stream, end);
    WritePlace(stream, caret);
    stream.WriteByte(caretShown ? 1 : 0);
}

void TTextSelection::Restore(TStream& stream, const TTextNavigator& nav, TNXHtextPos& caret, bool& caretShown)
{
    hasSelection = stream.ReadByte() != 0;
    shown = stream.ReadByte() != 0;
    made = stream.ReadByte() != 0;
    anchor = ReadPlace(stream, nav);
    end = ReadPlace(stream, nav);
    caret = ReadPlace(stream, nav);
    caretShown = stream.ReadByte() != 0;
}
