/*
 * Switches the main window between editing and preview. The four checkable actions lead to
 * handlers that first bring the related check marks into agreement; entering editing may then ask
 * for the book's password. ApplyMode does the actual change: it shows or hides the actions of the
 * table, swaps the toolbars and status bar, and sets the page view's read-only state. Check marks
 * set from code do not start the handlers again, because these listen to triggered, which
 * setChecked does not emit.
 */
#include "authoring/uEditModeCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uObjectCommands.h"
#include "authoring/uPageCommands.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/DialogsNew.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uMsgDir.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

namespace {

using S = TEditModeShow;

// Each row ties an action name to a visibility rule that ShowItemsFor applies on every mode
// change. A name the window does not have is skipped there, so a misspelt row has no effect and
// gives no error. An action missing from this table keeps its visibility in both modes, apart from
// the separator handled separately.
const TEditModeItem kEditModeItems[] = {
    // toolbar buttons
    {"NewButton", S::Editing}, {"BFileExport", S::Editing}, {"BEbook", S::Editing}, {"BfileSave", S::Editing},
    // File menu
    {"FileSaveItem", S::Editing}, {"SaveSFXebook1", S::Editing}, {"SaveMobiEpub1", S::Editing},
    {"Esporta1", S::Editing}, {"Newebookimportingdocrtf1", S::Editing}, {"FileSaveAsItem", S::Editing},
    {"Salvacomemodello1", S::Editing}, {"Importa1", S::Editing}, {"Listapagine1", S::Editing},
    {"Nuovapagina2", S::Editing}, {"N6", S::Editing},
    // Edit menu
    {"EditCutItem", S::Editing}, {"EditPasteItem", S::Editing}, {"EditUndoItem", S::Editing},
    {"EditSep", S::Editing}, {"Incollapaginada1", S::Editing}, {"Pastefromtemplate1", S::Editing},
    // Search, insert, format and tools menus
    {"CercaSostituisci2", S::Editing}, {"Inserisci1", S::Editing}, {"Formato1", S::Editing},
    {"Opzioni1", S::Editing}, {"Collegamentospecialevelocea1", S::Editing},
    // Hypertext menu
    {"Proprietaipertesto1", S::Editing}, {"Passwords1", S::Editing}, {"N29", S::Editing},
    {"Mostracornici1", S::Editing}, {"Pagina11", S::Editing}, {"Pagina12", S::Editing},
    {"Vaiapagina1", S::Editing}, {"Paginedellipertesto1", S::Editing}, {"Albumimmaginiefiles1", S::Editing},
    {"Ordinepredefinitopagine1", S::Editing}, {"Slides1", S::Editing}, {"Parolechiave1", S::Editing},
    {"Ricercheipertestualiecancellazioni1", S::Editing}, {"Diagrammadeicollegamenti1", S::Editing},
    {"Cancellapagine1", S::Editing}, {"Ricaricapagina1", S::Preview},
    // context menus: pages and frames
    {"Proprietpagina1", S::Editing}, {"Editacornicedasola1", S::Editing}, {"PscegliPag1", S::Editing},
    {"N7", S::Editing}, {"SalvaDispCornici", S::Editing}, {"Caricadisposizionecornici1", S::Editing},
    {"N9", S::Editing}, {"ProprietPagina2", S::Editing}, {"Inserisci2", S::Editing}, {"N44", S::Editing},
    {"N48", S::Editing}, {"Caricadisposizionecornici2", S::Editing},
    {"Collegamentospecialevelocea5", S::Editing},
    // pictures
    {"ProprietImmag1", S::Editing}, {"N10", S::Editing}, {"Edita1", S::Editing}, {"Rollover1", S::Editing},
    {"PluginImg2", S::Editing}, {"N45", S::Editing}, {"AggiungiZona2", S::Editing},
    {"DefCollImage", S::Editing}, {"DefCollSpecImage", S::Editing}, {"Img50perc", S::Editing},
    {"Img100perc", S::Editing},
    // tables
    {"ProprietaTabella", S::Editing}, {"Selezionatabella1", S::Editing}, {"N46", S::Editing},
    {"N42", S::Editing}, {"Colonne1", S::Editing}, {"Righe1", S::Editing}, {"Aggiungi1", S::Editing},
    {"Proprietpagina4", S::Editing},
    // other objects
    {"ProprietaOggettoIn", S::Editing}, {"N66", S::Editing}, {"ProprietaSemplice", S::Editing},
    {"n68", S::Editing}, {"ProprietaFloating", S::Editing}, {"EditaFloating", S::Editing},
    {"N18", S::Editing}, {"ProprietaBottoni", S::Editing}, {"Vaiapaginariferita1", S::Editing},
    {"Vaiapaginariferita2", S::Editing},
    // paste and cut in the context menus
    {"Incolla1", S::Editing}, {"Incolla2", S::Editing}, {"Incolla3", S::Editing}, {"Incolla4", S::Editing},
    {"Incolla6", S::Editing}, {"Incolla11", S::Editing}, {"Incolla12", S::Editing},
    {"Taglia1", S::Editing}, {"Taglia2", S::Editing}, {"Taglia3", S::Editing}, {"Taglia4", S::Editing},
    {"Taglia5", S::Editing}, {"Taglia6", S::Editing}, {"Taglia8", S::Editing}, {"Taglia10", S::Editing},
    {"Taglia11", S::Editing}, {"Taglia12", S::Editing}, {"Taglia9", S::Never},
    // the object menus
    {"Immagine2", S::HideInPreview}, {"Bottone2", S::HideInPreview}, {"Tabella2", S::HideInPreview},
    {"Cornicelibera1", S::HideInPreview}, {"Oggetto1", S::HideInPreview},
};

} // namespace

// The array is static: the pointer stays valid for the whole run and must not be freed. The count
// is derived from the array's size, so new rows need no other change.
const TEditModeItem* EditModeItems(std::size_t& count)
{
    count = sizeof(kEditModeItems) / sizeof(kEditModeItems[0]);
    return kEditModeItems;
}

TEditModeCommands::TEditModeCommands(TMainForm& form) : TCommandGroup(form)
{
    // Must be checkable before the first click, since the handlers read the check mark as the mode
    // asked for. Qt toggles a checkable action before it emits triggered, so they see the new
    // state.
    for (const char* name : {"EditButton", "Sololettura1", "BDBloc", "Vediquery1"})
        if (QAction* item = m_form.Item(name))
            item->setCheckable(true);
    if (QAction* f11 = m_form.Item("Sololettura1"))
        f11->setShortcut(QKeySequence(Qt::Key_F11));
    Connect({"EditButton"}, [this](QAction* item) { EditButtonClick(item); });
    Connect({"Sololettura1"}, [this](QAction*) { Sololettura1Click(); });
    Connect({"Vediquery1"}, [this](QAction*) { Vediquery1Click(); });
    Connect({"BDBloc"}, [this](QAction*) { BDBlocClick(); });
}

bool TEditModeCommands::PasswordMatches(const std::string& digest, const std::string& text)
{
    // An empty digest or a single dot means that no password is set, and any text matches.
    if (digest.empty() || digest == ".")
        return true;
    const std::string letters = DigestLetters(text, 16);
    // The stored digest is compared with the 14 letters from offset 2, that is, letters 3 to 16 of
    // the 16 computed. A stored digest of another length therefore never matches, and the size
    // test keeps substr within the text.
    return letters.size() >= 16 && letters.substr(2, 14) == digest;
}

void TEditModeCommands::Sololettura1Click()
{
    // The click toggled the check mark: checked now asks for preview.
    QAction* item = m_form.Item("Sololettura1");
    QAction* edit = m_form.Item("EditButton");
    if (!item || !edit)
        return;
    // The two marks are opposites. Checking preview unchecks the edit button, and EditButtonClick
    // then reads that button to learn the mode. The preview item is passed as sender, so the query
    // lock applies to it too.
    edit->setChecked(!item->isChecked());
    EditButtonClick(item);
}

void TEditModeCommands::Vediquery1Click()
{
    QAction* item = m_form.Item("Vediquery1");
    // Copies the mark to the toolbar button before the shared handler runs, so that both controls
    // show the same state.
    if (QAction* query = m_form.Item("BDBloc"); query && item)
        query->setChecked(item->isChecked());
    BDBlocClick();
}

void TEditModeCommands::EditButtonClick(QObject* sender)
{
    QAction* edit = m_form.Item("EditButton");
    QAction* query = m_form.Item("BDBloc");
    if (!edit)
        return;
    // While the query button is checked, a click from anywhere else cannot change the mode: both
    // marks are put back to preview and ApplyMode is not called. The marks must be reset here
    // because the click has already toggled one of them.
    if (sender != query && query && query->isChecked()) {
        edit->setChecked(false);
        if (QAction* item = m_form.Item("Sololettura1"))
            item->setChecked(true);
        return;
    }
    TReminderPause pause(m_form.SaveReminderAllowed);
    const bool editing = edit->isChecked();
    if (editing) {
        const std::string digest = m_form.mainNXHset().GetEditPasswordDigest();
        if (!digest.empty() && digest != ".") {
            std::string typed;
            const bool given = InputPassword("Modo de Edición", "Favor de insertar la contraseña de edición", "", typed);
            // Cancelling the dialog is treated like a wrong password: the error shows and the
            // marks return to preview. Nothing of the window has been switched yet at this point,
            // so there is nothing else to undo.
            if (!given || !PasswordMatches(digest, typed)) {
                ShowError("¡Error en la contraseña!");
                edit->setChecked(false);
                if (QAction* item = m_form.Item("Sololettura1"))
                    item->setChecked(true);
                return;
            }
        }
        // Reached with the query button checked only when that button is itself the sender, as
        // other senders returned above. Editing and query exclude each other, so both query marks
        // are cleared.
        if (query && query->isChecked()) {
            query->setChecked(false);
            if (QAction* item = m_form.Item("Vediquery1"))
                item->setChecked(false);
        }
    }
    ApplyMode(editing);
}

void TEditModeCommands::ShowItemsFor(bool editing)
{
    for (const TEditModeItem& entry : kEditModeItems) {
        QAction* item = m_form.Item(entry.name);
        if (!item)
            continue;
        switch (entry.show) {
        case S::Editing:
            item->setVisible(editing);
            break;
        case S::Preview:
            item->setVisible(!editing);
            break;
        case S::Never:
            item->setVisible(false);
            break;
        // This rule only hides. On the way back to editing the item stays as it is, and its
        // visibility is left to other code.
        case S::HideInPreview:
            if (!editing)
                item->setVisible(false);
            break;
        }
    }
    // The separator after the keywords item follows it.
    if (QAction* keywords = m_form.Item("Parolechiave1"))
        if (QMenu* menu = m_form.Menu("Ipertesto1")) {
            const QList<QAction*> all = menu->actions();
            const int at = static_cast<int>(all.indexOf(keywords));
            // The separator is found by position because it has no name here. With the keywords
            // item at index 4 of 9 actions, index 5 is looked at; if the item is last, or the next
            // action is an ordinary entry, nothing is changed.
            if (at >= 0 && at + 1 < all.size() && all[at + 1]->isSeparator())
                all[at + 1]->setVisible(editing);
        }
}

void TEditModeCommands::ApplyMode(bool editing, bool describe)
{
    TInsiemeCornici* editor = m_form.Editor();
    if (QAction* edit = m_form.Item("EditButton"))
        edit->setChecked(editing);
    TReminderPause pause(m_form.SaveReminderAllowed);
    // The selected object gives up the focus before the toolbars and the read-only state change
    // around it.
    if (editor)
        editor->DefocusSelected();
    // Only ever set here: going back to preview does not clear it, so it records that editing was
    // entered at some time.
    if (editing)
        m_form.EditSession = true;
    if (QAction* item = m_form.Item("Sololettura1"))
        item->setChecked(!editing);

    ShowItemsFor(editing);
    if (editing) {
        m_form.ShowEditToolbars();
        m_form.ShowStatusPanels();
    } else {
        m_form.HideEditToolbars();
        if (TKoToolBar97* bar = m_form.m_toolbars["ToolbarEdit"])
            bar->SetDisabled(true);
        m_form.ShowStatusSimple(QString());
        if (editor) {
            // The flag is held just for the start of the spell check and is released at the end of
            // this block, before SetReadOnly runs.
            TFlagHold switching(editor->ModeSwitching, true);
            editor->StartBackgroundSpellCheck();
        }
    }
    if (editor) {
        try {
            // A failure here does not stop the switch. The actions and toolbars have already
            // changed, and the steps below still run for the requested mode.
            editor->SetReadOnly(!editing);
        } catch (const std::exception&) {
            // The page view keeps the state it could take.
        }
    }

    if (editing) {
        // The focus goes back to the page; a file command that opened the
        // book leaves the focus and the modified mark to itself.
        if (editor && describe) {
            // Deselecting and refocusing makes the page view choose its control afresh. The caret
            // is placed and the selection described only if that control is a text box.
            editor->DefocusSelected();
            editor->Refocus();
            if (auto* box = dynamic_cast<TNXHbox*>(editor->SelectedControl())) {
                box->FocusAtStart();
                m_form.DescribeSelection();
            }
        }
        m_form.ShowModifiedState();
        return;
    }
    // Clears what the editing mode last wrote into the four panels. The editing branch has already
    // returned, so its texts are not touched.
    for (int i = 0; i < 4; ++i)
        if (QLabel* panel = m_form.StatusPanel(i))
            panel->clear();
    if (!editor)
        return;
    editor->DefocusSelected();
    TNXHbox* active = editor->GetActiveTextBox();
    if (!active)
        return;
    TObjectCommands* objects = m_form.ObjectCommands();
    TPageCommands* pages = m_form.PageCommands();
    TPageSurfaceServices* surface = active->Page();
    TNXHpage* page = surface ? surface->ControlPage() : nullptr;
    // The stored page is preferred, with the page instance as fallback. Without a surface or a
    // control page this is null, and the slide test below is then false.
    TNXHtesto* shown = page ? (page->StoredPage() ? page->StoredPage() : page->PageInstance()) : nullptr;
    // A slide needs both a number of zero or more and an existing page under it. For example, -1
    // fails the first test, while 7 passes it but still fails if the book has no page 7.
    const bool slides = shown && shown->Rec().Get(RecPage::NextSlide) >= 0 &&
                        m_form.mainNXHset().FindObject(0, shown->Rec().Get(RecPage::NextSlide));
    // A slide page is reloaded through the same command as the menu's. Other pages are refreshed
    // only when a zone was marked as added, so an ordinary switch to preview does not redraw the
    // page.
    if (slides) {
        if (pages)
            pages->Ricaricapagina1Click();
    } else if (objects && objects->ZoneAddedMark && pages) {
        pages->RefreshCurrentPage();
    }
    // Cleared after the test above, so that one added zone causes a single refresh and not one at
    // every later switch.
    if (objects)
        objects->ZoneAddedMark = false;
}
