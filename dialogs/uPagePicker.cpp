/*
 * Runs the registered link dialog modally, passing the start object in and the chosen one out
 * through Qt properties, and builds passive page views for previews.
 */
#include "dialogs/uPagePicker.h"

#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <QDialog>
#include <QVariant>
#include <memory>

TNXHoggetto* PickTargetObject(QWidget* parent, TInsiemeCornici* view, int mode, TNXHoggetto* initial)
{
    std::unique_ptr<QDialog> link = DialogFactories::Create("TFCollega", parent, view);
    if (!link)
        return nullptr;
    link->setProperty("Mode", mode);
    // The pointer travels as void* inside a QVariant, so the dialog has to read and write these
    // properties as void* too.
    link->setProperty("InitialTarget", QVariant::fromValue(static_cast<void*>(initial)));
    if (link->exec() != QDialog::Accepted)
        return nullptr;
    // A dialog accepted without setting ResultObject yields an invalid variant, which reads as
    // null.
    return static_cast<TNXHoggetto*>(link->property("ResultObject").value<void*>());
}

TInsiemeCornici* MakePreviewView(QWidget* parent, const char* name)
{
    auto* view = new TInsiemeCornici(parent);
    view->setObjectName(name);
    view->SetReadOnly(true);
    view->SetSaveOnExit(false);
    view->SetNoAutoFocus(true);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}
