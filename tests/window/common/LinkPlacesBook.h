#pragma once
// The book of the places a link can start from, and finding those places
// in the page view that shows it. Its cover "uno" holds, in this order: a
// paragraph with the word "palabra", the picture "hoja" (60 x 40) in a
// paragraph, the picture "mapa" (200 x 100, one zone) in a paragraph, a
// 2 x 2 table whose cells hold "celda uno" to "celda cuatro", a paragraph
// of the test's own, and a last line. The page "destino" is a link target.
#include "BookPieces.h"
#include "TablePages.h"
#include "WindowTest.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHbox.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace tometest {

// The pictures are told apart by their widths (a save may give objects
// new ids).
constexpr int kHojaWidth = 60;
constexpr int kMapaWidth = 200;

// The objects of the cover that the book makes before the cover itself.
struct TLinkPlaces {
    TNXHoggetto* hoja = nullptr;  // 60 x 40, no zones
    TNXHoggetto* mapa = nullptr;  // 200 x 100; its zone has no link yet
    TNXHoggetto* table = nullptr; // 2 x 2
};

// Adds the pictures "hoja" and "mapa" (with their images) and the table.
inline TLinkPlaces AddLinkPlaces(TNXHset& book)
{
    TLinkPlaces places;
    places.hoja = AddColouredPicture(book, "hoja.png", Qt::darkGreen, kHojaWidth, 40);
    places.mapa = AddZonePicture(book, "mapa.png", Qt::darkBlue, ZoneRecords::kNoLink);
    TTableShape table;
    table.widthPercent = 80;
    places.table = NewTable(book, table);
    return places;
}

// Adds the cover "uno" with the places, `ownParagraph` (markup after
// "<Z S0 >") before the last line.
inline TNXHoggetto* AddLinkPlacesCover(TNXHset& book, const TLinkPlaces& places, const std::string& ownParagraph)
{
    return AddTitledPage(book, "uno",
                         "<Z S0 >enlace en palabra aqui<Z S0 >antes " + ObjectMark(*places.hoja)
                             + " despues<Z S0 >mapa " + ObjectMark(*places.mapa) + " fin<Z S0 >"
                             + ObjectMark(*places.table)
                             + "<Z S0 >celda uno<T><Z S0 >celda dos<T><Z S0 >celda tres<T><Z S0 >celda cuatro<T>"
                               "<Z S0 >"
                             + ownParagraph + "<Z S0 >ultima linea de la tapa");
}

// Adds the page "destino".
inline TNXHoggetto* AddLinkTargetPage(TNXHset& book)
{
    return AddTitledPage(book, "destino", "<Z S0 >pagina de destino");
}

// The visible picture of that width in the view, or nil.
inline TMyyImage* ShownPictureOfWidth(QWidget* view, int width)
{
    for (TMyyImage* p : view->findChildren<TMyyImage*>())
        if (p->isVisible() && p->Object() && p->Object()->Rec().Get(RecPicture::Width) == width)
            return p;
    return nullptr;
}

// The view's table where it shows exactly one, else nil.
inline TMyyTable* OnlyTable(QWidget* view)
{
    const QList<TMyyTable*> all = view->findChildren<TMyyTable*>();
    return all.size() == 1 ? all[0] : nullptr;
}

// A word of a text box: the box, its paragraph and the word's first
// character.
struct TWordPlace {
    TNXHbox* box = nullptr;
    int paragraph = 0, character = 0;
};

// The word "palabra" of the cover's first paragraph and the word "uno" of
// the table's first cell.
inline TWordPlace CoverWord(TNXHbox* coverBox) { return {coverBox, 0, 10}; }
inline TWordPlace FirstCellWord(QWidget* view)
{
    TMyyTable* table = OnlyTable(view);
    return {table ? table->CellBox(0, 0) : nullptr, 0, 6};
}

// A point inside the word (by its third character).
inline QPoint PointIn(const TWordPlace& p)
{
    const TNXHtextPos at = p.box->Navigator().Resolve(TNXHcharPos{p.paragraph, p.character + 2});
    return QPoint(at.x + 1, at.y + 4);
}

// Double-clicks the word, as a mouse does, and waits until the box has
// a selection.
inline void DoubleClickWordAt(const TWordPlace& p)
{
    ASSERT_NE(p.box, nullptr);
    const TNXHtextPos at = p.box->Navigator().Resolve(TNXHcharPos{p.paragraph, p.character});
    const QPoint point(at.x + 3, at.y + 4);
    QTest::mouseClick(p.box, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(p.box, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(p.box, Qt::LeftButton, Qt::NoModifier, point);
    ASSERT_TRUE(waitUntil([&] { return p.box->GetSelStart().character != p.box->GetSelEnd().character; }))
        << "the double click selected nothing";
}

} // namespace tometest
