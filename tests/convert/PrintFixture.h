#pragma once
// A printer for tests of the print model: a recording canvas (fixed-width
// characters of 10 pixels; a font of size s is 2s pixels high with an
// ascent of 3s/2) on sheets of a given size, that records the document's
// steps and where each sheet starts among the drawing calls.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHpageP.h"
#include "platform/Streams.h"
#include "tests/textengine/RecordingCanvas.h"

#include <memory>
#include <string>
#include <vector>

namespace printtest {

class RecordingPrinter : public TPrintDevice {
public:
    faketext::RecordingCanvas canvas{10};
    int widthPx = 2000;
    int heightPx = 3000;
    double widthMm = 200; // 10 printer pixels per millimetre
    double heightMm = 300;
    std::vector<std::string> events;
    std::vector<size_t> sheetStarts; // index into canvas.ops where each sheet starts
    bool failBegin = false;
    int failNewPage = -1; // the NewPage call (0-based) that fails
    int newPages = 0;

    TTextCanvas& Canvas() override { return canvas; }
    int PageWidthPx() const override { return widthPx; }
    int PageHeightPx() const override { return heightPx; }
    double PageWidthMm() const override { return widthMm; }
    double PageHeightMm() const override { return heightMm; }
    void BeginDoc(const std::string& title) override
    {
        if (failBegin)
            throw EPrinterError("begin failed");
        events.push_back("begin:" + title);
        sheetStarts.push_back(canvas.ops.size());
    }
    void NewPage() override
    {
        if (newPages++ == failNewPage)
            throw EPrinterError("sheet failed");
        events.push_back("page");
        sheetStarts.push_back(canvas.ops.size());
    }
    void EndDoc() override { events.push_back("end"); }
    void Abort() override { events.push_back("abort"); }

    // The texts drawn on a sheet, in order.
    std::vector<std::string> SheetTexts(size_t sheet) const
    {
        std::vector<std::string> out;
        const size_t from = sheet < sheetStarts.size() ? sheetStarts[sheet] : canvas.ops.size();
        const size_t to = sheet + 1 < sheetStarts.size() ? sheetStarts[sheet + 1] : canvas.ops.size();
        for (size_t i = from; i < to; ++i)
            if (canvas.ops[i].kind == faketext::CanvasOp::Text)
                out.push_back(canvas.ops[i].text);
        return out;
    }
    // The first text op with this text; nullptr when none.
    const faketext::CanvasOp* FindText(const std::string& text) const
    {
        for (const auto& op : canvas.ops)
            if (op.kind == faketext::CanvasOp::Text && op.text == text)
                return &op;
        return nullptr;
    }
};

inline std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

inline TNXHtesto* NewPage(TNXHset& book, const std::string& name, const std::string& markup)
{
    auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    page->SetName(name);
    page->SetMemoryData(std::make_unique<TMemoryStream>(Z(markup)));
    return page;
}

// The mark of a stored object in a page's markup.
inline std::string Mark(const TNXHoggetto& o)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "<$%08X>", static_cast<unsigned>(o.GetId()));
    return buf;
}

} // namespace printtest
