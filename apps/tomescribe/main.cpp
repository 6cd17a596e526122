// Entry of tomescribe: the program block that runs before and after the
// main window's message loop.
#include "dialogs/u3Err.h"
#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "authoring/uStartScreens.h"
#include "foundation/XPColorExtra.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/uRegisterAbout.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterPageDialogs.h"
#include "dialogs/uRegisterListDialogs.h"
#include "dialogs/uRegisterPictureDialogs.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "dialogs/uRegisterFormatDialogs.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uRegisterFloatDialog.h"
#include "dialogs/uRegisterSlideDialogs.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "dialogs/uRegisterTools.h"
#include "pageview/uRegisterPageView.h"
#include "tools/uKoMailThread.h"
#include "tools/uKoWebThread.h"
#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "platform/TomeApplication.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A limit on the size of files (ulimit -f) is met like a full disk: the
    // write that passes it fails and is told, instead of the signal ending
    // the program with the work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::setProgramKind(platform::ProgramKind::Authoring);
    platform::TomeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tomescribe"));
    platform::TomeApplication::loadToolkitTranslations(QStringLiteral("es"));
    XPLook = true;
    SampleSystemColors();
    InstallErrorBoxReporter();
    RegisterPageViewServices();
    RegisterWebSender();
    RegisterMailSender();
    RegisterConvertServices();
    RegisterToolDialogs();
    RegisterErrDialog();
    RegisterLinkDialogs();
    RegisterAboutBox();
    RegisterPageDialogs();
    RegisterListDialogs();
    RegisterPictureDialogs();
    RegisterBookOptionDialogs();
    RegisterFormatDialogs();
    RegisterFileDialogs();
    RegisterFloatDialog();
    RegisterSlideDialogs();
    RegisterWindowDialogs();

    const std::vector<std::string> args = platform::commandLineParameters();

    if (!StartupPreflight(args))
        return 0;
    // Settings that will not be kept are told before the user changes any.
    TellWhereSettingsAreNotKept();
    if (StartupFlags().remove) {
        RunAfterExit();
        return 0;
    }
    TAppStartScreens startScreens;
    SetStartScreens(&startScreens);
    ShowSplashOrTips(args);

    int result = 0;
    {
        TStartScreens* screens = StartScreens();
        if (screens && screens->SplashExists())
            screens->RepaintSplash();
        TMainForm window(args);
        window.show();
        if (screens)
            screens->MainWindowShown();
        if (screens && screens->SplashExists())
            screens->RepaintSplash();
        result = app.exec();
        if (screens && screens->SplashExists())
            screens->FreeSplash();
        if (screens && screens->TipsOpen())
            screens->FreeTips();
    }
    SetStartScreens(nullptr);
    RunAfterExit();
    return result;
}
