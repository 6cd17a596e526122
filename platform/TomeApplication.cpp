/*
 * Sets up the Qt application object and gives exceptions thrown by event handlers a way out. The
 * constructor lets Qt take its own options first, then passes the remaining command line on. While
 * the event loop runs, notify catches what a handler throws and hands it to reportException, which
 * uses the reporter set through setErrorReporter or, without one, stderr and a message box.
 */
#include "platform/TomeApplication.h"

#include "platform/DisplayCheck.h"
#include "platform/Folders.h"
#include "platform/MenuBarLetters.h"
#include "platform/ModalFront.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {
// The static is built on first use, so a reporter can be set before the application object exists.
std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> r;
    return r;
}
} // namespace

// The display is checked before the toolkit tries to open it.
TomeApplication::TomeApplication(int& argc, char** argv)
    : QApplication((checkDisplayBeforeStart(argc, argv), argc), argv)
{
    displayFound();
    // The toolkit took its own options out of argv; the rest stays bytes.
    keepCommandLine(argc, argv);
    keepModalWindowsInFront();
    watchMenuEntryLetters();
}

bool TomeApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
    }
    // After a reported exception the event counts as not handled.
    return false;
}

bool TomeApplication::loadToolkitTranslations(const QString& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* translator = new QTranslator(app);
    // The application owns a loaded translator as its parent; one that fails to load is deleted at
    // once.
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void TomeApplication::setErrorReporter(std::function<void(const QString&)> r)
{
    reporter() = std::move(r);
}

void TomeApplication::reportException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Error desconocido");
    }
    if (reporter()) {
        reporter()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QStringLiteral("Error!"), text);
}

} // namespace platform
