/*
 * Reads plug-in registrations from the registry, turns them into menu entries and starts the
 * plug-in a user picks. The constructor fills the menus category by category; after that a click
 * reaches a handler, which uses the entry's Tag to look up the program or id in the list kept from
 * that reading. Text, object and picture plug-ins end in one shared dialog run, while link
 * plug-ins go through the link commands. A Tag has a meaning only against the list of its own
 * category, so a menu and its list must come from the same reading.
 */
#include "authoring/uPluginMenus.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "authoring/uLinkCommands.h"
#include "authoring/uPopupMenus.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "dialogs/uPluginArguments.h"
#include "foundation/tvAPIThing.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/QtText.h"
#include "platform/Registry.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <exception>
#include <memory>

namespace {

// Ends in a separator, so a category name can be appended to it directly.
const char* const kPluginRoot = "\\SOFTWARE\\BM\\vorta\\";
const char* const kPluginRunDialog = "TFeditImg";
const char* const kPluginSelectText = "Seleccione un bloque de texto.";
// Passed on as the text when an object plug-in runs without a selection; a text effect stops with
// the message above instead.
const char* const kPluginNoText = "TestTextPleaseDisregard";

// A key that cannot be opened and a value that cannot be read both give "", so the caller can go
// on to the other root without telling the cases apart.
std::string PluginValueIn(TRegRoot root, const std::string& keyPath, const std::string& name)
{
    TRegistry reg(root);
    if (!reg.OpenKey(keyPath, false))
        return std::string();
    try {
        return reg.ReadString(name);
    } catch (const std::exception&) {
        return std::string(); // a value of another type counts as none
    }
}

// A key that cannot be opened looks the same as one without sub-keys, which is what sends
// PluginSubkeys on to the machine-wide root.
std::vector<std::string> PluginKeysIn(TRegRoot root, const std::string& keyPath)
{
    TRegistry reg(root);
    return reg.OpenKey(keyPath, false) ? reg.GetKeyNames() : std::vector<std::string>{};
}

// No entry gives -1, which the range checks refuse. An entry without the property gives 0, because
// an invalid QVariant converts to 0, and would pass for the first plug-in; pass only entries made
// by AddPluginItem.
int PluginTag(const QAction* item) { return item ? item->property("Tag").toInt() : -1; }

// Entries 2 x Tag and 2 x Tag + 1; false when the tag is out of the list.
bool PluginEntries(const std::vector<std::string>& list, int tag, std::string& program, std::string& parameters)
{
    // Testing the higher of the two indexes covers both reads: in a list of 6, tag 2 reads entries
    // 4 and 5, while tag 3 would need 7 and is refused.
    if (tag < 0 || static_cast<size_t>(2 * tag + 1) >= list.size())
        return false;
    program = list[2 * tag];
    parameters = list[2 * tag + 1];
    return true;
}

// The record's Kind is read only once the type is known to be a special link; Kind 10 is what
// marks the plug-in links among them.
bool IsPluginLinkObject(const TNXHoggetto* link)
{
    return link && link->Type() == T(TOggettiHel::speclink) && link->Rec().Get(RecCommand::Kind) == 10;
}

QStringList PluginQList(const std::vector<std::string>& arguments)
{
    // Empty arguments are kept as well, so none of the others changes its position.
    QStringList list;
    for (const std::string& a : arguments)
        list << tome::text::qs(a);
    return list;
}

} // namespace

// An empty user value counts as not set, so storing "" does not hide the machine-wide value. The
// choice is made value by value: a user's program can be joined with machine-wide parameters.
std::string ReadPluginValue(const std::string& subkeyPath, const std::string& name)
{
    const std::string key = kPluginRoot + subkeyPath + "\\";
    const std::string value = PluginValueIn(TRegRoot::CurrentUser, key, name);
    return value.empty() ? PluginValueIn(TRegRoot::LocalMachine, key, name) : value;
}

// The choice is all or nothing: one sub-key in the user's settings hides the whole machine-wide
// list. With one there and five machine-wide, the menu gets one entry.
std::vector<std::string> PluginSubkeys(const std::string& category)
{
    const std::string key = kPluginRoot + category + "\\";
    std::vector<std::string> names = PluginKeysIn(TRegRoot::CurrentUser, key);
    return names.empty() ? PluginKeysIn(TRegRoot::LocalMachine, key) : names;
}

// Captions and list grow together, and only for accepted plug-ins. That keeps the Tag valid:
// captions[i] belongs to list[2 * i] and list[2 * i + 1], or to list[i] for links.
TPluginCategory ReadPluginCategory(const std::string& category, bool link)
{
    TPluginCategory result;
    const std::vector<std::string> subkeys = PluginSubkeys(category);
    // Counts the sub-keys found, not the accepted ones, so it can be true while captions is empty.
    result.hasSubkeys = !subkeys.empty();
    for (const std::string& subkey : subkeys) {
        const std::string path = category + "\\" + subkey;
        const std::string caption = ReadPluginValue(path, "effectName");
        // Skipping before anything is stored keeps the numbering dense: of A, B and C with B
        // lacking a caption, C gets Tag 1 and list entries 2 and 3.
        if (caption.empty())
            continue;
        result.captions.push_back(caption);
        if (link) {
            result.list.push_back(subkey);
        } else {
            // Both values are stored even when empty, since PluginEntries counts on exactly two
            // per plug-in.
            result.list.push_back(ReadPluginValue(path, "effectPath"));
            result.list.push_back(ReadPluginValue(path, "effectPars"));
        }
    }
    return result;
}

TPluginMenus::TPluginMenus(TMainForm& form) : TCommandGroup(form)
{
    // These entries stay visible only where a category has no sub-keys; FillCategory hides them
    // otherwise.
    Connect({"FPluginText1", "FPluginObj1", "FPluginlink1", "FPluginlink2", "FPluginImg1", "FPluginImg2"},
            [this](QAction*) { OpenPluginPage(); });
    LoadPluginMenus();
}

// A null handler leaves the entry without an action: the dialogs' menu wants it so, and the link
// entries are connected later in LoadPluginMenus.
QAction* TPluginMenus::AddPluginItem(QMenu* menu, const std::string& caption, int tag, THandler handler)
{
    QAction* item = menu->addAction(tome::text::qs(caption));
    item->setProperty("Tag", tag);
    if (handler)
        connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
    return item;
}

void TPluginMenus::FillCategory(const TPluginCategory& category, const char* button,
                                std::initializer_list<const char*> menus,
                                std::initializer_list<const char*> searchItems, THandler handler)
{
    QAction* buttonItem = button ? m_form.Item(button) : nullptr;
    // Returning here leaves the search entries visible, so a user without plug-ins still has a way
    // to the plug-in page.
    if (!category.hasSubkeys) {
        if (buttonItem)
            buttonItem->setVisible(false);
        return;
    }
    QMenu* popup = nullptr;
    if (buttonItem) {
        // The form owns the popup and deletes it with itself; setMenu does not take ownership.
        popup = new QMenu(&m_form);
        popup->setObjectName(QString::fromLatin1(button) + QStringLiteral("Menu"));
        buttonItem->setMenu(popup);
        buttonItem->setEnabled(true);
        // The popup mode belongs to the toolbar's button widget, not to the action. InstantPopup
        // opens the menu on a plain click, where the default mode needs the button held down.
        if (auto* bar = qobject_cast<QToolBar*>(buttonItem->parent()))
            if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(buttonItem)))
                tool->setPopupMode(QToolButton::InstantPopup);
    }
    for (size_t tag = 0; tag < category.captions.size(); ++tag) {
        const std::string& caption = category.captions[tag];
        // The same Tag goes into the button's popup and into every named menu, so an entry runs
        // the same plug-in wherever it is chosen.
        if (popup)
            AddPluginItem(popup, caption, static_cast<int>(tag), handler);
        for (const char* name : menus)
            if (QMenu* menu = m_form.Menu(name)) {
                AddPluginItem(menu, caption, static_cast<int>(tag), handler);
                menu->menuAction()->setEnabled(true);
            }
    }
    for (const char* name : searchItems)
        if (QAction* item = m_form.Item(name))
            item->setVisible(false);
}

// Meant to run once: a second call would append the entries again and connect the earlier link
// entries twice. Each list is kept in its member because the handlers look the Tag up there long
// after the menus are built.
void TPluginMenus::LoadPluginMenus()
{
    m_texts = ReadPluginCategory("PluginText", false);
    FillCategory(m_texts, "BPluginText", {"PluginText1"}, {"FPluginText1"},
                              &TPluginMenus::RunTextEffectPlugin);
    m_images = ReadPluginCategory("PluginImage", false);
    FillCategory(m_images, "BPluginImg", {"PluginImg1", "PluginImg2"}, {"FPluginImg1", "FPluginImg2"},
                               &TPluginMenus::RunImagePlugin);
    m_objects = ReadPluginCategory("PluginObj", false);
    FillCategory(m_objects, "BPluginObj", {"PluginObj1"}, {"FPluginObj1"},
                                &TPluginMenus::RunObjectPlugin);
    if (m_objects.hasSubkeys) {
        // The dialogs' copy: entries with their Tag and no action here.
        m_objectDialogMenu = new QMenu(&m_form);
        m_objectDialogMenu->setObjectName(QStringLiteral("PluginObjDialogMenu"));
        for (size_t tag = 0; tag < m_objects.captions.size(); ++tag)
            AddPluginItem(m_objectDialogMenu, m_objects.captions[tag], static_cast<int>(tag), nullptr);
    }
    m_links = ReadPluginCategory("PluginLink", true);
    // Links have no toolbar button, and their handler is null because the two menus need different
    // ones, connected below.
    FillCategory(m_links, nullptr, {"Pluginlink1", "Pluginlink2"}, {"FPluginlink1", "FPluginlink2"}, nullptr);
    // The two link menus run on different targets.
    for (const char* name : {"Pluginlink1", "Pluginlink2"})
        if (QMenu* menu = m_form.Menu(name))
            for (QAction* item : menu->actions())
                if (item->property("Tag").isValid()) {
                    const bool text = std::string(name) == "Pluginlink1";
                    connect(item, &QAction::triggered, this, [this, item, text] {
                        if (text)
                            RunTextLinkPlugin(item);
                        else
                            RunZoneLinkPlugin(item);
                    });
                }
}

// The address is first put to DecidePlainLink, and CarryOut gets that decision, as for a plain
// link.
void TPluginMenus::OpenPluginPage() { CarryOut(DecidePlainLink(PluginWebPage(), std::string())); }

void TPluginMenus::RunPluginDialog(int kind, const std::string& program, const std::vector<std::string>& arguments,
                                   const std::function<void(QDialog&)>& more)
{
    // Tested before the dialog is built, so a debug run opens only the message.
    if (IsPluginDebugProgram(program)) {
        ShowInfo(PluginDebugText(program, arguments));
        return;
    }
    // The form is the dialog's parent, but the unique_ptr destroys it on return, so finished
    // dialogs do not pile up under the form. Without a dialog from the factory the command ends
    // silently.
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kPluginRunDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    dialog->setProperty("RunKind", kind);
    dialog->setProperty("PluginProgram", tome::text::qs(program));
    dialog->setProperty("PluginParameters", PluginQList(arguments));
    if (more)
        more(*dialog);
    // Blocks until the dialog closes, so all properties have to be set before it.
    dialog->exec();
}

// Serves text effects (kind 2) and objects (kind 3), which differ in the list used and in what
// happens without a selected text.
void TPluginMenus::RunTextPlugin(QAction* item, int kind)
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor || !editor->SelectedControl()) {
        Refocus();
        return;
    }
    // Lives until the method returns, so it also spans the modal dialog.
    TCommandScope scope(m_form);
    if (!scope)
        return;
    TNXHbox* box = SelectedBox();
    TPluginTextLook look;
    if (box && box->GetTextAttributes()) {
        try {
            look = PluginLookOf(box);
            look.text = box->GetTextAttributes()->GetSelectionText();
        } catch (const std::exception&) {
            // A failed read is treated as no selection. The rest of the look keeps whatever was
            // set before the exception.
            look.text.clear();
        }
    }
    if (look.text.empty()) {
        if (kind == 2) {
            ShowInfo(kPluginSelectText);
            return;
        }
        look.text = kPluginNoText;
    }
    std::string program;
    std::string parameters;
    // Tags start at 0 in both categories, so only the kind tells which list a Tag belongs to.
    const std::vector<std::string>& list = kind == 2 ? m_texts.list : m_objects.list;
    if (!PluginEntries(list, PluginTag(item), program, parameters))
        return;
    RunPluginDialog(kind, program, PluginArguments(parameters, PluginTextSwitches(look)), {});
}

void TPluginMenus::RunTextEffectPlugin(QAction* item) { RunTextPlugin(item, 2); }

void TPluginMenus::RunObjectPlugin(QAction* item) { RunTextPlugin(item, 3); }

void TPluginMenus::RunImagePlugin(QAction* item)
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    QWidget* selected = editor ? editor->SelectedControl() : nullptr;
    TMyyImage* picture = nullptr;
    // A selected zone gives its picture and a selected picture gives itself. The popup's kept
    // control is asked only when nothing is selected; a selected control of another kind leaves
    // picture null and ends the command.
    if (auto* zone = qobject_cast<TMyyZona*>(selected))
        picture = zone->Picture();
    else if (selected)
        picture = qobject_cast<TMyyImage*>(selected);
    else if (QMenu* popup = m_form.Popup("PopupMenuImmagine"))
        picture = qobject_cast<TMyyImage*>(KeptPopupControl(popup));
    if (!picture || !picture->Object())
        return;
    std::string program;
    std::string parameters;
    if (!PluginEntries(m_images.list, PluginTag(item), program, parameters))
        return;
    TCommandScope scope(m_form);
    if (!scope)
        return;
    TNXHoggetto* object = picture->Object();
    // The function is called inside RunPluginDialog before the dialog opens, so the captured
    // pointers are read at once and not kept for later.
    RunPluginDialog(1, program, PluginArguments(parameters), [picture, object](QDialog& dialog) {
        dialog.setProperty("Control", QVariant::fromValue(static_cast<QObject*>(picture)));
        dialog.setProperty("Object", ObjectValue(object));
    });
}

// With the link button down the existing link is edited; with it up a new link is made for the
// selected text.
void TPluginMenus::RunTextLinkPlugin(QAction* item)
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    TLinkCommands* links = m_form.LinkCommands();
    if (!editor || !editor->SelectedControl() || !links) {
        Refocus();
        return;
    }
    const int tag = PluginTag(item);
    // Link lists hold one entry per plug-in, so the Tag is the index itself and is not doubled.
    if (tag < 0 || static_cast<size_t>(tag) >= m_links.list.size())
        return;
    TCommandScope scope(m_form);
    if (!scope)
        return;
    // Guarded because the box can be destroyed while the link is being edited.
    const QPointer<TNXHbox> box = SelectedBox();
    TNXHTextAttributes* text = box ? box->GetTextAttributes() : nullptr;
    if (!text)
        return;
    QAction* linkButton = m_form.Item("LinkButton");
    const bool down = linkButton && linkButton->isChecked();
    std::string selected;
    try {
        selected = text->GetSelectionText();
    } catch (const std::exception&) {
        selected.clear();
    }
    // An empty selection is accepted only on an existing plug-in link with the button down, since
    // editing that link needs no text. In the other cases there is nothing to attach a link to.
    if (selected.empty() && !(down && IsPluginLinkObject(text->GetLink()))) {
        ShowInfo(kPluginSelectText);
        return;
    }
    if (down) {
        try {
            links->EditSpecialLinkNow(text->GetLink());
        } catch (const std::exception&) {
        }
        return;
    }
    bool done = false;
    TNXHoggetto* made = links->EditPluginLink(nullptr, m_links.list[tag], done);
    // LinkChosen is not told which box it is for, so the new link is used only if the same box is
    // still alive and still selected after the edit.
    if (done && made && box && SelectedBox() == box) {
        links->LinkChosen(made);
        links->ToggleLinkButton();
    }
}

// Tries the targets in turn: a selected text box, a zone, a picture that already has a link, a
// picture inside a text, and last a free-standing picture.
void TPluginMenus::RunZoneLinkPlugin(QAction* item)
{
    if (m_form.HelpViewerMode())
        return;
    TInsiemeCornici* editor = m_form.Editor();
    TLinkCommands* links = m_form.LinkCommands();
    if (!editor || !links) {
        Refocus();
        return;
    }
    // Handed over before a scope is opened here, because RunTextLinkPlugin opens its own and makes
    // its own checks.
    if (SelectedBox()) {
        RunTextLinkPlugin(item);
        return;
    }
    const int tag = PluginTag(item);
    if (tag < 0 || static_cast<size_t>(tag) >= m_links.list.size())
        return;
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    // The code below relies on one of the two being set on success: picture is used untested when
    // zone is null.
    if (!links->SelectedZoneOrPicture(zone, picture)) {
        Refocus();
        return;
    }
    TCommandScope scope(m_form);
    if (!scope)
        return;
    const std::string id = m_links.list[tag];
    // One guard for either kind of target; the plain zone and picture pointers would not show that
    // the widget was destroyed during the edit.
    const QPointer<QWidget> target = zone ? static_cast<QWidget*>(zone) : picture;
    bool done = false;
    if (zone) {
        // A target that has a link gets that link edited, and the chosen plug-in's id is not used.
        if (zone->LinkObject()) {
            links->EditSpecialLinkNow(zone->LinkObject());
        } else {
            TNXHoggetto* made = links->EditPluginLink(nullptr, id, done);
            if (done && made && target)
                links->SetZoneOrPictureLink(zone, nullptr, made);
        }
    } else if (picture->LinkObject()) {
        links->EditSpecialLinkNow(picture->LinkObject());
    } else if (auto* host = qobject_cast<TNXHbox*>(picture->parentWidget()); host && !picture->FreeStanding()) {
        // A picture inside a text gets its link as the selected object of its box, so it must be
        // selected before LinkChosen. focusBack is destroyed at the end of this branch, on the
        // early return too.
        TObjectFocusBack focusBack(m_form, picture);
        if (!host->SelectObject(picture))
            return;
        const QPointer<TNXHbox> aliveHost(host);
        TNXHoggetto* made = links->EditPluginLink(nullptr, id, done);
        if (done && made && aliveHost && SelectedBox() == aliveHost)
            links->LinkChosen(made);
    } else {
        // A free-standing picture is passed by pointer, so it needs no selection, only to be still
        // alive.
        TNXHoggetto* made = links->EditPluginLink(nullptr, id, done);
        if (done && made && target)
            links->SetZoneOrPictureLink(nullptr, picture, made);
    }
    try {
        // Null if the target was destroyed during the edit; then nothing is repainted.
        if (target)
            target->update();
    } catch (...) {
    }
}
