#pragma once
// The splitter between a frame and its neighbour, and the panel that holds
// the page of a frame. GUI thread only.
#include "foundation/WKoSplit.h"

#include <QFrame>

#include <functional>

// The bar of the split pages: a plain panel that places itself right of or
// below its target.
class TNXHSplit : public QFrame {
public:
    explicit TNXHSplit(QWidget* parent = nullptr);

    QWidget* TargetControl() const { return m_drag.TargetControl(); }
    void SetTargetControl(QWidget* target);
    unsigned Mintargetlimit() const { return m_drag.Mintargetlimit; }
    void SetMintargetlimit(unsigned v) { m_drag.Mintargetlimit = v; }
    unsigned MaxTargetLimit() const { return m_drag.MaxTargetLimit; }
    void SetMaxTargetLimit(unsigned v) { m_drag.MaxTargetLimit = v; }
    bool Sizeable() const { return m_drag.Sizeable(); }
    void SetSizeable(bool on) { m_drag.SetSizeable(on); }
    TKoSplitDrag& Drag() { return m_drag; }

    virtual void BeginSplit() { m_drag.BeginSplit(); }
    virtual void MoveSplit(int x, int y) { m_drag.MoveSplit(x, y); }
    virtual void EndSplit() { m_drag.EndSplit(); }
    virtual int GetNewSize(bool& clamped) { return m_drag.GetNewSize(clamped); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TKoSplitDrag m_drag;
};

// A panel with an inner margin; while transparent it neither erases nor
// paints its background.
class TNoBgPaintPanel : public QFrame {
public:
    explicit TNoBgPaintPanel(QWidget* parent = nullptr);

    int Margin() const { return m_margin; }
    // Transparent exactly when the margin is 0; the client area is inset by it.
    void SetMargin(int margin);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    // The client rectangle: the panel inset by the margin on every side.
    QRect ClientRect() const { return contentsRect(); }

    std::function<void(TNoBgPaintPanel*)> OnPaint;
    std::function<void(TNoBgPaintPanel*)> OnMyClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_margin = 0;
    bool m_transparent = true;
    QColor m_color;
};
