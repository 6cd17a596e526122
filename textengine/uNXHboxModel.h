#pragma once
// The text of a text box apart from its widget: the paragraphs, the update
// counter, the box's bounds and its page's scroll ranges, layout of the
// whole text or of the paragraphs an edit touched, the growth of a table
// cell, and the queries on paragraphs and objects. The widget (TNXHbox)
// turns Qt events into calls on it and shows what it lays out.
#include "textengine/uNXHtextPos.h"
#include "textengine/uParagraphBox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class TMemoryStream;
class TPageSurfaceServices;

// What the model asks of the widget that shows it. Every call has a
// harmless default, so that a model can run without a widget.
class TBoxView {
public:
    virtual ~TBoxView() = default;
    // Moves and sizes the widget (no layout).
    virtual void ApplyBounds(int /*left*/, int /*top*/, int /*width*/, int /*height*/) {}
    // Invalidates a rectangle of the box (right and bottom excluded).
    virtual void InvalidateRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    virtual void InvalidateAll() {}
    virtual void ParkControl(TNXHoggetto&) {}
    virtual void AdoptControl(TNXHoggetto&) {}
    // The caret's place is recomputed from its character place and the
    // caret moved there.
    virtual void RefreshCaret() {}
    // The caret scrolled into view when the box is focused, editable and
    // has nothing selected.
    virtual void ShowCaretIfEditing() {}
    // The ruler follows the box when it has the focus.
    virtual void BoundsChanged() {}
    // A reflow after an edit stores the edited range as the selection.
    virtual void StoreSelection(TNXHcharPos /*from*/, TNXHcharPos /*to*/) {}
    // The widget that shows the model, if any.
    virtual QWidget* ViewWidget() { return nullptr; }
};

class TNXHboxModel : public TParagraphBox {
public:
    TNXHboxModel(TNXHset* book, TTextMeasurer& measurer);
    ~TNXHboxModel() override;
    TNXHboxModel(const TNXHboxModel&) = delete;
    TNXHboxModel& operator=(const TNXHboxModel&) = delete;

    void SetView(TBoxView* view) { m_view = view; }
    TBoxView* View() const { return m_view; }
    void SetPage(TPageSurfaceServices* page) { m_page = page; }
    TPageSurfaceServices* Page() const { return m_page; }
    void SetBook(TNXHset* book) { m_book = book; }
    // A cell box has an owner object: the table object whose cell it is.
    void SetOwnerObject(TNXHoggetto* object) { m_owner = object; }
    TNXHoggetto* OwnerObject() const { return m_owner; }
    bool IsObjectBox() const { return m_owner != nullptr; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    void SetCellPadding(int32_t pixels) { m_cellPadding = pixels; }
    void SetBackgroundPicture(TNXHoggetto* picture) { m_background = picture; }
    void SetLoaded(bool on) { m_loaded = on; }
    bool Loaded() const { return m_loaded; }
    bool HeightCapped() const { return m_heightCapped; }
    void SetHeaderCount(int n) { m_headerCount = n; }
    void SetFooterCount(int n) { m_footerCount = n; }

    // --- TParagraphBox
    TNXHset* Book() const override { return m_book; }
    TTextMeasurer& Measurer() override { return *m_measurer; }
    bool IsCellBox() const override { return IsObjectBox(); }
    bool StartsAtTopSpace() const override { return !IsObjectBox() && m_page; }
    int32_t CellPadding() const override { return m_cellPadding; }
    bool ReadOnly() const override { return m_readOnly; }
    int32_t Width() const override { return m_width; }
    TNXHoggetto* BackgroundPicture() const override { return m_background; }
    void BeginUpdate() override;
    void EndUpdate() override;
    void InvalidateTransparent(int left, int top, int right, int bottom) override;
    void ParkControl(TNXHoggetto& object) override;
    TNXHoggetto* GetIndexedControlObject(int32_t controlNumber) override;
    TNXHoggetto* ResolveId(int32_t id) override;
    int ParagraphCount() const override { return static_cast<int>(m_paragraphs.size()); }
    TNXHparag& Paragraph(int index) override { return *m_paragraphs[static_cast<size_t>(index)]; }
    int HeaderCount() const override { return m_headerCount; }
    int FooterCount() const override { return m_footerCount; }
    int32_t LayoutWidth() const override { return m_pageClientWidth; }
    void RaiseContentWidth(int32_t width) override;
    void LineBottomReached(int32_t bottom, int32_t bottomMargin) override;
    void SuspendAutoScroll() override;
    void ResumeAutoScroll() override;
    void AdoptControl(TNXHoggetto& object) override;
    void NoteHeightFollower() override { m_heightFollowers = true; }

    // --- paragraphs
    std::vector<std::unique_ptr<TNXHparag>>& Paragraphs() { return m_paragraphs; }
    TNXHparag& AddParagraph();
    // nil out of range.
    TNXHparag* ParagraphAt(int index) const;
    int IndexOf(const TNXHparag* paragraph) const;
    void Clear();

    // --- update counter
    int UpdateCount() const { return m_updates; }
    bool Updating() const { return m_updates > 0; }

    // --- geometry
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Height() const { return m_height; }
    int32_t ContentWidth() const { return m_contentWidth; }
    int32_t PageClientWidth() const { return m_pageClientWidth; }
    // The width a cell box lays its text out in (its table sets it).
    void SetLayoutWidth(int32_t width) { m_pageClientWidth = width; }
    // The y after the last paragraph.
    int32_t TextBottom() const;
    // Moves and sizes the box, laying the text out again when its width or
    // the page's client width changed, or the page's client height when a
    // control of the text takes a share of it.
    void SetBounds(int left, int top, int width, int height);
    // A cell box takes the size of its text.
    void FitToContent(int left, int top);
    // The least width the text takes: what cannot break (a word, an
    // object) with its margins. The lines are left broken at that width
    // until the box is laid out again; a box that FitToContent would leave
    // as it is answers its present width.
    int32_t MinimumWidth();
    int GetScrollX() const;
    int GetViewWidth() const;

    // --- relayout
    void ReflowRange(TNXHcharPos from, TNXHcharPos to, bool storeSelection, int32_t oldBottom, int32_t top);
    void ReflowParagraphs(int first, int last);
    void ShiftParagraphsBelow(int32_t delta, int first);
    void ContentWidthChanged();
    // Style changes take effect through a write and re-read of the markup.
    void RebuildParagraphs(int first, int last);
    void RebuildAllParagraphs();
    // Lays out every paragraph from the first one's top; the text bottom.
    int32_t LayoutAll();

    // --- queries
    bool IsTableParagraph(int index) const;
    TTableControl* GetParagraphTable(const TNXHparag& paragraph) const;
    int FindAnchorParagraph(const TNXHoggetto* object) const;
    bool IsAtParagraphEnd(TNXHcharPos place) const;
    bool IsInLastEditableParagraph(TNXHcharPos place) const;
    // The place of a character: its line, the line's y and height, and x.
    // A place out of range has line height -1.
    TNXHtextPos PlaceOf(TNXHcharPos place) const;

    // --- loading a page's text (uNXHbox_stream.cpp)
    // Appends the paragraphs of the header stream (kind 1, read from its
    // start), of the main stream (the given kind, from its position) and of
    // the footer stream (kind 2, from its start), then lays the text out for
    // the box's width. Any stream may be nil; without a main stream nothing
    // is read. Callers load into an empty box.
    void LoadParagraphs(uint8_t kind, TMemoryStream* main, const TMarkupIdMaps& maps, TMemoryStream* footer,
                        TMemoryStream* header);
    void LoadText(uint8_t kind, TMemoryStream* main, TMemoryStream* footer, TMemoryStream* header)
    {
        LoadParagraphs(kind, main, {}, footer, header);
    }
    // The place of the character that anchors the object; paragraph -1 when
    // the text does not hold it.
    TNXHcharPos FindObjectPosition(const TNXHoggetto* object) const;
    // The named embedded objects of the text (tables' cells included), each
    // once, as lower-case element name and object.
    void ListNamedObjects(std::vector<std::pair<std::string, TNXHoggetto*>>& list);

private:
    void SetPageVertRange(int32_t range);
    void ApplyBounds();

    TNXHset* m_book;
    TTextMeasurer* m_measurer;
    TBoxView* m_view = nullptr;
    TPageSurfaceServices* m_page = nullptr;
    TNXHoggetto* m_owner = nullptr;
    TNXHoggetto* m_background = nullptr;
    std::vector<std::unique_ptr<TNXHparag>> m_paragraphs;
    int m_headerCount = 0;
    int m_footerCount = 0;
    int m_updates = 0;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int32_t m_pageClientWidth = 0;
    int32_t m_pageClientHeight = 0;
    bool m_heightFollowers = false; // since the last full layout
    int32_t m_contentWidth = 0;
    int32_t m_cellPadding = 0;
    int32_t m_minHalfWidth = 10;
    bool m_readOnly = false;
    bool m_loaded = false;
    bool m_heightCapped = false;
    bool m_insideSetBounds = false;
};
