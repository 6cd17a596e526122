#pragma once
// A page view takes no second click while one of its links runs: disabled
// for the handler's scope, enabled again after unless it went away.
#include <QPointer>
#include <QWidget>

class TLinkViewPause {
public:
    explicit TLinkViewPause(QWidget* view) : m_view(view)
    {
        if (m_view)
            m_view->setEnabled(false);
    }
    ~TLinkViewPause()
    {
        if (m_view)
            m_view->setEnabled(true);
    }
    TLinkViewPause(const TLinkViewPause&) = delete;
    TLinkViewPause& operator=(const TLinkViewPause&) = delete;

private:
    QPointer<QWidget> m_view;
};
