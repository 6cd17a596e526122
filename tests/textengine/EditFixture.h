#pragma once
// A text box on a page of a page view, for the editing commands: the page
// numbers the controls of embedded objects, the view holds the typographic
// quotes option and the modified flags, and the text is loaded from and
// written back to paragraph markup.
#include "FakeBox.h"

#include "book/uNXHrecord.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"

#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace edittest {

using namespace faketext;

class EditView : public TPageViewServices {
public:
    void DoEditStart(QWidget*) override {}
    void DoEditStop(QWidget*) override {}
    bool AutoEngQuote() const override { return quotes; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    TNXHset* LinkedNXHset() const override { return book; }

    bool quotes = false;
    bool modified = false;
    TNXHset* book = nullptr;
};

// The controls made for embedded objects, found again by their numbers.
class NumberedControls : public FakeControls {
public:
    QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& page) override
    {
        QObject* c = FakeControls::CreateControl(kind, object, page);
        const int number = ControlNumber(c);
        made[number] = {c, &object};
        return c;
    }
    TNXHoggetto* Find(int number)
    {
        auto it = made.find(number);
        if (it == made.end() || !it->second.control)
            return nullptr; // freed with its object
        return it->second.object;
    }
    struct Entry {
        QPointer<QObject> control;
        TNXHoggetto* object;
    };
    std::map<int, Entry> made;
};

class EditPage : public QWidget, public TPageSurfaceServices {
public:
    TPageViewServices* GetFrameSet() override { return &view; }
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
    TNXHoggetto* GetIndexedControlObject(int number) override { return controls ? controls->Find(number) : nullptr; }
    bool Modified() const override { return modified; }
    void SetModified(bool on) override { modified = on; }
    // The factory only passes the page through.
    TNXHpage* SurfacePage() override { return reinterpret_cast<TNXHpage*>(this); }
    int32_t PageLocalId(TNXHoggetto& object) override { return object.GetId(); }
    int32_t AddPageLocalLink(TNXHoggetto& link) override
    {
        links.push_back(link.Rec().Get(RecCommand::WindowName));
        windowModes.push_back(link.Rec().Get(RecCommand::WindowMode));
        targets.push_back(link.Rec().Get(RecCommand::Target));
        return static_cast<int32_t>(0x6F000000u + links.size() - 1);
    }

    EditView view;
    NumberedControls* controls = nullptr;
    bool modified = false;
    int vRange = 0;
    // The command links kept: window names, window modes and targets.
    std::vector<std::string> links;
    std::vector<int> windowModes;
    std::vector<int32_t> targets;
};

class EditTest : public ::testing::Test {
protected:
    EditTest()
    {
        PlainStyle(book.FindObject(17, 0), 0x04);
        controls.book = &book;
        controls.measurer = &measurer;
        page.controls = &controls;
        page.view.book = &book;
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        box->Model().SetBounds(0, 0, 200, 10);
    }

    TNXHboxModel& Model() { return box->Model(); }
    TNXHparag& P(int i) { return Model().Paragraph(i); }
    TNXHTextAttributes& Attr() { return *box->GetTextAttributes(); }

    // Replaces the text with the markup (ended by its zero byte here) and
    // lays it out.
    void Load(const std::string& markup)
    {
        std::string bytes = markup;
        bytes += '\0';
        TMemoryStream s(bytes);
        TMarkupDamageScope oneReport;
        Model().Clear();
        for (;;) {
            const int64_t before = s.Position();
            TNXHparag& p = Model().AddParagraph();
            const bool ended = ReadParagraphMarkup(p, s, 0);
            if (ended || s.Position() == before)
                break;
        }
        Model().LayoutAll();
        Model().ContentWidthChanged();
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
        o->CreateControl(page.SurfacePage());
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$FF%06x>", static_cast<unsigned>(o->GetControlNumber()));
        return mark;
    }

    CountingMessages messages;
    NumberedControls controls;
    TNXHset book;
    TFixedTextMeasurer measurer;
    EditPage page;
    TNXHbox* box; // child of the page
    TMyFont font;
};

} // namespace edittest
