#include "dialogs/uRegisterFormatDialogs.h"

#include "dialogs/u3newTab.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterFormatDialogs()
{
    DialogFactories::Register("TFnewTab", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFnewTab>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
}
