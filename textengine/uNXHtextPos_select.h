#pragma once
// The selection of a text box: an anchor and an end place and the flags of
// selecting. After a store the anchor is the earlier place; while the mouse
// or Shift extends it the anchor stays where it began. The selected
// characters run from the earlier place up to, not including, the later.
#include "textengine/uNXHtextPos.h"

class TStream;

class TTextSelection {
public:
    TNXHtextPos anchor;
    TNXHtextPos end;
    TNXHtextPos pressPlace;
    bool hasSelection = false;
    bool shown = false;
    bool selecting = false;
    bool made = false;
    bool buttonDown = false;
    bool dragCandidate = false;

    // The earlier and the later of anchor and end (equal places give the
    // end first).
    const TNXHtextPos& OrderedStart() const;
    const TNXHtextPos& OrderedEnd() const;
    bool IsInSelection(const TTextNavigator& nav, TNXHcharPos place) const;

    // Anchor and end take the two places; equal places clear the
    // selection, others set it and leave anchor and end resolved in order.
    // Returns true when something is selected.
    bool Store(const TTextNavigator& nav, TNXHcharPos from, TNXHcharPos to);

    // The in-memory record of 100 bytes: the three flags, anchor, end and
    // caret places (eight 32-bit fields each) and caret shown. A place's
    // paragraph reference travels as its paragraph index and is found
    // again on restore.
    static constexpr int kRecordSize = 100;
    void Save(TStream& stream, const TNXHtextPos& caret, bool caretShown) const;
    void Restore(TStream& stream, const TTextNavigator& nav, TNXHtextPos& caret, bool& caretShown);
};
