/*
 * Registers the table, style, frame and media dialogs as factories under their class names.
 * Registration creates no dialog: each lambda runs when its name is asked for and hands the new
 * dialog to the caller. The names are plain strings, so a caller must spell them exactly as here,
 * including upper and lower case letters.
 */
#include "dialogs/uRegisterFormatDialogs.h"

#include "dialogs/u3impStiliF.h"
#include "dialogs/u3multimedia.h"
#include "dialogs/u3newTab.h"
#include "dialogs/u3propCorn.h"
#include "dialogs/u3stiliF.h"
#include "dialogs/u3tabelleF.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterFormatDialogs()
{
    // As in the other factories here that use the view, the cast gives null for an object of
    // another type, and the dialog is then built with that null.
    DialogFactories::Register("TFnewTab", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFnewTab>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFtabelle", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFtabelle>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    // The view is ignored here, so this dialog can be asked for without one.
    DialogFactories::Register("TFaggInTab", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFaggInTab>(parent);
    });
    DialogFactories::Register("TFimpStili", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFimpStili>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    // This one too depends on the parent alone.
    DialogFactories::Register("TFstileRif", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFstileRif>(parent);
    });
    DialogFactories::Register("TFstili", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFstili>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFpropCorn", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFpropCorn>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFmultimedia", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFmultimedia>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
}
