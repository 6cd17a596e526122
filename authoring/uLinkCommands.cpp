/*
 * Makes, edits, removes and follows the links of text selections, pictures and picture zones. The
 * constructor ties menu items to handlers, most of which open a command scope and then run a
 * dialog through RunLinkDialog or RunSpecialDialog. The chosen link passes through OwnedByPage,
 * which decides whether the page adopts it, copies it or uses it as it is, and is then set on the
 * text, zone or picture. A picture inside text has its link as a text link of its host box, while
 * a free-standing picture and a zone hold their own. Methods ending in Now expect the caller to
 * hold the scope.
 */
#include "authoring/uLinkCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "authoring/uPopupMenus.h"
#include "authoring/uPluginLink.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "dialogs/u3CollegaF.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QStringList>
#include <QVariant>

namespace {

const char* const kLinkDialog = "TFCollega";
const char* const kSpecialLinkDialog = "TFLinkSpec";
const char* const kPluginRunDialog = "TFeditImg";
const char* const kEditScopeDialog = "TFeditLink";

// "Propiedades del enlace..." of the picture menu, the picture's pop-up and
// the zone's pop-up: they edit the link there is and never make one.
bool IsLinkPropertiesEntry(const QAction* item)
{
    return item && item->objectName().startsWith(QLatin1String("Linkproperties"));
}
const char* const kAlbumDialog = "TFalbum";
const char* const kSelectFirst = "Primero seleccione una imágen o un bloque de texto!";

bool IsSpecial(const TNXHoggetto* link) { return link && link->Type() == T(TOggettiHel::speclink); }

// A picture's link and its zones' links are kept by the page's copy of the
// picture: changing one changes the page.
void MarkPictureLinkChanged(TMyyZona* zone, TMyyImage* picture)
{
    // A given zone decides alone: its own picture is marked and the picture argument is ignored,
    // so callers may pass null for it.
    if (TMyyImage* owner = zone ? zone->Picture() : picture)
        owner->MarkModified();
}
// The type is tested first, so the Kind field is read only from the record of a special link.
bool IsPlugin(const TNXHoggetto* link) { return IsSpecial(link) && link->Rec().Get(RecCommand::Kind) == 10; }
// Links that a page keeps as copies of its own when they are not registered.
bool IsPageLinkType(const TNXHoggetto& o)
{
    const uint8_t t = o.Type();
    return t == T(TOggettiHel::internetLink) || t == T(TOggettiHel::speclink) || t == T(TOggettiHel::shortObj);
}

TNXHpage* PageSurfaceOf(QWidget* control)
{
    // The search starts at the control itself, so a page surface passed in is its own answer. A
    // null control, or one outside a page, gives null.
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* page = dynamic_cast<TNXHpage*>(w))
            return page;
    return nullptr;
}

// What the properties of a link may change: its record, its data and its
// HTML parameters.
std::string LinkState(const TNXHoggetto& link)
{
    // The result is only compared, before against after an edit. The zero byte marks where the
    // data ends and the parameters begin, so text moving from one to the other normally shows as a
    // change too.
    std::string state(reinterpret_cast<const char*>(link.Rec().Data()), TObjectRecord::Size());
    state += link.ReadDataBytes();
    state += '\0';
    if (const TMemoryStream* code = link.AttrStream())
        state += code->Bytes();
    return state;
}

std::string FirstLine(const TNXHoggetto& link)
{
    const TMemoryStream* data = link.MemoryData();
    if (!data)
        return {};
    const std::string& bytes = data->Bytes();
    // Without a line break find_first_of gives npos and substr returns the whole data; "abc\r\nx"
    // gives "abc", and data that starts with a break gives an empty string.
    const size_t end = bytes.find_first_of("\r\n");
    return bytes.substr(0, end);
}

} // namespace

// Plain text is its own address. For a keyword the address is built as folder, slash, safe name
// and extension: folder "keys", kind 2 and a text that MakeSafeName leaves as "intro" give
// "keys/intro.asp". A kind outside 0 to 5, such as -1 or 6, falls back to ".htm".
std::string TLinkCommands::SelfLinkAddress(const std::string& text, bool keyword, const std::string& keyFolder,
                                           int extensionKind)
{
    if (!keyword)
        return text;
    static const char* const kExtensions[] = {".htm", ".html", ".asp", ".shtml", ".php", ".cfm"};
    const int kind = extensionKind >= 0 && extensionKind < 6 ? extensionKind : 0;
    return keyFolder + "/" + MakeSafeName(text) + kExtensions[kind];
}

TLinkCommands::TLinkCommands(TMainForm& form) : TCommandGroup(form)
{
    // The press has already flipped a checkable button, so it is flipped back first. A refused
    // scope or a cancelled dialog then leaves it as it was, and DefineTextLink flips it once more
    // when the link really changed.
    ConnectDialog({"LinkButton"}, kLinkDialog, [this](QAction* item) {
        ToggleLinkButton();
        TCommandScope scope(m_form, TCommandScope::kCheckResources);
        if (scope && !m_form.IsUpdatingControls())
            DefineTextLink(0, item);
    });
    // Builds a handler for one kind, which reaches the link dialog as its preferred tab. The kind
    // is captured by value because the handler outlives this constructor.
    auto textLink = [this](int kind) {
        return [this, kind](QAction* item) {
            TCommandScope scope(m_form, TCommandScope::kCheckResources);
            if (scope && !m_form.IsUpdatingControls())
                DefineTextLink(kind, item);
        };
    };
    // Two items share this handler, so the kind is picked from the item's name when it is
    // triggered: 3 for "Emaillink1", otherwise 0. The handler built for it is called at once.
    ConnectDialog({"Collegamento1", "Emaillink1"}, kLinkDialog, [this, textLink](QAction* item) {
        textLink(item->objectName() == QLatin1String("Emaillink1") ? 3 : 0)(item);
    }, true);
    ConnectDialog({"Linktoexternalfile1"}, kLinkDialog, textLink(1));
    ConnectDialog({"Linktoembeddedfile1"}, kLinkDialog, textLink(2));
    ConnectDialog({"Collegamentospeciale1"}, kSpecialLinkDialog, [this](QAction* item) {
        TCommandScope scope(m_form, TCommandScope::kCheckResources);
        if (scope)
            DefineSpecialLink(item);
    }, true);
    ConnectDialog({"Linktoshoppingcart1"}, kSpecialLinkDialog, [this](QAction* item) {
        TCommandScope scope(m_form, TCommandScope::kCheckResources);
        if (scope)
            DefineSpecialLink(item);
    });
    Connect({"Collegamentoautoreferente1"}, [this](QAction*) { SelfReferringLink(false); });
    Connect({"Collegamentoautokey1"}, [this](QAction*) { SelfReferringLink(true); });
    // The toolbar's zone link is for a selected zone only: the picture's
    // description enables it.
    ConnectDialog({"LinkZone"}, kLinkDialog, [this](QAction* item) { LinkZoneClick(item); }, true);
    ConnectDialog({"DefCollZone"}, kLinkDialog, [this](QAction* item) { LinkZoneClick(item); });
    ConnectDialog({"DefCollSpecZone"}, kSpecialLinkDialog, [this](QAction* item) { DefCollSpecZoneClick(item); });
    // The link properties are offered only for a link: the picture and
    // zone menus enable them as they open.
    ConnectDialog({"Linkproperties2"}, kSpecialLinkDialog, [this](QAction* item) { DefCollSpecZoneClick(item); },
                  true);
    Connect({"Definiscicollancora1"}, [this](QAction*) { Definiscicollancora1Click(); });
    ConnectDialog({"LinkImmagine", "Definiscicollegamento1", "DefCollImage"}, kLinkDialog,
                  [this](QAction* item) { LinkImmagineClick(item); });
    ConnectDialog({"Definiscicollegamentospeciale1", "DefCollSpecImage"}, kSpecialLinkDialog,
                  [this](QAction* item) { DefCollSpecImageClick(item); });
    ConnectDialog({"Linkproperties1", "Linkproperties3"}, kSpecialLinkDialog,
                  [this](QAction* item) { DefCollSpecImageClick(item); }, true);
    Connect({"Removelink1", "Removelink2"}, [this](QAction*) { Removelink1Click(); });
    Connect({"RemovelinkZone"}, [this](QAction*) { RemovelinkZoneClick(); });
    Connect({"Removelink4"}, [this](QAction*) { RemoveTextLink(SelectedBox()); });
    // The pop-up variants take the box their menu was opened on, which need not be the selected
    // one; RemoveTextLink selects it when needed.
    Connect({"Removelink3"}, [this](QAction*) { RemoveTextLink(qobject_cast<TNXHbox*>(PopupBox("PopupGenLink"))); });
    Connect({"RemoveSpeclink4"},
            [this](QAction*) { RemoveTextLink(qobject_cast<TNXHbox*>(PopupBox("PopupSpecLink"))); });
    ConnectDialog({"Proprietcollegamento1"}, kSpecialLinkDialog, [this](QAction*) {
        EditSpecialLink(m_form.Editor() ? m_form.Editor()->PopupLinkObject : nullptr);
    });
    ConnectDialog({"Proprietcollegamento2"}, kSpecialLinkDialog, [this](QAction*) {
        TNXHTextAttributes* text = TextAttributes();
        if (TNXHoggetto* link = text ? text->GetLink() : nullptr)
            EditSpecialLink(link);
    }, true);
    ConnectDialog({"Editafile1"}, kLinkDialog, [this](QAction*) {
        auto* box = qobject_cast<TNXHbox*>(PopupBox("PopupGenLink"));
        if (box && m_form.Editor())
            EditLinkProperties(m_form.Editor()->PopupLinkObject, box);
    });
    Connect({"Seguicollegamento1"}, [this](QAction*) { FollowPopupLink(true); });
    Connect({"SeguiGenLink"}, [this](QAction*) { FollowPopupLink(false); });
    Connect({"Seguicollegamentodoppioclic1"}, [this](QAction*) { FollowLinkAtCaret(); });

    const std::pair<const char*, QKeySequence> keys[] = {
        {"Collegamento1", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"Collegamentospeciale1", QKeySequence(Qt::Key_F5)},
        {"Collegamentoautoreferente1", QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {"Collegamentoautokey1", QKeySequence(Qt::SHIFT | Qt::Key_F7)},
        {"Seguicollegamentodoppioclic1", QKeySequence(Qt::Key_F9)},
    };
    for (const auto& [name, key] : keys)
        if (QAction* item = m_form.Item(name))
            item->setShortcut(key);
    // The anchor can appear or vanish between two openings of the menu, so the item is checked
    // anew each time; the call below sets its first state.
    if (QMenu* zoneMenu = m_form.Popup("PopupMenuZona"))
        connect(zoneMenu, &QMenu::aboutToShow, this, [this] { RefreshAnchorItem(); });
    RefreshAnchorItem();
}

// --- helpers ----------------------------------------------------------------------------

QWidget* TLinkCommands::PopupBox(const char* popup) const
{
    QMenu* menu = m_form.Popup(popup);
    // Gives the widget kept for the pop-up menu, or null when the window has no such menu or the
    // kept control is not a widget.
    return menu ? qobject_cast<QWidget*>(KeptPopupControl(menu)) : nullptr;
}

bool TLinkCommands::HasSelection(TNXHbox* box) const
{
    if (!box)
        return false;
    // Both ends are compared by paragraph and character. From 2,5 to 2,9 is a selection; 2,5 to
    // 2,5 is only a caret, and the link commands then edit instead of adding.
    const TNXHcharPos a = box->GetSelStart();
    const TNXHcharPos b = box->GetSelEnd();
    return a.paragraph != b.paragraph || a.character != b.character;
}

void TLinkCommands::ToggleLinkButton()
{
    // Two calls cancel each other. The callers count on that: one call undoes the press, another
    // records a changed link.
    if (QAction* button = m_form.Item("LinkButton"); button && button->isCheckable())
        button->setChecked(!button->isChecked());
}

// Returns the object that may be set as a link on this control, which is not always the one passed
// in, so callers must go on with the result. Registered objects and types that pages do not keep
// come back unchanged. The others need a page instance, and without one the answer is null.
TNXHoggetto* TLinkCommands::OwnedByPage(QWidget* control, TNXHoggetto* object)
{
    if (!object || object->Registered() || !IsPageLinkType(*object))
        return object;
    TNXHpage* page = PageSurfaceOf(control);
    TNXHtesto* instance = page ? page->PageInstance() : nullptr;
    if (!instance)
        return nullptr;
    // This test must come before the next one, which would otherwise take a link of this very page
    // for another page's and copy it.
    if (object->OwnerInstance() == instance)
        return object;
    if (object->OwnerInstance())
        return instance->ResolveId(page->AddPageLocalLink(*object)); // another page's: a copy
    object->IsContainedIn(instance); // handed over: the page keeps it
    return object;
}

// Returns true only when the dialog was accepted. The link can be applied while the dialog is
// still running, through OnLink; applied then turns true and the caller must not apply chosen a
// second time. When no apply is given, or the dialog is of another class, applied stays false and
// the caller does the work.
bool TLinkCommands::RunLinkDialog(int mode, int tab, TNXHoggetto* target, bool hideAnchor, TNXHoggetto** chosen,
                                  const std::function<void(TNXHoggetto*)>& apply, bool* applied)
{
    *chosen = nullptr;
    if (applied)
        *applied = false;
    auto dialog = DialogFactories::Create(kLinkDialog, &m_form, m_form.Editor());
    if (!dialog)
        return false;
    // The dialog's "Ok" on a page of the book shows that page in the editor
    // before the dialog closes: the link goes on the selection first, so
    // that the page holding it is stored as changed when the editor leaves
    // it.
    if (auto* linkDialog = qobject_cast<TFCollega*>(dialog.get()); linkDialog && apply)
        linkDialog->OnLink = [&apply, applied](TFCollega&, TNXHoggetto* object) {
            // Both apply and applied belong to the caller and are captured by reference or
            // pointer, which holds because exec and the dialog's whole life lie inside this call.
            if (applied)
                *applied = true;
            apply(object);
        };
    dialog->setProperty("Mode", mode);
    dialog->setProperty("PreferredTab", tab);
    dialog->setProperty("InitialTarget", ObjectValue(target));
    dialog->setProperty("InitialAnchor", -1);
    dialog->setProperty("HideAnchorPanel", hideAnchor);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    *chosen = ObjectOf(dialog->property("ResultObject"));
    // A link the dialog made is the dialog's until a page takes it: the
    // page being edited takes it now, before the dialog goes.
    if (*chosen && !(*chosen)->Registered() && !(*chosen)->OwnerInstance())
        *chosen = OwnedByPage(m_form.Editor() ? m_form.Editor()->GetActiveTextBox() : nullptr, *chosen);
    return true;
}

// Kind is passed on to the dialog: this file uses 0 for a new link, 5 for the shopping cart and 2
// for editing an existing one. The result pointer may be null when the caller only edits. True
// means accepted, even when no object came back.
bool TLinkCommands::RunSpecialDialog(int kind, TNXHoggetto* link, TNXHoggetto** result, QWidget* holder)
{
    if (result)
        *result = nullptr;
    auto dialog = DialogFactories::Create(kSpecialLinkDialog, &m_form, m_form.Editor());
    if (!dialog)
        return false;
    dialog->setProperty("Kind", kind);
    dialog->setProperty("EditedObject", ObjectValue(link));
    // A link edited here changes where it is: the page that keeps it is
    // told, also when the dialog changed its target and was then left.
    const QPointer<QWidget> editedFor(holder);
    const std::string before = link ? LinkState(*link) : std::string();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (link && LinkState(*link) != before)
        LinkChangedInPlace(link, editedFor.data());
    if (!accepted)
        return false;
    if (result)
        *result = ObjectOf(dialog->property("ClosedObject"));
    // A link the dialog made is the dialog's until a page takes it (the
    // dialog puts it on a text selection itself, not always on a zone or a
    // picture): the page of the control it is for takes it now, before the
    // dialog goes with it.
    if (result && *result && !(*result)->Registered() && !(*result)->OwnerInstance()) {
        // Callers that make a text link pass no holder. The control is then looked up after the
        // dialog has closed: the selected one first, otherwise the active text box.
        if (!holder && m_form.Editor()) {
            holder = m_form.Editor()->SelectedControl();
            if (!holder)
                holder = m_form.Editor()->GetActiveTextBox();
        }
        *result = OwnedByPage(holder, *result);
    }
    return true;
}

bool TLinkCommands::SelectedZoneOrPicture(TMyyZona*& zone, TMyyImage*& picture)
{
    // Fills both outputs for a zone, the picture then being the one the zone lies on, and only the
    // picture otherwise. A picture in the output therefore does not prove that the picture itself
    // was selected, and callers must test the zone first. Returns false with both null when
    // neither is found.
    zone = nullptr;
    picture = nullptr;
    QWidget* selected = m_form.Editor() ? m_form.Editor()->SelectedControl() : nullptr;
    // Opening a pop-up can take the selection away. The control kept for the zone menu is tried
    // next, and the picture menu only when that gives nothing.
    if (!selected) {
        if (QMenu* menu = m_form.Popup("PopupMenuZona"))
            selected = qobject_cast<QWidget*>(KeptPopupControl(menu));
        if (!selected)
            if (QMenu* menu = m_form.Popup("PopupMenuImmagine"))
                selected = qobject_cast<QWidget*>(KeptPopupControl(menu));
    }
    if ((zone = qobject_cast<TMyyZona*>(selected)))
        picture = zone->Picture();
    else
        picture = qobject_cast<TMyyImage*>(selected);
    return zone || picture;
}

void TLinkCommands::SetZoneOrPictureLink(TMyyZona* zone, TMyyImage* picture, TNXHoggetto* link)
{
    // The zone wins when both are given. A null link passes through OwnedByPage unchanged and so
    // removes the link; in either case the owning picture is marked as changed.
    if (zone) {
        zone->SetLinkObject(OwnedByPage(zone, link));
    } else if (picture) {
        picture->SetLinkObject(OwnedByPage(picture, link));
        m_form.DescribePicture(picture);
    }
    MarkPictureLinkChanged(zone, picture);
}

void TLinkCommands::LinkChangedInPlace(TNXHoggetto* link, QWidget* holder)
{
    // Needed because an edit inside an existing link object sets no link anew on its text, zone or
    // picture. The page is the shown one whose instance owns the link. A link without such an
    // owner falls back to the page around the holder, and the editor and the window are marked in
    // addition.
    TInsiemeCornici* editor = m_form.Editor();
    TNXHpage* page = nullptr;
    if (TNXHtesto* owner = link ? link->OwnerInstance() : nullptr; owner && editor)
        for (TNXHpage* shown : editor->findChildren<TNXHpage*>())
            if (shown->PageInstance() == owner)
                page = shown;
    if (!page)
        page = PageSurfaceOf(holder);
    if (page)
        page->SetModified(true);
    if (editor)
        editor->SetModified(true);
    m_form.SetModified(true);
}

// --- text links -------------------------------------------------------------------------

bool TLinkCommands::DefineTextLink(int kind, QAction* /*sender*/)
{
    // Works as a switch. A selection that has a link loses it, one without gets the link dialog,
    // and a bare caret only edits a special link. The result tells whether the selection's link
    // was set or removed; it is false after an edit, so callers do not flip their buttons then.
    const QPointer<TNXHbox> box = SelectedBox();
    TNXHTextAttributes* text = box ? box->GetTextAttributes() : nullptr;
    if (!text)
        return false;
    bool result = false;
    if (HasSelection(box)) {
        if (text->GetLink()) {
            LinkChosen(nullptr);
            result = true;
        } else {
            TNXHoggetto* chosen = nullptr;
            bool applied = false;
            // LinkChosen acts on whatever is selected at that moment, so the link is dropped if
            // the dialog moved the selection to another box or the box is gone.
            auto apply = [this, &box](TNXHoggetto* object) {
                if (object && box && SelectedBox() == box)
                    LinkChosen(object);
            };
            result = RunLinkDialog(0, kind, nullptr, false, &chosen, apply, &applied);
            // Only for a dialog that did not already apply the link through its callback;
            // otherwise the same link would be set twice.
            if (result && !applied)
                apply(chosen);
        }
        // Adding and removing each change the state once, so a single flip brings the button in
        // line with the selection.
        if (result)
            ToggleLinkButton();
        m_form.DescribeSelection();
    } else {
        TNXHoggetto* link = text->GetLink();
        if (IsSpecial(link))
            EditSpecialLinkNow(link);
        else
            ShowInfo(kSelectFirst);
    }
    return result;
}

// The same switch as DefineTextLink with the special-link dialog, except that a bare caret can
// edit a link of another type too.
bool TLinkCommands::DefineSpecialLink(QAction* sender)
{
    const QPointer<TNXHbox> box = SelectedBox();
    TNXHTextAttributes* text = box ? box->GetTextAttributes() : nullptr;
    if (!text)
        return false;
    bool result = false;
    if (HasSelection(box)) {
        box->setToolTip(QString());
        if (text->GetLink()) {
            LinkChosen(nullptr);
            result = true;
        } else {
            const bool cart = sender && sender->objectName() == QLatin1String("Linktoshoppingcart1");
            TNXHoggetto* made = nullptr;
            result = RunSpecialDialog(cart ? 5 : 0, nullptr, &made);
            // The dialog may have put the link on the selection itself.
            if (result && made && box && SelectedBox() == box && box->GetTextAttributes()->GetLink() == nullptr)
                LinkChosen(made);
        }
        if (result)
            ToggleLinkButton();
        m_form.DescribeSelection();
    } else {
        // The menu handler already holds the command scope, so the Now forms are called; the plain
        // forms would try to open another one inside it.
        TNXHoggetto* link = text->GetLink();
        if (!link)
            ShowInfo(kSelectFirst);
        else if (IsSpecial(link))
            EditSpecialLinkNow(link);
        else
            EditLinkPropertiesNow(link, box);
    }
    return result;
}

void TLinkCommands::LinkChosen(TNXHoggetto* object)
{
    // Null removes the link. Selected text goes first, and only without it is a zone or picture
    // looked for. The focus goes back to the editor whichever way was taken, also when nothing was
    // found to set.
    TNXHbox* box = SelectedBox();
    if (box && HasSelection(box)) {
        if (TNXHTextAttributes* text = box->GetTextAttributes())
            text->SetLink(object ? OwnedByPage(box, object) : nullptr);
    } else {
        TMyyZona* zone = nullptr;
        TMyyImage* picture = nullptr;
        if (SelectedZoneOrPicture(zone, picture))
            SetZoneOrPictureLink(zone, picture, object);
    }
    Refocus();
}

void TLinkCommands::SelfReferringLink(bool keyword)
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    // An exception ends the command quietly. Until the release below, the unique_ptr still frees
    // the new link on the way out.
    try {
        TNXHbox* box = SelectedBox();
        TNXHTextAttributes* text = box ? box->GetTextAttributes() : nullptr;
        if (!text || !HasSelection(box))
            return;
        const std::string selected = text->GetSelectionText();
        if (selected.empty())
            return;
        const TNXHtoHtml& exporter = m_form.mainNXHtoHtml();
        const std::string address = SelfLinkAddress(selected, keyword, exporter.ExpKeys, exporter.ExpTipoExt);
        // The address is cut to its first 127 bytes: one of 130 bytes loses its last three, a
        // shorter one stays whole.
        std::unique_ptr<TNXHoggetto> link = m_form.mainNXHset().CreateLinkObject(address.substr(0, 127));
        // Registration must have worked before ownership is given up. If it did not, the method
        // returns, the link is freed and the text stays unchanged.
        link->Register(-1);
        if (!link->Registered())
            return;
        TNXHoggetto* registered = link.release(); // the book keeps it
        text->SetLink(registered);
    } catch (...) {
    }
}

void TLinkCommands::RemoveTextLink(TNXHbox* box)
{
    if (m_form.HelpViewerMode() || m_form.IsUpdatingControls() || !box)
        return;
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    // Selects the whole link around the caret, because DefineTextLink removes a link only from a
    // selection. -1 means there is no link there, and going on could open the dialog for a new
    // one.
    if (box->SelectLinkAtCaret() == -1)
        return;
    if (m_form.Editor() && m_form.Editor()->SelectedControl() != box)
        m_form.Editor()->SelectControl(box);
    // Checked again because selecting the control may not have made this box the selected one, and
    // DefineTextLink would then work on another text.
    if (SelectedBox() == box)
        DefineTextLink(0, nullptr);
}

// --- pictures and zones ---------------------------------------------------------------------

void TLinkCommands::LinkZoneClick(QAction* sender)
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    if (!SelectedZoneOrPicture(zone, picture))
        return;
    QAction* pictureButton = m_form.Item("LinkImmagine");
    // LinkImmagineClick has already undone the press, so a checked button here means that the
    // picture has a link now, and pressing it takes the link off without a dialog.
    if (!zone && sender && sender == pictureButton && pictureButton->isChecked()) {
        picture->SetLinkObject(nullptr);
        MarkPictureLinkChanged(nullptr, picture);
        m_form.DescribePicture(picture);
        return;
    }
    // The dialog starts on the present target, but a special link is not offered to it and it then
    // opens without one.
    TNXHoggetto* preset = zone ? zone->LinkObject() : picture->LinkObject();
    if (IsSpecial(preset))
        preset = nullptr;
    // The link goes on the zone or picture the command was given on, also
    // when the dialog has moved the editor's selection meanwhile.
    const QPointer<TMyyZona> aliveZone(zone);
    const QPointer<TMyyImage> alivePicture(picture);
    TNXHoggetto* chosen = nullptr;
    bool applied = false;
    // The raw zone pointer serves only to tell which kind of target was meant and is never
    // followed; whether that target still exists is read from the guarded pointers.
    auto apply = [this, zone, &aliveZone, &alivePicture](TNXHoggetto* object) {
        if (!object || (zone ? !aliveZone : !alivePicture))
            return;
        SetZoneOrPictureLink(aliveZone.data(), alivePicture.data(), object);
        Refocus();
    };
    if (RunLinkDialog(0, 0, preset, false, &chosen, apply, &applied) && !applied)
        apply(chosen);
}

void TLinkCommands::LinkImmagineClick(QAction* sender)
{
    if (m_form.IsUpdatingControls())
        return;
    QAction* pictureButton = m_form.Item("LinkImmagine");
    // The press toggled the button: it shows whether the picture has a link.
    if (sender && sender == pictureButton && pictureButton->isCheckable())
        pictureButton->setChecked(!pictureButton->isChecked());
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    if (!SelectedZoneOrPicture(zone, picture) || !picture)
        return;
    // Branches off before a scope is opened, since LinkZoneClick opens its own. A picture within
    // text goes on below: it is selected in its host box and linked as if it were text.
    if (picture->FreeStanding()) {
        LinkZoneClick(sender);
        return;
    }
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    auto* host = qobject_cast<TNXHbox*>(picture->parentWidget());
    TObjectFocusBack focusBack(m_form, picture);
    if (!host || !host->SelectObject(picture))
        return;
    // A true result means the text link was added or removed, so the picture's button flips once
    // to match.
    if (DefineTextLink(0, sender) && pictureButton && pictureButton->isCheckable())
        pictureButton->setChecked(!pictureButton->isChecked());
}

void TLinkCommands::Removelink1Click()
{
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    if (!SelectedZoneOrPicture(zone, picture) || !picture)
        return;
    // A picture that stands free on the page loses its link at once.
    if (picture->FreeStanding()) {
        if (m_form.HelpViewerMode() || !picture->LinkObject())
            return;
        // This scope is opened with kNoDescribe, so the controls are brought up to date by the
        // explicit DescribePicture after the link is gone.
        TCommandScope scope(m_form, TCommandScope::kNoDescribe);
        if (!scope)
            return;
        picture->SetLinkObject(nullptr);
        MarkPictureLinkChanged(nullptr, picture);
        m_form.DescribePicture(picture);
        return;
    }
    // For a picture within text the button stands for its link. The null sender keeps
    // LinkImmagineClick from flipping the button as if pressed, and DefineTextLink then finds the
    // link and removes it.
    QAction* pictureButton = m_form.Item("LinkImmagine");
    if (pictureButton && pictureButton->isChecked())
        LinkImmagineClick(nullptr);
}

void TLinkCommands::RemovelinkZoneClick()
{
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    // SelectedZoneOrPicture also succeeds for a picture alone, hence the separate test for a zone.
    // A zone without a link is left untouched, so its picture is not marked as changed.
    if (m_form.HelpViewerMode() || !SelectedZoneOrPicture(zone, picture) || !zone || !zone->LinkObject())
        return;
    zone->SetLinkObject(nullptr);
    MarkPictureLinkChanged(zone, nullptr);
}

// Edits the special link there is, or makes one when there is none and propertiesOnly is false.
// The answer is kSpecialKept after an edit or when nothing may be made, kSpecialCancelled when the
// dialog for a new link was left, and kSpecialMade when it was accepted. The flag given to apply
// tells a newly made link from an edited one.
int TLinkCommands::EditOrMakeSpecialLink(TNXHoggetto* link, bool propertiesOnly,
                                         const std::function<void(TNXHoggetto*, bool made)>& apply, QWidget* holder)
{
    if (IsSpecial(link)) {
        // The plug-in's own editing is tried first. When it reports not done, because there is no
        // program to run or its dialog was left, the general special-link dialog follows.
        if (IsPlugin(link)) {
            bool done = false;
            const std::string before = LinkState(*link);
            TNXHoggetto* changed = EditPluginLink(link, std::string(), done);
            if (done) {
                // The same object with other contents has changed without being set again, so its
                // page must be told; the comparison with the earlier state avoids marking a page
                // after an edit that altered nothing.
                if (changed == link && LinkState(*link) != before)
                    LinkChangedInPlace(link, holder);
                apply(changed, false);
                return kSpecialKept;
            }
        }
        RunSpecialDialog(2, link, nullptr, holder);
        return kSpecialKept;
    }
    if (propertiesOnly)
        return kSpecialKept;
    TNXHoggetto* made = nullptr;
    if (!RunSpecialDialog(0, nullptr, &made, holder))
        return kSpecialCancelled;
    if (made)
        apply(made, true);
    return kSpecialMade;
}

void TLinkCommands::DefCollSpecZoneClick(QAction* sender)
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    if (!SelectedZoneOrPicture(zone, picture)) {
        ShowInfo("Problem detected #2. (DefCollSpecZoneClick)");
        return;
    }
    // zone and picture are plain pointers that the dialog may outlive. The guarded target goes
    // null with its widget, and the callback below touches them only while it is set.
    const QPointer<QWidget> target = zone ? static_cast<QWidget*>(zone) : picture;
    // The dialog puts a new link on the editor's selected control: the zone
    // whose pop-up menu gave the command is selected again (the menu took
    // the selection away).
    if (zone && m_form.Editor() && m_form.Editor()->SelectedControl() != zone)
        m_form.Editor()->SelectControl(zone);
    TNXHoggetto* link = zone ? zone->LinkObject() : picture->LinkObject();
    // For a properties entry the flag keeps a zone or picture without a special link as it is,
    // instead of making one.
    const bool properties = IsLinkPropertiesEntry(sender);
    EditOrMakeSpecialLink(
        link, properties,
        [&](TNXHoggetto* chosen, bool) {
            if (target)
                SetZoneOrPictureLink(zone, zone ? nullptr : picture, chosen);
        },
        target.data());
}

void TLinkCommands::DefCollSpecImageClick(QAction* sender)
{
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    if (!SelectedZoneOrPicture(zone, picture) || !picture)
        return;
    if (picture->FreeStanding()) {
        // The picture takes over the selection from its zone, as DefCollSpecZoneClick would
        // otherwise find the zone and work on the zone's link. It opens its own scope, which is
        // why none is open here yet.
        if (zone)
            m_form.Editor()->SelectControl(picture);
        DefCollSpecZoneClick(sender);
        return;
    }
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    auto* host = qobject_cast<TNXHbox*>(picture->parentWidget());
    TObjectFocusBack focusBack(m_form, picture);
    if (!host || !host->SelectObject(picture))
        return;
    const QPointer<TMyyImage> alive(picture);
    const QPointer<TNXHbox> aliveHost(host);
    TNXHTextAttributes* text = host->GetTextAttributes();
    const bool properties = IsLinkPropertiesEntry(sender);
    // The link is read from the host's text, where SelectObject has just selected the picture, and
    // not from the picture itself.
    const int outcome = EditOrMakeSpecialLink(text ? text->GetLink() : nullptr, properties,
                                              [&](TNXHoggetto* chosen, bool made) {
        // The dialog may have put a new link on the picture itself.
        if (aliveHost && SelectedBox() == aliveHost && (!made || !aliveHost->GetTextAttributes()->GetLink()))
            LinkChosen(chosen);
    }, host);
    // An edited link leaves the button alone; a new one checks it and a cancelled dialog unchecks
    // it. It is made checkable first because setChecked does nothing on an action that is not.
    if (outcome != kSpecialKept)
        if (QAction* button = m_form.Item("LinkImmagine")) {
            button->setCheckable(true);
            button->setChecked(outcome == kSpecialMade);
        }
    // Setting the link on the text may have replaced the picture's widget, so it is refreshed only
    // if it still exists, and a failure of the refresh does not undo the link.
    try {
        if (alive)
            alive->ApplyObject();
    } catch (...) {
    }
}

bool TLinkCommands::LastAnchorShown() const
{
    // An anchor counts only while the editor shows its marker: with LastAnchorNumber 7, some
    // visual must hold an object of type shortObj, subtype 14, whose Reference is 7. A negative
    // number stands for no anchor.
    const int32_t number = m_form.LastAnchorNumber;
    TInsiemeCornici* editor = m_form.Editor();
    if (number < 0 || !editor)
        return false;
    for (TMyyVisual* visual : editor->findChildren<TMyyVisual*>()) {
        const TNXHoggetto* o = visual->Object();
        if (o && o->Type() == T(TOggettiHel::shortObj) && o->Subtype() == 14
            && o->Rec().Get(RecMarker::Reference) == number)
            return true;
    }
    return false;
}

void TLinkCommands::RefreshAnchorItem()
{
    if (QAction* item = m_form.Item("Definiscicollancora1"))
        item->setEnabled(LastAnchorShown());
}

void TLinkCommands::Definiscicollancora1Click()
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    TMyyZona* zone = nullptr;
    TMyyImage* picture = nullptr;
    if (!SelectedZoneOrPicture(zone, picture) || !zone) {
        ShowInfo("Problem detected #3. (Definiscicollancora1)");
        return;
    }
    // Only an anchor that is there to jump to.
    if (!LastAnchorShown())
        return;
    // The link is built by hand, without a dialog: owner and type first, then InitAsNew, then the
    // fields that point it at the last anchor.
    auto link = std::make_unique<TNXHoggetto>();
    link->SetOwner(&m_form.mainNXHset());
    link->SetType(TOggettiHel::speclink);
    link->InitAsNew();
    TObjectRecord& r = link->Rec();
    r.Set(RecCommand::Kind, 1);
    r.Set(RecCommand::WindowMode, 6);
    r.Set(RecCommand::Target, -1);
    r.Set(RecCommand::Anchor, m_form.LastAnchorNumber);
    // The local pointer is released only after the page has answered with an object. If the zone
    // lies on no page the answer is null, the link is freed here and the zone keeps what it had.
    if (TNXHoggetto* owned = OwnedByPage(zone, link.get())) {
        link.release(); // the page keeps it
        zone->SetLinkObject(owned);
        MarkPictureLinkChanged(zone, nullptr);
    }
}

// --- special and plug-in links ---------------------------------------------------------------

void TLinkCommands::EditSpecialLink(TNXHoggetto* link)
{
    // Entry for the pop-up and menu items that hold no scope yet. A null link or one of another
    // type ends here, before a scope is opened.
    if (!IsSpecial(link))
        return;
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (scope)
        EditSpecialLinkNow(link);
}

void TLinkCommands::EditSpecialLinkNow(TNXHoggetto* link)
{
    if (!IsSpecial(link))
        return;
    const QPointer<TNXHbox> box = SelectedBox();
    if (IsPlugin(link)) {
        bool done = false;
        const std::string before = LinkState(*link);
        TNXHoggetto* changed = EditPluginLink(link, std::string(), done);
        if (done) {
            if (changed == link && LinkState(*link) != before)
                LinkChangedInPlace(link, box.data());
            // A different object has to take the old one's place: the link at the caret is
            // selected whole, so that LinkChosen replaces it over its full length.
            if (changed != link && box && SelectedBox() == box && box->SelectLinkAtCaret() != -1)
                LinkChosen(changed);
            return;
        }
    }
    RunSpecialDialog(2, link, nullptr, box.data());
}

// Runs the plug-in named by the first line of the link's data, or by id when that line is empty.
// done becomes true only after the plug-in dialog was accepted; otherwise the link comes back as
// it was and the callers turn to the general dialog. The result can differ from link, and the
// caller must then set it itself.
TNXHoggetto* TLinkCommands::EditPluginLink(TNXHoggetto* link, const std::string& id, bool& done)
{
    done = false;
    std::string pluginId = link ? FirstLine(*link) : std::string();
    if (pluginId.empty())
        pluginId = id;
    std::string pageFile;
    if (TInsiemeCornici* editor = m_form.Editor())
        if (TNXHoggetto* page = editor->GetMainPageObject())
            pageFile = m_form.mainNXHtoHtml().ObjectFileName(page, 0);
    // The page file stays empty without an editor or a main page. An empty program in the answer
    // means there is nothing to run for this plug-in.
    const TPluginLinkRun run = PluginLinkRun(pluginId, pageFile);
    if (run.program.empty())
        return link;
    // Only the text about the run is shown here and nothing is started. done is still false, so
    // the caller continues with the general dialog.
    if (IsDebugPlugin(run.program)) {
        ShowInfo(DebugPluginText(run));
        return link;
    }
    auto dialog = DialogFactories::Create(kPluginRunDialog, &m_form, m_form.Editor());
    if (!dialog)
        return link;
    QStringList arguments;
    for (const std::string& a : run.arguments)
        arguments << QString::fromStdString(a);
    dialog->setProperty("RunKind", 6);
    dialog->setProperty("PluginProgram", QString::fromStdString(run.program));
    dialog->setProperty("PluginParameters", arguments);
    dialog->setProperty("LinkPluginName", QString::fromStdString(pluginId));
    dialog->setProperty("LinkObject", ObjectValue(link));
    if (dialog->exec() != QDialog::Accepted)
        return link;
    done = true;
    TNXHoggetto* result = ObjectOf(dialog->property("LinkObject"));
    // A link the dialog made is the dialog's until a page takes it: the
    // page being edited takes it now, before the dialog goes.
    if (result && result != link && !result->Registered() && !result->OwnerInstance())
        result = OwnedByPage(m_form.Editor() ? m_form.Editor()->GetActiveTextBox() : nullptr, result);
    // A dialog that answers no object counts as having kept the old link, so an accepted edit
    // never clears it by accident.
    return result ? result : link;
}

void TLinkCommands::EditLinkProperties(TNXHoggetto* link, TNXHbox* box)
{
    if (!link)
        return;
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (scope)
        EditLinkPropertiesNow(link, box);
}

void TLinkCommands::EditLinkPropertiesNow(TNXHoggetto* link, TNXHbox* box)
{
    if (!link)
        return;
    const QPointer<TNXHbox> alive(box);
    bool everywhere = false;
    // A link to a page of type testoHtml skips the question and is always edited at this place
    // only. For the others the choice is preset to 1; an answer of 0 means this place, any other
    // value means everywhere.
    if (link->Type() != T(TOggettiHel::testoHtml)) {
        auto question = DialogFactories::Create(kEditScopeDialog, &m_form, m_form.Editor());
        if (!question)
            return;
        question->setProperty("RGtipoM", 1);
        if (question->exec() != QDialog::Accepted)
            return;
        everywhere = question->property("RGtipoM").toInt() != 0;
    }
    if (everywhere) {
        TInsiemeCornici* editor = m_form.Editor();
        if (editor) {
            const int32_t page = editor->MainPageNumber();
            editor->SetMainPageNumber(-1);
            editor->SetMainPageNumber(page);
        }
        auto album = DialogFactories::Create(kAlbumDialog, &m_form, m_form.Editor());
        if (!album)
            return;
        const uint8_t type = link->Type();
        // The album opens on the tab for the link's type: 4 for internetLink, 1 for genLink, 3 for
        // the rest.
        album->setProperty("TabControl1", type == T(TOggettiHel::internetLink) ? 4 : type == T(TOggettiHel::genLink) ? 1 : 3);
        album->setProperty("InitialObject", ObjectValue(link));
        album->exec();
        return;
    }
    if (!alive)
        return;
    // Selects the link's whole text, so that the new link later covers all of it, and gives the id
    // it has there. The box may have gone while the question was open, hence the check above.
    const int32_t id = alive->SelectLinkAtCaret();
    if (id == -1)
        return;
    // The id is resolved by the page, since it may be one of that page's own. Only a box without a
    // page falls back to the link passed in.
    TNXHoggetto* target = alive->Page() ? alive->Page()->ResolveId(id) : link;
    TNXHoggetto* chosen = nullptr;
    // No apply is passed, so the link is set after the dialog has closed. The box is selected
    // again first because LinkChosen works on the selected one.
    if (RunLinkDialog(2, 0, target, true, &chosen) && chosen && alive) {
        if (m_form.Editor() && m_form.Editor()->SelectedControl() != alive)
            m_form.Editor()->SelectControl(alive);
        LinkChosen(chosen);
    }
}

// --- following -----------------------------------------------------------------------------------

void TLinkCommands::FollowPopupLink(bool special)
{
    TReminderPause pause(m_form.SaveReminderAllowed);
    auto* box = qobject_cast<TNXHbox*>(PopupBox(special ? "PopupSpecLink" : "PopupGenLink"));
    TNXHoggetto* link = m_form.Editor() ? m_form.Editor()->PopupLinkObject : nullptr;
    if (!box || !link)
        return;
    // A special link is followed by its page-local id when it has one: LocalId 5 gives 5, LocalId
    // -1 gives GetId. A general link uses GetId in either case.
    box->FollowLinkId(special && link->LocalId() != -1 ? link->LocalId() : link->GetId());
}

void TLinkCommands::FollowLinkAtCaret()
{
    if (m_form.HelpViewerMode() || m_form.IsUpdatingControls())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    try {
        // The text box that holds the link is its source: the link's
        // target is named as its page sees it (a special link's target
        // may be an id of that page's own), which the page view alone
        // cannot resolve.
        TNXHTextAttributes* text = TextAttributes();
        TNXHbox* box = SelectedBox();
        if (TNXHoggetto* link = text ? text->GetLink() : nullptr)
            m_form.EditorDoLink(&m_form, box ? static_cast<QObject*>(box) : m_form.Editor(), link);
    } catch (...) {
    }
    // Reached after an exception too, so a failed jump still gives the focus back to the editor.
    Refocus();
}
