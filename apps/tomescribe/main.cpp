// Entry of tomescribe.
#include "book/uNXHset.h"
#include "foundation/XPColorExtra.h"
#include "foundation/uMsgDir.h"
#include "foundation/uNXHbox_hint.h"
#include "pageview/uRegisterPageView.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "platform/TomeApplication.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char** argv)
{
    platform::setProgramKind(platform::ProgramKind::Authoring);
    platform::TomeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tomescribe"));
    XPLook = true;
    SampleSystemColors();
    InstallErrorBoxReporter();
    RegisterPageViewServices();

    // The book that the main window will edit; until the editor exists the
    // window only names the book and its pages.
    TNXHset book;
    QString title = QStringLiteral("tomescribe");
    QString status;
    const QStringList args = app.arguments();
    if (args.size() > 1 && QFileInfo::exists(args[1])) {
        if (book.SetNXHFileName(args[1].toStdString())) {
            const std::string name = platform::CodePageToUtf8(book.Header().Get(BookHdr::Title), 1252);
            title += QStringLiteral(" - ") + QString::fromStdString(name);
            status = QStringLiteral("%1 páginas").arg(book.LiveObjectCount(0));
            SetHintCharSet(book.GetFontCharSet());
        }
    }
    QMainWindow window;
    InstallApplicationHintWindow();
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(title);
    window.statusBar()->showMessage(status);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
