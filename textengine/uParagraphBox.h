#pragma once
#include "textengine/uInlineControl.h"

#include <cstdint>
#include <vector>

class TMemoryStream;
class TNXHoggetto;
class TNXHparag;
class TNXHset;
class TTextMeasurer;

// The lists that remap ids while a text is pasted or restored: control
// numbers of embedded objects (old -> new), and object ids of style entries
// and page-local links (old -> new). A pair left null remaps nothing.
struct TMarkupIdMaps {
    const std::vector<int32_t>* oldControls = nullptr;
    const std::vector<int32_t>* newControls = nullptr;
    const std::vector<int32_t>* oldIds = nullptr;
    const std::vector<int32_t>* newIds = nullptr;
};

// What a paragraph needs of the text box that owns it: the book, the canvas
// it measures on, the box's own settings, its page's control numbering and
// page object, and its paragraphs (a table cell is a box too). The text box
// implements it; paragraphs never see a widget.
class TParagraphBox {
public:
    virtual ~TParagraphBox() = default;

    // The book the text belongs to (styles, objects); may be null.
    virtual TNXHset* Book() const = 0;
    // The box canvas, as far as measuring goes.
    virtual TTextMeasurer& Measurer() = 0;
    virtual bool IsCellBox() const = 0;
    virtual int32_t CellPadding() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual int32_t Width() const = 0;
    // The box's background picture object (nil for none).
    virtual TNXHoggetto* BackgroundPicture() const = 0;

    // The update counter (paired on every path by TBoxUpdate).
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // Invalidates a rectangle of the box (right and bottom excluded), seen
    // through transparent parents.
    virtual void InvalidateTransparent(int left, int top, int right, int bottom) = 0;
    // Parks the control of an embedded object at x -20000, so that the next
    // paint places it at its character again.
    virtual void ParkControl(TNXHoggetto& object) = 0;

    // The stored object of the control registered under a control number
    // in the page's numbering; nil for an empty or unknown number.
    virtual TNXHoggetto* GetIndexedControlObject(int32_t controlNumber) = 0;
    // An id as the box's page object resolves it (book ids and page-local
    // link numbers); nil when it names nothing.
    virtual TNXHoggetto* ResolveId(int32_t id) = 0;

    // The paragraphs of the box, header and footer paragraphs included.
    virtual int ParagraphCount() const = 0;
    virtual TNXHparag& Paragraph(int index) = 0;
    virtual int HeaderCount() const { return 0; }
    virtual int FooterCount() const { return 0; }

    // --- what line layout reads and may raise
    // The box is the text of a page: its first paragraph starts at the
    // paragraph's top space (the book's global margin), not at 0.
    virtual bool StartsAtTopSpace() const { return false; }
    // The width paragraphs are laid out in.
    virtual int32_t LayoutWidth() const { return Width(); }
    // Widens the content to at least this many pixels (a line overflowed).
    virtual void RaiseContentWidth(int32_t) {}
    // A laid-out line reaches down to this y (box coordinates); the box
    // grows, or raises its page's scroll range, when that passes its height.
    virtual void LineBottomReached(int32_t /*bottom*/, int32_t /*bottomMargin*/) {}
    // The page's own scroll range is held while a paragraph is laid out.
    virtual void SuspendAutoScroll() {}
    virtual void ResumeAutoScroll() {}
    // Makes the box the parent of an embedded object's control.
    virtual void AdoptControl(TNXHoggetto&) {}
    // A control laid out in the box takes a share of the page's visible
    // height (TInlineControl::FollowsPageHeight).
    virtual void NoteHeightFollower() {}
};

// Holds a box's update counter up for one scope.
class TBoxUpdate {
public:
    explicit TBoxUpdate(TParagraphBox& box) : m_box(box) { m_box.BeginUpdate(); }
    ~TBoxUpdate() { m_box.EndUpdate(); }
    TBoxUpdate(const TBoxUpdate&) = delete;
    TBoxUpdate& operator=(const TBoxUpdate&) = delete;

private:
    TParagraphBox& m_box;
};

// What the text engine uses of a table control: its grid of cell boxes,
// its background, and reading its cells from a markup stream. The page
// view's table control implements it beside its QObject side, so that the
// control of a table object answers TableControlOf.
class TTableControl {
public:
    virtual ~TTableControl() = default;
    virtual int GetRowCount() const = 0;
    virtual int GetColCount() const = 0;
    // nil out of range.
    virtual TParagraphBox* GetCell(int row, int col) = 0;
    virtual TNXHoggetto* BackgroundPicture() const = 0;
    // Takes the host box as its parent and reads every cell, row by row and
    // column by column, each up to its "<T>", from the stream's position;
    // the stream is left after the last cell's "<T>".
    virtual void LoadInBox(TParagraphBox& host, TMemoryStream& stream, const TMarkupIdMaps& maps,
                           uint8_t hostKind) = 0;

    // The box that holds the table in its text; nil while it has none.
    virtual TParagraphBox* HostBox() const { return nullptr; }
    // Lays the table out for the width a line offers it.
    virtual void FitToWidth(int32_t /*availableWidth*/) {}
    // Lays the table out again at its present width.
    virtual void UpdateLayout() {}
    // Lays out again the paragraph of the holding box that anchors it.
    virtual void RefreshInHost() {}
    // Rebuilds every cell's paragraphs and lays the table out.
    virtual void RebuildCells() {}
    // The stored table object the control stands for; nil while unbound.
    virtual TNXHoggetto* TableObject() const { return nullptr; }
    // True while the table lays itself out.
    virtual bool LayingOut() const { return false; }
    // A table inserted into a text: takes the box as its host, with empty
    // cells.
    virtual void PlaceInBox(TParagraphBox& /*host*/) {}
    // The height of the strip that the holding line keeps free above the
    // table, for what the table shows over its top edge while it is edited.
    virtual int RoomAbove() const { return 0; }
};

// The table control of an object: its control when that is a table
// control, else nil.
TTableControl* TableControlOf(const TNXHoggetto* object);
