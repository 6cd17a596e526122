#pragma once
// Splitter bars: a bar beside a target control; dragging it shows a line
// over the parent and, on release, resizes the target. GUI thread only.
#include "foundation/XPButton.h"

#include <QPointer>

#include <functional>
#include <memory>

class QRubberBand;

// The drag of one bar, shared by every kind of bar.
class TKoSplitDrag {
public:
    explicit TKoSplitDrag(QWidget* bar);
    ~TKoSplitDrag();

    QWidget* TargetControl() const { return m_target; }
    // Nil, the bar itself or a target aligned none or client clears the target
    // and returns false; else the bar takes the target's alignment.
    bool SetTargetControl(QWidget* target);
    unsigned Mintargetlimit = 0;
    unsigned MaxTargetLimit = 0;
    bool Sizeable() const { return m_sizeable; }
    void SetSizeable(bool on);

    bool Vertical() const { return m_vertical; }
    bool Dragging() const { return m_dragging; }
    QPoint Offset() const { return m_offset; }
    // The drag line as it stands over the parent (empty when none is shown).
    QRect LineRect() const;

    std::function<void(QWidget*)> OnBeginSplit, OnMoveSplit, OnEndingSplit, OnEndSplit;

    void BeginSplit();
    void MoveSplit(int x, int y);
    void EndSplit();
    int GetNewSize(bool& clamped) const;

    // The plain left press that starts a drag.
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);

private:
    void UpdateCursor();
    void ShowLine();
    void HideLine();
    void ResizeTarget(int size);

    QWidget* m_bar;
    QPointer<QWidget> m_target;
    QMetaObject::Connection m_targetGone;
    bool m_vertical = false;
    bool m_sizeable = true;
    bool m_dragging = false;
    QPoint m_offset;
    std::unique_ptr<QRubberBand> m_line;
};

// The themed bar of the dialogs and the main window; a highlight line shows
// while the mouse is over it.
class TWKoSplit : public TXPPanel {
public:
    explicit TWKoSplit(QWidget* parent = nullptr);

    QWidget* TargetControl() const { return m_drag.TargetControl(); }
    void SetTargetControl(QWidget* target) { m_drag.SetTargetControl(target); }
    unsigned Mintargetlimit() const { return m_drag.Mintargetlimit; }
    void SetMintargetlimit(unsigned v) { m_drag.Mintargetlimit = v; }
    unsigned MaxTargetLimit() const { return m_drag.MaxTargetLimit; }
    void SetMaxTargetLimit(unsigned v) { m_drag.MaxTargetLimit = v; }
    bool Sizeable() const { return m_drag.Sizeable(); }
    void SetSizeable(bool on) { m_drag.SetSizeable(on); }
    bool Hovered() const { return m_hover; }
    // The drag, with the OnBeginSplit, OnMoveSplit, OnEndingSplit and
    // OnEndSplit events.
    TKoSplitDrag& Drag() { return m_drag; }

    virtual void BeginSplit() { m_drag.BeginSplit(); }
    virtual void MoveSplit(int x, int y) { m_drag.MoveSplit(x, y); }
    virtual void EndSplit() { m_drag.EndSplit(); }
    virtual int GetNewSize(bool& clamped) { return m_drag.GetNewSize(clamped); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The hover state as painting sees it (not while dragging, themed, sampled).
    bool ShowsHover() const;

private:
    TKoSplitDrag m_drag;
    bool m_hover = false;
};

// A bar painted with stripes, used by the page view's frame panels to make
// frames when dragged.
class TTigerSplit : public TWKoSplit {
public:
    explicit TTigerSplit(QWidget* parent = nullptr);

    bool Tiger() const { return m_tiger; }
    void SetTiger(bool on);
    TPanelBevel TigerBevel() const { return m_tigerBevel; }
    void SetTigerBevel(TPanelBevel bevel);
    int LineStep() const { return m_lineStep; }
    void SetLineStep(int step); // 0 or less is ignored
    int Trucco() const { return m_trucco; }
    void SetTrucco(int offset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_tiger = true;
    TPanelBevel m_tigerBevel = bvNone;
    int m_lineStep = 10;
    int m_trucco = 0;
};
