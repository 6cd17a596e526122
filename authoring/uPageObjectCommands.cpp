/*
 * Connects the menu entries that put objects into the text of a page: comment objects chosen in a
 * dialog, a paragraph linking to the next page, quick links to a page or the cover, and numbered
 * anchors. The constructor ties menu items to handlers, and the tab or target a handler needs
 * travels in the item's data. A handler leaves early when its guard, editor or selection is not
 * there. New objects are held by a unique pointer and released only once the text or page has
 * taken them, so one that was not accepted is deleted on return.
 */
#include "authoring/uPageObjectCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uCommandScope.h"
#include "authoring/uLinkCommands.h"
#include "authoring/uObjectCommands.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include <optional>

namespace {

const char* const kCommentDialog = "TFcommenti";

// Climbs from the control itself through its parents to the nearest page surface. A null control
// gives null, so callers may pass a missing box.
TNXHpage* PageObjectSurfaceOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* page = qobject_cast<TNXHpage*>(w))
            return page;
    return nullptr;
}

} // namespace

TPageObjectCommands::TPageObjectCommands(TMainForm& form) : TCommandGroup(form)
{
    setObjectName(QStringLiteral("PageObjectCommands"));
    // The number becomes the item's data, which InsertCommentObject hands to the dialog as
    // StartTab; Annotazioni1, for example, opens tab 1.
    const std::pair<const char*, int> commentTabs[] = {
        {"Inmezzoaltesto1", 0}, {"Javascriptinmezzoaltesto1", 0}, {"Annotazioni1", 1}, {"Lanciafinestre1", 2}};
    for (const auto& [name, tab] : commentTabs)
        if (QAction* item = m_form.Item(name))
            item->setData(tab);
    ConnectDialog({"Inmezzoaltesto1", "Javascriptinmezzoaltesto1", "Annotazioni1", "Lanciafinestre1"}, kCommentDialog,
                  [this](QAction* item) { InsertCommentObject(item); });
    if (QAction* item = m_form.Item("Inmezzoaltesto1"))
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    Connect({"Linktofollowingpage1"}, [this](QAction*) { LinkToNextPage(); });
    Connect({"Ancora1"}, [this](QAction*) { InsertAnchor(); });
    Connect({"Copertina2", "Copertina6"}, [this](QAction* item) { CoverQuickLink(item); });
    // Entries without action.
    Connect({"Imagegalleryphotoalbum1", "ImportfromdatabaseCSV1"}, [](QAction*) {});

    // The page entries of the two quick-link menus (after "N38" and "N50")
    // carry the page index as their data.
    for (const char* name : {"Collegamentospecialevelocea1", "Collegamentospecialevelocea5"})
        if (QMenu* menu = m_form.Menu(name))
            connect(menu, &QMenu::triggered, this, [this](QAction* item) {
                // The two cover entries are left out because Connect above already gives them
                // CoverQuickLink; handling them here too would make a second link for one click.
                // Separators and entries without data have no target.
                const QString name = item->objectName();
                if (name != QLatin1String("Copertina2") && name != QLatin1String("Copertina6") && !item->isSeparator()
                    && item->data().isValid())
                    QuickLinkToObject(item);
            });
}

// --- comment objects ----------------------------------------------------------------

void TPageObjectCommands::InsertCommentObject(QAction* item)
{
    if (m_form.HelpViewerMode() || !TextAttributes())
        return;
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    auto dialog = DialogFactories::Create(kCommentDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    // The box is remembered across the modal dialog through a QPointer, which turns null if the
    // box is destroyed meanwhile. The object is inserted only if this same box is still selected
    // afterwards.
    const QPointer<TNXHbox> box = SelectedBox();
    // Both properties start as null, so an object found in either after the dialog was put there
    // by the dialog. EditedObject is preferred and Object is the fallback.
    dialog->setProperty("EditedObject", ObjectValue(nullptr));
    dialog->setProperty("Object", ObjectValue(nullptr));
    dialog->setProperty("StartTab", item ? item->data().toInt() : 0);
    if (dialog->exec() != QDialog::Accepted)
        return;
    TNXHoggetto* made = ObjectOf(dialog->property("EditedObject"));
    if (!made)
        made = ObjectOf(dialog->property("Object"));
    dialog.reset();
    // Only an unregistered object is taken over here, and it is deleted unless InsertObject
    // accepts it. A registered one must not be deleted by this function.
    std::unique_ptr<TNXHoggetto> owned(made && !made->Registered() ? made : nullptr);
    TNXHTextAttributes* text = TextAttributes();
    if (made && box && SelectedBox() == box && text && text->InsertObject(made, true))
        owned.release(); // the paragraph keeps it
}

// --- the continuation paragraph -----------------------------------------------------------

int32_t TPageObjectCommands::NextLivePage(const TNXHset& book, int32_t shown, bool& wrapped)
{
    // Searches upward from the page after the shown one, skipping empty slots and free pages. With
    // 5 slots, shown 2 and slot 3 free, the result is 4; with shown 4 the search starts at 5, so
    // wrapped is set and the result is 0.
    const int count = book.ObjectCount(0);
    int32_t index = shown + 1;
    if (index < 0)
        index = 0;
    while (index < count) {
        const TNXHoggetto* page = book.ObjectAt(0, index);
        if (page && !page->IsFree())
            break;
        ++index;
    }
    wrapped = index >= count;
    return wrapped ? 0 : index;
}

void TPageObjectCommands::LinkToNextPage()
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    TNXHset& book = m_form.mainNXHset();
    // A negative main page number means there is no page to count from, so the search starts after
    // the cover page.
    const int32_t shown = editor->MainPageNumber() >= 0 ? editor->MainPageNumber() : book.GetCoverPageId();
    bool wrapped = false;
    const int32_t index = NextLivePage(book, shown, wrapped);
    if (wrapped)
        ShowInfo("El programa no puede encontrar la siguiente página. Podría emplearse CTRL + para agregar "
                 "una página.");
    // When the search wrapped, the paragraph is still inserted after the message and points to
    // index 0. The literal is split after the escape because the following letter a is a hex digit
    // and would be read as part of it.
    if (TNXHTextAttributes* text = TextAttributes())
        text->InsertLinkedParagraph(ProgramTextIn(&book, "(contin\xFA" "a...)"), MakeObjectId(0, index));
}

// --- quick links -------------------------------------------------------------------------

std::unique_ptr<TNXHoggetto> TPageObjectCommands::MakeQuickLink(TNXHset& book, int32_t referenceId)
{
    // The caller owns the returned link, which is not yet attached to any page. The record is
    // filled locally and reaches the link only through Write.
    auto link = std::make_unique<TNXHoggetto>();
    link->SetOwner(&book);
    link->SetType(TOggettiHel::speclink);
    link->InitAsNew();
    TSpecialLinkRecord r;
    r.Subtype = SpecialLink::LinkToTarget;
    r.Anchor = SpecialLink::kNoAnchor;
    r.Target = referenceId;
    r.Appear = 0;
    r.Display = SpecialLink::Replace;
    r.Write(link->Rec());
    return link;
}

void TPageObjectCommands::CoverQuickLink(QAction* item)
{
    if (!item)
        return;
    // The cover is looked up at each click, so the entry follows a change of cover page.
    item->setData(m_form.mainNXHset().GetCoverPageId());
    QuickLinkToObject(item);
}

void TPageObjectCommands::QuickLinkToObject(QAction* item)
{
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor || !item || editor->InPageChanged())
        return;
    TReminderPause pause(m_form.SaveReminderAllowed);
    TCommandGuard guard(m_form.CommandReady, m_form.SaveReminderAllowed);
    if (!guard)
        return;
    QWidget* selected = editor->SelectedControl();
    if (!selected) {
        ShowInfo("? Primero seleccione una imágen o un bloque de texto!");
        return;
    }
    if (auto* box = qobject_cast<TNXHbox*>(selected)) {
        // Equal start and end positions, such as paragraph 3, character 5 for both, mean a bare
        // caret with no text to carry the link.
        const TNXHcharPos a = box->GetSelStart(), b = box->GetSelEnd();
        if (a.paragraph == b.paragraph && a.character == b.character) {
            ShowInfo("Primero seleccione una imágen o un bloque de texto!");
            return;
        }
    }
    // An object in the text, a picture too: the link goes on its character,
    // and the object stays selected afterwards.
    std::optional<TObjectFocusBack> focusBack;
    // The optional is declared outside this branch so that it lives until the function returns,
    // after the link has been made.
    if (auto* visual = qobject_cast<TMyyVisual*>(selected); visual && !visual->FreeStanding()) {
        focusBack.emplace(m_form, visual);
        TNXHbox* host = visual->GetHostBox();
        if (!host || !host->SelectObject(visual))
            return;
        if (editor->SelectedControl() != host) {
            // The range that SelectObject set is read before the host becomes the selected control
            // and set again afterwards, so the link still falls on the object's character.
            const TNXHcharPos from = host->GetSelStart(), to = host->GetSelEnd();
            editor->SelectControl(host);
            host->SetSelection(from, to);
        }
    }
    TNXHset& book = m_form.mainNXHset();
    TNXHoggetto* target = book.FindObjectById(item->data().toInt());
    if (!target)
        return;
    TObjectCommands* objects = m_form.ObjectCommands();
    TNXHtesto* page = objects ? objects->GetSelectionPageObject() : nullptr;
    // With a page object for the selection, the reference is what IsContainedIn returns for that
    // page; without one it is the target's own id.
    const int32_t reference = page ? target->IsContainedIn(page) : target->GetId();
    std::unique_ptr<TNXHoggetto> link = MakeQuickLink(book, reference);
    if (TLinkCommands* links = m_form.LinkCommands())
        links->LinkChosen(link.get());
    // An owner instance shows that the link was placed. Otherwise, as when there are no link
    // commands, the unique pointer deletes it.
    if (link->OwnerInstance())
        link.release(); // the page that holds the link keeps it
}

// --- anchors --------------------------------------------------------------------------------

void TPageObjectCommands::InsertAnchor()
{
    if (m_form.HelpViewerMode())
        return;
    TCommandGuard guard(m_form.CommandReady, m_form.SaveReminderAllowed);
    if (!guard)
        return;
    TNXHbox* box = SelectedBox();
    TNXHTextAttributes* text = TextAttributes();
    // Testing the page below also covers a missing box, since the search from null finds no page.
    TNXHpage* page = PageObjectSurfaceOf(box);
    if (!text || !page)
        return;
    auto anchor = std::make_unique<TNXHoggetto>();
    anchor->SetOwner(&m_form.mainNXHset());
    anchor->SetType(TOggettiHel::shortObj);
    anchor->InitAsNew();
    anchor->SetSubtype(14);
    // The page supplies the number, which goes both into the anchor's record and to the main form
    // as the last one used.
    const int number = page->NextAnchorNumber();
    anchor->Rec().Set(RecMarker::Reference, number);
    m_form.SetLastAnchorNumber(number);
    if (text->InsertObject(anchor.get(), true))
        anchor.release(); // the paragraph keeps it
    Refocus();
}
