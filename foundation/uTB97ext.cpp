#include "foundation/uTB97ext.h"

TKoToolBar97::TKoToolBar97(QWidget* parent) : QToolBar(parent) {}

void TKoToolBar97::Apply()
{
    switch (m_visibleMode) {
    case vmEverInvisible:
        setVisible(false);
        setEnabled(!m_disabled);
        break;
    case vmEverVisible:
        setVisible(true);
        setEnabled(!m_disabled);
        break;
    case vmAuto:
        setVisible(!m_disabled);
        setEnabled(true);
        break;
    }
}

void TKoToolBar97::SetVisibleMode(TVisibleMode mode)
{
    m_visibleMode = mode;
    Apply();
}

void TKoToolBar97::SetDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    Apply();
}
