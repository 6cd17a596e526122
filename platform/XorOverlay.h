#pragma once
#include <QRect>
#include <QWidget>

#include <vector>

// XOR drawing on a window. The figures that were drawn with an XOR pen
// (rubber bands, drag outlines) are kept on a transparent widget laid over
// the window: drawing a rectangle shows it, drawing the same rectangle a
// second time takes it away again, so the window looks as it did before.
// The overlay lets the mouse through to the widgets below it.
class TXorOverlay : public QWidget {
public:
    // Covers the whole of `window` and stays on top of its other children.
    explicit TXorOverlay(QWidget* window);

    // Draws the outline of the rectangle (the window's coordinates; right
    // and bottom edges excluded, as a window-system rectangle), or erases it
    // when it is drawn already.
    void DrawRect(const QRect& rect);

    // The rectangles shown at present, oldest first.
    const std::vector<QRect>& Shown() const { return m_shown; }
    // How many times DrawRect was called.
    int DrawCount() const { return m_draws; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QRect> m_shown;
    int m_draws = 0;
};
