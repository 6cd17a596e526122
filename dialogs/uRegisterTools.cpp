/*
 * Registers the tool windows as factories. Three of them work on a frame set, which they get as
 * the general TNXHCustomFrameSet and not as the authoring view, so other kinds of frame set can
 * use them too.
 */
#include "dialogs/uRegisterTools.h"

#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/ProgramKind.h"
#include "dialogs/u3opzProg.h"
#include "dialogs/u3ricerca.h"
#include "dialogs/u3trovaF.h"
#include "dialogs/u3wordcount.h"

#include <QDialog>

#include <memory>

void RegisterToolDialogs()
{
    // The kind of program is asked when the window is created, not when it is registered.
    DialogFactories::Register("TFcerca", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFcerca>(parent, dynamic_cast<TNXHCustomFrameSet*>(view),
                                         platform::isReadingProgram());
    });
    DialogFactories::Register("TFricerca", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFricerca>(parent, dynamic_cast<TNXHCustomFrameSet*>(view));
    });
    // The program options depend on no book or view.
    DialogFactories::Register("TFopzProg", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFopzProg>(parent);
    });
    DialogFactories::Register("TFwordcount", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFwordcount>(parent, dynamic_cast<TNXHCustomFrameSet*>(view));
    });
}
