/*
 * Answers what dialogs and secondary book windows ask of the main window, by passing the request
 * to the main form or to one of its command groups. The object registers itself as the dialogs'
 * host when made and withdraws when destroyed. Requests about a selection are answered by the
 * object commands for the main editor and by the TDialogHost defaults for other editors. A command
 * group that is not there makes a request do nothing or give an empty answer.
 */
#include "authoring/uSecondaryWindows.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uHelpCommands.h"
#include "authoring/uObjectCommands.h"
#include "authoring/uPageCommands.h"
#include "authoring/uPluginMenus.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/u3separatoF.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <QDialog>
#include <QVariant>

// The window list takes the form's editor at once, so the form must have its editor before this
// object is made.
TSecondaryWindows::TSecondaryWindows(TMainForm& form) : TSecondaryWindowList(form.Editor(), &form), m_form(form)
{
    setObjectName("SecondaryWindows");
    SetDialogHost(this);
    // The window's own handler of a new or opened book (the page commands')
    // tells these windows, after it refills the style box.
}

TSecondaryWindows::~TSecondaryWindows()
{
    // Withdraws only while it is still the host, so a host set later is not removed.
    if (&DialogHost() == this)
        SetDialogHost(nullptr);
}

QWidget* TSecondaryWindows::FindOrCreateSecondaryWindow(const std::string& name) { return FindOrCreate(name); }

bool TSecondaryWindows::FileSaveAs()
{
    m_form.FileSaveAs();
    // The answer tells whether the main book has a file name after the call, not whether a file
    // was written.
    const std::string file = m_form.mainNXHset().NXHFileName();
    return !file.empty();
}

void TSecondaryWindows::EditorDoLink(QObject* sender, TNXHoggetto* target)
{
    m_form.EditorDoLink(m_form.Editor(), sender, target);
}

void TSecondaryWindows::ShowInTargetWindow(const std::string& name, TNXHoggetto* target, int32_t anchor, int appear)
{
    // Only the value 1 becomes true; 0 or 2, for example, gives false.
    m_form.ShowInTargetWindow(name, target, anchor, appear == 1);
}

void TSecondaryWindows::CloseOrPrintNamedTarget(const std::string& name, int what)
{
    m_form.CloseOrPrintNamedTarget(name, what);
}

void TSecondaryWindows::ExecuteProgramLink(const std::string& text, TNXHoggetto* link)
{
    // A link of another book shown in a secondary window works in that
    // book's folder, with the page of the window that shows it.
    TNXHset* book = link ? link->Owner() : nullptr;
    // A link without a book, or no link at all, is treated as one of the main book.
    if (!book || book == &m_form.mainNXHset()) {
        m_form.ExecuteProgramLink(text, link);
        return;
    }
    // Stays null when no open window shows the book; the link then still runs with its own book.
    // If several windows show it, the first in the list gives the view.
    TInsiemeCornici* view = nullptr;
    for (TFseparato* window : Windows())
        if (window && window->Preview && window->Preview->LinkedNXHset() == book) {
            view = window->Preview;
            break;
        }
    m_form.ExecuteProgramLink(text, link, *book, view);
}

void TSecondaryWindows::FollowFileLink(TNXHoggetto* link) { m_form.FollowFileLink(link); }

void TSecondaryWindows::ShowAbout()
{
    if (THelpCommands* help = m_form.HelpCommands())
        help->HelpAbout(true);
}

void TSecondaryWindows::KeywordSearch()
{
    if (TSearchCommands* search = m_form.SearchCommands())
        search->KeywordSearch(nullptr);
}

void TSecondaryWindows::ShowModifiedState() { m_form.ShowModifiedState(); }

void TSecondaryWindows::FilePrint() { m_form.FilePrint(); }

QWidget* TSecondaryWindows::MainWindow() { return &m_form; }

void TSecondaryWindows::ShowDeleteObjectsDialog(const std::vector<TNXHoggetto*>& objects, bool onlyUnused)
{
    if (m_form.HelpViewerMode())
        return;
    // Lives until the method returns, so it covers the whole modal run of the dialog.
    TReminderPause pause(m_form.SaveReminderAllowed);
    std::unique_ptr<QDialog> dialog = DialogFactories::Create("TFCancella", &m_form, m_form.Editor());
    if (!dialog)
        return;
    // The objects travel as untyped pointers, so the dialog must read them as void* and cast them
    // back to TNXHoggetto*. The list does not own them. Both properties are set before exec, which
    // returns only when the dialog closes.
    QVariantList list;
    for (TNXHoggetto* object : objects)
        list << QVariant::fromValue(static_cast<void*>(object));
    dialog->setProperty("OnlyUnused", onlyUnused);
    dialog->setProperty("Objects", list);
    dialog->exec();
}

TNXHtesto* TSecondaryWindows::GetSelectionPageObject(TInsiemeCornici* editor)
{
    TObjectCommands* objects = m_form.ObjectCommands();
    // The object commands know the selection of the main editor only, so another editor must not
    // get their answer.
    if (!objects || editor != m_form.Editor())
        return TDialogHost::GetSelectionPageObject(editor);
    // Without a control to go by, the page the view shows.
    if (TNXHtesto* page = objects->GetSelectionPageObject())
        return page;
    return TDialogHost::GetSelectionPageObject(editor);
}

TNXHpage* TSecondaryWindows::GetSelectionPageSurface(TInsiemeCornici* editor)
{
    TObjectCommands* objects = m_form.ObjectCommands();
    if (!objects || editor != m_form.Editor())
        return TDialogHost::GetSelectionPageSurface(editor);
    // Null here means that there is no selected surface to go by, and the default answer for the
    // editor is used.
    if (TNXHpage* page = objects->GetSelectionPageSurface())
        return page;
    return TDialogHost::GetSelectionPageSurface(editor);
}

void TSecondaryWindows::ChooseReference(QObject* sender, int kind, int32_t& id)
{
    m_form.ChooseReference(sender, kind, id);
}

void TSecondaryWindows::CloseLinkExplorer()
{
    if (TPageCommands* pages = m_form.PageCommands())
        pages->CloseSearchWindow();
}

QMenu* TSecondaryWindows::ObjectPluginMenu()
{
    // The empty name matches a child of any name, so the type alone decides. The plug-in menus
    // must be a direct child of the main window to be found.
    const TPluginMenus* plugins = m_form.findChild<TPluginMenus*>(QString(), Qt::FindDirectChildrenOnly);
    return plugins ? plugins->ObjectPluginMenu() : nullptr;
}

std::vector<std::string> TSecondaryWindows::ObjectPluginList()
{
    const TPluginMenus* plugins = m_form.findChild<TPluginMenus*>(QString(), Qt::FindDirectChildrenOnly);
    // No plug-in menus gives an empty list, which callers can walk without a check.
    return plugins ? plugins->ObjectPluginList() : std::vector<std::string>{};
}
