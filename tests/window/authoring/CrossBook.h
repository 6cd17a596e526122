#pragma once
// Pieces of the books that the crossing window tests write: a picture's
// PNG bytes and a floating frame record, made as the program stores them.
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace crossbook {

// A plain picture of that colour and size, as PNG bytes.
inline QByteArray Png(QColor colour, int w, int h)
{
    QByteArray png;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A floating frame named "lateral", 300 x 90 pixels, without scroll bars;
// its holder and shown pages are set by the caller.
inline TNXHoggetto* AddFloatingFrame(TNXHset& book)
{
    TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
    frame->SetSubtype(RecFormField::FloatingFrame);
    TObjectRecord& r = frame->Rec();
    r.Set(RecFormField::Name, std::string("lateral"));
    r.Set(RecFloatingFrame::ScrollBars, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::MarginHeight, static_cast<uint8_t>(2));
    r.Set(RecFloatingFrame::MarginWidth, static_cast<uint8_t>(3));
    r.Set(RecFloatingFrame::BorderColor, 0x00808080);
    r.FillRange(117, 60, 0);
    r.Set(RecFloatingFrame::NestedFrames, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::LinksInside, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::SizeInPercent, static_cast<uint8_t>(0));
    r.Set(RecFloatingFrame::Width, static_cast<int16_t>(300));
    r.Set(RecFloatingFrame::Height, static_cast<int16_t>(90));
    return frame;
}

} // namespace crossbook
