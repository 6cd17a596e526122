#include "platform/TomeApplication.h"

#include <QMessageBox>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {
std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> r;
    return r;
}
} // namespace

TomeApplication::TomeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TomeApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
    }
    return false;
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
