// The main window's command groups: made once the menus, toolbars and the
// page view exist.
#include "authoring/u3MainForm.h"

#include "authoring/uCommandGroup.h"
#include "authoring/uEditModeCommands.h"
#include "authoring/uHistoryCommands.h"
#include "authoring/uExportCommands.h"
#include "authoring/uFloatingCommands.h"
#include "authoring/uFormatCommands.h"
#include "authoring/uInsertCommands.h"
#include "authoring/uLinkCommands.h"
#include "authoring/uHelpCommands.h"
#include "authoring/uOptionsCommands.h"
#include "authoring/uPageCommands.h"
#include "authoring/uBookOptionsCommands.h"
#include "authoring/uBrowserPreview.h"
#include "authoring/uPageObjectCommands.h"
#include "authoring/uParagraphCommands.h"
#include "authoring/uPluginMenus.h"
#include "authoring/uPopupMenus.h"
#include "authoring/uSearchCommands.h"
#include "authoring/uSlideIndexCommands.h"
#include "authoring/uToolCommands.h"
#include "authoring/uWindowCommands.h"
#include "convert/u3expF.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/u3Utils_settings.h"

#include <QMenu>

// Builds the HTML converter of the window and its command groups, then ties both to the window's
// menus. The converter comes first, is linked to the book set and takes its export settings, so it
// is in place when the group constructors run. Each group receives the window itself and is kept
// in one shared list, some also in a typed pointer that the accessors below hand out.
// RefreshDialogItems walks that list whenever a menu or popup is about to open. The menu maps must
// be filled beforehand, and a second call would create second groups and connections.
void TMainForm::CreateCommandGroups()
{
    m_mainNXHtoHtml = std::make_unique<TNXHtoHtml>();
    // The header declares m_mainNXHtoHtml after m_mainNXHset, so member destruction takes the
    // converter first and the book set outlives the link to it. Keep that order.
    m_mainNXHtoHtml->SetLinkedNXHset(m_mainNXHset.get());
    // The export and import dialogs work with this one.
    setProperty(kMainHtmlConverterProperty, QVariant::fromValue(static_cast<QObject*>(m_mainNXHtoHtml.get())));
    // The program's export settings: page extension and keyword folder.
    m_mainNXHtoHtml->ExpTipoExt = 0;
    const std::string kind = ReadSetting("htmlexp", "expTipoExt");
    // Only a non-empty string of digits reaches std::stoi, which throws on text such as "abc". "2"
    // gives 2; an empty setting, "-1" or "2a" leaves the 0 set above.
    if (!kind.empty() && kind.find_first_not_of("0123456789") == std::string::npos)
        m_mainNXHtoHtml->ExpTipoExt = std::stoi(kind);
    // An empty setting leaves the converter's own ExpKeys as constructed.
    if (const std::string keys = ReadSetting("htmlexp", "expKeys"); !keys.empty())
        m_mainNXHtoHtml->ExpKeys = keys;

    // These members are QPointers: they don't own the groups and turn null when a group is
    // destroyed.
    m_formatCommands = new TFormatCommands(*this);
    m_paragraphCommands = new TParagraphCommands(*this);
    m_linkCommands = new TLinkCommands(*this);
    m_exportCommands = new TExportCommands(*this);
    m_insertCommands = new TInsertCommands(*this);
    m_searchCommands = new TSearchCommands(*this);
    m_optionsCommands = new TOptionsCommands(*this);
    m_helpCommands = new THelpCommands(*this);
    m_pageCommands = new TPageCommands(*this);
    m_historyCommands = new THistoryCommands(*this);
    m_editModeCommands = new TEditModeCommands(*this);
    // The assignment replaces the whole list, so it must stand before the push_back calls. List
    // order is also the order in which RefreshDialogItems visits the groups.
    m_commandGroups = {m_formatCommands.data(), m_paragraphCommands.data(), m_linkCommands.data(),
                       m_exportCommands.data(),  m_insertCommands.data(),    m_searchCommands.data(),
                       m_optionsCommands.data()};
    m_commandGroups.push_back(m_helpCommands.data());
    m_commandGroups.push_back(m_pageCommands.data());
    m_commandGroups.push_back(m_historyCommands.data());
    m_commandGroups.push_back(m_editModeCommands.data());
    // From here on the groups have no typed member; the list entry is the one pointer this
    // function keeps to each.
    m_commandGroups.push_back(new TBookOptionsCommands(*this));
    m_commandGroups.push_back(new TPopupMenus(*this));
    m_commandGroups.push_back(new TPageObjectCommands(*this));
    m_commandGroups.push_back(new TFloatingCommands(*this));
    m_commandGroups.push_back(new TSlideIndexCommands(*this));
    m_commandGroups.push_back(new TToolCommands(*this));
    m_commandGroups.push_back(new TPluginMenus(*this));
    m_commandGroups.push_back(new TWindowCommands(*this));
    m_commandGroups.push_back(new TBrowserPreview(*this));
    // Menus that open check their dialog entries against the registry.
    for (auto& [name, menu] : m_menus)
        if (menu)
            connect(menu, &QMenu::aboutToShow, this, [this] { RefreshDialogItems(false); });
    // Popups live in a map of their own, which the loop above doesn't reach. An entry added to
    // either map after this point gets no refresh on opening.
    for (auto& [name, popup] : m_popups)
        if (popup)
            connect(popup, &QMenu::aboutToShow, this, [this] { RefreshDialogItems(false); });
}

// Like the accessors after it, null until CreateCommandGroups has run and again once the group is
// destroyed.
TFormatCommands* TMainForm::FormatCommands() const { return m_formatCommands.data(); }
TParagraphCommands* TMainForm::ParagraphCommands() const { return m_paragraphCommands.data(); }
TLinkCommands* TMainForm::LinkCommands() const { return m_linkCommands.data(); }
TExportCommands* TMainForm::ExportCommands() const { return m_exportCommands.data(); }
TInsertCommands* TMainForm::InsertCommands() const { return m_insertCommands.data(); }
TSearchCommands* TMainForm::SearchCommands() const { return m_searchCommands.data(); }
TOptionsCommands* TMainForm::OptionsCommands() const { return m_optionsCommands.data(); }
THelpCommands* TMainForm::HelpCommands() const { return m_helpCommands.data(); }
THistoryCommands* TMainForm::HistoryCommands() const { return m_historyCommands.data(); }
TEditModeCommands* TMainForm::EditModeCommands() const { return m_editModeCommands.data(); }
TPageCommands* TMainForm::PageCommands() const { return m_pageCommands.data(); }

// Passes the flag unchanged to each group still alive; before the groups exist the list is empty
// and the call does nothing.
void TMainForm::RefreshDialogItems(bool enable)
{
    for (const QPointer<TCommandGroup>& group : m_commandGroups)
        if (group)
            group->RefreshDialogItems(enable);
}
