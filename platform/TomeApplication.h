#pragma once
#include <QApplication>
#include <functional>
#include <exception>

namespace platform {

// The application object of the two windowed programs. Qt lets no
// exception cross its event loop, so an exception that an event handler
// lets through is caught here and reported in the error box, as a
// command-level handler would; the program goes on. Before
// the toolkit opens the display, the display is checked: without one the
// program says so in one line and ends (platform/DisplayCheck.h).
class TomeApplication : public QApplication {
    Q_OBJECT
public:
    TomeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception that reached the event loop; replaceable so that
    // the foundation can route it to its own message boxes.
    static void setErrorReporter(std::function<void(const QString&)> reporter);

    // The toolkit's own texts (dialog buttons and titles) in a language,
    // "es" for these programs; false when its translations are not
    // installed (the texts then stay in English).
    static bool loadToolkitTranslations(const QString& language);
    static void reportException(std::exception_ptr error);
};

} // namespace platform
