#pragma once
// A book of anchors for the window tests of both programs: anchors in a
// page's text, in a table cell and in the page of a split page's frame, a
// long way down their pages, and the links a user makes to them.
//
// "Origen" links to the anchors of "Destino uno" as the special links'
// "Normal" choices do (the target page with its anchor, or the page
// replaced); "Destino uno" jumps to its own anchors ("Ancla"); "Marcos" is
// split into "izquierda", showing "Lado" (its own anchors and jumps to
// them), and "derecha", showing "Enlaces", whose links show "Destino uno"
// at an anchor in the frame "izquierda" ("en marco o ventana").
//
// The "chosen" words are the ones a user links with the special-links
// dialog by a click on the anchor in the link dialog's preview: plain words
// in the book the authoring tests link by hand, or, for the reading
// program, links stored as that dialog stores them.
#include "BookPieces.h"
#include "TablePages.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace anchorsbook {

// The anchor numbers: in the text and in a cell of "Destino uno", of "Lado".
constexpr int kTextAnchor = 0;
constexpr int kCellAnchor = 1;
constexpr int kSideTextAnchor = 2;
constexpr int kSideCellAnchor = 3;

// One link word: the word shown, its page, the anchor it leads to.
struct TLinkWord {
    std::string word;
    uint8_t display; // SpecialLink::Replace, NamedTarget, CurrentWithAnchor, AnchorOnly
    int anchor;
};

// A word linked by a click on the anchor in the link dialog's preview:
// on the "Normal" tab to "Destino uno" (the page with its anchor), or on
// the "Ancla" tab to an anchor of the word's own page.
struct TChosenWord {
    std::string word;
    bool ownPage; // the tab "Ancla"
    int anchor;
};

struct TAnchorsBook {
    int32_t origin = -1, target = -1, split = -1, side = -1, links = -1;
    int32_t targetId = -1; // the id a link to "Destino uno" holds
};

// A link run as the text stores it.
inline std::string LinkRun(const TNXHoggetto& link, const std::string& word)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08x>", static_cast<unsigned>(link.GetId()));
    return m + word + "<%>";
}

inline TNXHoggetto* NewAnchor(TNXHset& book, int number)
{
    TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
    anchor->SetSubtype(14);
    anchor->Rec().Set(RecMarker::Reference, number);
    return anchor;
}

inline std::string Lines(const std::string& word, int from, int count)
{
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += "<Z S0 >" + word + " " + std::to_string(i);
    return text;
}

// 55 lines, a text anchor, a table whose middle cell holds the cell
// anchor, 40 more lines.
inline std::string LongPageText(TNXHset& book, const std::string& word, int textAnchor, int cellAnchor)
{
    std::string text = Lines(word, 1, 55);
    text += "<Z S0 >texto " + tometest::ObjectMark(*NewAnchor(book, textAnchor)) + " ancla en el texto";
    text += "<Z S0 >" + tometest::ObjectMark(*tometest::NewTable(book, {3, 3, 80}));
    for (int cell = 0; cell < 9; ++cell)
        text += cell == 4 ? "<Z S0 >centro " + tometest::ObjectMark(*NewAnchor(book, cellAnchor)) + " fin<T>"
                          : "<Z S0 >celda " + std::to_string(cell) + "<T>";
    return text + Lines(word, 56, 40);
}

inline TNXHoggetto* NewSpecialLink(TNXHset& book, uint8_t display, int32_t target, int anchor,
                                   const std::string& frame = {})
{
    return tometest::AddSpecialLink(book, SpecialLink::LinkToTarget, target, anchor, display, frame);
}

inline std::string LinkLines(TNXHset& book, const std::vector<TLinkWord>& words, int32_t target,
                             const std::string& frame = {})
{
    std::string text;
    for (const TLinkWord& w : words)
        text += "<Z S0 >ir " + LinkRun(*NewSpecialLink(book, w.display, target, w.anchor, frame), w.word) + " ahora";
    return text;
}

// The link words of each page.
inline const std::vector<TLinkWord>& OriginWords()
{
    static const std::vector<TLinkWord> words{
        {"saltotexto", SpecialLink::CurrentWithAnchor, kTextAnchor},
        {"saltocelda", SpecialLink::CurrentWithAnchor, kCellAnchor},
        {"cambiotexto", SpecialLink::Replace, kTextAnchor},
        {"cambiocelda", SpecialLink::Replace, kCellAnchor},
    };
    return words;
}
inline const std::vector<TLinkWord>& TargetWords()
{
    static const std::vector<TLinkWord> words{
        {"anclatexto", SpecialLink::AnchorOnly, kTextAnchor},
        {"anclacelda", SpecialLink::AnchorOnly, kCellAnchor},
    };
    return words;
}
inline const std::vector<TLinkWord>& SideWords()
{
    static const std::vector<TLinkWord> words{
        {"ladotexto", SpecialLink::AnchorOnly, kSideTextAnchor},
        {"ladocelda", SpecialLink::AnchorOnly, kSideCellAnchor},
    };
    return words;
}
inline const std::vector<TLinkWord>& FrameWords()
{
    static const std::vector<TLinkWord> words{
        {"marcotexto", SpecialLink::NamedTarget, kTextAnchor},
        {"marcocelda", SpecialLink::NamedTarget, kCellAnchor},
    };
    return words;
}

// The chosen words of each page.
inline const std::vector<TChosenWord>& OriginChoices()
{
    static const std::vector<TChosenWord> words{
        {"elegidotexto", false, kTextAnchor},
        {"elegidocelda", false, kCellAnchor},
    };
    return words;
}
inline const std::vector<TChosenWord>& TargetChoices()
{
    static const std::vector<TChosenWord> words{{"propiacelda", true, kCellAnchor}};
    return words;
}
inline const std::vector<TChosenWord>& SideChoices()
{
    static const std::vector<TChosenWord> words{
        {"propialado", true, kSideCellAnchor},
        {"propiolado", true, kSideTextAnchor},
    };
    return words;
}

// The record the dialog stores for a chosen word's link.
inline TSpecialLinkRecord ChosenRecord(const TChosenWord& w, int32_t targetId)
{
    TSpecialLinkRecord r;
    r.Subtype = SpecialLink::LinkToTarget;
    r.Display = w.ownPage ? SpecialLink::AnchorOnly : SpecialLink::CurrentWithAnchor;
    r.Target = w.ownPage ? -1 : targetId;
    r.Anchor = w.anchor;
    return r;
}

// The chosen words' lines: plain words, or linked as the dialog links them.
inline std::string ChosenLines(TNXHset& book, const std::vector<TChosenWord>& words, int32_t targetId, bool linked)
{
    std::string text;
    for (const TChosenWord& w : words) {
        if (!linked) {
            text += "<Z S0 >ir " + w.word + " ahora";
            continue;
        }
        TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
        ChosenRecord(w, targetId).Write(link->Rec());
        text += "<Z S0 >ir " + LinkRun(*link, w.word) + " ahora";
    }
    return text;
}

// Builds the book and saves it under that name; with `chosenLinked`, the
// chosen words are links already.
inline TAnchorsBook WriteAnchorsBook(const std::string& name, bool chosenLinked = false)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro de anclas"));
    auto newPage = [&](const char* title) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName(title);
        page->Rec().Set(RecPage::Title, std::string(title));
        return page;
    };
    TNXHoggetto* origin = newPage("Origen");
    TNXHoggetto* target = newPage("Destino uno");
    TNXHoggetto* split = newPage("Marcos");
    TNXHoggetto* side = newPage("Lado");
    TNXHoggetto* links = newPage("Enlaces");
    const std::string end(1, '\0');
    const int32_t targetId = target->GetId();
    origin->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Origen" + LinkLines(book, OriginWords(), targetId) +
                                                          ChosenLines(book, OriginChoices(), targetId, chosenLinked) +
                                                          end));
    target->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >Destino uno" + LinkLines(book, TargetWords(), -1) +
        ChosenLines(book, TargetChoices(), targetId, chosenLinked) +
        LongPageText(book, "linea", kTextAnchor, kCellAnchor) + end));
    side->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >Lado" + LinkLines(book, SideWords(), -1) + ChosenLines(book, SideChoices(), targetId, chosenLinked) +
        LongPageText(book, "fila", kSideTextAnchor, kSideCellAnchor) + end));
    links->SetMemoryData(
        std::make_unique<TMemoryStream>("<Z S0 >Enlaces" + LinkLines(book, FrameWords(), target->GetId(), "izquierda") + end));
    split->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Marcos" + end));

    TNonVisCornice root;
    root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
    root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 50, side->Index());
    root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, links->Index());
    EXPECT_TRUE(tometest::SplitPage(book, *split, root));

    book.Header().Set(BookHdr::CoverPage, origin->Index());
    TAnchorsBook pages{origin->Index(), target->Index(), split->Index(), side->Index(), links->Index(), targetId};
    SaveBook(book, name, 2, false);
    return pages;
}

} // namespace anchorsbook
