#include "dialogs/uDialogGuards.h"

#include "pageview/uNXHCornice.h"

TMainPageGuard::TMainPageGuard(TInsiemeCornici* view) : m_view(view)
{
    if (!m_view)
        return;
    m_page = m_view->MainPageNumber();
    m_view->SetMainPageNumber(-1);
}

TMainPageGuard::~TMainPageGuard()
{
    if (!m_view)
        return;
    try {
        m_view->SetMainPageNumber(m_page);
    } catch (...) {
        // A page that cannot be shown again leaves the view empty.
    }
}
