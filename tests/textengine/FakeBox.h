#pragma once
// A text box, table control and object controls small enough for tests:
// paragraphs are measured with the fixed-width measurer, controls are plain
// QObjects with a number and an extent, and a table is a grid of boxes.
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"
#include "textengine/uTextMeasurer.h"

#include <QObject>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace faketext {

class FakeBox : public TParagraphBox {
public:
    explicit FakeBox(TNXHset* book, TTextMeasurer* measurer = nullptr)
        : m_book(book), m_measurer(measurer ? measurer : &m_ownMeasurer)
    {
    }

    TNXHset* Book() const override { return m_book; }
    TTextMeasurer& Measurer() override { return *m_measurer; }
    bool IsCellBox() const override { return cell; }
    int32_t CellPadding() const override { return padding; }
    bool ReadOnly() const override { return readOnly; }
    int32_t Width() const override { return width; }
    TNXHoggetto* BackgroundPicture() const override { return background; }
    void BeginUpdate() override
    {
        ++updates;
        ++opened;
    }
    void EndUpdate() override { --updates; }
    void InvalidateTransparent(int left, int top, int right, int bottom) override
    {
        invalidated.push_back({left, top, right, bottom});
    }
    void ParkControl(TNXHoggetto& object) override { parked.push_back(&object); }
    TNXHoggetto* GetIndexedControlObject(int32_t number) override
    {
        auto it = controls.find(number);
        return it == controls.end() ? nullptr : it->second;
    }
    TNXHoggetto* ResolveId(int32_t id) override
    {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    int ParagraphCount() const override { return static_cast<int>(paragraphs.size()); }
    TNXHparag& Paragraph(int index) override { return *paragraphs[static_cast<size_t>(index)]; }
    void RaiseContentWidth(int32_t w) override { contentWidth = std::max(contentWidth, w); }
    void LineBottomReached(int32_t bottom, int32_t margin) override { bottoms.push_back({bottom, margin}); }
    void SuspendAutoScroll() override { ++scrollHolds; }
    void ResumeAutoScroll() override { --scrollHolds; }
    void AdoptControl(TNXHoggetto& object) override { adopted.push_back(&object); }

    TFixedTextMeasurer& Fixed() { return m_ownMeasurer; }

    // Reads paragraphs as the text box does: until a read ends the text
    // (or a cell) or the stream stops advancing. Paragraphs that read
    // nothing are dropped.
    void ReadParagraphs(TMemoryStream& s, int mode = 0, const TMarkupIdMaps& maps = {})
    {
        for (;;) {
            const int64_t before = s.Position();
            auto p = std::make_unique<TNXHparag>(this);
            const bool ended = ReadParagraphMarkup(*p, s, mode, maps);
            if (!p->Records().empty())
                paragraphs.push_back(std::move(p));
            if (ended || s.Position() == before)
                break;
        }
    }
    void Load(const std::string& markup, int mode = 0, const TMarkupIdMaps& maps = {})
    {
        TMemoryStream s(markup);
        TMarkupDamageScope oneReport;
        ReadParagraphs(s, mode, maps);
    }
    // The stored text: every paragraph in the stored form and a zero byte.
    std::string Save()
    {
        TMemoryStream s;
        WriteBoxParagraphs(*this, s);
        s.WriteByte(0);
        return s.Bytes();
    }
    TNXHparag& AddParagraph()
    {
        paragraphs.push_back(std::make_unique<TNXHparag>(this));
        return *paragraphs.back();
    }

    struct Rect {
        int left, top, right, bottom;
    };

    bool cell = false;
    int32_t padding = 0;
    bool readOnly = false;
    int32_t width = 500;
    TNXHoggetto* background = nullptr;
    int updates = 0; // the counter now
    int opened = 0;  // BeginUpdate calls so far
    std::vector<Rect> invalidated;
    std::vector<TNXHoggetto*> parked;
    int32_t contentWidth = 0;
    std::vector<std::pair<int32_t, int32_t>> bottoms; // line bottoms reached, with bottom margins
    int scrollHolds = 0;
    std::vector<TNXHoggetto*> adopted;
    std::map<int32_t, TNXHoggetto*> controls; // the page's control numbering
    std::map<int32_t, TNXHoggetto*> ids;      // what the page object resolves
    std::vector<std::unique_ptr<TNXHparag>> paragraphs;

private:
    TNXHset* m_book;
    TFixedTextMeasurer m_ownMeasurer;
    TTextMeasurer* m_measurer;
};

// The control of an embedded object: a number and an extent.
class FakeControl : public QObject, public TInlineControl {
public:
    bool Hosted() const override { return hosted; }
    void ApplyObject() override
    {
        ++applied;
        hosted = true;
    }
    void SetReferenceWidth(int32_t w) override { referenceWidths.push_back(w); }

    int number = -1;
    int width = 30;
    int height = 20;
    bool hosted = false;
    int applied = 0;
    std::vector<int32_t> referenceWidths;
};

// The control of an embedded object, numbered in its page as the undo
// steps find it again.
class NumberedControl : public FakeControl, public TUndoNumbered {
public:
    int32_t GetUndoIndex() override { return number; }
    void SetUndoIndex(int32_t n) override { number = n; }
    TNXHoggetto* object = nullptr;
};

// A table control: a grid of cell boxes, each starting with one empty
// paragraph as a new cell does.
class FakeTable : public FakeControl, public TTableControl {
public:
    FakeTable(TNXHset* book, int rows, int cols, TTextMeasurer* measurer) : m_rows(rows), m_cols(cols)
    {
        for (int i = 0; i < rows * cols; ++i) {
            auto cell = std::make_unique<FakeBox>(book, measurer);
            cell->cell = true;
            cell->padding = 2;
            cells.push_back(std::move(cell));
        }
    }
    int GetRowCount() const override { return m_rows; }
    int GetColCount() const override { return m_cols; }
    TParagraphBox* GetCell(int row, int col) override { return Cell(row, col); }
    FakeBox* Cell(int row, int col)
    {
        if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
            return nullptr;
        return cells[static_cast<size_t>(row * m_cols + col)].get();
    }
    TNXHoggetto* BackgroundPicture() const override { return background; }
    void FitToWidth(int32_t w) override { fitWidths.push_back(w); }
    void LoadInBox(TParagraphBox& host, TMemoryStream& stream, const TMarkupIdMaps& maps, uint8_t hostKind) override
    {
        ++loads;
        loadedKind = hostKind;
        loadedHost = &host;
        for (auto& cell : cells) {
            cell->paragraphs.clear();
            cell->ReadParagraphs(stream, 0, maps);
        }
    }

    std::vector<std::unique_ptr<FakeBox>> cells;
    TNXHoggetto* background = nullptr;
    std::vector<int32_t> fitWidths;
    int loads = 0;
    int loadedKind = -1;
    TParagraphBox* loadedHost = nullptr;

private:
    int m_rows;
    int m_cols;
};

// Makes the controls of embedded objects: tables get a FakeTable of
// tableRows x tableCols cells, every other kind a FakeControl.
class FakeControls : public TObjectControlFactory {
public:
    FakeControls() { BookServices::SetControls(this); }
    ~FakeControls() override { BookServices::SetControls(nullptr); }

    QObject* CreateControl(TControlKind kind, TNXHoggetto&, TNXHpage&) override
    {
        FakeControl* c;
        if (kind == TControlKind::Table)
            c = new FakeTable(book, tableRows, tableCols, measurer);
        else
            c = new FakeControl;
        c->number = nextNumber++;
        return c; // owned by its object
    }
    int ControlNumber(QObject* control) override
    {
        auto* c = dynamic_cast<FakeControl*>(control);
        return c ? c->number : -1;
    }
    void ControlExtent(QObject* control, int, int& width, int& height, bool& needsReapply) override
    {
        auto* c = dynamic_cast<FakeControl*>(control);
        width = c ? c->width : 0;
        height = c ? c->height : 0;
        needsReapply = false;
    }

    TNXHset* book = nullptr;
    TTextMeasurer* measurer = nullptr;
    int tableRows = 1;
    int tableCols = 2;
    int nextNumber = 1;
};

// Quiet message boxes that count what they were asked to show.
class CountingMessages : public TBookMessages {
public:
    CountingMessages() { BookServices::SetMessages(this); }
    ~CountingMessages() override { BookServices::SetMessages(nullptr); }
    void ShowInfo(const std::string& t) override { infos.push_back(t); }
    void ShowWarning(const std::string& t) override { warnings.push_back(t); }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }
    std::vector<std::string> infos, warnings, errors;
};

// Fills a paragraph with 7-pixel characters 20 high.
inline void Fill(TNXHparag& p, const std::string& text)
{
    p.text = text;
    p.Records().clear();
    for (size_t i = 0; i < text.size(); ++i) {
        TNXHcharRec r;
        r.width = r.drawnWidth = 7;
        r.height = 20;
        r.ascent = 15;
        p.Records().push_back(r);
    }
    p.Records().push_back(TNXHcharRec{});
    p.defaultLineHeight = 20;
}

// Makes a style entry Arial 10, black, with no margins; links red
// (0x0000FF) keeping the text's size, drawn with the given link style bits.
inline void PlainStyle(TNXHoggetto* e, int linkStyle = 0)
{
    TObjectRecord& r = e->Rec();
    r.Set(RecStyle::Subtype, RecStyle::Live);
    r.Set(RecStyle::Name, std::string("Normal"));
    r.Set(RecStyle::FontName, std::string("Arial"));
    r.Set(RecStyle::FontSize, 10);
    r.Set(RecStyle::TextColor, 0);
    r.Set(RecStyle::FontStyle, 0);
    r.Set(RecStyle::LinkSize, -1);
    r.Set(RecStyle::LinkColor, 0x0000FF);
    r.Set(RecStyle::LinkStyle, linkStyle);
    for (RecInt16 f : {RecStyle::LeftMargin, RecStyle::RightMargin, RecStyle::SpaceAbove, RecStyle::SpaceBelow,
                       RecStyle::LineHeight, RecStyle::FirstIndent})
        r.Set(f, 0);
    r.Set(RecStyle::Unit, 5);
    r.Set(RecStyle::Alignment, 0);
    r.Set(RecStyle::Numbering, 0);
    r.Set(RecStyle::KeyP, 0);
    r.Set(RecStyle::VerticalPos, 0);
}

} // namespace faketext
