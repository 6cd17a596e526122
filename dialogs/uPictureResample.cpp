/*
 * Resizes pictures and converts the size fields. ResamplePicture first brings a large source down
 * with a fast stretch, then ResampleBell filters it along the rows and then along the columns.
 * Each pass builds one weight list per target column or row with ResampleWeights, and ResampleMix
 * applies that list to every pixel concerned, so the filter is not evaluated again per pixel.
 */
#include "dialogs/uPictureResample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kBellSupport = 1.5;

struct TResampleContributor {
    int pixel;
    double weight;
};

// The weights of each target pixel along one direction.
std::vector<std::vector<TResampleContributor>> ResampleWeights(int sourceLength, int targetLength)
{
    std::vector<std::vector<TResampleContributor>> all(static_cast<size_t>(targetLength));
    const double scale = static_cast<double>(targetLength) / sourceLength;
    // When shrinking, the filter is widened by 1/scale so that no source pixel is skipped, and
    // factor brings distances back to the filter's own units. From 100 to 50 pixels the scale is
    // 0.5 and the width 3: target pixel 0 has its centre at 0.5 and looks at source positions -2
    // to 3. When enlarging, the width stays 1.5.
    const double width = scale < 1.0 ? kBellSupport / scale : kBellSupport;
    const double factor = scale < 1.0 ? scale : 1.0;
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const int left = static_cast<int>(std::ceil(centre - width));
        const int right = static_cast<int>(std::floor(centre + width));
        double sum = 0;
        auto& list = all[static_cast<size_t>(i)];
        for (int j = left; j <= right; ++j) {
            const double w = BellFilter((centre - j) * factor);
            if (w == 0)
                continue;
            // Positions outside the source count for the nearest edge pixel, so every stored index
            // is valid and an edge pixel may stand in the list several times.
            list.push_back({std::clamp(j, 0, sourceLength - 1), w});
            sum += w;
        }
        // Scaling the weights to a sum of 1 keeps a plain coloured area at its exact colour.
        if (sum > 0)
            for (TResampleContributor& c : list)
                c.weight /= sum;
    }
    return all;
}

QRgb ResampleMix(const std::vector<TResampleContributor>& list, const auto& pixelAt)
{
    double r = 0, g = 0, b = 0, a = 0;
    for (const TResampleContributor& c : list) {
        const QRgb p = pixelAt(c.pixel);
        r += qRed(p) * c.weight;
        g += qGreen(p) * c.weight;
        b += qBlue(p) * c.weight;
        a += qAlpha(p) * c.weight;
    }
    auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    return qRgba(channel(r), channel(g), channel(b), channel(a));
}

} // namespace

// The two curved pieces meet at 0.5, where both give 0.5, so the weight has no jump there.
double BellFilter(double t)
{
    t = std::fabs(t);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5) {
        t -= 1.5;
        return 0.5 * t * t;
    }
    return 0;
}

QImage ResampleBell(const QImage& sourceImage, QSize target)
{
    if (sourceImage.isNull() || target.width() <= 0 || target.height() <= 0)
        return {};
    // The passes read scan lines as QRgb, which needs 32 bits per pixel whatever format the source
    // had.
    const QImage source = sourceImage.convertToFormat(QImage::Format_ARGB32);
    const int sw = source.width(), sh = source.height();
    // Rows first: source height, target width.
    QImage across(target.width(), sh, QImage::Format_ARGB32);
    const auto columns = ResampleWeights(sw, target.width());
    for (int y = 0; y < sh; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(across.scanLine(y));
        for (int x = 0; x < target.width(); ++x)
            out[x] = ResampleMix(columns[static_cast<size_t>(x)], [in](int p) { return in[p]; });
    }
    QImage result(target, QImage::Format_ARGB32);
    // The second pass reads the half-done picture down column x, with one weight list for a whole
    // target row.
    const auto rows = ResampleWeights(sh, target.height());
    for (int y = 0; y < target.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < target.width(); ++x)
            out[x] = ResampleMix(rows[static_cast<size_t>(y)], [&across, x](int p) {
                return reinterpret_cast<const QRgb*>(across.constScanLine(p))[x];
            });
    }
    return result;
}

// A 4000 x 3000 source for a 200 x 150 target goes through 400 x 300; a source already below twice
// the target keeps its size and is not stretched.
QSize ResampleIntermediateSize(QSize source, QSize target)
{
    return {std::min(source.width(), 2 * target.width()), std::min(source.height(), 2 * target.height())};
}

QImage ResamplePicture(const QImage& source, QSize target)
{
    if (source.isNull() || target.width() <= 0 || target.height() <= 0)
        return {};
    const QSize middle = ResampleIntermediateSize(source.size(), target);
    const QImage stretched = middle == source.size()
        ? source
        : source.scaled(middle, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return ResampleBell(stretched, target);
}

int ClampPictureSize(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, 32767)); }

int ShownPictureSize(int displayed, int natural, bool percent)
{
    if (!percent || natural <= 0)
        return displayed;
    // The product is formed in 64 bits so that it cannot overflow, and the division drops the
    // fraction: 150 of 400 shows as 37.
    return ClampPictureSize(static_cast<long long>(displayed) * 100 / natural);
}

// Because of the dropped fraction the way back is not exact: 37 percent of 400 gives 148, not the
// 150 that was shown as 37.
int DisplayedPictureSize(int value, int natural, bool percent)
{
    if (!percent || natural <= 0)
        return ClampPictureSize(value);
    return ClampPictureSize(static_cast<long long>(value) * natural / 100);
}
