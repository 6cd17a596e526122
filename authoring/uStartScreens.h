#pragma once
// What a plain start of the authoring program shows before its main window:
// the about box as a splash, or the welcome window with a tip of the day.
// A start that stalled while the welcome window was open leaves the mark
// "TipPassed" = "KO"; the next start then shows nothing and clears the mark
// once its main window has shown.
#include "authoring/u3Start.h"

#include <QPointer>

#include <string>

class TFabout;
class TTipForm;

class TAppStartScreens : public TStartScreens {
public:
    TAppStartScreens();
    ~TAppStartScreens() override;

    void ShowSplash() override;
    void ShowWelcomeTips() override;
    bool SplashExists() const override;
    void PrepareSplashForWindow() override;
    void RepaintSplash() override;
    void FreeSplash() override;
    bool TipsOpen() const override;
    void FreeTips() override;
    void SetTipsCaption(const std::string& caption) override;
    void MainWindowShown() override;

    TFabout* Splash() const;
    TTipForm* Tips() const;

private:
    QPointer<TFabout> m_splash;
    QPointer<TTipForm> m_tips;
    bool m_skippedForStall = false;
};
