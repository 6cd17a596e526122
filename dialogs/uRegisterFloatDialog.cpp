/*
 * Registers the factory for the frame dialog, which is built with a null view when the object
 * given is not a TInsiemeCornici.
 */
#include "dialogs/uRegisterFloatDialog.h"

#include "dialogs/u3floatF.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterFloatDialog()
{
    DialogFactories::Register("TFFloat", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFFloat>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
}
