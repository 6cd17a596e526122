/*
 * Registers the picture, album and deletion dialogs as factories, all built the same way from the
 * parent and the page view. The view is cast at the moment of opening, so each dialog works with
 * the view passed in that call.
 */
#include "dialogs/uRegisterPictureDialogs.h"

#include "dialogs/u3album.h"
#include "dialogs/u3cancella.h"
#include "dialogs/u3immagini.h"
#include "dialogs/u3propImm.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterPictureDialogs()
{
    // An object of another type becomes a null view; the dialog is created all the same.
    DialogFactories::Register("TFCancella", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFCancella>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFimmagini", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFimmagini>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFalbum", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFalbum>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFPropImm", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFPropImm>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
}
