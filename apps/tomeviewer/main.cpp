// Entry of tomeviewer.
#include "platform/ProgramKind.h"
#include "platform/TomeApplication.h"
#include "foundation/XPColorExtra.h"
#include "foundation/uMsgDir.h"
#include "pageview/uRegisterPageView.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::Reading);
    platform::TomeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tomeviewer"));
    XPLook = true;
    SampleSystemColors();
    InstallErrorBoxReporter();
    RegisterPageViewServices();
    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(QStringLiteral("tomeviewer"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
