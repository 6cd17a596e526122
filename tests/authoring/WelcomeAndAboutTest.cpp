// What a plain start shows and the about box of the Help menu: the splash
// until the main window frees it, the welcome window and its "TipPassed"
// marks (a stalled start, the next one, and the one after), the tip
// choice, and Help > Información... with the box's OK button.
#include "AuthoringFixture.h"

#include "authoring/u3FormTips.h"
#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "authoring/uHelpCommands.h"
#include "authoring/uStartScreens.h"
#include "dialogs/u3abouts.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uRegisterAbout.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uLinkPolicy.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace welcomeAndAboutTest {

using authtest::AuthoringEnv;

TEST(WelcomeWindow, TheMarksOfAStartAndTheTipsItShows)
{
    AuthoringEnv env("WelcomeMarks");
    WriteOption("tipOfTheDay", "1");
    {
        // A plain start: the window, marked "KO" while it is open.
        TAppStartScreens screens;
        SetStartScreens(&screens);
        ShowSplashOrTips({});
        ASSERT_TRUE(screens.TipsOpen());
        EXPECT_FALSE(screens.SplashExists());
        EXPECT_EQ(ReadOption("TipPassed"), "KO");
        TTipForm* tips = screens.Tips();
        EXPECT_EQ(tips->windowTitle(), QStringLiteral("Se está cargando..."));
        EXPECT_EQ(tips->Header->text(), QStringLiteral("Bienvenido a Tomescribe!"));
        ASSERT_EQ(tips->Tips().size(), 52u);
        EXPECT_EQ(tips->Tips()[0], "Para repetir una búsqueda o una Búsqueda y Remplazo utilice el F3.");
        int naming = 0;
        for (const std::string& tip : tips->Tips())
            naming += tip.find("Tomescribe") != std::string::npos;
        EXPECT_EQ(naming, 2);
        // The tip shown is one of the list, and Next picks among them.
        std::set<int> seen;
        for (int i = 0; i < 60; ++i) {
            ASSERT_GE(tips->ShownTip(), 0);
            ASSERT_LT(tips->ShownTip(), 52);
            EXPECT_EQ(tips->TipText->text().toStdString(), tips->Tips()[static_cast<size_t>(tips->ShownTip())]);
            seen.insert(tips->ShownTip());
            tips->Next->click();
        }
        EXPECT_GT(seen.size(), 5u);
        screens.SetTipsCaption("Tips");
        EXPECT_EQ(tips->windowTitle(), QStringLiteral("Tips"));
        // The start stalls here: the window is never closed.
        SetStartScreens(nullptr);
    }
    EXPECT_EQ(ReadOption("TipPassed"), "KO");
    {
        // The next start shows nothing, then clears the mark once its main
        // window has shown.
        TAppStartScreens screens;
        SetStartScreens(&screens);
        ShowSplashOrTips({});
        EXPECT_FALSE(screens.TipsOpen());
        EXPECT_FALSE(screens.SplashExists());
        EXPECT_EQ(ReadOption("TipPassed"), "KO");
        screens.MainWindowShown();
        EXPECT_EQ(ReadOption("TipPassed"), "");
        SetStartScreens(nullptr);
    }
    {
        // And the one after shows the window again; Cerrar with the box
        // unticked means the splash next time.
        TAppStartScreens screens;
        SetStartScreens(&screens);
        ShowSplashOrTips({});
        ASSERT_TRUE(screens.TipsOpen());
        screens.MainWindowShown();
        EXPECT_EQ(ReadOption("TipPassed"), "KO") << "a start that was not stalled keeps its mark";
        screens.Tips()->ShowAtStart->setChecked(false);
        screens.Tips()->CloseBtn->click();
        EXPECT_FALSE(screens.TipsOpen());
        EXPECT_EQ(ReadOption("TipPassed"), "44");
        EXPECT_EQ(ReadOption("TipOfTheDay"), "0");
        SetStartScreens(nullptr);
    }
    {
        TAppStartScreens screens;
        SetStartScreens(&screens);
        ShowSplashOrTips({});
        EXPECT_TRUE(screens.SplashExists());
        EXPECT_FALSE(screens.TipsOpen());
        SetStartScreens(nullptr);
    }
}

TEST(WelcomeWindow, TheCloseBoxKeepsTheSettingAndFewTipsAreHandled)
{
    AuthoringEnv env("WelcomeClose");
    WriteOption("TipOfTheDay", "1");
    {
        TTipForm tips;
        tips.SetTips({"uno"});
        tips.show();
        EXPECT_FALSE(tips.Next->isEnabled());
        EXPECT_EQ(tips.TipText->text(), QStringLiteral("uno"));
        tips.ShowAtStart->setChecked(false);
        tips.close();
        EXPECT_EQ(ReadOption("TipPassed"), "44");
        EXPECT_EQ(ReadOption("TipOfTheDay"), "1");
    }
    TTipForm empty;
    empty.show();
    EXPECT_EQ(empty.TipText->text(), QStringLiteral("No tips available !"));
    EXPECT_FALSE(empty.Next->isEnabled());
}

TEST(StartSplash, TheSplashTakesItsFrameWhenTheWindowShowsAndGoesWhenFreed)
{
    AuthoringEnv env("StartSplash");
    TAppStartScreens screens;
    screens.ShowSplash();
    ASSERT_TRUE(screens.SplashExists());
    TFabout* splash = screens.Splash();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->ShowOk());
    screens.PrepareSplashForWindow();
    EXPECT_TRUE(splash->Shape1->isVisible());
    EXPECT_FALSE(splash->Image2->isVisible());
    screens.FreeSplash();
    EXPECT_FALSE(screens.SplashExists());
    // A click closes it earlier; the screens then know it is gone.
    screens.ShowSplash();
    QTest::mouseClick(screens.Splash()->ImageSS, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(screens.SplashExists());
}

TEST(HelpAbout, TheMenuItemOpensTheAboutBoxWithItsOkButton)
{
    AuthoringEnv env("HelpAbout");
    WriteOption("demoShown", "1");
    RegisterAboutBox();
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFabout"); }
    } unregister;
    TMainForm form;
    form.show();
    QAction* item = form.Item("HelpAboutItem");
    ASSERT_TRUE(item->isEnabled());
    QString caption;
    bool okShown = false;
    bool reminderDuringBox = true;
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<TFabout*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            okShown = about->BOk->isVisible();
            caption = about->BOk->text();
            reminderDuringBox = form.IsSaveReminderAllowed();
            about->BOk->click();
        });
    };
    answer();
    item->trigger();
    EXPECT_TRUE(okShown);
    EXPECT_EQ(caption, QStringLiteral("OK"));
    EXPECT_FALSE(reminderDuringBox);
    EXPECT_TRUE(form.IsSaveReminderAllowed());
    // Asked for by the main window's own dialogs: "Cerrar".
    answer();
    DialogHost().ShowAbout();
    EXPECT_EQ(caption, QStringLiteral("Cerrar"));
}

} // namespace welcomeAndAboutTest
