#pragma once
// The colour a picture of a widget shows along its left and top edges:
// where a table or a cell draws its border, the border's colour.
#include <QColor>
#include <QImage>

#include <map>

namespace tometest {

struct TEdgeColour {
    QRgb colour = 0;  // the colour most pixels of the edges have
    double share = 0; // the share of the edges' pixels that have it, 0 to 1
};

// The commonest colour of the image's left column and top row.
inline TEdgeColour LeftTopEdgeColour(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    int total = 0;
    for (int y = 0; y < image.height(); ++y, ++total)
        ++counts[image.pixel(0, y)];
    for (int x = 0; x < image.width(); ++x, ++total)
        ++counts[image.pixel(x, 0)];
    TEdgeColour edge;
    for (const auto& [colour, count] : counts)
        if (count > edge.share) {
            edge.colour = colour;
            edge.share = count;
        }
    edge.share = total ? edge.share / total : 0;
    return edge;
}

} // namespace tometest
