#pragma once
// The fixture books of the HTML export tests, which the import tests read
// back: a first book with styles, runs, numbering, links and a table; a
// second with a header and a footer page, sub- and superscript and bullets;
// a third in a Cyrillic code page with pictures, a map, a table, a video, a
// note, a form and a cart link.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace htmlfixtures {

inline void SetText(TNXHoggetto* page, const std::string& markup)
{
    page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
}

inline TNXHtesto* NewPage(TNXHset& book, const std::string& title, const std::string& markup)
{
    auto* page = dynamic_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    page->SetName(title);
    page->SetSubtype(RecPage::Live);
    page->Rec().Set(RecPage::TextColor, 0x000000);
    page->Rec().Set(RecPage::LinkColor, 0xFF0000);
    page->Rec().Set(RecPage::VisitedColor, 0x800080);
    page->Rec().Set(RecPage::BackgroundColor, 0xFFFFFF);
    page->Rec().Set(RecPage::BackgroundImage, -1);
    page->Rec().Set(RecPage::HeaderPage, -2);
    page->Rec().Set(RecPage::FooterPage, -2);
    page->Rec().Set(RecPage::NextSlide, -1);
    page->Rec().Set(RecPage::FrameMap, -1);
    page->Rec().Set(RecPage::HtmlRedirect, "");
    for (int k = 0; k < RecPage::KeywordCount; ++k)
        page->Rec().SetInt32At(RecPage::Keywords + 4 * k, -1);
    SetText(page, markup);
    return page;
}

inline TNXHoggetto* NewStyle(TNXHset& book, const std::string& name, int size, uint32_t color, uint8_t style)
{
    TNXHoggetto* s = book.NewObject(TOggettiHel::stileParagrafo);
    s->SetName(name);
    s->Rec().Set(RecStyle::FontSize, static_cast<int16_t>(size));
    s->Rec().Set(RecStyle::TextColor, static_cast<int32_t>(color));
    s->Rec().Set(RecStyle::FontStyle, style);
    return s;
}

inline void SetKeywords(TNXHset& book, TNXHoggetto* page, std::initializer_list<const char*> names)
{
    int slot = 0;
    for (const char* n : names) {
        TNXHoggetto* k = book.NewObject(TOggettiHel::keyword);
        k->SetName(n);
        page->Rec().SetInt32At(RecPage::Keywords + 4 * slot++, k->Index());
    }
}

// The first fixture: a cover page with styles, blanks, formatting runs,
// numbering and links; a second page with an alias and a table.
inline void MakeFirstBook(TNXHset& book)
{
    book.NewBook();
    book.Header().Set(BookHdr::CoverAsIndex, 0);
    book.SetFileNameField("/home/autora/libros privados/Mi libro.nxh");
    book.SetExpPrefix("abc");
    book.SetCharSet("windows-1252");
    book.Header().Set(BookHdr::Author, "Ana \"la autora\" <ana@example.org>");
    book.Header().Set(BookHdr::Copyright, "(c) 2024 Ana & Co.");
    NewStyle(book, "Titulo", 16, 0x800000, 1);    // style 2: bold, dark blue
    TNXHoggetto* list = NewStyle(book, "Lista", 10, 0, 0); // style 3
    EXPECT_EQ(list->Index(), 3);
    list->Rec().Set(RecStyle::Numbering, 6);

    TNXHtesto* cover = NewPage(book, "Portada & <inicio>",
                               "<Z S2 >Bienvenida"
                               "<Z S0 >Texto con  tres   blancos y <Y y1 >negrita<Y y3 > e it\xE1lica<Y y1 > sola<Y y0 > fin."
                               "<Z S0 A2 >Ver <$00000001>la otra p\xE1gina<%> o <$01000000>la web<%>."
                               "<Z S3 >uno<Z S3 >dos<Z S3 >tres<Z S0 >a &lt;b&gt; &#38; c<Z S3 >otra vez");
    TNXHoggetto* web = book.NewObject(TOggettiHel::internetLink);
    web->SetName("http://example.org/?a=1&b=\"2\"");
    SetKeywords(book, cover, {"uno", "dos"});
    book.Header().Set(BookHdr::CoverPage, cover->Index());

    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::Rows, 2);
    r.Set(RecTable::Columns, 2);
    r.Set(RecTable::Border, 1);
    r.Set(RecTable::CellPadding, 2);
    r.Set(RecTable::CellSpacing, 0);
    r.Set(RecTable::WidthInPercent, 1);
    r.Set(RecTable::WidthPercent, 80);
    r.Set(RecTable::Alignment, 1);
    r.Set(RecTable::Background, -1);
    r.SetByteAt(RecTable::ColumnKinds.offset, 0);
    r.SetByteAt(RecTable::ColumnKinds.offset + 1, 1);
    r.SetInt16At(RecTable::ColumnSizes, 30);
    r.SetInt16At(RecTable::ColumnSizes + 2, 120);
    TMemoryStream cells;
    for (int32_t v : {0x00FFFF, -1, -1, 0xC0C0C0})
        cells.WriteInteger(v);
    table->SetMemoryData(std::make_unique<TMemoryStream>(cells.Bytes()));

    TNXHtesto* second = NewPage(book, "{x}Segunda",
                                "<Z S0 >Una tabla:<Z S0 A2 ><$08000000><Z S0 >A1<T><Z S0 ><Y g1 >B1<T><Z S0 >A2<T><T>"
                                "<Z S0 >Despu\xE9s, <$00000000>volver<%>.");
    second->Rec().Set(RecPage::HtmlRedirect, "otra p\xE1gina.html");
}

// The second fixture: a header and a footer page, a run with its own
// font, sub- and superscript, bullets and a global margin.
inline void MakeSecondBook(TNXHset& book)
{
    // A new book names its cover page by the custom index "index.htm".
    book.NewBook();
    book.SetFileNameField("/tmp/segundo.nxh");
    book.Header().Set(BookHdr::Author, "");
    book.SetExpPrefix("dos");
    book.SetCharSet("windows-1252");
    book.SetGlobalMargin(4);
    TNXHoggetto* bullets = NewStyle(book, "Vi\xF1" "etas", 10, 0, 0); // style 2
    bullets->Rec().Set(RecStyle::Numbering, 10);

    TNXHtesto* cover = NewPage(book, "Inicio",
                               "<Z S0 >H<Y p1 >2<Y p0 >O y E=mc<Y p2 >2<Y p0 >."
                               "<Z S0 >Letra <Y c0000FF F\"Courier New\" s12 >roja<Y > normal."
                               "<Z S2 >punto<Z S2 >otro punto<Z S0 >fin");
    TNXHtesto* header = NewPage(book, "Cabecera", "<Z S0 l20 r20 >Cabecera del libro");
    TNXHtesto* footer = NewPage(book, "Pie", "<Z S0 A1 >P\xE1gina de pie");
    book.Header().Set(BookHdr::CoverPage, cover->Index());
    book.Header().Set(BookHdr::HeaderPage, header->Index());
    book.Header().Set(BookHdr::FooterPage, footer->Index());
    header->Rec().Set(RecPage::HeaderPage, -2);
    footer->Rec().Set(RecPage::FooterPage, -2);
    cover->Rec().Set(RecPage::HeaderPage, -1);
    cover->Rec().Set(RecPage::FooterPage, -1);
}

inline std::vector<int32_t> AllPages(TNXHset& book)
{
    std::vector<int32_t> pages;
    for (int i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* p = book.FindObject(0, i); p && !p->IsFree())
            pages.push_back(i);
    return pages;
}

inline std::string Ref(const TNXHoggetto* o)
{
    return "<$" + IntToHexLower(static_cast<uint32_t>(o->GetId()), 8) + ">";
}

inline TNXHoggetto* NewImage(TNXHset& book, const std::string& file, const std::string& bytes)
{
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->SetFileName(file);
    image->SetName(file.substr(0, file.find('.')));
    image->SetMemoryData(std::make_unique<TMemoryStream>(bytes));
    return image;
}

// A picture object as the editor makes it: its images as bare indexes,
// its zones unused but for the ones given.
inline TNXHoggetto* NewPicture(TNXHset& book, TNXHoggetto* main, TNXHoggetto* low, TNXHoggetto* over)
{
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    TObjectRecord& r = picture->Rec();
    r.Set(RecPicture::MainImage, main ? main->Index() : -1);
    r.Set(RecPicture::LowResImage, low ? low->Index() : -1);
    r.Set(RecPicture::HoverImage, over ? over->Index() : -1);
    r.Set(RecPicture::Align, 4);
    r.Set(RecPicture::Border, 0);
    r.Set(RecPicture::Width, 40);
    r.Set(RecPicture::Height, 30);
    r.Set(RecPicture::AltText, "Foto");
    r.FillRange(RecPicture::Zones, RecZone::Size * RecZone::Count, 0xFF);
    r.Set(RecPicture::WholeLink, -1);
    picture->SetAttrStream(nullptr);
    return picture;
}

inline const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";

// The third fixture, in a Cyrillic code page: pictures with a map, a
// rollover and a low-resolution image, a table, a video with its poster,
// a note, a form, a cart link, a page with an alias; the pages are ".htm".
inline void MakeThirdBook(TNXHset& book)
{
    book.NewBook();
    book.Header().Set(BookHdr::CoverAsIndex, 0);
    book.SetFileNameField("/tmp/tercero.nxh");
    book.SetExpPrefix("tri");
    book.SetCharSet("windows-1251");
    SetKeepUpperChars(true); // as the main window does for a book that names its character set
    // Pages first: image n and page n both exist, as in any real book.
    TNXHtesto* cover = NewPage(book, "\xCF\xF0\xE8\xE2\xE5\xF2", "");
    TNXHtesto* second = NewPage(book, "\xC4\xE2\xE0", "<Z S0 >\xC2\xF2\xEE\xF0\xE0\xFF.");
    TNXHtesto* third = NewPage(book, "\xD2\xF0\xE8", "<Z S0 >\xD2\xF0\xE5\xF2\xFC\xFF.");
    second->Rec().Set(RecPage::HtmlRedirect, "segunda.htm");
    book.Header().Set(BookHdr::CoverPage, cover->Index());

    const std::string gif(kGif, sizeof kGif - 1);
    TNXHoggetto* main = NewImage(book, "uno.gif", gif);
    TNXHoggetto* low = NewImage(book, "dos.gif", gif);
    TNXHoggetto* over = NewImage(book, "tres.gif", gif);
    TNXHoggetto* mapped = NewPicture(book, main, low, nullptr);
    TObjectRecord& r = mapped->Rec();
    r.SetInt32At(RecPicture::Zones + RecZone::LinkId, second->GetId());
    r.SetInt16At(RecPicture::Zones + RecZone::Left, 1);
    r.SetInt16At(RecPicture::Zones + RecZone::Top, 2);
    r.SetInt16At(RecPicture::Zones + RecZone::Width, 10);
    r.SetInt16At(RecPicture::Zones + RecZone::Height, 20);
    TNXHoggetto* rollover = NewPicture(book, main, nullptr, over);

    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& t = table->Rec();
    t.Set(RecTable::Rows, 1);
    t.Set(RecTable::Columns, 2);
    t.Set(RecTable::Border, 1);
    t.Set(RecTable::WidthInPercent, 1);
    t.Set(RecTable::WidthPercent, 50);
    t.Set(RecTable::Background, -1);
    t.SetByteAt(RecTable::ColumnKinds.offset, 2);
    t.SetByteAt(RecTable::ColumnKinds.offset + 1, 2);
    table->SetAttrStream(nullptr);

    TNXHoggetto* video = book.NewObject(TOggettiHel::multiMedia);
    TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
    file->SetFileName("peli.mpg");
    file->SetMemoryData(std::make_unique<TMemoryStream>(std::string("video")));
    video->SetSubtype(3);
    video->Rec().Set(RecMedia::Media, file->GetId());
    video->Rec().Set(RecMedia::Poster, over->GetId()); // a poster keeps an image id
    video->Rec().Set(RecMedia::Action, 0);
    video->Rec().Set(RecMedia::SizeInPercent, 0);
    video->Rec().Set(RecMedia::Loops, 0);
    video->Rec().Set(RecMedia::Width, 320);
    video->Rec().Set(RecMedia::Height, 240);
    video->SetAttrStream(nullptr);

    TNXHoggetto* note = book.NewObject(TOggettiHel::shortObj);
    note->SetSubtype(10);
    note->Rec().Set(RecMarker::ExportNote, 1);
    note->SetMemoryData(std::make_unique<TMemoryStream>(std::string("nota --->")));

    TNXHoggetto* form = book.NewObject(TOggettiHel::inizioForm);
    form->SetSubtype(2);
    form->Rec().Set(RecFormStart::Action, "/cgi");
    form->Rec().Set(RecFormStart::HasEncoding, 0);
    form->SetAttrStream(nullptr);
    TNXHoggetto* cart = book.NewObject(TOggettiHel::speclink);
    cart->Rec().Set(RecCommand::Kind, 7);
    cart->Rec().Set(RecCommand::Target, -1);
    cart->Rec().Set(RecCommand::Anchor, -1);
    cart->SetAttrStream(nullptr);

    SetText(cover, "<Z S0 >\xCF\xF0\xE8\xE2\xE5\xF2 " + Ref(mapped) + " " + Ref(rollover) + Ref(note) +
                       "<Z S0 >" + Ref(table) + "<Z S0 >A<T><Z S0 >B<T><Z S0 >" + Ref(video) +
                       "<Z S0 >" + Ref(form) + Ref(cart) + "\xEA\xF3\xEF\xE8\xF2\xFC<%>"
                       "<Z S0 >" + Ref(third) + "\xD2\xF0\xE8<%>");
}

} // namespace htmlfixtures
