#pragma once
// A toolbar that can be kept hidden, kept shown, or shown only while it is
// not disabled.
#include <QToolBar>

enum TVisibleMode { vmEverInvisible, vmEverVisible, vmAuto };

class TKoToolBar97 : public QToolBar {
public:
    explicit TKoToolBar97(QWidget* parent = nullptr);

    TVisibleMode VisibleMode() const { return m_visibleMode; }
    void SetVisibleMode(TVisibleMode mode);
    bool Disabled() const { return m_disabled; }
    void SetDisabled(bool disabled);

private:
    void Apply();

    TVisibleMode m_visibleMode = vmAuto;
    bool m_disabled = false;
};
