#pragma once
// The book that the site benchmarks write: 5,000 pages (or as many as
// asked) of about 2 KB of text in styled paragraphs, with runs, a picture,
// a 2 x 2 table, a link to the next page and a numbered list each.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace sitebench {

inline std::string Reference(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "<$%08x>", id);
    return text;
}

// A page of about 2 KB of text in several styled paragraphs, with runs,
// a picture, a 2 x 2 table, links to its neighbours and a numbered list.
inline std::string PageMarkup(int i, int pages, uint32_t pictureId, uint32_t tableId)
{
    std::string m;
    m += "<Z S2 >Cap\xEDtulo " + std::to_string(i) + " " + Reference(pictureId);
    m += "<Z S0 >" + Reference(tableId);
    for (int c = 0; c < 4; ++c)
        m += "<Z S0 >Celda " + std::to_string(c) + "<T>";
    for (int p = 0; p < 6; ++p) {
        m += "<Z S0 >Este es el p\xE1rrafo " + std::to_string(p) +
             " de la p\xE1gina, con texto  corriente, <Y y1 >negrita<Y y0 >, <Y y2 >cursiva<Y y0 > y "
             "caracteres &lt;especiales&gt; &#38; acentos: \xE1\xE9\xED\xF3\xFA\xF1. Lorem ipsum dolor sit amet, "
             "consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.";
    }
    const int next = (i + 1) % pages;
    m += "<Z S0 >Siguiente: " + Reference(static_cast<uint32_t>(next)) + "p\xE1gina " + std::to_string(next) + "<%>.";
    for (int n = 0; n < 3; ++n)
        m += "<Z S3 >Elemento " + std::to_string(n);
    return m;
}

// Fills a new book with the pages; their indexes go to `indexes` and the
// size of their markup to `textBytes`. The image the pages show is the
// result.
inline TNXHoggetto* MakeSiteBook(TNXHset& book, const std::string& folder, int pages, std::vector<int32_t>& indexes,
                                 size_t& textBytes)
{
    book.NewBook();
    book.CreateDefaultStyles();
    book.SetExpPrefix("bench");
    book.SetCharSet("windows-1252");
    book.SetFileNameField(folder + "/bench.nxh");
    TNXHoggetto* title = book.NewObject(TOggettiHel::stileParagrafo);
    title->Rec().Set(RecStyle::FontSize, 16);
    title->Rec().Set(RecStyle::FontStyle, 1);
    TNXHoggetto* list = book.NewObject(TOggettiHel::stileParagrafo);
    list->Rec().Set(RecStyle::Numbering, 6);
    // The picture and the table every page shows; the picture keeps its
    // image as a bare index, as the editor stores it.
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->SetFileName("foto.gif");
    // A whole 1 x 1 GIF, so that a reader of the site can decode it.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                              "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    image->SetMemoryData(std::make_unique<TMemoryStream>(std::string(gif, sizeof gif - 1)));
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->Rec().Set(RecPicture::LowResImage, -1);
    picture->Rec().Set(RecPicture::HoverImage, -1);
    picture->Rec().Set(RecPicture::Width, 40);
    picture->Rec().Set(RecPicture::Height, 30);
    picture->Rec().FillRange(RecPicture::Zones, RecZone::Size * RecZone::Count, 0xFF);
    picture->SetAttrStream(nullptr);
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->Rec().Set(RecTable::Rows, 2);
    table->Rec().Set(RecTable::Columns, 2);
    table->Rec().Set(RecTable::Border, 1);
    table->Rec().Set(RecTable::Background, -1);
    table->SetAttrStream(nullptr);
    const auto pictureId = static_cast<uint32_t>(picture->GetId());
    const auto tableId = static_cast<uint32_t>(table->GetId());

    for (int i = 0; i < pages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetSubtype(RecPage::Live);
        page->SetName("P\xE1gina " + std::to_string(i));
        page->Rec().Set(RecPage::HeaderPage, -2);
        page->Rec().Set(RecPage::FooterPage, -2);
        page->Rec().Set(RecPage::NextSlide, -1);
        const std::string markup = PageMarkup(i, pages, pictureId, tableId);
        textBytes += markup.size();
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
        indexes.push_back(page->Index());
    }

    return image;
}

} // namespace sitebench
