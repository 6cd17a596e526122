/*
 * Carries out the main window's commands on pictures, click zones, tables, form fields and buttons
 * of the page. The constructor ties item names to handlers; a handler finds its target through the
 * editor's selection or the control a popup was opened on, then calls the control directly or runs
 * a modal dialog that gets the target as dynamic properties. The control kept for a popup is
 * shared state: a lookup that forgets it can succeed only once, so handlers that need it twice
 * peek first and consume last. RefreshItems runs before the menus open and must leave that control
 * in place.
 */
#include "authoring/uObjectCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uFileDialogs.h"
#include "authoring/uPopupMenus.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_files.h"
#include "pageview/uNXHpag.h"
#include "book/uNXHoggetto.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QVariant>

namespace {

// These names are lookup keys: the same string finds the QMenu to hook in the constructor and the
// control kept for that popup in PopupControl.
const char* const kPicturePopup = "PopupMenuImmagine";
const char* const kZonePopup = "PopupMenuZona";
const char* const kTablePopup = "PopupMenuTabella";
const char* const kInputPopup = "PopupMenuInput";
const char* const kButtonPopup = "PopupMenuButton";
const char* const kPlainPopup = "PopupMenuSemplice";

// The variant holds a plain QObject*, not the concrete class, so a dialog reads it back as
// QObject* and casts. A null control is stored as a null pointer, which is how the table dialogs
// learn that no cell is selected.
QVariant ControlValue(QObject* control) { return QVariant::fromValue(control); }

// The object control that a control stands in: itself, or the object
// control that hosts a standard control (edit, memo, list, button).
TMyyVisual* VisualOf(QObject* control)
{
    if (auto* visual = qobject_cast<TMyyVisual*>(control))
        return visual;
    // Only the direct parent is looked at. A standard control nested one level deeper inside an
    // object control yields null.
    if (auto* widget = qobject_cast<QWidget*>(control))
        return qobject_cast<TMyyVisual*>(widget->parentWidget());
    return nullptr;
}

// A table, or the table whose cell a text box is.
bool TableOf(QObject* control, TMyyTable*& table, TNXHbox*& cell)
{
    // The two output references are written only on success, so a caller that reads them after a
    // false result must have set them beforehand.
    if (auto* t = qobject_cast<TMyyTable*>(control)) {
        table = t;
        cell = nullptr;
        return true;
    }
    if (auto* box = qobject_cast<TNXHbox*>(control)) {
        auto* t = qobject_cast<TMyyTable*>(box->parentWidget());
        int row = 0, col = 0;
        // Being a child of the table is not enough: FindCell has to confirm that the box is one of
        // its cells. The row and column it reports are not used here.
        if (t && t->FindCell(box, row, col)) {
            table = t;
            cell = box;
            return true;
        }
    }
    return false;
}

} // namespace

// Several items share one handler, since the same command sits in a menu, a toolbar and popups
// under different names. Items tied with ConnectDialog also name the dialog their command needs.
TObjectCommands::TObjectCommands(TMainForm& form) : TCommandGroup(form)
{
    // --- pictures and zones
    Connect({"Img50perc", "N501"}, [this](QAction*) { ScalePicture(50); });
    Connect({"Img100perc", "N1001"}, [this](QAction*) { ScalePicture(100); });
    Connect({"AddClickZone", "Aggiungizona1", "NuovaZona1", "AggiungiZona2"}, [this](QAction*) { AddClickZone(); });
    Connect({"CancelClickZone"}, [this](QAction*) { DeleteClickZone(); });
    Connect({"SecondoPiano", "Sfondo1", "Sfondo2"}, [this](QAction*) { Restack(false); });
    Connect({"PrimoPiano", "PrimoPiano1", "Primopiano2"}, [this](QAction*) { Restack(true); });
    ConnectDialog({"ImageProp", "ProprietaImmag1", "ProprietImmag1", "Rollover1"}, "TFPropImm",
                  [this](QAction* item) { PictureProperties(item); });
    ConnectDialog({"BEditImage", "Edita1", "Edita2"}, "TFeditImg", [this](QAction*) { EditPicture(); });
    Connect({"Segui1", "Seguicollegamento2"}, [this](QAction*) { FollowPictureLink(); });
    Connect({"SeguiCollZone"}, [this](QAction*) { FollowZoneLink(); });
    Connect({"Saveas1"}, [this](QAction*) { SavePictureFile(); });

    // --- tables
    ConnectDialog({"TableProp", "Propriet1", "ProprietaTabella"}, "TFtabelle", [this](QAction*) { TableProperties(); });
    Connect({"Selezionatabella1", "Selezionatabella2"}, [this](QAction*) { SelectTable(); });
    Connect({"AddCol", "Aggiungicolonna1", "Aggiungicolonna2"},
            [this](QAction*) { TableCommand(&TMyyTable::InsertColumnAtCell); });
    Connect({"AddRow", "Aggiungiriga1", "Aggiungiriga2"}, [this](QAction*) { TableCommand(&TMyyTable::InsertRowAtCell); });
    Connect({"CancRiga", "Eliminariga1", "Eliminariga2"}, [this](QAction*) { TableCommand(&TMyyTable::DeleteRowOfCell); });
    Connect({"CancColonna", "Eliminacolonna1", "Eliminacolonna2"},
            [this](QAction*) { TableCommand(&TMyyTable::DeleteColumnOfCell); });
    ConnectDialog({"BaggInTab", "Aggiungi1", "Aggiungi3"}, "TFaggInTab", [this](QAction*) { AddRowsOrColumns(); });

    // --- form fields, buttons and the other objects
    Connect({"ProprietaOggettoIn"}, [this](QAction*) { ObjectProperties(kInputPopup); });
    Connect({"ProprietaBottoni", "ProprietaBottoni1"}, [this](QAction*) { ObjectProperties(kButtonPopup); });
    Connect({"ProprietaSemplice", "Propriet2"}, [this](QAction*) { ObjectProperties(kPlainPopup); });
    Connect({"SeguicollegamentoBtn", "SeguicollegamentoBtn1"}, [this](QAction*) { FollowButtonLink(); });
    // The editor has to exist by the time this object is built, as the properties callback is
    // installed only here.
    if (TInsiemeCornici* editor = m_form.Editor())
        editor->OnProperties = [this](QObject* sender, QObject* control) { EditorProperties(sender, control); };

    // The enabled state depends on the control under the popup, so it is worked out again just
    // before each of these menus appears. A name without a menu is passed over.
    for (const char* name : {kPicturePopup, kZonePopup, kTablePopup, kInputPopup, kButtonPopup})
        if (QMenu* popup = m_form.Popup(name))
            connect(popup, &QMenu::aboutToShow, this, [this] { RefreshItems(); });
    for (const char* name : {"Immagine2", "Tabella2", "Oggetto1"})
        if (QMenu* menu = m_form.Menu(name))
            connect(menu, &QMenu::aboutToShow, this, [this] { RefreshItems(); });
    RefreshItems();
}

void TObjectCommands::RefreshItems()
{
    // Items that depend on a registered dialog are handled by the base class; the form-field item
    // below also depends on the type of its target.
    RefreshDialogItems(true);
    // The properties of the object under the form-field popup.
    if (QAction* item = m_form.Item("ProprietaOggettoIn")) {
        // The popup's control is read without forgetting it, because this runs while the popup
        // opens and the command chosen from it still needs the control.
        TMyyVisual* visual = VisualOf(PopupControl(kInputPopup, false));
        if (!visual)
            visual = qobject_cast<TMyyVisual*>(m_form.Editor() ? m_form.Editor()->SelectedControl() : nullptr);
        TNXHoggetto* object = visual ? visual->Object() : nullptr;
        const std::string dialog = object ? PropertiesDialog(*object) : std::string();
        // Type 13 is enabled although it has no dialog, because its command answers with a
        // message. Otherwise a dialog must both exist for the type and be registered: type 24
        // needs "TFmultimedia" in the registry, while a type for which PropertiesDialog returns an
        // empty name leaves the item disabled.
        item->setEnabled(object && (object->Type() == 13 || (!dialog.empty() && DialogFactories::Registered(dialog))));
    }
}

// True means that the window is not in help viewer mode and that an editor exists. Handlers that
// pass this test use Editor() afterwards without checking it again.
bool TObjectCommands::Idle() const { return !m_form.HelpViewerMode() && m_form.Editor(); }

// With forget set, the popup gives up its control once it is returned, so the next lookup finds
// nothing. Pass false when the same command will look the control up again.
QObject* TObjectCommands::PopupControl(const char* popup, bool forget)
{
    return KeptPopupControl(m_form.Popup(popup), forget);
}

// --- targets -----------------------------------------------------------------

TMyyImage* TObjectCommands::PictureTarget()
{
    if (!m_form.Editor())
        return nullptr;
    QWidget* selected = m_form.Editor()->SelectedControl();
    // The popup counts only when nothing is selected. If another kind of control is selected the
    // result is null, even when the popup was opened on a picture.
    if (!selected)
        return qobject_cast<TMyyImage*>(PopupControl(kPicturePopup, false));
    if (auto* zone = qobject_cast<TMyyZona*>(selected))
        return zone->Picture();
    return qobject_cast<TMyyImage*>(selected);
}

bool TObjectCommands::GetSelectedTable(TMyyTable*& table, TNXHbox*& cell)
{
    // TableOf leaves its outputs alone when it fails, so they are cleared first and callers see
    // null for both after a false result.
    table = nullptr;
    cell = nullptr;
    if (!m_form.Editor())
        return false;
    if (TableOf(m_form.Editor()->SelectedControl(), table, cell))
        return true;
    // This lookup consumes the popup's control. With no table selected, a second call within the
    // same command would return false, so handlers call this method once and keep the results.
    return TableOf(PopupControl(kTablePopup, true), table, cell);
}

TNXHoggetto* TObjectCommands::PopupObject(const char* popup)
{
    QObject* control = PopupControl(popup, true);
    // The fallback accepts only an object control that is itself selected; the step from a hosted
    // control to its parent happens in VisualOf below and serves the popup's control.
    if (!control && m_form.Editor())
        control = qobject_cast<TMyyVisual*>(m_form.Editor()->SelectedControl());
    TMyyVisual* visual = VisualOf(control);
    return visual ? visual->Object() : nullptr;
}

// --- pictures and zones ------------------------------------------------------

void TObjectCommands::ScalePicture(int percent)
{
    if (!Idle())
        return;
    if (TMyyImage* picture = PictureTarget())
        picture->ScaleToPercent(percent);
}

void TObjectCommands::AddClickZone()
{
    if (!Idle())
        return;
    // The pause is tied to this scope and ends on every way out of the method, exceptions
    // included.
    TReminderPause pause(m_form.SaveReminderAllowed);
    QWidget* selected = m_form.Editor()->SelectedControl();
    TMyyImage* picture = nullptr;
    if (auto* zone = qobject_cast<TMyyZona*>(selected))
        picture = zone->Picture();
    else
        picture = qobject_cast<TMyyImage*>(selected);
    if (picture)
        picture->AddZone();
    if (selected)
        ZoneAddedMark = true;
}

void TObjectCommands::DeleteClickZone()
{
    if (!Idle())
        return;
    if (auto* zone = qobject_cast<TMyyZona*>(m_form.Editor()->SelectedControl()))
        zone->Picture()->DeleteSelectedZone();
}

void TObjectCommands::Restack(bool toFront)
{
    if (!Idle())
        return;
    // Only the selection decides here; the picture popup's control is not consulted, unlike in
    // ScalePicture.
    QWidget* selected = m_form.Editor()->SelectedControl();
    if (auto* zone = qobject_cast<TMyyZona*>(selected)) {
        toFront ? zone->BringToForeground() : zone->SendToBackground();
    } else if (auto* picture = qobject_cast<TMyyImage*>(selected)) {
        toFront ? picture->BringToForeground() : picture->SendToBackground();
    }
}

void TObjectCommands::PictureProperties(QAction* item)
{
    // A true result from CheckResources stops the command before any dialog is made. The dialog
    // commands in this class share this test.
    if (!Idle() || CheckResources(true))
        return;
    TMyyImage* picture = PictureTarget();
    if (!picture || !picture->Object())
        return;
    auto dialog = DialogFactories::Create("TFPropImm", &m_form, m_form.Editor());
    if (!dialog)
        return;
    // exec() runs an event loop of its own in which the picture may be deleted, so later steps go
    // through this guarded pointer, which turns null in that case.
    const QPointer<TMyyImage> alive(picture);
    dialog->setProperty("Control", ControlValue(picture));
    dialog->setProperty("Object", ObjectValue(picture->Object()));
    // Several items open this dialog through the same handler; only the one named "Rollover1" sets
    // the flag, and a null item counts as false.
    dialog->setProperty("Rollover", item && item->objectName() == QLatin1String("Rollover1"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    dialog.reset();
    // The picture is made visible after a cancelled dialog too, so this does not depend on the
    // result.
    if (alive)
        alive->setVisible(true);
    // The status bar and the commands describe the selection as the dialog
    // left it (its size, its link).
    if (accepted && alive && m_form.Editor())
        if (QWidget* selected = m_form.Editor()->SelectedControl())
            m_form.Editor()->SelectControl(selected);
    Refocus();
}

void TObjectCommands::EditPicture()
{
    if (!Idle() || CheckResources(true))
        return;
    TMyyImage* picture = PictureTarget();
    if (!picture || !picture->Object())
        return;
    auto dialog = DialogFactories::Create("TFeditImg", &m_form, m_form.Editor());
    if (!dialog)
        return;
    dialog->setProperty("Control", ControlValue(picture));
    dialog->setProperty("Object", ObjectValue(picture->Object()));
    dialog->exec();
    dialog.reset();
    Refocus();
}

void TObjectCommands::FollowPictureLink()
{
    // There is no Idle test, so links can also be followed in help viewer mode. The order is the
    // reverse of PictureTarget: the popup's picture comes first and is forgotten, and the
    // selection is only the fallback.
    TReminderPause pause(m_form.SaveReminderAllowed);
    auto* picture = qobject_cast<TMyyImage*>(PopupControl(kPicturePopup, true));
    if (!picture && m_form.Editor())
        picture = qobject_cast<TMyyImage*>(m_form.Editor()->SelectedControl());
    if (picture)
        picture->FollowLink();
}

void TObjectCommands::FollowZoneLink()
{
    // Uses the same order as FollowPictureLink: popup first, then selection. A selected picture
    // does not count here, only a zone.
    auto* zone = qobject_cast<TMyyZona*>(PopupControl(kZonePopup, true));
    if (!zone && m_form.Editor())
        zone = qobject_cast<TMyyZona*>(m_form.Editor()->SelectedControl());
    if (zone)
        zone->FollowLink();
}

// --- tables ----------------------------------------------------------------------

void TObjectCommands::TableProperties()
{
    if (!Idle() || CheckResources(true))
        return;
    TMyyTable* table = nullptr;
    TNXHbox* cell = nullptr;
    if (GetSelectedTable(table, cell)) {
        TReminderPause pause(m_form.SaveReminderAllowed);
        // The dialog lives only inside this if statement, so it is destroyed before the focus goes
        // back to the editor below. The refocus also happens when no table was found.
        if (auto dialog = DialogFactories::Create("TFtabelle", &m_form, m_form.Editor())) {
            dialog->setProperty("Table", ControlValue(table));
            dialog->setProperty("Object", ObjectValue(table->TableObject()));
            dialog->setProperty("Cell", ControlValue(cell));
            dialog->exec();
        }
    }
    Refocus();
}

void TObjectCommands::SelectTable()
{
    TMyyTable* table = nullptr;
    TNXHbox* cell = nullptr;
    if (!GetSelectedTable(table, cell))
        return;
    // The selection is made by the text box that directly contains the table; with a parent of
    // another kind nothing happens.
    if (auto* host = qobject_cast<TNXHbox*>(table->parentWidget()))
        host->SelectObject(table);
}

// The four row and column commands differ only in the member function passed in. They need a cell
// as their reference point, so with the whole table selected cell is null and nothing is done.
void TObjectCommands::TableCommand(void (TMyyTable::*command)(TNXHbox*))
{
    if (!Idle())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    TMyyTable* table = nullptr;
    TNXHbox* cell = nullptr;
    if (GetSelectedTable(table, cell) && cell)
        (table->*command)(cell);
}

void TObjectCommands::AddRowsOrColumns()
{
    if (!Idle() || CheckResources(true))
        return;
    TMyyTable* table = nullptr;
    TNXHbox* cell = nullptr;
    if (!GetSelectedTable(table, cell))
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    auto dialog = DialogFactories::Create("TFaggInTab", &m_form, m_form.Editor());
    if (!dialog)
        return;
    // The dialog runs its own event loop, during which table or cell may disappear. A lost table
    // ends the command; a lost cell only means that the last row and column serve as the
    // reference.
    const QPointer<TMyyTable> alive(table);
    const QPointer<TNXHbox> aliveCell(cell);
    dialog->setProperty("Table", ControlValue(table));
    dialog->setProperty("Object", ObjectValue(table->TableObject()));
    dialog->setProperty("Cell", ControlValue(cell));
    if (dialog->exec() != QDialog::Accepted || !alive)
        return;
    // With the table itself selected the count starts after its last row
    // or column.
    int row = table->GetRowCount() - 1, col = table->GetColCount() - 1;
    // FindCell overwrites row and col with the position of the cell. If the cell is in row 1 of a
    // table with 4 rows, row changes from 3 to 1.
    if (aliveCell)
        table->FindCell(aliveCell, row, col);
    const int kind = dialog->property("RGtipo").toInt();
    const int after = dialog->property("RGposiz").toInt();
    const int count = dialog->property("Enum").toInt();
    // The position answer is added to the reference index. With row 1, an RGposiz of 0 inserts at
    // index 1, before that row, and 1 inserts at index 2, after it. With the whole table of 4 rows
    // selected, 1 gives index 4, the end.
    if (kind == 0)
        table->InsertRows(row + after, count);
    else
        table->InsertColumns(col + after, count);
}

// --- form fields, buttons and other objects ----------------------------------------

std::string TObjectCommands::PropertiesDialog(const TNXHoggetto& object)
{
    const int type = object.Type(), subtype = object.Subtype();
    // The subtype matters only for type 11: subtype 12 gives "TFcommenti", 14 gives "TFancora",
    // and 15 falls through to the empty name that callers take as no dialog.
    if (type == 11 && subtype >= 10 && subtype <= 13)
        return "TFcommenti";
    if (type == 11 && subtype == 14)
        return "TFancora";
    if (type == 24)
        return "TFmultimedia";
    return {};
}

void TObjectCommands::EditObjectProperties(TNXHoggetto* object, QObject* control)
{
    if (m_form.HelpViewerMode() || !object || CheckResources(true))
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    // Type 13 is tested before the dialog lookup because PropertiesDialog returns an empty name
    // for it, and the user would otherwise get no answer.
    if (object->Type() == 13) {
        ShowInfo("Esta versión no apoya componentes locales de DB.");
    } else if (const std::string name = PropertiesDialog(*object); !name.empty()) {
        if (auto dialog = DialogFactories::Create(name, &m_form, m_form.Editor())) {
            // The control may be deleted while the dialog is open, so the update after it goes
            // through a guarded pointer.
            const QPointer<QObject> alive(control);
            dialog->setProperty("Control", ControlValue(control));
            dialog->setProperty("Object", ObjectValue(object));
            dialog->setProperty("EditedObject", ObjectValue(object));
            const int result = dialog->exec();
            dialog.reset();
            // A changed anchor shows its new number at once.
            if (result == QDialog::Accepted && object->Type() == 11 && object->Subtype() == 14)
                if (auto* visual = qobject_cast<TMyyVisual*>(alive.data()))
                    visual->ApplyObject();
        }
    }
    Refocus();
}

void TObjectCommands::ObjectProperties(const char* popup)
{
    if (m_form.HelpViewerMode())
        return;
    // Peek first: PopupObject below forgets the popup's control, so fetching the control
    // afterwards would miss it and fall back to the selection.
    QObject* control = PopupControl(popup, false);
    if (!control && m_form.Editor())
        control = m_form.Editor()->SelectedControl();
    TMyyVisual* visual = VisualOf(control);
    EditObjectProperties(PopupObject(popup), visual);
}

void TObjectCommands::FollowButtonLink()
{
    TReminderPause pause(m_form.SaveReminderAllowed);
    // The button is fetched without forgetting the popup's control, and PopupObject then consumes
    // it. The link is followed only if the control is a button and its object has type 22.
    QObject* control = PopupControl(kButtonPopup, false);
    if (!control && m_form.Editor())
        control = m_form.Editor()->SelectedControl();
    auto* button = qobject_cast<TMyyButton*>(VisualOf(control));
    TNXHoggetto* object = PopupObject(kButtonPopup);
    if (button && object && object->Type() == 22)
        button->FollowLink();
}

void TObjectCommands::EditorProperties(QObject*, QObject* control)
{
    // A double click can reach this in a read-only editor, where no menu item stands in between,
    // so that state is tested here as well.
    if (m_form.HelpViewerMode() || !m_form.Editor() || m_form.Editor()->ReadOnly())
        return;
    TMyyVisual* visual = VisualOf(control);
    EditObjectProperties(visual ? visual->Object() : nullptr, visual);
}

// --- saving the picture file -----------------------------------------------------------

void TObjectCommands::SavePictureFile()
{
    TMyyImage* picture = PictureTarget();
    TNXHoggetto* object = picture ? picture->Object() : nullptr;
    // The picture's object does not hold the file itself; the image data and its file name belong
    // to its auxiliary object. Without one there is nothing to save.
    TNXHoggetto* image = object ? object->GetAuxObject() : nullptr;
    if (!image)
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    std::string name = image->GetFileName();
    // Both separators are accepted, so "pics\cat.jpg" and "pics/cat.jpg" both become "cat.jpg".
    // The dialog then proposes a bare name instead of an old folder.
    if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos)
        name.erase(0, slash + 1);
    TFileDialogRequest request;
    request.save = true;
    request.fileName = name;
    // The search runs on the bare name, so a dot in a folder name cannot be mistaken for an
    // extension. "cat.jpg" gives "jpg"; a name without a dot leaves the default extension unset.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        request.defaultExt = name.substr(dot + 1);
    // The two hex escapes are the UTF-8 bytes of an accented a. The second one ends there only
    // because the next letter, g, is not a hex digit.
    request.filter = "Im\xC3\xA1genes|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.wmf;*.emf|Todos los archivos|*.*";
    request.overwritePrompt = true;
    const TFileDialogAnswer answer = RunFileDialog(request);
    // A cancelled dialog or an empty name passes silently; only a write that was tried and failed
    // is reported.
    if (answer.ok && !answer.fileName.empty() && !image->SaveDataToFile(answer.fileName))
        ShowError("No se puede escribir el archivo " + answer.fileName);
    Refocus();
}

// --- the page of the selection -------------------------------------------------------------

TNXHpage* TObjectCommands::GetSelectionPageSurface()
{
    // This is the control of whichever popup opened last, and it is read without being forgotten.
    QObject* control = m_form.LastPopupControl.data();
    if (!control && m_form.Editor())
        control = m_form.Editor()->SelectedControl();
    if (!control)
        return nullptr;
    QWidget* from = nullptr;
    if (auto* zone = qobject_cast<TMyyZona*>(control))
        from = zone->Picture();
    else if (qobject_cast<TNXHbox*>(control) || qobject_cast<TMyyVisual*>(control))
        from = static_cast<QWidget*>(control);
    else
        return LastPageSurface.data();
    // The walk starts at the control itself and climbs the parents until it meets a page surface.
    // The result is remembered even when it is null, so a failed walk also clears the surface kept
    // for controls of other kinds.
    TNXHpage* found = nullptr;
    for (QWidget* w = from; w && !found; w = w->parentWidget())
        found = qobject_cast<TNXHpage*>(w);
    LastPageSurface = found;
    return found;
}

TNXHtesto* TObjectCommands::GetSelectionPageObject()
{
    // The override wins over any selection, so whoever sets it has to clear it again for the
    // commands to follow the selection.
    if (PageObjectOverride)
        return PageObjectOverride;
    TNXHpage* page = GetSelectionPageSurface();
    if (!page)
        return nullptr;
    // The copy the view shows is preferred to the stored page, because edits not yet stored are
    // only in the copy.
    return page->PageInstance() ? page->PageInstance() : page->StoredPage();
}
