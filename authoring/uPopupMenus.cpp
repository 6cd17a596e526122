/*
 * Prepares menus at the moment they open: moves shared entries into the menu about to show and
 * sets their enabled, checked and visible state from the control concerned. The Insert entries and
 * a few single ones exist once and travel between the popups and the main menu, so each opening
 * has to fetch them back. The constructor connects the opening signals; the picture, zone and page
 * popups first update their own entries and then join the others in PopupDefocusFormPopup. A
 * keeper object attached to a popup remembers the control it opened on, so that a command chosen
 * afterwards can still ask for it.
 */
#include "authoring/uPopupMenus.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uMyyVisual.h"
#include "platform/CodePage.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_media.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

#include <cstring>

namespace {

// Holds the control of one popup's last opening, as a guarded pointer.
class TPopupControlKeeper : public QObject {
public:
    // The popup is the parent, so the keeper is deleted together with it.
    explicit TPopupControlKeeper(QMenu* popup) : QObject(popup)
    {
        setObjectName(QStringLiteral("PopupControlKeeper"));
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            // Read anew at every opening; without the property the result is null, so a control
            // from an earlier opening does not linger here.
            control = popup->property("PopupComponent").value<QObject*>();
        });
    }
    // Becomes null by itself when the control is destroyed, which the plain pointer in the popup's
    // property does not.
    QPointer<QObject> control;
};

// The class has no Q_OBJECT, so findChild recognises it by the object name alone; the name must
// match the one set in the constructor. Looking at direct children only keeps a submenu's keeper
// from being taken for the popup's own.
TPopupControlKeeper* KeeperOf(QMenu* popup)
{
    return popup ? popup->findChild<TPopupControlKeeper*>(QStringLiteral("PopupControlKeeper"),
                                                          Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// Listed from the bottom of the menu to the top, because BuildInsertMenu puts each entry in at the
// same index. The closing null ends every loop over the list.
const char* const kInsertEntries[] = {
    "Linktofollowingpage1", "Collegamentospecialevelocea1", "Linktoembeddedfile1", "Linktoexternalfile1",
    "Linktoshoppingcart1", "Pluginlink1", "Collegamentospeciale1", "Collegamento1", "Emaillink1", "Ancora1",
    "Nuovapagina1", "Collegamentoautoreferente1", "Collegamentoautokey1", "PluginObj1", "PluginText1", "N20",
    "Indice1", "ComponenteDBlocale1", "Componentepersonalizzato1", "Html2", "Annotazioni1", "Html1", "DiPagina1",
    "Moduli1", "Flash1", "EmbedpluginactiveX1", "Animazione1", "Corniceindipendente1", "Textfloating1",
    "Tablefloating1", "Tabella1", "Imagegalleryphotoalbum1", "Imagemapfloating1", "Immagine1", "N11",
    "Filesditesto1", "Simbolo1", nullptr};

// The fixed entries of the Insert entries' submenus, in their order.
struct TSubmenuHead {
    const char* menu;
    // Room for four names and the closing null that the loop in BuildInsertMenu stops at;
    // "Moduli1" already uses all five places.
    const char* entries[5];
};
const TSubmenuHead kSubmenuHeads[] = {
    {"Collegamentospecialevelocea1", {"Copertina2", "N38", nullptr}},
    {"Pluginlink1", {"FPluginlink1", nullptr}},
    {"PluginObj1", {"FPluginObj1", nullptr}},
    {"PluginText1", {"FPluginText1", nullptr}},
    {"Html2", {"Adiniziopagina1", "Inmezzoaltesto1", nullptr}},
    {"Html1", {"JavascriptVBscriptadiniziopagina1", "Javascriptinmezzoaltesto1", nullptr}},
    {"DiPagina1", {"Diapositive1", "Lanciafinestre1", "Meta1", nullptr}},
    {"Moduli1", {"Marcatorediiniziomodulo1", "Elementodimodulo1", "Bottone1", "Elementodinamicodimodulo1", nullptr}},
};

// Tells a shared entry from a menu's own leading entry by its object name.
bool IsInsertEntry(const QAction* item)
{
    const QString name = item->objectName();
    for (const char* const* n = kInsertEntries; *n; ++n)
        if (name == QLatin1String(*n))
            return true;
    return false;
}

// Type 10 is a special link, and subtype 10 among those a plug-in link. Every plug-in link is
// therefore also special, which is why the entries for other special links exclude it explicitly.
bool IsPluginLink(const TNXHoggetto* link) { return link && link->Type() == 10 && link->Subtype() == 10; }

// Starts at the control itself, so a page is its own surface. Gives null for an object that is not
// a widget or not inside a page.
TNXHpage* PopupMenusSurfaceOf(QObject* control)
{
    for (auto* w = qobject_cast<QWidget*>(control); w; w = w->parentWidget())
        if (auto* page = qobject_cast<TNXHpage*>(w))
            return page;
    return nullptr;
}

} // namespace

// Calling it again for the same popup changes nothing. Qt runs slots in the order they were
// connected, so the keeper must be attached before any opening handler that calls
// KeptPopupControl; otherwise that handler would see the control of the opening before.
void KeepPopupControl(QMenu* popup)
{
    if (popup && !KeeperOf(popup))
        new TPopupControlKeeper(popup);
}

// Null when the popup has no keeper, when it opened without a control, or when the control has
// been destroyed since.
QObject* KeptPopupControl(QMenu* popup, bool forget)
{
    TPopupControlKeeper* keeper = KeeperOf(popup);
    if (!keeper)
        return nullptr;
    QObject* control = keeper->control.data();
    if (forget) {
        // The property is emptied along with the pointer; left in place, it would bring the same
        // control back at the next opening.
        keeper->control.clear();
        popup->setProperty("PopupComponent", QVariant());
    }
    return control;
}

TPopupMenus::TPopupMenus(TMainForm& form) : TCommandGroup(form)
{
    setObjectName(QStringLiteral("PopupMenus"));
    // The picture, zone and page popups are left out because their own handlers, connected below,
    // end in the same call.
    for (const char* name : {"PopupMenuTabella", "PopupMenuCorniceFiglia", "PopupMenuCorniceUnica",
                             "PopupMenuSemplice", "PopupMenuInput", "PopupMenuFloating", "PopupMenuButton",
                             "PopupHeader", "PopupSpecLink", "PopupMenuSpell", "PopupGenLink", "PopupMenuCus"})
        if (QMenu* popup = m_form.Popup(name))
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { PopupDefocusFormPopup(popup); });
    if (QMenu* popup = m_form.Popup("PopupMenuImmagine"))
        connect(popup, &QMenu::aboutToShow, this, [this] { PopupMenuImmaginePopup(); });
    if (QMenu* popup = m_form.Popup("PopupMenuZona"))
        connect(popup, &QMenu::aboutToShow, this, [this] { PopupMenuZonaPopup(); });
    if (QMenu* popup = m_form.Popup("PopupMenuChPag"))
        connect(popup, &QMenu::aboutToShow, this, [this] { PopupMenuChPagPopup(); });
    if (QMenu* menu = m_form.Menu("Immagine2"))
        connect(menu, &QMenu::aboutToShow, this, [this] { Immagine2Click(); });
    if (QMenu* menu = m_form.Menu("Inserisci1"))
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { BuildInsertMenu(menu); });

    // setChecked puts no mark on an entry that is not checkable. A click also toggles such an
    // entry, so the marks are set again from the link when the menu opens.
    for (const char* name : {"DefCollImage", "Definiscicollegamento1", "DefCollZone", "DefCollSpecImage",
                             "Definiscicollegamentospeciale1", "DefCollSpecZone", "Pluginlink2"})
        if (QAction* item = m_form.Item(name))
            item->setCheckable(true);

    Connect({"Vaiaprossimaslide1"}, [this](QAction* item) { NextSlide(item); });
    Connect({"Vaiapaginariferita1", "Vaiapaginariferita2"}, [this](QAction*) { GoToReferredPage(); });
    // The spelling popup's own entries have no action.
    Connect({"Ignoratutti1", "Aggiungi2", "Co1"}, [](QAction*) {});

    // The popups' single entries start in the child frame's popup.
    if (QMenu* popup = m_form.Popup("PopupMenuCorniceFiglia"))
        MoveSingles(popup, 1, 12, 13);
}

// --- moving entries ------------------------------------------------------------

QMenu* TPopupMenus::HolderOf(QAction* item)
{
    if (!item)
        return nullptr;
    // An action can also sit in toolbars, which are passed over; an entry that is in no menu gives
    // null.
    for (QObject* holder : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder))
            return menu;
    return nullptr;
}

// An entry that is in no menu yet is left alone, and one already in the target keeps its place
// whatever the index says. The index therefore matters only when the entry comes from another
// menu.
void TPopupMenus::MoveMenuItem(QAction* item, QMenu* parent, int index)
{
    QMenu* holder = HolderOf(item);
    if (!holder || !parent || holder == parent)
        return;
    // Taken out first so that an entry stays in one menu at a time, which HolderOf depends on.
    // removeAction does not delete the action.
    holder->removeAction(item);
    const QList<QAction*> present = parent->actions();
    // An index past the end appends, because insertAction with a null position adds last: index 12
    // in a menu of 9 entries gives the tenth place.
    parent->insertAction(index >= 0 && index < present.size() ? present[index] : nullptr, item);
}

// No count comes with the names; a caller reads up to the null pointer.
const char* const* TPopupMenus::InsertEntryNames() { return kInsertEntries; }

void TPopupMenus::BuildInsertMenu(QMenu* parent)
{
    if (!parent)
        return;
    // Index 1 follows the menu's own leading entry; a menu that holds only
    // shared entries (or none) takes them from its top.
    const QList<QAction*> present = parent->actions();
    const int at = !present.isEmpty() && !IsInsertEntry(present.first()) ? 1 : 0;
    // The index stays the same for every name, so each entry pushes the earlier ones down: A, B
    // and C put in at 1 give the leading entry, then C, B, A.
    for (const char* const* name = kInsertEntries; *name; ++name)
        MoveMenuItem(m_form.Item(*name), parent, at);
    // Puts the fixed entries back at the top of their submenus, ahead of plug-in entries that were
    // appended there.
    for (const TSubmenuHead& head : kSubmenuHeads) {
        QMenu* menu = m_form.Menu(head.menu);
        if (!menu)
            continue;
        for (int i = 0; head.entries[i]; ++i) {
            QAction* entry = m_form.Item(head.entries[i]);
            const QList<QAction*> now = menu->actions();
            // An entry already in its place is not touched, so reopening a menu in good order
            // changes nothing.
            if (!entry || (i < now.size() && now[i] == entry))
                continue;
            // The list is read again after the removal because the positions have shifted. For
            // heads H1 and H2 in a menu X, H1, H2, the first pass gives H1, X, H2 and the second
            // H1, H2, X.
            menu->removeAction(entry);
            menu->insertAction(i < menu->actions().size() ? menu->actions()[i] : nullptr, entry);
        }
    }
}

// Each position counts the entries placed before it, so the order of the three moves matters.
// Callers pass a pluginAt one above quickAt, which puts the plug-in entry right after the quick
// link.
void TPopupMenus::MoveSingles(QMenu* popup, int insertAt, int quickAt, int pluginAt)
{
    if (QMenu* insert = m_form.Menu("Inserisci2"))
        MoveMenuItem(insert->menuAction(), popup, insertAt);
    MoveMenuItem(m_form.Item("Collegamentospecialevelocea5"), popup, quickAt);
    MoveMenuItem(m_form.Item("Pluginlink2"), popup, pluginAt);
}

// --- popups opening -------------------------------------------------------------

void TPopupMenus::PopupDefocusFormPopup(QMenu* popup)
{
    if (!popup)
        return;
    QObject* control = KeptPopupControl(popup);
    // In help viewer mode the entries are left as they are, but the control is still remembered
    // and the caret hidden.
    if (!m_form.HelpViewerMode()) {
        const QString name = popup->objectName();
        QMenu* insert = m_form.Menu("Inserisci2");
        if (name == QLatin1String("PopupMenuCorniceFiglia")) {
            MoveSingles(popup, 1, 12, 13);
            // The main window's Insert menu takes the same entries whenever it opens, so they have
            // to be fetched back before this popup shows.
            BuildInsertMenu(insert);
            if (QAction* alone = m_form.Item("Editacornicedasola1")) {
                // Enabled first because the state from the last opening remains; only a text box
                // on a page without a stored page turns it off again.
                alone->setEnabled(true);
                if (qobject_cast<TNXHbox*>(control)) {
                    TNXHpage* page = PopupMenusSurfaceOf(control);
                    if (page && !page->StoredPage())
                        alone->setEnabled(false);
                }
            }
        } else if (name == QLatin1String("PopupMenuCorniceUnica")) {
            MoveSingles(popup, 1, 9, 10);
            BuildInsertMenu(insert);
        } else if (name == QLatin1String("PopupMenuTabella")) {
            MoveSingles(popup, 1, 11, 12);
            BuildInsertMenu(insert);
        } else if (name == QLatin1String("PopupSpecLink") || name == QLatin1String("PopupGenLink")) {
            MoveSingles(popup, 1, 12, 13);
            BuildInsertMenu(insert);
        } else if (name == QLatin1String("PopupMenuImmagine")) {
            MoveMenuItem(m_form.Item("Pluginlink2"), popup, 15);
            MoveMenuItem(m_form.Item("Collegamentospecialevelocea5"), popup, 16);
        } else if (name == QLatin1String("PopupMenuZona")) {
            MoveMenuItem(m_form.Item("Pluginlink2"), popup, 11);
            MoveMenuItem(m_form.Item("Collegamentospecialevelocea5"), popup, 12);
        } else if (name == QLatin1String("PopupMenuSemplice") || name == QLatin1String("PopupMenuInput")) {
            ReferredPageEntries(control);
        }
    }
    // A popup that opens without a control leaves the last remembered one in place.
    if (control) {
        m_form.LastPopupControl = control;
        HideCaretUnder(control);
    }
}

// Shows the entries that lead to a referred page and stores the target and its source control for
// GoToReferredPage.
void TPopupMenus::ReferredPageEntries(QObject* control)
{
    QAction* first = m_form.Item("Vaiapaginariferita1");
    QAction* second = m_form.Item("Vaiapaginariferita2");
    // Hidden and reset before the tests, so an early return leaves nothing over from the control
    // before.
    for (QAction* item : {first, second})
        if (item)
            item->setVisible(false);
    m_referred = nullptr;
    m_referredControl = control;
    auto* visual = qobject_cast<TMyyVisual*>(control);
    TNXHoggetto* object = visual ? visual->Object() : nullptr;
    TNXHpage* page = PopupMenusSurfaceOf(control);
    // The page's instance is preferred, and the stored page serves when there is none; the
    // reference is resolved through whichever was found.
    TNXHtesto* instance = page ? (page->PageInstance() ? page->PageInstance() : page->StoredPage()) : nullptr;
    if (!object || !instance)
        return;
    if (qobject_cast<TMyyMultimedia*>(control) && object->Type() == 13) {
        const int32_t reference = object->Rec().Int32At(RecParam::Links);
        // -1 means no reference. The entries show as soon as there is one; if ResolveId finds
        // nothing, GoToReferredPage returns without acting.
        if (reference != -1) {
            m_referred = instance->ResolveId(reference);
            for (QAction* item : {first, second})
                if (item)
                    item->setVisible(true);
        }
    } else if (qobject_cast<TMyyBelPanel*>(control) && object->Type() == 11
               && object->Subtype() == RecMarker::WindowLauncher) {
        m_referred = instance->ResolveId(object->Rec().Get(RecMarker::Reference));
        if (first)
            first->setVisible(true);
    }
}

void TPopupMenus::HideCaretUnder(QObject* control)
{
    // The caret belongs to the text box that has the focus in the control's window, which need not
    // be the control the popup opened on.
    auto* widget = qobject_cast<QWidget*>(control);
    QWidget* active = widget && widget->window() ? widget->window()->focusWidget() : nullptr;
    if (auto* box = qobject_cast<TNXHbox*>(active))
        box->Caret().SetCaretVisible(false);
}

void TPopupMenus::PictureLinkEntries(TMyyImage* picture, bool inPopup)
{
    if (!picture)
        return;
    picture->UpdateObjectHint();
    TNXHoggetto* link = picture->LinkObject();
    // The popup and the main menu have separate entries for the same commands, so the names are
    // chosen here. "Pluginlink2" has no twin: that one action moves between the menus.
    const char* follow = inPopup ? "Seguicollegamento2" : "Segui1";
    const char* remove = inPopup ? "Removelink2" : "Removelink1";
    const char* properties = inPopup ? "Linkproperties3" : "Linkproperties1";
    const char* define = inPopup ? "DefCollImage" : "Definiscicollegamento1";
    const char* special = inPopup ? "DefCollSpecImage" : "Definiscicollegamentospeciale1";
    for (const char* name : {follow, remove, properties})
        if (QAction* item = m_form.Item(name))
            item->setEnabled(link != nullptr);
    // At most one of the three marks is set: a type other than 10 marks the plain link, type 10
    // with subtype 10 the plug-in link, any other type 10 the special link. Without a link all
    // three are cleared.
    const bool isSpecial = link && link->Type() == 10;
    if (QAction* item = m_form.Item(define))
        item->setChecked(link && !isSpecial);
    if (QAction* item = m_form.Item("Pluginlink2"))
        item->setChecked(IsPluginLink(link));
    if (QAction* item = m_form.Item(special))
        item->setChecked(isSpecial && !IsPluginLink(link));
    // Only a picture that stands free on the page has a place in the
    // page's order of objects.
    if (inPopup)
        for (const char* name : {"Primopiano2", "Sfondo2"})
            if (QAction* item = m_form.Item(name))
                item->setVisible(picture->FreeStanding());
}

void TPopupMenus::ZoneLinkEntries(TMyyZona* zone)
{
    // The link to the last anchor is the link commands' to enable: only
    // while that anchor is on a page shown.
    if (!zone)
        return;
    // Follows the same rules as the picture entries, with the zone's own names and the shared
    // "Pluginlink2".
    TNXHoggetto* link = zone->LinkObject();
    for (const char* name : {"SeguiCollZone", "RemovelinkZone", "Linkproperties2"})
        if (QAction* item = m_form.Item(name))
            item->setEnabled(link != nullptr);
    const bool isSpecial = link && link->Type() == 10;
    if (QAction* item = m_form.Item("DefCollZone"))
        item->setChecked(link && !isSpecial);
    if (QAction* item = m_form.Item("Pluginlink2"))
        item->setChecked(IsPluginLink(link));
    if (QAction* item = m_form.Item("DefCollSpecZone"))
        item->setChecked(isSpecial && !IsPluginLink(link));
}

// Depends on the keeper having read the control earlier in the same opening. If it is not a
// picture, the cast gives null and the link entries stay as they were.
void TPopupMenus::PopupMenuImmaginePopup()
{
    QMenu* popup = m_form.Popup("PopupMenuImmagine");
    if (!m_form.HelpViewerMode())
        PictureLinkEntries(qobject_cast<TMyyImage*>(KeptPopupControl(popup)), true);
    PopupDefocusFormPopup(popup);
}

// The link state is set first, then the common step moves the shared entries in; both work on the
// same actions, so a mark travels with its entry.
void TPopupMenus::PopupMenuZonaPopup()
{
    QMenu* popup = m_form.Popup("PopupMenuZona");
    if (!m_form.HelpViewerMode())
        ZoneLinkEntries(qobject_cast<TMyyZona*>(KeptPopupControl(popup)));
    PopupDefocusFormPopup(popup);
}

void TPopupMenus::Immagine2Click()
{
    QMenu* menu = m_form.Menu("Immagine2");
    // Placed before the quick link, whose position 11 counts this entry at 10.
    MoveMenuItem(m_form.Item("Pluginlink2"), menu, 10);
    MoveMenuItem(m_form.Item("Collegamentospecialevelocea5"), menu, 11);
    // A main menu has no control it was opened on, so the picture is the one selected in the
    // editor.
    TInsiemeCornici* editor = m_form.Editor();
    PictureLinkEntries(editor ? qobject_cast<TMyyImage*>(editor->SelectedControl()) : nullptr, false);
}

void TPopupMenus::PopupMenuChPagPopup()
{
    QMenu* popup = m_form.Popup("PopupMenuChPag");
    QAction* item = m_form.Item("Vaiaprossimaslide1");
    if (!m_form.HelpViewerMode() && item) {
        // Put back to the plain state first, since an earlier opening may have left another page's
        // name in the text.
        item->setEnabled(false);
        item->setText(QStringLiteral("A la pr\u00F3xima &diapositiva"));
        TInsiemeCornici* editor = m_form.Editor();
        TNXHbox* box = editor ? editor->GetActiveTextBox() : nullptr;
        TNXHpage* page = box ? PopupMenusSurfaceOf(box) : nullptr;
        TNXHoggetto* shown = page ? page->StoredPage() : nullptr;
        if (shown) {
            const int32_t next = shown->Rec().Get(RecPage::NextSlide);
            // -1 means no next slide; an id that is no longer in the book gives null too, and the
            // entry stays disabled.
            TNXHoggetto* target = next != -1 ? m_form.mainNXHset().FindObjectById(next) : nullptr;
            if (target) {
                item->setEnabled(true);
                // The name is stored in the book's code page and is converted before display. A
                // page "Intro" with id 42 gives the caption with "(Intro @42)" at its end.
                item->setText(QStringLiteral("A la pr\u00F3xima &diapositiva (")
                              + QString::fromStdString(platform::CodePageToUtf8(target->GetName(), BookCodePage(&m_form.mainNXHset()))) + QStringLiteral(" @")
                              + QString::number(next) + QStringLiteral(")"));
                // Hands the page id to NextSlide. A later reset does not clear it, but a disabled
                // entry cannot be triggered.
                item->setData(next);
            }
        }
    }
    PopupDefocusFormPopup(popup);
}

void TPopupMenus::NextSlide(QAction* item)
{
    // The data is invalid until an opening of the page popup has found a next slide.
    if (m_form.HelpViewerMode() || !m_form.Editor() || !item || !item->data().isValid())
        return;
    // Lives to the end of the method, so it spans the page change.
    TReminderPause pause(m_form.SaveReminderAllowed);
    m_form.Editor()->SetMainPageNumber(item->data().toInt());
}

// Uses what ReferredPageEntries stored when the popup opened, so the choice refers to that control
// and not to the current selection.
void TPopupMenus::GoToReferredPage()
{
    // The object belongs to the page the control showed: gone with it.
    if (m_form.HelpViewerMode() || !m_referred || !m_referredControl || !m_form.Editor())
        return;
    // The control is the link's source: its page resolves the target.
    m_form.EditorDoLink(m_form.Editor(), m_referredControl.data(), m_referred);
}
