/*
 * Shows and tears down the windows seen while the program starts, keeping at most one splash and
 * one tips window at a time. Guarded pointers track both, because the windows may delete
 * themselves on closing. The stall mark is read and set in ShowWelcomeTips, and after a skipped
 * welcome MainWindowShown clears it.
 */
#include "authoring/uStartScreens.h"

#include "authoring/u3FormTips.h"
#include "dialogs/u3abouts.h"
#include "foundation/u3Utils_settings.h"

#include <QCheckBox>
#include <QLabel>

TAppStartScreens::TAppStartScreens() = default;

TAppStartScreens::~TAppStartScreens()
{
    FreeSplash();
    FreeTips();
}

TFabout* TAppStartScreens::Splash() const { return m_splash.data(); }

TTipForm* TAppStartScreens::Tips() const { return m_tips.data(); }

void TAppStartScreens::ShowSplash()
{
    FreeSplash();
    m_splash = new TFabout(nullptr);
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
    // Paints at once, since the event loop may not run while the start goes on.
    m_splash->repaint();
}

void TAppStartScreens::ShowWelcomeTips()
{
    // The window was open when an earlier start ended abnormally.
    if (ReadOption("TipPassed") == "KO") {
        m_skippedForStall = true;
        return;
    }
    // Written before the window is made, so a start that dies while building or showing it leaves
    // the mark too.
    WriteOption("TipPassed", "KO");
    FreeTips();
    m_tips = new TTipForm(nullptr);
    m_tips->setAttribute(Qt::WA_DeleteOnClose);
    m_tips->setWindowTitle(QStringLiteral("Se está cargando..."));
    m_tips->Header->setText(QStringLiteral("Bienvenido a Tomescribe!"));
    m_tips->ShowAtStart->setChecked(true);
    m_tips->SetTips(TTipForm::BuiltInTips());
    m_tips->show();
    m_tips->repaint();
}

bool TAppStartScreens::SplashExists() const { return !m_splash.isNull(); }

void TAppStartScreens::PrepareSplashForWindow()
{
    if (m_splash)
        m_splash->ShowFrameInsteadOfPicture();
}

void TAppStartScreens::RepaintSplash()
{
    if (m_splash)
        m_splash->repaint();
}

// Deleting null does nothing, so a repeated call or one after the window closed itself is
// harmless; the pointer clears itself on deletion.
void TAppStartScreens::FreeSplash() { delete m_splash.data(); }

bool TAppStartScreens::TipsOpen() const { return m_tips && m_tips->isVisible(); }

void TAppStartScreens::FreeTips() { delete m_tips.data(); }

void TAppStartScreens::SetTipsCaption(const std::string& caption)
{
    if (m_tips)
        m_tips->setWindowTitle(QString::fromStdString(caption));
}

void TAppStartScreens::MainWindowShown()
{
    // The start got through: the next one may show the welcome window again.
    if (m_skippedForStall) {
        m_skippedForStall = false;
        WriteOption("TipPassed", "");
    }
}
