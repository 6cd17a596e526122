/*
 * Carries out the word count and CD commands and shows the HTML writer's progress in the status
 * bar. The constructor connects the menu items and hooks the progress callback. Both commands stop
 * in help viewer mode or when CheckResources(true) returns true, and otherwise end by giving the
 * focus back.
 */
#include "authoring/uToolCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QDialog>
#include <QLabel>

#include <memory>

namespace {

const char* const kWordCountDialog = "TFwordcount";

} // namespace

TToolCommands::TToolCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Wordcount1"}, kWordCountDialog, [this](QAction*) { Wordcount1Click(); });
    Connect({"CdRom1", "CreateCDintemporaryfolder1", "BCDROM"}, [this](QAction*) { CdRom1Click(); });
    // The custom component prototypes entry only gives the focus back: it
    // is kept out of sight.
    Connect({"Componentipersonalizzati1"}, [this](QAction*) { Refocus(); });
    if (QAction* prototypes = m_form.Item("Componentipersonalizzati1"))
        prototypes->setVisible(false);
    // The callback captures this object, so it must not be called once the object is gone.
    m_form.mainNXHtoHtml().OnExpProgress = [this](QObject*, int pag, int tot, int phase) {
        ShowExportProgress(pag, tot, phase);
    };
}

QString TToolCommands::ExportProgressText(int pag, int tot, int phase)
{
    // Widened before multiplying, because a 32-bit product would overflow from page 21,474,837 on.
    // The division cuts off: page 2 of 3 gives 66.
    const long long percent = tot > 0 ? static_cast<long long>(pag) * 100 / tot : 0;
    return QStringLiteral("Exportando fase %1: %2%").arg(phase).arg(percent);
}

void TToolCommands::ShowExportProgress(int pag, int tot, int phase)
{
    if (m_form.HelpViewerMode())
        return;
    m_form.ShowStatusSimple(ExportProgressText(pag, tot, phase));
    // Repainted directly, so the new text appears even if the export does not return to the event
    // loop between pages.
    if (auto* simple = m_form.findChild<QLabel*>(QStringLiteral("StatusSimple")))
        simple->repaint();
}

void TToolCommands::Wordcount1Click()
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kWordCountDialog, &m_form, m_form.Editor());
    if (dialog) {
        dialog->exec();
        // Destroyed before Refocus, so the focus is handed back when the dialog no longer exists.
        dialog.reset();
    }
    Refocus();
}

void TToolCommands::CdRom1Click()
{
    if (m_form.HelpViewerMode() || CheckResources(true))
        return;
    QAction* button = m_form.Item("BCDROM");
    // The button stays disabled just while the selection is described; the item may be absent,
    // hence both checks.
    if (button)
        button->setEnabled(false);
    m_form.DescribeSelection();
    if (button)
        button->setEnabled(true);
    Refocus();
}
