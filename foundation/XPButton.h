#pragma once
// The themed panel and the flat speed button with a coloured frame under
// the mouse. GUI thread only.
#include "foundation/XPColorExtra.h"
#include "platform/Controls.h"

#include <QFrame>
#include <QToolButton>

class QPainter;

// A panel that paints itself in the theme's panel colour; on a tab sheet it
// fades from the tab colour into the panel colour just below the tabs.
class TXPPanel : public QFrame, public IXPInvalidate {
public:
    explicit TXPPanel(QWidget* parent = nullptr);

    bool TopGradientTrick() const { return m_topGradientTrick; }
    void SetTopGradientTrick(bool on);
    bool DefaultToXColor() const { return m_defaultToXColor; }
    void SetDefaultToXColor(bool on);

    // The panel's own colour and caption, used when the themed look is off.
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TPanelBevel BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel bevel);

    // Recolours the children, then repaints.
    void Invalidate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The class library's panel: its colour, its outer bevel and its caption.
    void PaintPlainPanel(QPainter& painter);
    // The themed background of the whole client rectangle.
    void PaintThemedBackground(QPainter& painter);

private:
    bool m_topGradientTrick = false;
    bool m_defaultToXColor = true;
    QColor m_color;
    QString m_caption;
    TPanelBevel m_bevelOuter = bvNone;
};

// A speed button that, when flat, shows a frame in the theme's colours while
// the mouse is over it.
class TXPspeedButton : public QToolButton {
public:
    explicit TXPspeedButton(QWidget* parent = nullptr);

    bool DefaultToXColor() const { return m_defaultToXColor; }
    void SetDefaultToXColor(bool on);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool on) { setAutoRaise(on); }
    bool Hovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_defaultToXColor = true;
    bool m_hover = false;
};
