#include "foundation/uTB97ext.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolBar>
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

// The mean brightness of a picture, 0 to 255, from a sample of its pixels.
int MeanBrightness(const QImage& image)
{
    const int stepX = std::max(1, image.width() / 32);
    const int stepY = std::max(1, image.height() / 32);
    long long sum = 0, count = 0;
    for (int y = 0; y < image.height(); y += stepY)
        for (int x = 0; x < image.width(); x += stepX) {
            const QRgb c = image.pixel(x, y);
            sum += (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
            ++count;
        }
    return count ? static_cast<int>(sum / count) : 255;
}

} // namespace

void TKoToolBar97::SetBackground(const QImage& image)
{
    m_background = image;
    QPalette palette = QApplication::palette(this);
    if (!image.isNull()) {
        // Words that stand out from the picture: light on a dark one, dark
        // on a light one; disabled ones half way to the picture.
        const bool dark = MeanBrightness(image) < 128;
        const QColor words = dark ? QColor(Qt::white) : QColor(Qt::black);
        const QColor disabled = dark ? QColor(150, 150, 150) : QColor(105, 105, 105);
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText}) {
            palette.setColor(QPalette::Active, role, words);
            palette.setColor(QPalette::Inactive, role, words);
            palette.setColor(QPalette::Disabled, role, disabled);
        }
        // No light etching under disabled words.
        palette.setColor(QPalette::Disabled, QPalette::Light, disabled);
    }
    // Only the buttons stand on the picture: boxes keep their own look.
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        button->setPalette(palette);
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
