#pragma once
// A text box on a page of a page view, for the editing commands: the page
// numbers the controls of embedded objects, the view holds the typographic
// quotes option and the modified flags, and the text is loaded from and
// written back to paragraph markup.
#include "FakeBox.h"

#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHundo_steps.h"

#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace edittest {

using namespace faketext;

class EditView : public QWidget, public TPageViewServices {
public:
    explicit EditView(TNXHset& book) : m_book(&book) { number = book.ViewNumbering().AddControl(this); }
    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    bool AutoEngQuote() const override { return quotes; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    TNXHset* LinkedNXHset() const override { return m_book; }
    int32_t ControlNumber() const override { return number; }
    TNXHundoIndiciList* PageSurfaceNumbering() override { return &pages; }

    bool quotes = false;
    bool modified = false;
    int32_t number = -1;
    TNXHundoIndiciList pages;

private:
    TNXHset* m_book;
};

class EditPage : public QWidget, public TPageSurfaceServices {
public:
    explicit EditPage(EditView& view) : QWidget(&view), m_view(&view) { number = view.pages.AddControl(this); }
    // The children go while the page can still answer them, as a real page's do.
    ~EditPage() override
    {
        while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    TPageViewServices* GetFrameSet() override { return m_view; }
    int ClientWidth() const override { return 200; }
    int ClientHeight() const override { return 400; }
    int OuterWidth() const override { return 217; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return 0; }
    void SetHorzPosition(int) override {}
    int VertRange() const override { return vRange; }
    void SetVertRange(int r) override { vRange = r; }
    int VertPosition() const override { return 0; }
    void SetVertPosition(int) override {}
    TNXHoggetto* GetIndexedControlObject(int number) override;
    TNXHundoIndiciList* ControlNumbering() override { return &controls; }
    int32_t NumberInView() const override { return number; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    // The factory only passes the page through.
    TNXHpage* ControlPage() override { return reinterpret_cast<TNXHpage*>(this); }
    int32_t PageLocalId(TNXHoggetto& object) override { return object.GetId(); }
    int32_t AddPageLocalLink(TNXHoggetto& link) override
    {
        links.push_back(link.Rec().Get(RecCommand::WindowName));
        windowModes.push_back(link.Rec().Get(RecCommand::WindowMode));
        targets.push_back(link.Rec().Get(RecCommand::Target));
        return static_cast<int32_t>(0x6F000000u + links.size() - 1);
    }

    int32_t number = -1;
    TNXHundoIndiciList controls;
    bool modified = false;
    int vRange = 0;
    // The command links kept: window names, window modes and targets.
    std::vector<std::string> links;
    std::vector<int> windowModes;
    std::vector<int32_t> targets;

private:
    EditView* m_view;
};

// A table whose cells are text boxes of the page, each numbered there on
// first use.
class CellTable : public NumberedControl, public TTableControl {
public:
    CellTable(TNXHset* book, TTextMeasurer& measurer, EditPage& page, TNXHoggetto& owner, int rows, int cols)
        : m_rows(rows), m_cols(cols)
    {
        for (int i = 0; i < rows * cols; ++i) {
            auto* cell = new TNXHbox(&holder, book, &measurer);
            cell->SetPage(&page);
            cell->Model().SetOwnerObject(&owner);
            cell->Model().SetLayoutWidth(60);
            cells.push_back(cell);
        }
    }
    int GetRowCount() const override { return m_rows; }
    int GetColCount() const override { return m_cols; }
    TParagraphBox* GetCell(int r, int c) override
    {
        if (r < 0 || c < 0 || r >= m_rows || c >= m_cols)
            return nullptr;
        return &cells[static_cast<size_t>(r * m_cols + c)]->Model();
    }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox& h, TMemoryStream& stream, const TMarkupIdMaps& maps, uint8_t) override
    {
        host = &h;
        for (TNXHbox* cell : cells) {
            cell->Model().Clear();
            for (;;) {
                const int64_t before = stream.Position();
                TNXHparag& p = cell->Model().AddParagraph();
                const bool ended = ReadParagraphMarkup(p, stream, 0, maps);
                if (ended || stream.Position() == before)
                    break;
            }
            cell->Model().LayoutAll();
        }
    }
    TParagraphBox* HostBox() const override { return host; }
    void PlaceInBox(TParagraphBox& h) override { host = &h; }

    QWidget holder;
    std::vector<TNXHbox*> cells; // children of the holder
    TParagraphBox* host = nullptr;

private:
    int m_rows, m_cols;
};

// Makes numbered controls on the page: tables of one row and two cells.
class NumberedControls : public TObjectControlFactory {
public:
    NumberedControls() { BookServices::SetControls(this); }
    ~NumberedControls() override { BookServices::SetControls(nullptr); }
    QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage&) override
    {
        NumberedControl* c = kind == TControlKind::Table ? new CellTable(book, *measurer, *page, object, 1, 2)
                                                          : new NumberedControl;
        c->object = &object;
        c->number = page->controls.AddControl(c);
        return c; // owned by its object
    }
    int ControlNumber(QObject* control) override
    {
        auto* c = dynamic_cast<NumberedControl*>(control);
        return c ? c->number : -1;
    }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 30;
        height = 20;
        reapply = false;
    }
    TNXHset* book = nullptr;
    TTextMeasurer* measurer = nullptr;
    EditPage* page = nullptr;
};

inline TNXHoggetto* EditPage::GetIndexedControlObject(int number)
{
    auto* c = dynamic_cast<NumberedControl*>(controls.GetControl(number));
    return c ? c->object : nullptr;
}

class EditTest : public ::testing::Test {
public: // the cases' edits reach the fixture
    EditTest()
    {
        PlainStyle(book.FindObject(17, 0), 0x04);
        controls.book = &book;
        controls.measurer = &measurer;
        controls.page = &page;
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        box->Model().SetBounds(0, 0, 200, 10);
    }

    TNXHboxModel& Model() { return box->Model(); }
    TNXHparag& P(int i) { return Model().Paragraph(i); }
    TNXHTextAttributes& Attr() { return *box->GetTextAttributes(); }

    // Replaces the text with the markup (ended by its zero byte here) and
    // lays it out as a page's text box does, at the box's width (200
    // pixels: 28 of the measurer's characters to a line).
    void Load(const std::string& markup)
    {
        std::string bytes = markup;
        bytes += '\0';
        TMemoryStream s(bytes);
        Model().Clear();
        Model().LoadText(kParagBody, &s, nullptr, nullptr);
        box->StoreSelection({0, 0}, {0, 0});
    }
    // The text as it is stored, without its closing zero byte.
    std::string Markup()
    {
        TMemoryStream s;
        WriteBoxParagraphs(Model(), s);
        return s.Bytes();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Model().ParagraphCount(); ++i)
            out.push_back(P(i).text);
        return out;
    }
    void Select(TNXHcharPos from, TNXHcharPos to) { box->StoreSelection(from, to); }
    void CaretAt(int paragraph, int character) { box->StoreSelection({paragraph, character}, {paragraph, character}); }
    // The keyboard's way of typing: the character, then the caret on.
    void Type(const std::string& text)
    {
        for (char c : text)
            if (Attr().InsertChar(c))
                box->MoveCaretNext();
    }
    // An unregistered embedded object of the page with its control.
    TNXHoggetto* NewEmbedded(TOggettiHel type)
    {
        auto* o = new TNXHoggetto;
        o->SetOwner(&book);
        o->SetType(type);
        o->InitAsNew();
        return o;
    }
    // The font in effect at a character (the selection moves there).
    const TMyFont& FontAt(int paragraph, int character)
    {
        Select({paragraph, character}, {paragraph, character + 1});
        int32_t link = -1;
        Attr().GetFontAt(font, link, kPlaceFirstSelected);
        return font;
    }
    // The mark of an embedded object with a control of the page.
    std::string Placeholder(TNXHoggetto* o)
    {
        o->CreateControl(page.ControlPage());
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$FF%06x>", static_cast<unsigned>(o->GetControlNumber()));
        return mark;
    }

    TNXHundoList& Undo() { return book.UndoList(); }
    std::vector<std::string> Captions() { return Undo().UndoCaptions(); }

    CountingMessages messages;
    NumberedControls controls;
    TNXHset book;
    TFixedTextMeasurer measurer;
    EditView view{book};
    EditPage page{view};
    TNXHbox* box; // child of the page
    TMyFont font;
};

} // namespace edittest
