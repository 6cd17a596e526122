/*
 * Registers the factory that creates the about box; it ignores the view argument.
 */
#include "dialogs/uRegisterAbout.h"

#include "dialogs/u3abouts.h"
#include "foundation/uDialogFactories.h"

#include <QDialog>

#include <memory>

void RegisterAboutBox()
{
    DialogFactories::Register("TFabout", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFabout>(parent);
    });
}
