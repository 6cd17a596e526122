/*
 * Registers the window list, toolbar and e-mail dialogs; the first two find the main window when
 * they are opened, not at registration.
 */
#include "dialogs/uRegisterWindowDialogs.h"

#include "dialogs/u3emailF.h"
#include "dialogs/u3finestre.h"
#include "dialogs/u3toolbarF.h"
#include "dialogs/uDialogHost.h"
#include "foundation/uDialogFactories.h"

#include <QDialog>
#include <QMainWindow>

#include <memory>

namespace {

// The main window: the host's, else the parent's window.
QWidget* RegisterWindowMain(QWidget* parent)
{
    // The host's answer comes first, so a dialog opened from a secondary window still works on the
    // main one.
    if (QWidget* main = DialogHost().MainWindow())
        return main;
    return parent ? parent->window() : nullptr;
}

} // namespace

void RegisterWindowDialogs()
{
    DialogFactories::Register("TFFinestre", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFFinestre>(parent, RegisterWindowMain(parent));
    });
    DialogFactories::Register("TFtoolbar", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        // The cast gives null when the window found is not a QMainWindow.
        return std::make_unique<TFtoolbar>(parent, qobject_cast<QMainWindow*>(RegisterWindowMain(parent)));
    });
    // Shared with the reading program's start, which enters this dialog alone.
    RegisterEmailDialog();
}

void RegisterEmailDialog()
{
    DialogFactories::Register("TFemail", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFemail>(parent);
    });
}
