/*
 * Registers two dialog factories that check the object they are given and return null when it does
 * not fit, so opening either dialog can yield nothing.
 */
#include "dialogs/uRegisterBookOptionDialogs.h"

#include "dialogs/u3opzHyp.h"
#include "dialogs/uKoSpellerDialog.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "tools/uKoSpellChecker.h"

#include <memory>

void RegisterBookOptionDialogs()
{
    // The speller makes its dialog with itself in the place of the view.
    DialogFactories::Register("TKoSpellerDialog", [](QWidget* parent, QObject* checker) -> std::unique_ptr<QDialog> {
        auto* speller = dynamic_cast<TKoHunspellChecker*>(checker);
        // The dialog takes the speller by reference, so a null or foreign object has to be turned
        // away before this point.
        if (!speller)
            return nullptr;
        return std::make_unique<TKoSpellerDialog>(parent, *speller);
    });
    DialogFactories::Register("TFopzHyp", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        auto* editor = qobject_cast<TInsiemeCornici*>(view);
        // A view without a linked book is refused as well.
        if (!editor || !editor->LinkedNXHset())
            return nullptr;
        return std::make_unique<TFopzHyp>(parent, editor);
    });
}
