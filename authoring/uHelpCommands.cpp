#include "authoring/uHelpCommands.h"

#include "authoring/u3MainForm.h"
#include "foundation/tvAPIThing.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QDialog>
#include <QVariant>

#include <memory>

namespace {

const char* const kAboutDialog = "TFabout";

// Save reminders wait while the box is open.
class THelpReminderPause {
public:
    explicit THelpReminderPause(bool& allowed) : m_allowed(allowed) { m_allowed = false; }
    ~THelpReminderPause() { m_allowed = true; }
    THelpReminderPause(const THelpReminderPause&) = delete;
    THelpReminderPause& operator=(const THelpReminderPause&) = delete;

private:
    bool& m_allowed;
};

} // namespace

THelpCommands::THelpCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"HelpAboutItem"}, kAboutDialog, [this](QAction*) { HelpAbout(false); });
    Connect({"DownloadImageEditingSoftware1"}, [this](QAction*) { DownloadImageEditingSoftware(); });
}

std::string THelpCommands::ImageEditingPage()
{
    return std::string("https://") + kProductWebAddress + "/spa/imagenes/";
}

void THelpCommands::HelpAbout(bool fromMainWindow)
{
    THelpReminderPause pause(m_form.SaveReminderAllowed);
    std::unique_ptr<QDialog> about = DialogFactories::Create(kAboutDialog, &m_form, m_form.Editor());
    if (!about)
        return;
    about->setProperty("ShowOk", true);
    if (fromMainWindow)
        about->setProperty("OkCaption", QStringLiteral("Cerrar"));
    about->exec();
    about.reset();
    Refocus();
}

void THelpCommands::DownloadImageEditingSoftware() { CarryOut(DecidePlainLink(ImageEditingPage(), std::string())); }
