// The reading main window: the layout pass that applies a book's window
// settings, and the read-only setup of menus and status bar.
#include "reader/u3MainFormR.h"

#include "reader/uReaderLayout.h"

#include "foundation/KoTimer.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "platform/ScreenFit.h"
#include "platform/WindowFrame.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>

#include <algorithm>

void TMainForm::LayoutTimerFired()
{
    if (m_layoutRunning || m_closing || m_pendingMode == -1) {
        m_layoutTimer->SetEnabled(false);
        return;
    }
    LayoutPass();
}

void TMainForm::LayoutPass()
{
    // 1. One pass at a time; no page while the window changes.
    m_layoutTimer->SetEnabled(false);
    m_layoutRunning = true;
    Editor->SetMainPageNumber(-1);
    // 2 and 3. What the book asks.
    const TReaderLayout l = ComputeReaderLayout(m_pendingMode, m_pendingSettings);
    // 4. Not drawn while it changes. A shown window stays mapped: one
    // unmapped and mapped again at once can be lost by a window manager
    // still taking it in or letting it go, and then never comes back.
    const bool drawing = updatesEnabled();
    setUpdatesEnabled(false);
    // 5. Window size items.
    for (const char* name : {"Resize1", "Resize2", "Resize3", "Resize4", "Resize5"})
        if (QAction* item = Item(name))
            item->setChecked(!l.maximised);
    // 6 and 10. Border and border icons.
    ApplyWindowFlags(l.borderless, l.systemMenuOnly);
    // 7. Menu.
    menuBar()->setVisible(!l.noMenu);
    // 8. Status bar and toolbars.
    statusBar()->setVisible(!l.noToolbars);
    ToolbarFile->setVisible(!l.noToolbars);
    ToolbarHistory->setVisible(!l.noToolbars);
    if (!l.noToolbars)
        ShowQuickSearch();
    // 9. Size.
    if (!l.maximised && l.sizeFlag)
        resize(std::max(1, l.width), std::max(1, l.height));
    // A size made on a larger screen is held to this one, the frame whole
    // on it, before the window is placed.
    if (!l.maximised)
        platform::fitMainWindowToScreen(this);
    // 10. Mode.
    m_forcedFullScreen = l.forcedFullScreen;
    m_fullScreenMode = l.fullScreenMode;
    switch (l.placement) {
    case TLayoutPlacement::Centre:
        // The whole window, frame and all, in the middle of the room.
        platform::centreMainWindow(this);
        m_savedTop = -20000;
        break;
    case TLayoutPlacement::AtPosition:
        // The book's place for the window, its title bar on a screen; the
        // frame is put there where the window manager has framed it already.
        {
            const QPoint corner = platform::ReachableCorner(QPoint(l.left, l.top));
            const std::optional<platform::TFramePlace> place = platform::FramePlace(this);
            if (!place || !platform::MoveFrame(this, *place, corner)) {
                // A window shown but not framed yet is placed by its inside:
                // room is left above it for the title bar to come, if it has one.
                const int titleBar = isVisible() && !(windowFlags() & Qt::FramelessWindowHint)
                                         ? style()->pixelMetric(QStyle::PM_TitleBarHeight)
                                         : 0;
                move(corner + QPoint(0, titleBar));
            }
        }
        m_savedTop = -20000;
        break;
    case TLayoutPlacement::RestoreTop:
        // The designed top serves the first pass only: from then on the
        // window stays where its user put it.
        if (m_savedTop != -20000)
            move(x(), m_savedTop);
        m_savedTop = -20000;
        break;
    }
    // 11. Shown in the chosen state (the first showing is not repeated).
    {
        const bool allowed = m_firstShowAllowed;
        m_firstShowAllowed = false;
        if (l.maximised)
            showMaximized();
        else
            showNormal();
        m_firstShowAllowed = allowed;
    }
    setUpdatesEnabled(drawing);
    // 12. The start page; each step on its own.
    m_pendingMode = -1;
    try {
        BringForward(*this);
    } catch (...) {
    }
    try {
        // A page the book does not have (a number below zero too) gives the
        // cover page; without one nothing is shown, never a page made up.
        const int32_t cover = m_book->GetCoverPageId() & 0xFFFFFF;
        Editor->SetMainPageNumber(IsBookPage(m_pendingPage) ? m_pendingPage : IsBookPage(cover) ? cover : -1);
    } catch (...) {
    }
    try {
        ReadOnlySetup();
    } catch (...) {
    }
    try {
        Editor->Refocus();
    } catch (...) {
    }
    m_layoutRunning = false;
    m_firstLayoutDone = true;
    UpdateCaption();
}

void TMainForm::ApplyWindowFlags(bool borderless, bool systemMenuOnly)
{
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!systemMenuOnly)
        flags |= Qt::WindowMinMaxButtonsHint;
    if (borderless)
        flags |= Qt::FramelessWindowHint;
    if (flags == windowFlags())
        return;
    // A shown window changes its frame in place rather than being hidden
    // and shown again.
    if (QWindow* window = windowHandle(); window && isVisible()) {
        overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void TMainForm::ReadOnlySetup()
{
    Editor->DefocusSelected();
    // Editing commands stay out of sight in the reading program.
    for (const char* name : {"Mostracornici1", "Opzioni1", "Vaiapagina1", "NProprieta"})
        if (QAction* item = Item(name))
            item->setVisible(false);
    for (QMenu* popup : m_popups)
        for (QAction* item : popup->actions())
            if (item->property("editing").toBool())
                item->setVisible(false);
    statusBar()->clearMessage();
    Editor->SetReadOnly(true);
    SetStatusText(0, QString());
    m_panels[1]->setFixedWidth(30);
    SetStatusText(2, m_brochure ? QString() : QString::fromUtf8(PromotionalText()));
    Editor->DefocusSelected();
}
