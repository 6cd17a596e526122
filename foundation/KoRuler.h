#pragma once
// The horizontal ruler above the page: a scale in the user's unit, the text
// window band, and four markers for the first-line indent, the left margin,
// the left margin with the indent, and the right margin. While a marker is
// dragged, grey copies keep the old places, a dotted guide line runs down
// the target control, and a hint shows the three values. The owner sets the
// values from the caret's paragraph and answers the events. GUI thread only.
#include "foundation/uConvert.h"
#include "platform/Controls.h"
#include "platform/HintWindow.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class TKoRuler;

namespace KoRuler {

// The ruler's own hint: no border of the window's, a black frame of its own.
class TKoHintWindow : public platform::THintWindow {
public:
    explicit TKoHintWindow(QWidget* parent = nullptr);

protected:
    void Paint(QPainter& painter) override;
};

} // namespace KoRuler

enum TMarkKind { posA, posB };
enum TRulerKind { rbHorizontal, rbVertical };

// Rounds to the nearest integer, a half going to the even neighbour.
int RoundHalfEven(double value);

// One draggable marker of the ruler. Its point stands at window offset +
// position; positions are pixels from the window start.
class TKoMarker : public QWidget {
public:
    explicit TKoMarker(QWidget* parent = nullptr);

    int Position() const { return m_position; }
    int WindowOffset() const { return m_windowOffset; }
    void SetWindowOffset(int x) { m_windowOffset = x; }
    int Minimum() const { return m_minimum; }
    void SetMinimum(int m);
    int Maximum() const { return m_maximum; }
    void SetMaximum(int m);
    bool MayPassMinimum = false;
    bool MayPassMaximum = false;
    bool OutOfRange() const { return m_outOfRange; }
    void SetOutOfRange(bool on);
    bool Locked() const { return m_locked; }
    void SetLocked(bool on);
    int Shape() const { return m_shape; }
    void SetShape(int shape);
    int Resistance() const { return m_resistance; }
    bool Dragging() const { return m_dragging; }

    // Places the marker without dragging.
    void PlaceMarker(int p);
    // Moves the marker during a drag: a limit that may be passed holds it
    // for eight moves before it follows beyond.
    void DragTo(int p);

    // The ruler's handlers.
    std::function<void(TKoMarker*)> OnDragStart, OnDragEnd, OnMove;
    // Asked at the press for the control the guide line runs down.
    std::function<QWidget*()> GuideTarget;
    // The guide line's x in the target, or -100 when none is drawn.
    int GuideX() const { return m_lastGuideX; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawAt(int left) { move(left, y()); }
    void DrawGuide(bool show);

    int m_lastGuideX = -100;
    QPointer<QWidget> m_guideTarget;
    std::unique_ptr<QWidget> m_guideLine;
    int m_windowOffset = 0;
    int m_resistance = 8;
    int m_position = 0;
    bool m_outOfRange = false;
    bool m_locked = false;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_pressX = 0;
    bool m_dragging = false;
    int m_shape = 2;
};

// Tiled background shared by the ruler and the panel.
class TKoTiledBackground {
public:
    QImage Background;            // the ruler keeps its own copy
    bool BackgroundTransparent = false;
    bool BackgroundTrick = true;

    void SetBackground(const QImage& image) { Background = image; DropCache(); }
    void DropCache() { m_transparentTile = QImage(); }
    // Each switch drops the cached tile and answers true when it changed.
    bool SetTransparent(bool on) { return Switch(BackgroundTransparent, on); }
    bool SetTrick(bool on) { return Switch(BackgroundTrick, on); }
    // Fills the rectangle of the control: its colour without a picture, else
    // the tiles aligned to the control's (or with the trick, its parent's)
    // position.
    void Paint(QPainter& painter, const QWidget* control, const QRect& rect, const QColor& color);

private:
    bool Switch(bool& flag, bool on)
    {
        if (flag == on)
            return false;
        flag = on;
        DropCache();
        return true;
    }

    QImage m_transparentTile;
    QColor m_cachedFor;
};

class TKoRuler : public QWidget {
public:
    explicit TKoRuler(QWidget* parent = nullptr);
    ~TKoRuler() override;

    TAlign AlignRuler() const { return m_align; }
    void SetAlignRuler(TAlign align);
    int Divisions() const { return m_divisions; }
    void SetDivisions(int d);
    int MarkSize() const { return m_markSize; }
    void SetMarkSize(int s);
    int Mark2Size() const { return m_mark2Size; }
    void SetMark2Size(int s);
    TMarkKind MarkKind() const { return m_markKind; }
    void SetMarkKind(TMarkKind k);
    TRulerKind RulerKind() const { return m_rulerKind; }
    void SetRulerKind(TRulerKind k);
    const QImage& Background() const { return m_background.Background; }
    void SetBackground(const QImage& image);
    bool BackgroundTransparent() const { return m_background.BackgroundTransparent; }
    void SetBackgroundTransparent(bool on);
    bool BackgroundTrick() const { return m_background.BackgroundTrick; }
    void SetBackgroundTrick(bool on);
    bool ShowControls() const { return m_showControls; }
    void SetShowControls(bool on);
    int WindowStartOfs() const { return m_windowStartOfs; }
    void SetWindowStartOfs(int x);
    int WindowSize() const { return m_windowSize; }
    void SetWindowSize(int width);
    QColor WindowColor() const { return m_windowColor; }
    void SetWindowColor(const QColor& c);
    bool WindowTransparent() const { return m_windowTransparent; }
    void SetWindowTransparent(bool on);
    TPanelBevel Bevel() const { return m_bevel; }
    void SetBevel(TPanelBevel b);
    TUnitOfMeasure UnitOfMeasure() const { return m_unit; }
    void SetUnitOfMeasure(TUnitOfMeasure unit);
    float Indent() const { return m_indent; }
    void SetIndent(float value);
    float MargLeft() const { return m_margLeft; }
    void SetMargLeft(float value);
    float MargRight() const { return m_margRight; }
    void SetMargRight(float value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);

    // The hint text: indent "  [" left ":" right "]"; also the caption.
    QString HintText() const { return m_hintText; }
    QString Caption() const { return m_hintText; }
    KoRuler::TKoHintWindow* HintWindow() const { return m_hint; }

    enum MarkerId { mkIndent = 0, mkLeft = 1, mkLeftIndent = 2, mkRight = 3 };
    TKoMarker* Marker(MarkerId id) const { return m_markers[id]; }
    TKoMarker* LockedMarker(MarkerId id) const { return m_locked[id]; }

    using TNotifyEvent = std::function<void(TKoRuler*)>;
    TNotifyEvent OnIndentChangedAfterMove, OnLeftChangedAfterMove, OnIAndLChangedAfterMove,
        OnRightChangedAfterMove, OnMoveStart, OnMoveStop;
    std::function<void(TKoRuler*, QWidget*& target)> OnGetTarget;

    // The scale's pixels per tick and label factor for the unit.
    static double PixelsPerTick(TUnitOfMeasure unit, int divisions);
    static int LabelFactor(TUnitOfMeasure unit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PlaceMarkerTops();
    void UpdateTexts();
    void ShowHintAgain();
    void Repaint() { update(); }
    void PaintScale(QPainter& p);
    int ToPixels(float value) const;
    float FromPixels(int pixels) const;

    void DragStart(TKoMarker* m);
    void DragEnd(TKoMarker* m);
    void MarkerMoved(TKoMarker* m);
    void RaiseRightMinimum();

    TAlign m_align = alNone;
    int m_divisions = 10;
    int m_markSize = 3;
    int m_mark2Size = 3;
    TMarkKind m_markKind = posA;
    TRulerKind m_rulerKind = rbHorizontal;
    TKoTiledBackground m_background;
    bool m_showControls = true;
    int m_windowStartOfs = 0;
    int m_windowSize = 200;
    QColor m_windowColor;
    bool m_windowTransparent = false;
    TPanelBevel m_bevel = bvLowered;
    TUnitOfMeasure m_unit = umMillimeters;
    float m_indent = 0;
    float m_margLeft = 0;
    float m_margRight = 0;
    QColor m_color;

    QString m_indentText, m_leftText, m_rightText, m_hintText;
    QPoint m_hintPos;
    KoRuler::TKoHintWindow* m_hint = nullptr; // a popup owned by the ruler
    QPointer<QWidget> m_target;
    std::array<TKoMarker*, 4> m_markers{};
    std::array<TKoMarker*, 4> m_locked{};
};

// A plain control that paints the same tiled background as the ruler.
class TKoPanel : public QWidget {
public:
    explicit TKoPanel(QWidget* parent = nullptr);

    const QImage& Background() const { return m_background.Background; }
    void SetBackground(const QImage& image);
    bool BackgroundTransparent() const { return m_background.BackgroundTransparent; }
    void SetBackgroundTransparent(bool on);
    bool BackgroundTrick() const { return m_background.BackgroundTrick; }
    void SetBackgroundTrick(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TKoTiledBackground m_background;
    QColor m_color;
};
