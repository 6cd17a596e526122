/*
 * Opens three option dialogs, each by its registered name. The constructor connects the menu
 * items, and the click methods pass a name and scope options to RunDialog, which does the shared
 * work.
 */
#include "authoring/uWindowCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "foundation/uDialogFactories.h"

#include <QDialog>

#include <memory>

namespace {

const char* const kWindowListDialog = "TFFinestre";
const char* const kToolbarDialog = "TFtoolbar";
const char* const kEmailDialog = "TFemail";

} // namespace

TWindowCommands::TWindowCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Finestre1"}, kWindowListDialog, [this](QAction*) { Finestre1Click(); });
    ConnectDialog({"Toolbars1"}, kToolbarDialog, [this](QAction*) { Toolbars1Click(); });
    ConnectDialog({"Emailoptions1"}, kEmailDialog, [this](QAction*) { Emailoptions1Click(); });
}

void TWindowCommands::RunDialog(const char* name, unsigned scopeOptions)
{
    // Made before the dialog and so ended after it is destroyed; a refused scope means no dialog
    // is created.
    TCommandScope scope(m_form, scopeOptions);
    if (!scope)
        return;
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(name, &m_form, m_form.Editor());
    if (dialog)
        dialog->exec();
}

void TWindowCommands::Finestre1Click() { RunDialog(kWindowListDialog, TCommandScope::kCheckResources); }

void TWindowCommands::Toolbars1Click() { RunDialog(kToolbarDialog, TCommandScope::kCheckResources); }

void TWindowCommands::Emailoptions1Click()
{
    // Unlike the other two, this command also passes the help viewer option to its scope.
    RunDialog(kEmailDialog, TCommandScope::kCheckResources | TCommandScope::kHelpViewerToo);
}
