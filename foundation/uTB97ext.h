#pragma once
// A toolbar that can be kept hidden, kept shown, or shown only while it is
// not disabled, and can show a picture behind its buttons.
#include <QImage>
#include <QPointer>
#include <QToolBar>

class QStyle;

enum TVisibleMode { vmEverInvisible, vmEverVisible, vmAuto };

class TKoToolBar97 : public QToolBar {
public:
    explicit TKoToolBar97(QWidget* parent = nullptr);

    TVisibleMode VisibleMode() const { return m_visibleMode; }
    void SetVisibleMode(TVisibleMode mode);
    bool Disabled() const { return m_disabled; }
    void SetDisabled(bool disabled);

    // A picture tiled behind the buttons, its tiles lined up with the
    // window's corner so that neighbouring toolbars continue one pattern;
    // the null image brings back the plain look. The words of buttons
    // without a picture are drawn light on a dark background, the face of
    // a pressed button takes the picture's colour so that its words stay
    // readable, and disabled pictures of buttons fade into the background.
    const QImage& Background() const { return m_background; }
    void SetBackground(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Apply();

    TVisibleMode m_visibleMode = vmAuto;
    bool m_disabled = false;
    QImage m_background;
    // The look of the buttons on the picture (owned by the toolbar).
    QPointer<QStyle> m_skinStyle;
};
