// Feeds arbitrary bytes to the paragraph markup reader as a page text (the
// reader's both modes), with a picture under control number 1 and a table
// of two cells under number 2, then writes what was read, reads that again
// and writes it once more: the two writes must give the same bytes (a
// difference aborts, which the fuzzer reports with the input). Seeds:
// corpus/ holds a few texts.
//   fuzz_markup fuzz/markup/corpus
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"
#include "textengine/uTextMeasurer.h"

#include <QObject>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }
};

TFixedTextMeasurer g_measurer;

class Box : public TParagraphBox {
public:
    explicit Box(TNXHset* book) : m_book(book) {}
    TNXHset* Book() const override { return m_book; }
    TTextMeasurer& Measurer() override { return g_measurer; }
    bool IsCellBox() const override { return false; }
    int32_t CellPadding() const override { return 0; }
    bool ReadOnly() const override { return false; }
    int32_t Width() const override { return 500; }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void InvalidateTransparent(int, int, int, int) override {}
    void ParkControl(TNXHoggetto&) override {}
    TNXHoggetto* GetIndexedControlObject(int32_t number) override
    {
        auto it = controls.find(number);
        return it == controls.end() ? nullptr : it->second;
    }
    TNXHoggetto* ResolveId(int32_t) override { return nullptr; }
    int ParagraphCount() const override { return static_cast<int>(paragraphs.size()); }
    TNXHparag& Paragraph(int i) override { return *paragraphs[static_cast<size_t>(i)]; }

    void ReadAll(TMemoryStream& s, int mode)
    {
        for (;;) {
            const int64_t before = s.Position();
            auto p = std::make_unique<TNXHparag>(this);
            const bool ended = ReadParagraphMarkup(*p, s, mode);
            if (!p->Records().empty())
                paragraphs.push_back(std::move(p));
            if (ended || s.Position() == before)
                break;
        }
    }
    // Objects belong to the book: the paragraphs let go of them first.
    void Clear()
    {
        for (auto& p : paragraphs)
            p->Objects().clear();
        paragraphs.clear();
    }

    std::map<int32_t, TNXHoggetto*> controls;
    std::vector<std::unique_ptr<TNXHparag>> paragraphs;

private:
    TNXHset* m_book;
};

class Control : public QObject {
public:
    int number = 0;
};

class Table : public Control, public TTableControl {
public:
    explicit Table(TNXHset* book) : a(book), b(book) {}
    int GetRowCount() const override { return 1; }
    int GetColCount() const override { return 2; }
    TParagraphBox* GetCell(int row, int col) override { return row == 0 && col == 0 ? &a : row == 0 && col == 1 ? &b : nullptr; }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream& s, const TMarkupIdMaps&, uint8_t) override
    {
        a.Clear();
        b.Clear();
        a.ReadAll(s, 0);
        b.ReadAll(s, 0);
    }
    Box a, b;
};

class Controls : public TObjectControlFactory {
public:
    QObject* CreateControl(TControlKind kind, TNXHoggetto&, TNXHpage&) override
    {
        Control* c = kind == TControlKind::Table ? new Table(book) : new Control;
        c->number = ++last;
        return c;
    }
    int ControlNumber(QObject* control) override
    {
        auto* c = dynamic_cast<Control*>(control);
        return c ? c->number : -1;
    }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 20;
        height = 10;
        reapply = false;
    }
    TNXHset* book = nullptr;
    int last = 0;
};

struct World {
    QuietMessages messages;
    Controls controls;
    TNXHset book;
    Box box{&book};

    World()
    {
        BookServices::SetMessages(&messages);
        BookServices::SetControls(&controls);
        controls.book = &book;
        // The new book's own two style entries (a paragraph naming any
        // other style reads as entry 0), with known values.
        for (int i = 0; i < 2; ++i) {
            TNXHoggetto* e = book.FindObject(T(TOggettiHel::stileParagrafo), i);
            e->Rec().Set(RecStyle::FontName, "Arial");
            e->Rec().Set(RecStyle::FontSize, 10);
        }
        for (TOggettiHel type : {TOggettiHel::immagineNew, TOggettiHel::tabellaHtml}) {
            TNXHoggetto* o = book.NewObject(type);
            o->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
            box.controls[o->GetControlNumber()] = o;
        }
    }
};

// Writes the paragraphs in the form the read mode takes: the stored text
// (tables with their cells) for mode 0, each paragraph whole (tables as
// placeholders) for mode 1, as an undo step keeps them; then a zero byte.
void Write(Box& box, TMemoryStream& out, int mode)
{
    if (mode == 0) {
        WriteBoxParagraphs(box, out);
    } else {
        for (auto& p : box.paragraphs)
            p->WriteMarkup(out, kMarkupWhole);
    }
    out.WriteByte(0);
}

// The bytes with the unprintable ones as \xNN.
std::string Printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int mode : {0, 1}) {
        TMemoryStream in(bytes);
        world.box.ReadAll(in, mode);
        TMemoryStream out;
        Write(world.box, out, mode);
        world.box.Clear();
        out.SetPosition(0);
        world.box.ReadAll(out, mode);
        TMemoryStream again;
        Write(world.box, again, mode);
        world.box.Clear();
        if (again.Bytes() != out.Bytes()) {
            std::fprintf(stderr, "mode %d: the second write differs\nwritten: %s\nagain:   %s\n", mode,
                         Printable(out.Bytes()).c_str(), Printable(again.Bytes()).c_str());
            std::abort();
        }
    }
    return 0;
}
