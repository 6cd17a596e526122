/*
 * Registers the page dialogs as factories that run when a dialog is asked for. Those that work on
 * a page view get it through the one shared cast, and a wrong or null object reaches them as a
 * null view.
 */
#include "dialogs/uRegisterPageDialogs.h"

#include "dialogs/u3commentiF.h"
#include "dialogs/u3inssymF.h"
#include "dialogs/u3keywordsF.h"
#include "dialogs/u3newHyp.h"
#include "dialogs/u3propTestoF.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

namespace {

// qobject_cast accepts null and returns null for it, so the callers need no check of their own
// before the cast.
TInsiemeCornici* PageDialogView(QObject* view) { return qobject_cast<TInsiemeCornici*>(view); }

} // namespace

void RegisterPageDialogs()
{
    DialogFactories::Register("TFInsSym", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        TInsiemeCornici* editor = PageDialogView(view);
        // Symbols are inserted with the book at hand, not the view; without a view the dialog gets
        // a null book.
        return std::make_unique<TFInsSym>(parent, editor ? editor->LinkedNXHset() : nullptr);
    });
    DialogFactories::Register("TFKeywords", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFKeywords>(parent, PageDialogView(view));
    });
    DialogFactories::Register("TFcommenti", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFcommenti>(parent, PageDialogView(view));
    });
    DialogFactories::Register("TFNewHyp", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFNewHyp>(parent);
    });
    DialogFactories::Register("TFpropTesto", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFpropTesto>(parent, PageDialogView(view));
    });
}
