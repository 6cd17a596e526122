#pragma once
// The class library's hint window: a small frameless popup that shows one
// text, sized for it and never taking the focus. The text is always plain
// (never markup, no accelerator prefixes) and wraps at word boundaries.
#include <QWidget>

namespace platform {

class THintWindow : public QWidget {
public:
    explicit THintWindow(QWidget* parent = nullptr);

    // The rectangle (at 0, 0) that the text needs when lines may be at most
    // maxWidth pixels wide.
    virtual QRect CalcHintRect(int maxWidth, const QString& hint) const;
    // Shows the text in the rectangle, given in screen coordinates.
    void ActivateHint(const QRect& screenRect, const QString& hint);
    void ReleaseHint() { hide(); }

    QString Caption() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The usual painting: the tool tip ground, a frame, and the text from
    // 2 pixels inside the top-left corner, wrapped.
    virtual void Paint(QPainter& painter);
    // Where the text goes: the client rectangle less 2 pixels at left and top.
    QRect TextRect() const;
    // The flags of the text: left, top, word wrap, no prefixes.
    static int TextFlags();

private:
    QString m_text;
};

} // namespace platform
