#pragma once
// The eight size handles and four dotted outline sides that surround a
// selected control on a page, and the group that owns and drives them.
// Handles and sides are children of the served control's parent, laid
// over it; while a handle is dragged, a rubber band shows the new bounds
// and the control takes them when the button is released.
#include "foundation/uKoTransCustom.h"
#include "platform/Rect.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class TDragBorderGroup;
class TXorOverlay;

// True from the start to the end of any resize by handle.
bool DragBorderSizing();

// One side of the dotted outline.
class TBoxBorder : public TTransNoEventsControl {
    Q_OBJECT
public:
    // Side kinds.
    enum : uint8_t { kNone = 0, kTop = 1, kBottom = 2, kLeft = 3, kRight = 4 };

    TBoxBorder(TDragBorderGroup& group, QWidget* parent);
    ~TBoxBorder() override;

    uint8_t Kind() const { return m_kind; }
    // Sets the side and places it along the group's rectangle.
    void SetKind(uint8_t kind);
    void Place();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDragBorderGroup& m_group;
    uint8_t m_kind = kNone;
};

// One square size handle, 8 x 8 pixels.
class TDragBorder : public TTransMouseControl {
    Q_OBJECT
public:
    static constexpr int kSize = 8;
    // Positions: corners 1 to 4 (top-left, top-right, bottom-left,
    // bottom-right), then the middles of the top, bottom, left and right.
    enum : uint8_t { kNone = 0 };

    TDragBorder(TDragBorderGroup& group, QWidget* parent);
    ~TDragBorder() override;

    uint8_t Position() const { return m_position; }
    void SetPosition(uint8_t position);
    // The handle resizes its control only in mode 2.
    uint8_t HandleMode() const { return m_handleMode; }
    void SetHandleMode(uint8_t mode) { m_handleMode = mode; }
    bool Pressed() const { return m_pressed; }

    void Place();

    // The drag itself, in the handle's coordinates; the mouse events and the
    // group's hold of the mouse during a resize both end here.
    void BeginDrag(const QPoint& at);
    void DragTo(const QPoint& at, bool shift);
    void EndDrag();
    // The place of a pointer at the global point, in the handle's pixels.
    QPoint PointerAt(const QPointF& global) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDragBorderGroup& m_group;
    uint8_t m_position = kNone;
    uint8_t m_handleMode = 1;
    bool m_pressed = false;
    TRect m_pressBounds;
    QPoint m_pressPoint;
};

// The handles and outline of one control; a child object of the control,
// which it serves.
class TDragBorderGroup : public QObject {
    Q_OBJECT
public:
    explicit TDragBorderGroup(QWidget* control);
    ~TDragBorderGroup() override;

    QWidget* Control() const { return m_control; }

    std::function<void(TDragBorderGroup*)> OnBeginSizing;
    std::function<void(TDragBorderGroup*)> OnEndSizing;

    bool Selected() const { return m_selected; }
    bool Marked() const { return m_marked; }
    bool Outlined() const { return m_outlined; }
    bool Sizing() const { return m_sizing; }
    uint8_t HandleMode() const { return m_handleMode; }

    // Handles shown enabled around the control as its selection.
    void SetSelected(bool on);
    // Handles shown disabled, as a passive mark (an object inside a text
    // selection).
    void SetMarked(bool on);
    // The outline kept shown whether or not the handles are.
    void SetOutlined(bool on);
    void SetHandleMode(uint8_t mode);
    void SetBoundsRect(int left, int top, int width, int height);
    // Begins or ends a resize by handle.
    void SetSizing(bool on);

    // Lays the handles over the outline and over every other child of the
    // control's parent; called again after the control is raised or lowered.
    void BringToFront();

    TRect GetRect() const;

    // The handles (positions 1 to 8 at indexes 0 to 7; null while hidden)
    // and the outline sides (top, bottom, left, right; null until first used).
    TDragBorder* Handle(int index) const { return m_handles[index]; }
    TBoxBorder* Side(int index) const { return m_sides[index]; }
    // The rubber band's drawing surface while sizing, else null.
    TXorOverlay* Band() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowHandles(bool enabled);
    void HideHandles();
    void ShowSides();
    void HideSides();
    void PlaceAll();
    void SetRectToControl();
    void DrawBand();
    TDragBorder* PressedHandle() const;

    QWidget* m_control;
    uint8_t m_handleMode = 1;
    bool m_marked = false;
    bool m_selected = false;
    bool m_outlined = false;
    bool m_sizing = false;
    std::array<QPointer<TBoxBorder>, 4> m_sides;
    std::array<QPointer<TDragBorder>, 8> m_handles;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = -1;
    QPointer<TXorOverlay> m_band;
};
