/*
 * Registers the two list dialogs as factories; both are built from the parent alone, so they can
 * be opened without a page view.
 */
#include "dialogs/uRegisterListDialogs.h"

#include "dialogs/u3List.h"
#include "foundation/uDialogFactories.h"

#include <memory>

void RegisterListDialogs()
{
    DialogFactories::Register("TFlist", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFlist>(parent);
    });
    DialogFactories::Register("TFlistErr", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFlistErr>(parent);
    });
}
