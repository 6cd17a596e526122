// Entry of tomeviewer: installs itself for a stand-alone e-book, removes
// such an installation, or shows a book.
#include "foundation/XPColorExtra.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "foundation/uNXHbox_hint.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3abouts.h"
#include "dialogs/uRegisterAbout.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "dialogs/uRegisterTools.h"
#include "pageview/uRegisterPageView.h"
#include "tools/uKoMailThread.h"
#include "tools/uKoWebThread.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/ProgramKind.h"
#include "platform/TomeApplication.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderHttpDownload.h"
#include "reader/uReaderInstall.h"
#include "reader/uReaderRequests.h"
#include "reader/uReaderStart.h"

#include <csignal>
#include <memory>

int main(int argc, char** argv)
{
    // A limit on the size of files (ulimit -f) is met like a full disk: the
    // write that passes it fails and is told, instead of the signal ending
    // the program with the work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::setProgramKind(platform::ProgramKind::Reading);
    platform::TomeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tomeviewer"));
    platform::TomeApplication::loadToolkitTranslations(QStringLiteral("es"));
    XPLook = true;
    SampleSystemColors();
    InstallErrorBoxReporter();
    RegisterPageViewServices();
    RegisterWebSender();
    RegisterMailSender();
    RegisterConvertServices();
    RegisterLinkDialogs();
    RegisterAboutBox();
    RegisterReaderFileDialogs();
    RegisterReaderHttpDownloads();
    RegisterToolDialogs();
    RegisterEmailDialog();

    const std::vector<std::string> args = platform::commandLineParameters();
    TAfterExitCommand after;
    ReaderPreflight(args, after);

    int result = 0;
    const TReaderSwitches& switches = ReaderSwitches();
    if (!switches.uninstall && !switches.deleteFolder) {
        // Settings that will not be kept are told before the user changes any.
        TellWhereSettingsAreNotKept();
        auto splash = std::make_unique<TFabout>();
        splash->show();
        splash->repaint();
        SetQuestionCaption("[Brightmoor - FREE - Tomeviewer]");
        InstallApplicationHintWindow();
        TMainForm form(switches, args);
        form.SetSplash(splash.release()); // the window frees it
        form.StartRequestService(TReaderRequestServer::DefaultName());
        form.show();
        result = app.exec();
    }
    if (!after.program.empty())
        platform::startProgram(after.program, after.args);
    return result;
}
