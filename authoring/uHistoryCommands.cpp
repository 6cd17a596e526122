/*
 * Keeps the list of visited pages in a combo box, moves back and forward through it, and fills the
 * recent-page menus. A page change reported by the editor reaches EditorPageChanged, which inserts
 * a link to the page behind the current entry, updates the menus and makes the new entry current.
 * Buttons, box and Enter key go through NavigateHistory to GoToHistoryEntry, which opens the
 * entry's link with recording off, so that moving through the list does not add to it. The form's
 * flags CommandReady and UpdatingControls keep these paths from starting each other.
 */
#include "authoring/uHistoryCommands.h"
#include "foundation/uMenuText.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uPageCommands.h"
#include "authoring/uSearchCommands.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>

namespace {

// The four recent-page menus and the separator their entries follow.
struct THistoryPageMenu {
    const char* menu;
    // Matched with the actions' object names without regard to case. Every action behind the
    // separator counts as a page entry, so fixed items must stand before it.
    const char* separator;
    // True hands a click to QuickLinkHandler; false goes to the page.
    bool quickLink;
};
const THistoryPageMenu kHistoryPageMenus[] = {
    {"Vaiapagina1", "N37", false},
    {"PopupMenuChPag", "N39", false},
    {"Collegamentospecialevelocea1", "N38", true},
    {"Collegamentospecialevelocea5", "N50", true},
};
// Entries after the first ones are dropped to keep a menu this long.
constexpr int kHistoryMenuLimit = 16;
// Pages entered when a book is opened.
constexpr int32_t kHistoryFirstPages = 15;
// Said when a menu entry or a history entry names a page that was deleted.
constexpr const char* kHistoryPageGone = "La página ya no existe: fue borrada del ebook/elibro.";

} // namespace

THistoryCommands::THistoryCommands(TMainForm& form) : TCommandGroup(form)
{
    m_combo = m_form.findChild<QComboBox*>(QStringLiteral("HistoryCombo"));
    if (m_combo) {
        m_combo->setToolTip(QStringLiteral("URL"));
        m_combo->setMinimumContentsLength(24);
        m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (QAction* box = m_form.Item("HistoryCombo"))
            box->setEnabled(true);
        // Qt sends activated only for a choice the user makes, so setCurrentIndex in this class
        // does not come back here as a click.
        connect(m_combo, &QComboBox::activated, this, [this](int index) { HistoryComboClick(index); });
        m_combo->installEventFilter(this);
    }
    Connect({"BPrecedente", "Indietro1"}, [this](QAction*) { BPrecedenteClick(); });
    Connect({"Bseguente", "Avanti1"}, [this](QAction*) { BseguenteClick(); });
    Connect({"CoverButton", "Copertina1"}, [this](QAction*) { CoverButtonClick(); });
    Connect({"SummaryButton", "Sommario1"}, [this](QAction*) { SummaryButtonClick(); });
    UpdateButtons();
    if (QMenu* hypertext = m_form.Menu("Ipertesto1"))
        connect(hypertext, &QMenu::aboutToShow, this, [this] { RefreshPageMenuCaptions(); });
    // The window's other page-change work (the remarks) goes on after it.
    if (TInsiemeCornici* editor = m_form.Editor()) {
        // The earlier handler is copied into the new one. Assigning without calling it on would
        // cut off whoever had set it.
        auto before = editor->OnPageChanged;
        editor->OnPageChanged = [this, before](QObject* sender) {
            EditorPageChanged();
            if (before)
                before(sender);
        };
    }
}

std::string THistoryCommands::Entry(const std::string& file, int32_t page)
{
    return "vorta://" + file + "|" + std::to_string(page);
}

bool THistoryCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: while the box is being destroyed it is no
    // combo box any more, and the events it sends then are no key presses.
    if (event->type() == QEvent::KeyPress && watched == m_combo) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter opens the current entry again. The key is consumed, so the box does not handle
            // it as well.
            HistoryComboClick(m_combo->currentIndex());
            return true;
        }
    }
    return TCommandGroup::eventFilter(watched, event);
}

void THistoryCommands::EditorPageChanged()
{
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    // While this flag is set HistoryComboClick returns at once, so changes made to the controls
    // here are not taken for choices of the user.
    TFlagHold updating(m_form.UpdatingControls, true);
    // The method is called by its name, so the dialog's own class need not be known here.
    if (TSearchCommands* search = m_form.SearchCommands())
        if (QDialog* find = search->FindDialog())
            QMetaObject::invokeMethod(find, "ResetPageFind");
    const int32_t page = editor->MainPageNumber();
    if (page < 0)
        return;
    if (TPageCommands* pages = m_form.PageCommands())
        pages->ShowPageNumber(page);
    // Recording is off while GoToHistoryEntry opens a link. The page number above is still brought
    // up to date then, but neither the list nor the menus change.
    if (!m_recording || editor->IsShowingTmpFrameSet() || !m_combo)
        return;
    const std::string entry = Entry(m_form.mainNXHset().NXHFileName(), page);
    // The index is read before the insertion because Qt itself selects the first item put into an
    // empty box. Showing the current entry's page again adds nothing.
    const int current = m_combo->currentIndex();
    if (current >= 0 && EntryAt(current) == entry)
        return;
    // The link's own bytes go with the text shown: a file name need not be
    // UTF-8, and the text shown is the toolkit's reading of it.
    m_combo->insertItem(current + 1, QString::fromStdString(entry), QByteArray::fromStdString(entry));
    RebuildPageMenus(page);
    // Entries behind the insertion stay: with A, B, C and B current, visiting D gives A, B, D, C
    // with D current, and forward then leads to C. In an empty list the current index is -1 and
    // the entry goes to 0.
    GoToHistoryEntry(current + 1);
}

// Gives the link's bytes, or the shown text for an item that carries none. The box must exist; the
// callers test that first.
std::string THistoryCommands::EntryAt(int index) const
{
    const QVariant bytes = m_combo->itemData(index);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : m_combo->itemText(index).toStdString();
}

void THistoryCommands::NavigateHistory(int index)
{
    // With CommandReady off, the back and forward buttons and the box ignore further clicks until
    // the link has been opened.
    TFlagHold busy(m_form.CommandReady, false);
    GoToHistoryEntry(index);
}

void THistoryCommands::GoToHistoryEntry(int index)
{
    if (!m_combo || index < 0 || index >= m_combo->count())
        return;
    TFlagHold reminder(m_form.SaveReminderAllowed, false);
    {
        TFlagHold recording(m_recording, false);
        // The link is opened before the box, the shown entry and the buttons are set, so these
        // describe the new position only after the opening has returned.
        m_form.OpenLinkedBook(EntryAt(index));
        {
            TFlagHold updating(m_form.UpdatingControls, true);
            m_combo->setCurrentIndex(index);
        }
        // Remembered apart from the box's own index, which a user's choice changes before the
        // choice is checked; HistoryComboClick goes back to this one.
        m_shownEntry = index;
        UpdateButtons();
    }
}

// A deleted page can leave a free object in its slot, so finding an object is not enough. Negative
// numbers count as missing.
bool THistoryCommands::PageExists(int32_t page) const
{
    const TNXHoggetto* object = page >= 0 ? m_form.mainNXHset().FindObject(0, page) : nullptr;
    return object && !object->IsFree();
}

// True only when the entry surely names a deleted page of the open book. An index out of range, a
// link that cannot be read, a link without a page or one to another book gives false, and
// navigation may then try it.
bool THistoryCommands::EntryPageGone(int index) const
{
    if (!m_combo || index < 0 || index >= m_combo->count())
        return false;
    TNXHset& book = m_form.mainNXHset();
    std::string file;
    bool thisBook = false;
    int32_t page = -1; // a look at the entry, no link followed: nothing is asked
    if (!book.ParseBookLink(EntryAt(index), file, thisBook, page) || page < 0)
        return false;
    // Only the open book is known here; another book is looked at when it opens.
    if (!file.empty() && !thisBook && file != book.NXHFileName())
        return false;
    return !PageExists(page);
}

// Walks from the index in the direction of the step, which must be 1 or -1, past entries whose
// page is gone. From index 2 with 2 and 1 gone, step -1 gives 0; if 0 is gone too, the walk leaves
// the list and the result is -1.
int THistoryCommands::NearestOpenableEntry(int index, int step) const
{
    const int count = m_combo ? m_combo->count() : 0;
    while (index >= 0 && index < count && EntryPageGone(index))
        index += step;
    return index >= 0 && index < count ? index : -1;
}

// Looks at the position only: with three entries and the last one current, back is enabled and
// forward is not. An empty list has index -1, which disables both. Deleted pages are left to the
// click handlers.
void THistoryCommands::UpdateButtons()
{
    const int current = m_combo ? m_combo->currentIndex() : -1;
    const int count = m_combo ? m_combo->count() : 0;
    for (const char* name : {"BPrecedente", "Indietro1"})
        if (QAction* item = m_form.Item(name))
            item->setEnabled(current > 0);
    for (const char* name : {"Bseguente", "Avanti1"})
        if (QAction* item = m_form.Item(name))
            item->setEnabled(current >= 0 && current < count - 1);
}

void THistoryCommands::BPrecedenteClick()
{
    QAction* query = m_form.Item("BDBloc");
    // Nothing moves while the "BDBloc" item is checked, while another command runs, or while the
    // editor still has a preview link pending.
    if ((query && query->isChecked()) || !m_form.CommandReady || !m_combo)
        return;
    if (m_form.Editor() && m_form.Editor()->PreviewLinkPending())
        return;
    // Entries of pages deleted meanwhile are passed over.
    const int index = NearestOpenableEntry(m_combo->currentIndex() - 1, -1);
    if (index >= 0)
        NavigateHistory(index);
}

void THistoryCommands::BseguenteClick()
{
    QAction* query = m_form.Item("BDBloc");
    if ((query && query->isChecked()) || !m_form.CommandReady || !m_combo)
        return;
    if (m_form.Editor() && m_form.Editor()->PreviewLinkPending())
        return;
    // On the last entry the search starts beyond the list and gives -1, so the click does nothing.
    const int index = NearestOpenableEntry(m_combo->currentIndex() + 1, 1);
    if (index >= 0)
        NavigateHistory(index);
}

void THistoryCommands::HistoryComboClick(int index)
{
    if (m_form.UpdatingControls || !m_form.CommandReady)
        return;
    if (m_form.Editor() && m_form.Editor()->PreviewLinkPending())
        return;
    // The box already shows the chosen entry at this point. A true result also proves that the box
    // exists, so it can be used below without another test.
    if (EntryPageGone(index)) {
        // The box goes back to the entry shown.
        if (m_shownEntry >= 0 && m_shownEntry < m_combo->count()) {
            TFlagHold updating(m_form.UpdatingControls, true);
            m_combo->setCurrentIndex(m_shownEntry);
        }
        ShowInfo(kHistoryPageGone);
        return;
    }
    NavigateHistory(index);
}

void THistoryCommands::CoverButtonClick()
{
    TCommandGuard guard(m_form.CommandReady, m_form.SaveReminderAllowed);
    // No history entry is made here; that is left to EditorPageChanged when the editor reports the
    // new page.
    if (guard && m_form.Editor())
        m_form.Editor()->ShowCoverPage();
}

void THistoryCommands::SummaryButtonClick()
{
    TCommandGuard guard(m_form.CommandReady, m_form.SaveReminderAllowed);
    if (guard && m_form.Editor())
        m_form.Editor()->ShowSummaryPage();
}

// --- the recent-page menus ---------------------------------------------------------------

QMenu* THistoryCommands::MenuNamed(const char* name) const
{
    // The name may belong to a menu, a popup or an item with a submenu, tried in this order. Null
    // when none fits, which PageEntries and AddPageMenuEntry accept.
    if (QMenu* menu = m_form.Menu(name))
        return menu;
    if (QMenu* popup = m_form.Popup(name))
        return popup;
    QAction* item = m_form.Item(name);
    return item ? item->menu() : nullptr;
}

// The list is a copy, so callers may remove actions from the menu while they walk it. It is empty
// without a menu or when the separator is not found.
QList<QAction*> THistoryCommands::PageEntries(QMenu* menu, const char* separator)
{
    QList<QAction*> entries;
    if (!menu)
        return entries;
    const QList<QAction*> all = menu->actions();
    const QString name = QString::fromUtf8(separator);
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            entries = all.mid(i + 1);
            break;
        }
    return entries;
}

std::string THistoryCommands::PageCaption(int32_t page) const
{
    TNXHoggetto* object = m_form.mainNXHset().FindObjectById(page);
    if (!object || object->IsFree())
        return std::string();
    TNXHset* book = &m_form.mainNXHset();
    return platform::CodePageToUtf8(object->GetName(), BookCodePage(book));
}

// Puts the page directly behind the separator, so the newest entry stands first. A page already
// listed keeps its place and only has its text renewed. Nothing happens without the separator or
// when the object is missing, free or not of type 0.
void THistoryCommands::AddPageMenuEntry(QMenu* menu, const char* separator, bool quickLink, int32_t page)
{
    if (!menu)
        return;
    const QList<QAction*> all = menu->actions();
    QAction* mark = nullptr;
    for (QAction* item : all)
        if (item->objectName().compare(QString::fromUtf8(separator), Qt::CaseInsensitive) == 0) {
            mark = item;
            break;
        }
    if (!mark)
        return;
    QAction* entry = nullptr;
    // An action without data would read as 0 and pass for page 0, hence the test for valid data.
    for (QAction* item : PageEntries(menu, separator))
        if (item->data().isValid() && item->data().toInt() == page) {
            entry = item;
            break;
        }
    TNXHoggetto* object = m_form.mainNXHset().FindObjectById(page);
    if (!object || object->IsFree() || object->Type() != 0)
        return;
    if (!entry) {
        // The limit is an index into the whole menu, fixed items included. With 17 actions, the
        // one at index 16 is dropped and the new entry makes 17 again. The separator itself is
        // spared, since the insertion below needs it.
        if (all.size() > kHistoryMenuLimit && all[kHistoryMenuLimit] != mark) {
            QAction* dropped = all[kHistoryMenuLimit];
            menu->removeAction(dropped);
            delete dropped;
        }
        entry = new QAction(menu);
        // The actions are read again because the earlier list may still hold the one just deleted.
        // With the separator last there is no action to insert before, and a null makes Qt append.
        const QList<QAction*> now = menu->actions();
        const int at = static_cast<int>(now.indexOf(mark)) + 1;
        menu->insertAction(at < now.size() ? now[at] : nullptr, entry);
        // The handlers keep the action and read its page number when clicked, so they follow the
        // data set below.
        QAction* created = entry;
        if (quickLink)
            connect(entry, &QAction::triggered, this, [this, created] {
                if (QuickLinkHandler)
                    QuickLinkHandler(created, created->data().toInt());
            });
        else
            connect(entry, &QAction::triggered, this, [this, created] { GoToPageFromMenu(created); });
    }
    entry->setData(page);
    // Page 3 named "Intro" reads "Intro (@3)"; the number tells pages of the same name apart.
    entry->setText(PlainMenuText(PageCaption(page) + " (@" + std::to_string(page) + ")"));
    for (const char* name : {"N37", "N39"})
        if (QAction* sep = m_form.Item(name))
            sep->setVisible(true);
}

void THistoryCommands::RebuildPageMenus(int32_t page)
{
    for (const THistoryPageMenu& m : kHistoryPageMenus)
        AddPageMenuEntry(MenuNamed(m.menu), m.separator, m.quickLink, page);
}

void THistoryCommands::ClearPageMenus()
{
    for (const THistoryPageMenu& m : kHistoryPageMenus) {
        QMenu* menu = MenuNamed(m.menu);
        // Without a menu the list is empty, so the null pointer is not used inside the loop.
        for (QAction* entry : PageEntries(menu, m.separator)) {
            menu->removeAction(entry);
            delete entry;
        }
    }
    for (const char* name : {"N37", "N39"})
        if (QAction* sep = m_form.Item(name))
            sep->setVisible(false);
}

void THistoryCommands::FillPageMenus()
{
    // Pages are entered in rising order and each new one goes to the top: in cleared menus a book
    // of 20 pages gets 0 to 14, with 14 first.
    const int32_t count = std::min<int32_t>(m_form.mainNXHset().ObjectCount(0), kHistoryFirstPages);
    for (int32_t page = 0; page < count; ++page)
        RebuildPageMenus(page);
}

// Enters the pages from the given number to the last one; a negative number starts at 0. The
// first-pages limit does not apply, but the menu limit still drops older entries.
void THistoryCommands::EnterPages(int32_t from)
{
    const int32_t count = m_form.mainNXHset().ObjectCount(0);
    for (int32_t page = std::max<int32_t>(from, 0); page < count; ++page)
        RebuildPageMenus(page);
}

// Runs each time the "Ipertesto1" menu is about to open, so pages renamed meanwhile show their
// present names. The text set here is the name alone, without the page number.
void THistoryCommands::RefreshPageMenuCaptions()
{
    for (const THistoryPageMenu& m : kHistoryPageMenus) {
        if (m.quickLink)
            continue;
        for (QAction* entry : PageEntries(MenuNamed(m.menu), m.separator)) {
            const std::string name = PageCaption(entry->data().toInt());
            TNXHoggetto* object = m_form.mainNXHset().FindObjectById(entry->data().toInt());
            // The entry of a deleted page keeps its old text; its name would come back empty.
            if (object && !object->IsFree())
                entry->setText(PlainMenuText(name));
        }
    }
}

// Adding a page that is already listed only renews its text, so the order stays as it was. Entries
// of deleted pages keep their text, because AddPageMenuEntry returns before it reaches them.
void THistoryCommands::RenamePageEntries()
{
    for (const THistoryPageMenu& m : kHistoryPageMenus) {
        QMenu* menu = MenuNamed(m.menu);
        for (QAction* entry : PageEntries(menu, m.separator))
            if (entry->data().isValid())
                AddPageMenuEntry(menu, m.separator, m.quickLink, entry->data().toInt());
    }
}

void THistoryCommands::GoToPageFromMenu(QAction* entry)
{
    TInsiemeCornici* editor = m_form.Editor();
    // A click is ignored while the editor is still in the middle of a page change.
    if (!entry || !editor || editor->InPageChanged())
        return;
    const int32_t page = entry->data().toInt();
    // An entry left over from a deleted page shows nothing: showing its
    // index would make a new empty page in the free slot.
    if (!PageExists(page)) {
        ShowInfo(kHistoryPageGone);
        return;
    }
    if (TPageCommands* pages = m_form.PageCommands())
        pages->ShowPageNumber(page);
    TFlagHold reminder(m_form.SaveReminderAllowed, false);
    // This class's part in the page change comes through EditorPageChanged, which records the
    // visit, so nothing is added to the history here.
    editor->SetMainPageNumber(page);
}
