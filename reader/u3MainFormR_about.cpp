// The reading main window's about box: the Help menu's entry, the "Info"
// and maker entries of the popup menus, and the about items of the
// secondary windows. The box comes from the dialog factory registry
// ("TFabout"); without it the entries stay disabled.
#include "reader/u3MainFormR.h"

#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QDialog>
#include <QVariant>

#include <memory>
#include <string>

namespace {
const char* const kReaderAboutDialog = "TFabout";
}

void TMainForm::ConnectAboutItems()
{
    const bool available = DialogFactories::Registered(kReaderAboutDialog);
    std::vector<std::string> names{"HelpAboutItem", "N21"};
    for (int i = 1; i <= 6; ++i) {
        names.push_back("Info" + std::to_string(i));
        names.push_back("Brightmoor" + std::to_string(i));
    }
    for (const std::string& name : names) {
        QAction* item = Item(name);
        if (!item)
            continue;
        item->setEnabled(available);
        const bool refocus = name == "HelpAboutItem";
        connect(item, &QAction::triggered, this, [this, refocus] { ShowAbout(refocus); });
    }
}

void TMainForm::ShowAbout(bool refocus)
{
    std::unique_ptr<QDialog> about = DialogFactories::Create(kReaderAboutDialog, this, Editor);
    if (!about)
        return;
    about->setProperty("ShowOk", true);
    about->exec();
    about.reset();
    if (refocus)
        Editor->Refocus();
}
