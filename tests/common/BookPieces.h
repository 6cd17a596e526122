#pragma once
// Pieces of the books that tests write, made as the program stores them:
// titled pages, pictures of one colour (with or without a clickable zone)
// floating frames and the frame records of split pages. Each piece is a new object of the book; where it
// stands in a page is up to the caller (its mark in the page's text).
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

namespace tometest {

// A plain picture of that colour and size, as PNG bytes.
inline QByteArray Png(QColor colour, int width, int height)
{
    QByteArray png;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A new page with that title and text (paragraph markup, "<Z S0 >..."; the
// end of the text is added).
inline TNXHoggetto* AddTitledPage(TNXHset& book, const std::string& title, const std::string& paragraphs)
{
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->Rec().Set(RecPage::Title, title);
    page->SetMemoryData(std::make_unique<TMemoryStream>(paragraphs + std::string(1, '\0')));
    return page;
}

// An image of the book's collection: a PNG of one colour stored under the
// file name.
inline TNXHoggetto* AddImage(TNXHset& book, const std::string& fileName, QColor colour, int width, int height)
{
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, fileName);
    image->Rec().Set(RecImage::Width, width);
    image->Rec().Set(RecImage::Height, height);
    image->SetMemoryData(std::make_unique<TMemoryStream>(Png(colour, width, height).toStdString()));
    return image;
}

// A picture of that size placed in the text, middle-aligned, that shows no
// image yet and has no zones and no link.
inline TNXHoggetto* AddEmptyPicture(TNXHset& book, int width, int height)
{
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    TObjectRecord& p = picture->Rec();
    p.Set(RecPicture::MainImage, -1);
    p.Set(RecPicture::HoverImage, -1);
    p.Set(RecPicture::Align, RecPicture::AlignMiddle);
    p.Set(RecPicture::Width, width);
    p.Set(RecPicture::Height, height);
    p.Set(RecPicture::WholeLink, -1);
    ZoneRecords::Store(p, {});
    return picture;
}

// A picture of that size that shows a new image of one colour (AddImage),
// without zones or link.
inline TNXHoggetto* AddColouredPicture(TNXHset& book, const std::string& fileName, QColor colour, int width,
                                       int height)
{
    TNXHoggetto* picture = AddEmptyPicture(book, width, height);
    picture->Rec().Set(RecPicture::MainImage, AddImage(book, fileName, colour, width, height)->Index());
    return picture;
}

// A 200 x 100 picture of one colour whose one zone, 40 x 20 at 10, 10,
// links to the object of that id (ZoneRecords::kNoLink: an empty slot).
inline TNXHoggetto* AddZonePicture(TNXHset& book, const std::string& fileName, QColor colour, int32_t zoneLink)
{
    TNXHoggetto* picture = AddColouredPicture(book, fileName, colour, 200, 100);
    ZoneRecords::Write(picture->Rec(), 0, {zoneLink, 10, 10, 40, 20});
    return picture;
}

// A special link of that kind (SpecialLink::...) to the object of that id
// (-1: none), at that anchor, shown that way (Display), naming that window
// or frame.
inline TNXHoggetto* AddSpecialLink(TNXHset& book, uint8_t subtype, int32_t target, int32_t anchor, uint8_t display,
                                   const std::string& name)
{
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    TSpecialLinkRecord s;
    s.Subtype = subtype;
    s.Display = display;
    s.Target = target;
    s.Anchor = anchor;
    s.Name = name;
    s.Write(link->Rec());
    return link;
}

// A floating frame of that name and size in pixels, without scroll bars,
// with margins of 3 x 2 pixels and a grey border; the caller sets the page
// that holds it (RecFloatingFrame::HolderPage) and the page it shows
// (RecFloatingFrame::Page).
inline TNXHoggetto* AddFloatingFrame(TNXHset& book, const std::string& name = "lateral", int width = 300,
                                     int height = 90)
{
    TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
    frame->SetSubtype(RecFormField::FloatingFrame);
    TObjectRecord& r = frame->Rec();
    r.Set(RecFormField::Name, name);
    r.Set(RecFloatingFrame::ScrollBars, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::MarginHeight, static_cast<uint8_t>(2));
    r.Set(RecFloatingFrame::MarginWidth, static_cast<uint8_t>(3));
    r.Set(RecFloatingFrame::BorderColor, 0x00808080);
    r.FillRange(117, 60, 0);
    r.Set(RecFloatingFrame::NestedFrames, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::LinksInside, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::SizeInPercent, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::Width, static_cast<int16_t>(width));
    r.Set(RecFloatingFrame::Height, static_cast<int16_t>(height));
    return frame;
}

// The record of one frame of a split page: its name, kind, size unit and
// size, and the page it shows (-1: none).
inline TFrameRecord FrameRecord(const std::string& name, uint8_t kind, uint8_t unit, int32_t size, int32_t page)
{
    TFrameRecord r;
    r.SetName(name);
    r.SetKind(kind);
    r.SetSizeUnit(unit);
    r.SetPercent(size);
    r.SetPixelSize(size);
    r.SetPageRef(page);
    return r;
}

// Splits the page into the frames of the tree: the tree is stored in a new
// frame map object of the book, which the page's record names. False when
// the tree cannot be written.
inline bool SplitPage(TNXHset& book, TNXHoggetto& page, const TNonVisCornice& root)
{
    TMemoryStream records;
    if (!root.WriteFrameTree(records))
        return false;
    TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
    map->Rec().Set(RecFrameMap::FrameRecordSize, TFrameRecord::kSize);
    map->SetMemoryData(std::make_unique<TMemoryStream>(records.Bytes()));
    page.Rec().Set(RecPage::FrameMap, map->Index());
    return true;
}

} // namespace tometest
