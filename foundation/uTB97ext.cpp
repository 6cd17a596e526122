#include "foundation/uTB97ext.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionToolBar>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>

TKoToolBar97::TKoToolBar97(QWidget* parent) : QToolBar(parent) {}

void TKoToolBar97::Apply()
{
    switch (m_visibleMode) {
    case vmEverInvisible:
        setVisible(false);
        setEnabled(!m_disabled);
        break;
    case vmEverVisible:
        setVisible(true);
        setEnabled(!m_disabled);
        break;
    case vmAuto:
        setVisible(!m_disabled);
        setEnabled(true);
        break;
    }
}

void TKoToolBar97::SetVisibleMode(TVisibleMode mode)
{
    m_visibleMode = mode;
    Apply();
}

void TKoToolBar97::SetDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    Apply();
}

namespace {

// The mean colour of a picture, from a sample of its pixels.
QColor MeanColour(const QImage& image)
{
    const int stepX = std::max(1, image.width() / 32);
    const int stepY = std::max(1, image.height() / 32);
    long long r = 0, g = 0, b = 0, count = 0;
    for (int y = 0; y < image.height(); y += stepY)
        for (int x = 0; x < image.width(); x += stepX) {
            const QRgb c = image.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++count;
        }
    if (!count)
        return QColor(Qt::white);
    return QColor(static_cast<int>(r / count), static_cast<int>(g / count), static_cast<int>(b / count));
}

int Brightness(const QColor& c) { return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000; }

// Buttons on a picture: the picture of a disabled button is drawn in grey
// most of the way to the background's colour, so that it stands out less
// than an enabled one, on a dark picture as on a light one. (A button's
// icon makes its disabled form with the program's style and colours, which
// know nothing of the picture.)
class TSkinButtonStyle : public QProxyStyle {
public:
    explicit TSkinButtonStyle(const QColor& background) : m_background(background) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (element != CE_ToolButtonLabel || !button || (button->state & State_Enabled) || button->icon.isNull()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap faded = Faded(button->icon.pixmap(button->iconSize, ratio, QIcon::Normal,
                                                        (button->state & State_On) ? QIcon::On : QIcon::Off));
        QStyleOptionToolButton copy(*button);
        copy.icon = QIcon();
        copy.icon.addPixmap(faded, QIcon::Normal);
        copy.icon.addPixmap(faded, QIcon::Disabled);
        QProxyStyle::drawControl(element, &copy, painter, widget);
    }

private:
    QPixmap Faded(const QPixmap& pixmap) const
    {
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        constexpr int kKept = 30; // percent of the picture's own grey kept
        const int br = m_background.red(), bg = m_background.green(), bb = m_background.blue();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                const int grey = qGray(c);
                line[x] = qRgba(br + (grey - br) * kKept / 100, bg + (grey - bg) * kKept / 100,
                                bb + (grey - bb) * kKept / 100, qAlpha(c));
            }
        }
        QPixmap result = QPixmap::fromImage(image);
        result.setDevicePixelRatio(pixmap.devicePixelRatio());
        return result;
    }

    QColor m_background;
};

} // namespace

void TKoToolBar97::SetBackground(const QImage& image)
{
    m_background = image;
    QPalette palette = QApplication::palette(this);
    QStyle* const oldStyle = m_skinStyle.data();
    m_skinStyle = nullptr;
    if (!image.isNull()) {
        // Words that stand out from the picture: light on a dark one, dark
        // on a light one; disabled ones half way to the picture.
        const QColor mean = MeanColour(image);
        const bool dark = Brightness(mean) < 128;
        const QColor words = dark ? QColor(Qt::white) : QColor(Qt::black);
        const QColor disabled = dark ? QColor(150, 150, 150) : QColor(105, 105, 105);
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText}) {
            palette.setColor(QPalette::Active, role, words);
            palette.setColor(QPalette::Inactive, role, words);
            palette.setColor(QPalette::Disabled, role, disabled);
        }
        // No light etching under disabled words.
        palette.setColor(QPalette::Disabled, QPalette::Light, disabled);
        // A pressed button's face in the picture's colour, under words
        // that stand out from it.
        palette.setColor(QPalette::Button, mean);
        m_skinStyle = new TSkinButtonStyle(mean);
        m_skinStyle->setParent(this);
    }
    // Only the buttons stand on the picture: boxes keep their own look.
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        button->setStyle(m_skinStyle.data());
        button->setPalette(palette);
    }
    // No button uses the former look any more.
    delete oldStyle;
    update();
}

void TKoToolBar97::paintEvent(QPaintEvent* event)
{
    if (m_background.isNull()) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QBrush tiles(m_background);
    const QPoint corner = mapTo(window(), QPoint(0, 0));
    tiles.setTransform(QTransform::fromTranslate(-corner.x(), -corner.y()));
    painter.fillRect(rect(), tiles);
    if (isMovable()) {
        QStyleOptionToolBar option;
        initStyleOption(&option);
        option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
        if (option.rect.isValid())
            style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    }
}
