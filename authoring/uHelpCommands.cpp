/*
 * Wires the Help menu's items and answers the help requests of other windows. Web pages take one
 * route: a static method builds the address, DecidePlainLink turns it into a decision and CarryOut
 * acts on it. Help on the book goes through HelpBookPath, and its callers test the result again
 * because the path comes back even when no book is there. The help request handler is shared by
 * the whole program, so a file-level pointer remembers which instance set it last.
 */
#include "authoring/uHelpCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/u3Start.h"
#include "authoring/uFileKinds.h"
#include "foundation/tvAPIThing.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uHelpRequest.h"
#include "foundation/uMsgDir.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "platform/Process.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QVariant>

#include <memory>

namespace {

const char* const kAboutDialog = "TFabout";

// The window whose help the help requests reach.
THelpCommands* g_helpRequestOwner = nullptr;

bool HelpBookExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

} // namespace

THelpCommands::THelpCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"HelpAboutItem"}, kAboutDialog, [this](QAction*) { HelpAbout(false); });
    Connect({"DownloadImageEditingSoftware1"}, [this](QAction*) { DownloadImageEditingSoftware(); });
    Connect({"Help1"}, [this](QAction*) { Help1Click(); });
    Connect({"Esempi1"}, [this](QAction*) { Esempi1Click(); });
    Connect({"Esempiineditor1"}, [this](QAction*) { OpenHelpBookInEditor(); });
    // These two items open nothing; they only give the focus back.
    Connect({"HelpContentsItem", "HelpSearchItem"}, [this](QAction*) { Refocus(); });
    Connect({"LealtreversionidiVorta1"}, [this](QAction*) { OtherProducts(); });
    Connect({"Helponline1"}, [this](QAction*) { OpenOnlineHelp(); });
    Connect({"Support1"}, [this](QAction*) { CarryOut(DecidePlainLink(ForumPage(), std::string())); });
    Connect({"Contactus1"}, [this](QAction*) { CarryOut(DecidePlainLink(ContactPage(), std::string())); });

    // The instance built last takes the requests over. The handler captures this, so it must not
    // outlive the object; the destructor sees to that.
    g_helpRequestOwner = this;
    HelpRequest::SetHandler([this](QWidget* asker) { OpenHelp(asker); });
}

THelpCommands::~THelpCommands()
{
    // A later instance may have put its own handler in place by now. Clearing it here would leave
    // that window without help, so only the current owner clears it.
    if (g_helpRequestOwner != this)
        return;
    g_helpRequestOwner = nullptr;
    HelpRequest::SetHandler({});
}

std::string THelpCommands::ImageEditingPage()
{
    return std::string("https://") + kProductWebAddress + "/spa/imagenes/";
}

std::string THelpCommands::OtherProductsPage()
{
    return std::string("https://") + kProductWebAddress + "/spa/1034/otros.htm";
}

std::string THelpCommands::OnlineHelpPage()
{
    // The program's version ends the query part of the address, after the question mark.
    return std::string("https://") + kProductWebAddress + "/spa/help/?trct-" + VersionText();
}

std::string THelpCommands::ForumPage()
{
    return std::string("https://") + kProductWebAddress + "/spa/forum/?trct-" + VersionText();
}

std::string THelpCommands::ContactPage()
{
    return std::string("https://") + kProductWebAddress + "/spa/contact/?trct-" + VersionText();
}

std::string THelpCommands::HelpBookPath()
{
    const std::string folder = ExamplesFolder();
    std::string path;
    for (const char* name : {"indexE.nxh", "quick_indexE.nxh", "index.nxh"}) {
        // The variable keeps the last name tried, so when none of the three exists the path of
        // "index.nxh" is left for the message that names the missing book.
        path = folder + name;
        if (HelpBookExists(path))
            break;
    }
    return path;
}

std::string THelpCommands::MissingHelpText(const std::string& path)
{
    // The two escaped bytes are the UTF-8 form of an accented o. The "n" after them is no
    // hexadecimal digit, so the escape ends where it should.
    return "No se encuentra la carpeta dos Ejemplos, \"es_nxh\". Puede ser que tenga que volver a lanzar la "
           "configuraci\xC3\xB3n (setup) para corregir este problema. (" +
           path + ")";
}

void THelpCommands::HelpAbout(bool fromMainWindow)
{
    // Save reminders wait while the box is open.
    TReminderPause pause(m_form.SaveReminderAllowed);
    std::unique_ptr<QDialog> about = DialogFactories::Create(kAboutDialog, &m_form, m_form.Editor());
    if (!about)
        return;
    // The properties have to be set before exec, which returns only when the box is closed.
    about->setProperty("ShowOk", true);
    if (fromMainWindow)
        about->setProperty("OkCaption", QStringLiteral("Cerrar"));
    about->exec();
    // The box is destroyed before the focus moves, so it cannot hold on to the focus or take it
    // back.
    about.reset();
    Refocus();
}

void THelpCommands::DownloadImageEditingSoftware() { CarryOut(DecidePlainLink(ImageEditingPage(), std::string())); }

void THelpCommands::OtherProducts() { CarryOut(DecidePlainLink(OtherProductsPage(), std::string())); }

void THelpCommands::OpenOnlineHelp() { CarryOut(DecidePlainLink(OnlineHelpPage(), std::string())); }

void THelpCommands::Help1Click()
{
    const std::string path = HelpBookPath();
    if (HelpBookExists(path)) {
        // A second instance shows the book; the path is one argument.
        platform::startProgram(ProgramPath(), {"/HELP", path}, ProgramFolder());
        return;
    }
    // The message comes first and the online help follows it, so the user learns why a web page
    // opens instead of the book.
    ShowInfo(MissingHelpText(path));
    OpenOnlineHelp();
}

void THelpCommands::Esempi1Click()
{
    if (!m_form.HelpViewerMode())
        Help1Click();
}

void THelpCommands::OpenHelpBookInEditor()
{
    // In help-viewer mode the window keeps the book it shows; nothing is opened and no message
    // appears.
    if (m_form.HelpViewerMode())
        return;
    const std::string path = HelpBookPath();
    if (HelpBookExists(path))
        m_form.OpenFileByExtension(path, true);
    else
        ShowInfo(MissingHelpText(path));
}

void THelpCommands::OpenHelp(QWidget* /*asker*/) { Help1Click(); }
