#include "dialogs/uRegisterFileDialogs.h"

#include "dialogs/uTrovaFile.h"
#include "foundation/uDialogFactories.h"

#include <memory>

void RegisterFileDialogs()
{
    DialogFactories::Register("TFTrovaFile", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFTrovaFile>(parent);
    });
    RegisterReaderFileDialogs();
}

void RegisterReaderFileDialogs() {}
