#include "authoring/uOptionsCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "dialogs/u3opzProg.h"

#include <QAction>
#include <QDialog>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <string>

namespace {

const char* const kOptionsDialog = "TFopzProg";

} // namespace

TOptionsCommands::TOptionsCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Opzionidelprogramma1"}, kOptionsDialog, [this](QAction*) { ProgramOptions("TSeditor"); });
    ConnectDialog({"Opzioni2"}, kOptionsDialog, [this](QAction*) { ProgramOptions("TSbrowse"); });
}

void TOptionsCommands::SetUpSpellerAgain()
{
    // Spelling switched off only tells the items that the speller is not
    // ready; otherwise the speller opens from the options' folder.
    if (ReadOption("SpellDisable") == "1")
        m_form.LoadSpellOptions();
    else
        m_form.StartSpelling();
}

void TOptionsCommands::ProgramOptions(const char* sheet)
{
    if (CheckResources(true))
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    // After the editor sheet, also when the dialog failed, the speller is
    // set up again from the options.
    struct TSpellerAgain {
        TOptionsCommands* commands;
        ~TSpellerAgain()
        {
            try {
                if (commands)
                    commands->SetUpSpellerAgain();
            } catch (...) {
                // The speller stays as it was; the items say so.
            }
        }
    } again{std::string(sheet) == "TSeditor" ? this : nullptr};
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kOptionsDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    if (auto* options = qobject_cast<TFopzProg*>(dialog.get()))
        connect(options, &TFopzProg::ProgramOptionsSaved, this, [this] {
            m_form.LoadProgramOptions();
            // The page shown comes back with the new options.
            if (m_form.Editor())
                m_form.Editor()->PostReload(-1);
        });
    dialog->setProperty("formLim", m_form.m_formLimit);
    dialog->setProperty("ActivePage", QString::fromLatin1(sheet));
    if (dialog->exec() == QDialog::Accepted) {
        bool ok = false;
        const int limit = dialog->property("formLim").toInt(&ok);
        if (ok)
            m_form.m_formLimit = std::max(3, limit);
    }
    Refocus();
}
