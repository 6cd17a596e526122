/*
 * Registers the slide show and contents dialogs as factories; both receive the page view of the
 * opening call, or null when the object passed is of another type.
 */
#include "dialogs/uRegisterSlideDialogs.h"

#include "dialogs/u3indiceF.h"
#include "dialogs/u3slidesF.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterSlideDialogs()
{
    DialogFactories::Register("TFslides", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFslides>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFindice", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFindice>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
}
