// Entry of tomescribe.
#include "platform/ProgramKind.h"
#include "platform/TomeApplication.h"
#include "foundation/uMsgDir.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::Authoring);
    platform::TomeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tomescribe"));
    InstallErrorBoxReporter();
    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(QStringLiteral("tomescribe"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
