/*
 * Registers the link dialogs as factories, so a dialog is built only when it is asked for and then
 * belongs to the caller through the unique_ptr.
 */
#include "dialogs/uRegisterDialogs.h"

#include "dialogs/u3CollegaF.h"
#include "dialogs/u3linkSpecF.h"
#include "dialogs/u3smallLinkF.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterLinkDialogs()
{
    // PickTargetObject opens the dialog by this exact name. An object that is not a
    // TInsiemeCornici, or null, does not stop the creation: the dialog is built with a null view.
    DialogFactories::Register("TFCollega", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFCollega>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFLinkSpec", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFLinkSpec>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    // This factory and the two after it need no view and ignore the second argument.
    DialogFactories::Register("TFeditLink", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFeditLink>(parent);
    });
    DialogFactories::Register("TFancora", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFancora>(parent);
    });
    DialogFactories::Register("TFlinkPlugin", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFlinkPlugin>(parent);
    });
}
