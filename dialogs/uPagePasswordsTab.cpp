/*
 * Edits the global page passwords of a book and which pages each one protects. Load fills the
 * password and page lists and deciphers the pages, SelectionStep moves the page check marks in and
 * out of m_slots as the selected password changes, and Apply writes the slots to the page records
 * and the passwords to their file. Until Apply, changes of slots and passwords made here stay in
 * the rows, the check marks and m_slots. The check marks belong to the password in m_selected, 0
 * meaning none, so they must be stored before m_selected changes.
 */
#include "dialogs/uPagePasswordsTab.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "dialogs/uDialogControls.h"
#include "foundation/uMsgDir.h"
#include "foundation/u3Utils_text.h"
#include "platform/ListReturn.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

// Both roles are kept on column 0 of a password row. The password's text lives under kTextRole,
// because the visible text of that column is just the mask.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kTextRole = Qt::UserRole + 1;

const char* const kSureQuestion = "\xC2\xBF" "Est\xC3\xA1 seguro?\rNo ser\xC3\xA1 posible anular lo hecho.";

// The mask has a fixed length, so it does not give away how long the password is; an empty
// password shows as an empty cell.
QString PasswordMask(const std::string& text) { return text.empty() ? QString() : QStringLiteral("*****"); }

// The field a password is typed in: Enter ends the typing there and goes no
// further, so the dialog's default button never sees it.
class TPasswordLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The base class goes first: it ends the typing but leaves Return ignored, and an ignored
        // key would travel on to the parent. Accepting before this call would be undone by it.
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

// Password texts are typed masked; the row takes the text when typing ends.
class TMaskedPasswordDelegate : public QStyledItemDelegate {
public:
    TMaskedPasswordDelegate(QObject* parent, std::function<void(QLineEdit*)> made)
        : QStyledItemDelegate(parent), m_made(std::move(made))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new TPasswordLineEdit(parent);
        edit->setEchoMode(QLineEdit::Password);
        edit->setObjectName(QStringLiteral("PasswordEdit"));
        // The tab learns of the new field here, while openPersistentEditor is still running, so
        // m_editor is set by the time that call returns and focus can be given.
        m_made(edit);
        return edit;
    }
    // The field opens empty rather than with the row's stored text.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // Nothing is written by the delegate, since the default would put the typed password into the
    // visible cell. EndEditing reads the field itself and TextEdited stores text and mask apart.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    std::function<void(QLineEdit*)> m_made;
};

} // namespace

TPagePasswordsTab::TPagePasswordsTab(QWidget* parent, TNXHset& book, QProgressBar* progress)
    : QWidget(parent), m_book(book), m_progress(progress)
{
    setObjectName(QStringLiteral("TSpass"));
    Label24 = new QLabel(QStringLiteral("Contraseña Global (Nxh/Exe):"), this);
    Label24->setObjectName(QStringLiteral("Label24"));
    ListViewPass = new QTreeWidget(this);
    ListViewPass->setObjectName(QStringLiteral("ListViewPass"));
    ListViewPass->setColumnCount(2);
    ListViewPass->setHeaderLabels({QStringLiteral("Contraseña del autor"), QStringLiteral("#")});
    ListViewPass->setColumnWidth(0, 100);
    ListViewPass->setColumnWidth(1, 30);
    ListViewPass->setRootIsDecorated(false);
    // Editing is started by openPersistentEditor alone, from a double click or AddPassword, so
    // that m_editItem is set along with it.
    ListViewPass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewPass->setToolTip(
        QStringLiteral("Escoger una contraseña para configurar/ver cuales páginas se protegen con ella."));
    // The list does not take ownership of a delegate; passing it as the parent is what gets the
    // delegate deleted with the list.
    ListViewPass->setItemDelegateForColumn(0, new TMaskedPasswordDelegate(ListViewPass, [this](QLineEdit* e) {
                                               m_editor = e;
                                               connect(e, &QLineEdit::editingFinished, this, [this] {
                                                   // Closing the field can make it lose focus and
                                                   // report the end of typing a second time. EndEditing
                                                   // has cleared m_editItem by then, so the second
                                                   // report does nothing.
                                                   if (Editing())
                                                       EndEditing();
                                               });
                                           }));
    BAddPass = DialogButton(this, "BAddPass", QStringLiteral("Agregar"), QStringLiteral("Agregar nueva contraseña global"));
    BCancPass = DialogButton(this, "BCancPass", QStringLiteral("Borrar"), QStringLiteral("Borrar lo seleccionado"));
    NXHListViewPag = new TNXHListView(this);
    NXHListViewPag->setObjectName(QStringLiteral("NXHListViewPag"));
    NXHListViewPag->SetObjects(0);
    NXHListViewPag->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label26 = new QLabel(this);
    Label26->setObjectName(QStringLiteral("Label26"));
    Label26->setWordWrap(true);
    BAtutte = DialogButton(this, "BAtutte", QString());
    BitBtn1 = DialogButton(this, "BitBtn1", QStringLiteral("Ver páginas sin contraseña"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label24, 0, 0, 1, 2);
    grid->addWidget(ListViewPass, 1, 0, 3, 1);
    grid->addWidget(BAddPass, 1, 1);
    grid->addWidget(BCancPass, 2, 1);
    grid->addWidget(Label26, 0, 2, 1, 2);
    grid->addWidget(NXHListViewPag, 1, 2, 3, 2);
    grid->addWidget(BAtutte, 4, 2);
    grid->addWidget(BitBtn1, 4, 3);
    // The lists take the height the tab has over: the captions stand
    // right above them, the buttons at their top.
    grid->setRowStretch(3, 1);

    connect(ListViewPass, &QTreeWidget::itemSelectionChanged, this, [this] {
        // While a password is being typed a change of selection is left alone; EndEditing runs the
        // step once the text is in the row.
        if (!Editing())
            SelectionStep();
    });
    connect(ListViewPass, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_editItem = item;
        ListViewPass->openPersistentEditor(item, 0);
        if (QLineEdit* e = m_editor)
            e->setFocus();
    });
    connect(NXHListViewPag, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        TNXHoggetto* page = NXHListViewPag->ItemObject(item);
        if (!page || !OnPreviewPage)
            return;
        // The handler may return another page than the one it was given; the list then selects the
        // page returned. With nullptr the selection stays.
        if (TNXHoggetto* shown = OnPreviewPage(page))
            NXHListViewPag->SelectObject(shown->GetId());
    });
    platform::returnActsAsDoubleClick(NXHListViewPag, [this] {
        return OnPreviewPage && NXHListViewPag->ItemObject(NXHListViewPag->currentItem());
    });
    connect(BAddPass, &QPushButton::clicked, this, [this] { AddPassword(); });
    connect(BCancPass, &QPushButton::clicked, this, [this] { DeletePassword(); });
    connect(BAtutte, &QPushButton::clicked, this, [this] { ApplyToAll(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ShowPagesWithoutPassword(); });
    SetPasswordCaptions();
}

// Gives 0 for a null item, the same value that m_selected uses for "no password".
int TPagePasswordsTab::RowNumber(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, kNumberRole).toInt() : 0;
}

QTreeWidgetItem* TPagePasswordsTab::RowOf(int number) const
{
    for (int i = 0; i < ListViewPass->topLevelItemCount(); ++i)
        if (RowNumber(ListViewPass->topLevelItem(i)) == number)
            return ListViewPass->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TPagePasswordsTab::PageRow(const TNXHoggetto& page) const
{
    for (int i = 0; i < NXHListViewPag->topLevelItemCount(); ++i)
        if (NXHListViewPag->ItemObject(NXHListViewPag->topLevelItem(i)) == &page)
            return NXHListViewPag->topLevelItem(i);
    return nullptr;
}

std::vector<std::pair<int, std::string>> TPagePasswordsTab::Passwords() const
{
    std::vector<std::pair<int, std::string>> list;
    for (int i = 0; i < ListViewPass->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListViewPass->topLevelItem(i);
        list.emplace_back(RowNumber(item), item->data(0, kTextRole).toString().toStdString());
    }
    return list;
}

// The slot a page will have after Apply: the pending one if it was changed here, otherwise the one
// in its record. 0 and 255 mean no password, 1 to 127 a page still enciphered, and 128 + n a
// readable page protected by password n.
int TPagePasswordsTab::PendingSlot(const TNXHoggetto& page) const
{
    const auto it = m_slots.find(page.Index());
    return it != m_slots.end() ? it->second : page.Rec().Get(RecPage::PasswordSlot);
}

// --- loading ------------------------------------------------------------------------------

void TPagePasswordsTab::Load()
{
    // A second call must not rebuild the lists, as that would throw away the edits not yet
    // applied.
    if (m_loaded)
        return;
    NXHListViewPag->SetLinkedNXHset(&m_book);
    NXHListViewPag->Reload();
    NXHListViewPag->setColumnWidth(0, 200);
    for (int i = 0; i < NXHListViewPag->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = NXHListViewPag->topLevelItem(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    ListViewPass->clear();
    // Numbers without a password get no row, so the numbers in the list can have gaps and a row's
    // position is not its number.
    for (int n = 1; n <= 127; ++n) {
        const std::string text = GetPagePassword(n, m_book);
        if (text.empty())
            continue;
        auto* item = new QTreeWidgetItem(ListViewPass);
        item->setData(0, kNumberRole, n);
        item->setData(0, kTextRole, QString::fromStdString(text));
        item->setText(0, PasswordMask(text));
        item->setText(1, QString::number(n));
    }
    m_loaded = true;
    // Pending slots that a selection change stored while the lists were being refilled are dropped
    // here, so the slots start from the records.
    m_slots.clear();

    // Pages whose password is known are deciphered in memory.
    const int count = m_book.ObjectCount(0);
    if (m_progress)
        m_progress->show();
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        TNXHoggetto* page = m_book.FindObject(0, i);
        if (!page || page->IsFree())
            continue;
        // The call stands left of the || so that it runs for each page even after a failure; the
        // other way round, the first failure would stop the deciphering of the rest.
        failed = !DecodifIfNeeded(*page) || failed;
        if (m_progress)
            m_progress->setValue(count > 0 ? (i + 1) * 100 / count : 100);
    }
    if (m_progress)
        m_progress->hide();
    if (failed)
        ShowError("Contrase\xC3\xB1" "a KO. Por favor salga del programa sin guardar, corrija el problem, y vuelva a "
                  "abrir el programa.");
    ListViewPass->clearSelection();
    ListViewPass->setCurrentItem(nullptr);
    // Called directly, because clearing a selection that is already empty sends no signal. It
    // comes after the deciphering, so the check marks are drawn from the slots as they are by
    // then.
    SelectionStep();
}

// --- the selection step ---------------------------------------------------------------------

void TPagePasswordsTab::SelectionStep()
{
    // The check marks still describe the old password, so they are stored under the old
    // m_selected. Changing the number first would hand the old password's pages to the new one.
    StorePasswordPages();
    const QList<QTreeWidgetItem*> selected = ListViewPass->selectedItems();
    m_selected = selected.isEmpty() ? 0 : RowNumber(selected.front());
    ShowPasswordPages();
    SetPasswordCaptions();
}

// Visits the page rows with their pending slot, passing over rows without a page. The slot is
// passed by value, so a visitor may change m_slots while the loop runs.
void TPagePasswordsTab::ForEachPageRow(const std::function<void(QTreeWidgetItem&, TNXHoggetto&, int)>& visit)
{
    for (int i = 0; i < NXHListViewPag->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = NXHListViewPag->topLevelItem(i);
        if (TNXHoggetto* page = NXHListViewPag->ItemObject(item))
            visit(*item, *page, PendingSlot(*page));
    }
}

// Changes just the check marks. The slots follow at the next StorePasswordPages, which still
// leaves enciphered pages as they are even if their box is checked.
void TPagePasswordsTab::CheckEveryPage(bool on)
{
    ForEachPageRow([on](QTreeWidgetItem& item, TNXHoggetto&, int) {
        item.setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
}

void TPagePasswordsTab::ShowPasswordPages()
{
    ForEachPageRow([this](QTreeWidgetItem& item, TNXHoggetto&, int slot) {
        // With password 3 selected the pages with slot 131 are checked; with none selected, those
        // with 0 or 255. A page that belongs to another password shows unchecked.
        const bool on = m_selected ? slot == 128 + m_selected : (slot == 0 || slot == 255);
        item.setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
}

// Turns the check marks into pending slots for m_selected. With password 3 selected, a checked
// page gets 131, an unchecked page that had 131 gets 0, and an unchecked page with 130 stays with
// password 2. With none selected, a checked page that had 131 is freed to 0.
void TPagePasswordsTab::StorePasswordPages()
{
    ForEachPageRow([this](QTreeWidgetItem& item, TNXHoggetto& page, int slot) {
        // A page still enciphered (its password unknown) keeps its slot:
        // its bytes are no text to protect or free.
        if (slot >= 1 && slot <= 127)
            return;
        // A page without a password keeps its "none" (0 or 255).
        if (item.checkState(0) == Qt::Checked && !(m_selected == 0 && (slot == 0 || slot == 255)))
            m_slots[page.Index()] = m_selected ? 128 + m_selected : 0;
        else if (slot == 128 + m_selected)
            m_slots[page.Index()] = 0;
    });
}

void TPagePasswordsTab::SetPasswordCaptions()
{
    // The password is named by its number: its text is never shown.
    const QString name = m_selected ? QStringLiteral("#%1").arg(m_selected) : QStringLiteral("*ninguna*");
    BAtutte->setText(QStringLiteral("Aplique %1 a todas las páginas.").arg(name));
    Label26->setText(QStringLiteral("La contraseña de la izquierda (%1) se aplica a estas páginas: (Haga click doble "
                                    "para revisar la página)")
                         .arg(name));
}

// --- editing the list ------------------------------------------------------------------------

bool TPagePasswordsTab::Editing() const
{
    return m_editItem != nullptr;
}

// Closes the field and puts its text into the row. The text is read first, since closing gives the
// field up, and m_editItem is cleared before closing, so that the end-of-typing signal cannot
// enter here again. SelectionStep comes last, to make up for selection changes passed over during
// the typing.
void TPagePasswordsTab::EndEditing()
{
    QTreeWidgetItem* item = m_editItem;
    if (!item)
        return;
    const QString typed = m_editor ? m_editor->text() : QString();
    m_editItem = nullptr;
    ListViewPass->closePersistentEditor(item, 0);
    m_editor = nullptr;
    TextEdited(item, typed);
    SelectionStep();
}

// The typed text goes through NormalizeName and KeepAlphanumeric before it is kept, so the stored
// password can differ from what was typed. Apply writes no password for a row whose text ends up
// empty.
void TPagePasswordsTab::TextEdited(QTreeWidgetItem* item, const QString& typed)
{
    const std::string text = KeepAlphanumeric(NormalizeName(typed.toLatin1().toStdString()));
    item->setData(0, kTextRole, QString::fromStdString(text));
    item->setText(0, PasswordMask(text));
    SetPasswordCaptions();
    // Asked when this is the sole password. Yes only checks the boxes; the SelectionStep that ends
    // EndEditing then stores them under the selected number.
    if (ListViewPass->topLevelItemCount() == 1 &&
        AskYesNo("\xC2\xBF" "Aplicar esta contrase\xC3\xB1" "a a todas las p\xC3\xA1ginas?") == idYes)
        CheckEveryPage(true);
}

void TPagePasswordsTab::AddPassword()
{
    // m_editItem holds one row at a time, so a typing in progress is finished before another is
    // opened.
    if (Editing())
        EndEditing();
    int n = 1;
    // Takes the lowest free number: with rows 1, 2 and 4 the new one is 3, though its row is added
    // at the end of the list. Past kLastNumber nothing is added.
    while (n <= kLastNumber && RowOf(n))
        ++n;
    if (n > kLastNumber)
        return;
    auto* item = new QTreeWidgetItem(ListViewPass);
    item->setData(0, kNumberRole, n);
    item->setData(0, kTextRole, QString());
    item->setText(1, QString::number(n));
    // Selecting the row comes before m_editItem is set, so the selection signal still runs
    // SelectionStep and m_selected becomes the new number. Set the other way round, the guard
    // would skip the step and the page boxes would still belong to the previous password.
    ListViewPass->setCurrentItem(item);
    m_editItem = item;
    ListViewPass->openPersistentEditor(item, 0);
    if (QLineEdit* e = m_editor)
        e->setFocus();
}

void TPagePasswordsTab::DeletePassword()
{
    const QList<QTreeWidgetItem*> selected = ListViewPass->selectedItems();
    if (selected.isEmpty() || AskYesNo(kSureQuestion) != idYes)
        return;
    if (Editing())
        EndEditing();
    QTreeWidgetItem* row = selected.front();
    // The pages of this password are freed by the usual path: with its number selected and the
    // boxes all unchecked, storing sets its pages from 128 + n to 0. This has to happen while the
    // number is still in m_selected.
    m_selected = RowNumber(row);
    CheckEveryPage(false);
    StorePasswordPages();
    {
        // Removing and selecting rows would otherwise start SelectionStep halfway, with the
        // cleared boxes still on screen. As the signals are blocked, m_selected is set by hand
        // here.
        const QSignalBlocker block(ListViewPass);
        delete row;
        ListViewPass->clearSelection();
        if (QTreeWidgetItem* first = ListViewPass->topLevelItem(0)) {
            first->setSelected(true);
            ListViewPass->setCurrentItem(first);
            m_selected = RowNumber(first);
        } else {
            m_selected = 0;
        }
    }
    // Shown without storing first: the boxes are still unchecked from the deletion, and storing
    // them under the newly selected password would free its pages as well.
    ShowPasswordPages();
    SetPasswordCaptions();
}

void TPagePasswordsTab::ApplyToAll()
{
    if (AskYesNo(kSureQuestion) != idYes)
        return;
    CheckEveryPage(true);
}

void TPagePasswordsTab::ShowPagesWithoutPassword()
{
    // With the signals blocked the step runs once, by the call below, and it runs even when
    // nothing was selected.
    const QSignalBlocker block(ListViewPass);
    ListViewPass->clearSelection();
    SelectionStep();
}

// --- OK ----------------------------------------------------------------------------------------

void TPagePasswordsTab::Apply()
{
    // Without loaded lists there are no rows, and going on would remove the password file and
    // clear the passwords in it.
    if (!m_loaded)
        return;
    // A password still being typed is taken into its row first, and then the boxes on screen,
    // which have not reached m_slots yet.
    if (Editing())
        EndEditing();
    StorePasswordPages();
    for (const auto& [index, slot] : m_slots) {
        TNXHoggetto* page = m_book.FindObject(0, index);
        // A record is written only where its slot differs from the pending one.
        if (page && !page->IsFree() && page->Rec().Get(RecPage::PasswordSlot) != slot)
            page->Rec().Set(RecPage::PasswordSlot, static_cast<uint8_t>(slot));
    }
    m_slots.clear();
    // The password file holds exactly the rows.
    std::vector<std::string> old(128);
    // The old passwords are read before the file is removed, because the last loop needs to know
    // which numbers had one.
    for (int n = 1; n <= 127; ++n)
        old[static_cast<size_t>(n)] = GetPagePassword(n, m_book);
    const std::string file = PagePasswordFileName(m_book);
    if (!file.empty())
        std::remove(file.c_str());
    std::vector<bool> written(128, false);
    for (const auto& [n, text] : Passwords())
        if (n >= 1 && n <= 127 && !text.empty()) {
            SetPagePassword(n, m_book, text);
            written[static_cast<size_t>(n)] = true;
        }
    // Clears numbers that had a password, got none from the rows and still return one after the
    // rewrite. If 1 and 3 existed and row 3 was deleted, 1 is written again and 3 is cleared here
    // if it is still found.
    for (int n = 1; n <= 127; ++n)
        if (!written[static_cast<size_t>(n)] && !old[static_cast<size_t>(n)].empty() &&
            !GetPagePassword(n, m_book).empty())
            ClearPagePassword(n, m_book);
    // The next Load then rebuilds both lists from the book as it now stands.
    m_loaded = false;
}
