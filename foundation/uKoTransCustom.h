#pragma once
// Small windowed controls laid over a page: a custom control whose
// background shows through, its two lighter variants, and a label drawn
// with a one-pixel halo. The size handles and outline sides that surround
// a selected control are in uKoTransCustom_borders.h.
#include <QColor>
#include <QLabel>
#include <QRect>
#include <QWidget>

#include <cstdint>

// The keys a control keeps for itself when it has the focus, instead of
// leaving them to its form (Tab and Shift+Tab move the focus otherwise).
enum TDlgCode : uint32_t {
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_WANTCHARS = 0x0080,
};

// The focus policy of a control laid over a page: it takes the focus when
// the program gives it (its own mouse handling, its placement), and it
// counts as a control that can take the focus, but neither Tab nor a click
// alone stops on it.
inline constexpr Qt::FocusPolicy kFocusGivenByProgram = static_cast<Qt::FocusPolicy>(0x8);

// Where an invalidation of a transparent control ends: the control that
// repaints and the rectangle in its coordinates.
struct TTransparentTarget {
    QWidget* control = nullptr;
    QRect rect;
};

class TKoTransCustomControl : public QWidget {
    Q_OBJECT
public:
    explicit TKoTransCustomControl(QWidget* parent = nullptr);

    // Whether the control paints its whole rectangle itself; a control that
    // does not lets its parent show through.
    virtual bool IsOpaque() const { return true; }

    // The keys the control wants (TDlgCode bits).
    virtual uint32_t GetDlgCode() const;

    // In direct-move mode a move hides the control while it moves, so that
    // what lay below it is painted again, and a move to where the control
    // already is does nothing at all.
    bool DirectMove() const { return m_directMove; }
    void SetDirectMove(bool on) { m_directMove = on; }

    virtual void SetBounds(int left, int top, int width, int height);

    // Repaints a shown or opaque control; a hidden transparent one has the
    // area it covered repainted in its transparent parents.
    void Repaint();

    // Shows the control and hides it again at once, so that the area it
    // covered is painted again without it.
    void ForceHide();

    // The click and double-click of the control: a press and a release of a
    // mouse button inside it, and a double press.
    virtual void Click();
    virtual void DblClick();

    // Sets a control's visibility; hiding a control inside a transparent
    // parent repaints the area it covered.
    static void SetVisibleTransparent(QWidget* control, bool visible);
    // The control's parent when that is a transparent control, else nullptr.
    static TKoTransCustomControl* GetTransparentParent(const QWidget* control);
    // Walks up from the control while it is transparent and sits in a
    // transparent parent, moving the rectangle into each parent's
    // coordinates; the last control reached is the one to repaint.
    static TTransparentTarget ResolveTransparent(QWidget* control, const QRect& rect);
    // Schedules the resolved area for painting.
    static void InvalidateTransparent(QWidget* control, const QRect& rect);
    // Paints the resolved area now.
    static void RedrawTransparent(QWidget* control, const QRect& rect);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_directMove = false;
    bool m_clickPressed = false;
};

// A transparent control that leaves Tab, arrows and the dialog keys to its
// form; it keeps the characters.
class TTransMouseControl : public TKoTransCustomControl {
    Q_OBJECT
public:
    using TKoTransCustomControl::TKoTransCustomControl;
    uint32_t GetDlgCode() const override;
};

// A transparent control without mouse and key events of its own: input
// that reaches it stops there.
class TTransNoEventsControl : public TTransMouseControl {
    Q_OBJECT
public:
    explicit TTransNoEventsControl(QWidget* parent = nullptr);

    void Click() override {}
    void DblClick() override {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// A label drawn with a one-pixel halo in the shadow colour all round it.
class TOutlLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor ColourShadow READ ColourShadow WRITE SetColourShadow)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TOutlLabel(QWidget* parent = nullptr);

    QColor ColourShadow() const { return m_colourShadow; }
    void SetColourShadow(const QColor& colour);

    // A label that is not transparent fills its area with its colour first.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colourShadow = Qt::black;
    bool m_transparent = false;
};
