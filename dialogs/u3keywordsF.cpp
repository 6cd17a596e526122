/*
 * A modeless window that ties the book's global keywords to its pages. A page holds keyword
 * indexes in a fixed number of slots, which are read and written here through KeywordSlots. m_page
 * is the page being edited and is checked against the view before it is written; m_selectedKeyword
 * is the index the page list filters on. Adding and removing follow one order: write the slots,
 * refill the page's keywords, mark the book modified, refresh the page list.
 */
#include "dialogs/u3keywordsF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uActivePage.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uInputAsk.h"
#include "dialogs/uKeywordSlots.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the window is destroyed, so Existing does not hand out a
// dangling pointer.
QPointer<TFKeywords>& KeywordsWindow()
{
    static QPointer<TFKeywords> window;
    return window;
}

// Asked before a global keyword goes from the book and from every page.
const char* const kKeywordsDeleteQuestion = "¿Borrar la palabra clave global de todas las páginas?";

} // namespace

TFKeywords* TFKeywords::Existing() { return KeywordsWindow().data(); }

TFKeywords::TFKeywords(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("FKeywords");
    setWindowTitle(QStringLiteral("Palabras Claves"));
    setModal(false);
    KeyList = new QListWidget(this);
    KeyList->setObjectName("KeyList");
    KeyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    KeyList->setSortingEnabled(true);
    KeyList->setAcceptDrops(true);
    // Qt delivers drag and drop to the viewport and key presses to the list itself, which is why
    // drops are enabled and the filter is installed on both.
    KeyList->viewport()->setAcceptDrops(true);
    KeyList->setDropIndicatorShown(true);
    KeyList->installEventFilter(this);
    KeyList->viewport()->installEventFilter(this);
    CancellaParolaChiave = DialogButton(this, "CancellaParolaChiave", QStringLiteral("X"),
                                        QStringLiteral("Borrar la palabra clave seleccionada"));
    NXHListViewKW = new TNXHListView(this);
    NXHListViewKW->setObjectName("NXHListViewKW");
    NXHListViewKW->SetObjects(T(TOggettiHel::keyword));
    NXHListViewKW->setDragEnabled(true);
    // The global list is only a source of drags; its keywords are dropped on KeyList, whose event
    // filter checks where the drag comes from.
    NXHListViewKW->setDragDropMode(QAbstractItemView::DragOnly);
    NuovaParolaGlobale = DialogButton(this, "NuovaParolaGlobale", QStringLiteral("+"),
                                      QStringLiteral("Nueva Palabra Clave Global:"));
    AddKeyGloToPage = DialogButton(this, "AddKeyGloToPage", QStringLiteral("<<"),
                                   QString::fromUtf8("Agregar palabra clave a la página"));
    CancellaKeyGlob = DialogButton(this, "CancellaKeyGlob", QStringLiteral("X"),
                                   QStringLiteral("Borrar Palabra Clave Global"));
    CercaKey = DialogButton(this, "CercaKey", QStringLiteral("?"), QStringLiteral("Buscar"));
    LabelGC = new QLabel(this);
    LabelGC->setObjectName("LabelGC");
    CBListaPag = new QCheckBox(QString::fromUtf8("Páginas que contienen la selección"), this);
    CBListaPag->setObjectName("CBListaPag");
    NXHListViewPag = new TNXHListView(this);
    NXHListViewPag->setObjectName("NXHListViewPag");
    NXHListViewPag->SetObjects(T(TOggettiHel::testoHtml));
    NXHListViewPag->setAcceptDrops(false);
    NXHListViewPag->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the pages that hold the selected keyword in a slot; a page the
    // editor shows as it holds them now.
    NXHListViewPag->OnFilter = [this](TNXHListView*, TNXHoggetto* page, bool& accept) {
        const TNXHoggetto& held = EditedPage(m_editor, *page);
        bool holds = false;
        // One matching slot is enough. An emptied slot holds -1, which equals neither a real index
        // nor the -2 that stands for no selection.
        for (int slot = 0; slot < KeywordSlots::kCount; ++slot)
            holds = holds || KeywordSlots::Get(held, slot) == m_selectedKeyword;
        // Combined with the incoming value, so a page already refused stays refused.
        accept = accept && holds;
    };
    NXHListViewKW->OnReload = [this](TNXHListView* list) {
        LabelGC->setText(QString::number(list->topLevelItemCount()) + QLatin1Char(' '));
    };
    // Refuses the list's own deletion and takes the window's route instead, which asks first and
    // clears the page slots that name the keyword.
    NXHListViewKW->OnDel = [this](TNXHListView*, QTreeWidgetItem*, bool& accept) {
        accept = false;
        DeleteGlobalKeyword();
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Palabras Claves en la página corriente:"), this));
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(KeyList, 1);
    pageRow->addWidget(CancellaParolaChiave, 0, Qt::AlignTop);
    layout->addLayout(pageRow, 1);
    auto* globalTitle = new QHBoxLayout;
    globalTitle->addWidget(new QLabel(QStringLiteral("Palabras Claves Globales:"), this));
    globalTitle->addStretch();
    globalTitle->addWidget(LabelGC);
    layout->addLayout(globalTitle);
    auto* globalRow = new QHBoxLayout;
    globalRow->addWidget(NXHListViewKW, 1);
    auto* globalButtons = new QVBoxLayout;
    for (QPushButton* b : {NuovaParolaGlobale, AddKeyGloToPage, CancellaKeyGlob, CercaKey})
        globalButtons->addWidget(b);
    globalButtons->addStretch();
    globalRow->addLayout(globalButtons);
    layout->addLayout(globalRow, 1);
    layout->addWidget(CBListaPag);
    layout->addWidget(NXHListViewPag, 2);

    new TFormPlacement(this, "TFKeywords");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(CancellaParolaChiave, &QPushButton::clicked, this, [this] { RemoveFromPage(); });
    connect(AddKeyGloToPage, &QPushButton::clicked, this, [this] { AddToPage(); });
    connect(NuovaParolaGlobale, &QPushButton::clicked, this, [this] { NewGlobalKeyword(); });
    connect(CancellaKeyGlob, &QPushButton::clicked, this, [this] { DeleteGlobalKeyword(); });
    connect(CercaKey, &QPushButton::clicked, this, [this] { FindGlobalKeyword(); });
    connect(NXHListViewKW, &QTreeWidget::itemSelectionChanged, this, [this] { GlobalSelected(); });
    // A keyword renamed in place: the page's keywords and the page list's
    // caption take its new name.
    connect(NXHListViewKW, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0)
            return;
        FillKeyList();
        if (item->isSelected())
            GlobalSelected();
    });
    // Both signals are needed: a click on the row that is already current emits no
    // currentItemChanged, and moving by keyboard emits no click.
    connect(KeyList, &QListWidget::itemClicked, this, [this] { KeyListSelected(); });
    connect(KeyList, &QListWidget::currentItemChanged, this, [this] { KeyListSelected(); });
    connect(CBListaPag, &QCheckBox::toggled, this, [this] { PageListToggled(); });
    connect(NXHListViewPag, &QTreeWidget::itemSelectionChanged, this, [this] { PageSelected(); });
    if (editor)
        for (TNXHListView* list : {NXHListViewKW, NXHListViewPag})
            list->SetLinkedNXHset(editor->LinkedNXHset());
    // The window built last is the one Existing returns.
    KeywordsWindow() = this;
}

// Unregisters only itself, so a newer window that has taken the place stays registered.
TFKeywords::~TFKeywords()
{
    if (KeywordsWindow() == this)
        KeywordsWindow() = nullptr;
}

TNXHset* TFKeywords::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// An object that is not a page counts as no page, and the keyword list is then left empty.
void TFKeywords::SetPage(TNXHoggetto* page)
{
    m_page = page && page->IsPage() ? page : nullptr;
    FillKeyList();
}

// Rebuilds the list from the slots of m_page. Its rows are deleted, so a caller must not keep row
// pointers across this call.
void TFKeywords::FillKeyList()
{
    KeyList->clear();
    TNXHset* book = Book();
    // A page the view no longer shows is not written into.
    if (m_page && !PageStillThere(m_editor, m_page))
        m_page = nullptr;
    if (!book || !m_page)
        return;
    for (int slot = 0; slot < KeywordSlots::kCount; ++slot)
        if (const TNXHoggetto* keyword = KeywordSlots::KeywordAt(*book, *m_page, slot)) {
            auto* row = new QListWidgetItem(BookQs(book, keyword->GetName()));
            // The list sorts by name, so a row's position says nothing about its slot. The slot
            // number travels with the row, and removal and selection read it back.
            row->setData(Qt::UserRole, slot);
            KeyList->addItem(row);
        }
}

// Links both lists again if the editor has moved to another book, then refills the global one. The
// page list is linked but not refilled here.
void TFKeywords::ReloadGlobal()
{
    for (TNXHListView* list : {NXHListViewKW, NXHListViewPag})
        if (list->LinkedNXHset() != Book())
            list->SetLinkedNXHset(Book());
    NXHListViewKW->Reload();
    NXHListViewKW->SortByColumn(0);
}

// Starts over for the editor's current book and page. The old page and filter are dropped first,
// since they may belong to a book that is no longer shown.
void TFKeywords::Reload()
{
    KeyList->clear();
    NXHListViewPag->clear();
    m_page = nullptr;
    // -2 means no keyword. The -1 of an emptied slot would not do, as the filter would then accept
    // pages with a free slot.
    m_selectedKeyword = -2;
    ReloadGlobal();
    SetPage(ActivePageObject(m_editor));
}

void TFKeywords::MarkModified()
{
    if (m_editor)
        m_editor->SetModified(true);
    DialogHost().ShowModifiedState();
}

// Makes the selected global keyword the filter of the page list and puts its name in the check box
// caption. With nothing selected, the previous filter and caption stay.
void TFKeywords::GlobalSelected()
{
    TNXHoggetto* keyword = NXHListViewKW->SelectedObject();
    if (!keyword)
        return;
    CBListaPag->setText(QString::fromUtf8("Páginas que contienen ") + QLatin1Char('"') +
                        BookQs(Book(), keyword->GetName()) + QLatin1Char('"'));
    m_selectedKeyword = keyword->Index();
    // The index is set before the reload because OnFilter reads it for each page. An unchecked box
    // keeps the list empty, so there is nothing to refresh.
    if (CBListaPag->isChecked())
        NXHListViewPag->Reload();
}

// Goes from the row to its slot, from the slot to the keyword index, and from there to the row in
// the global list. If the slot stored in the row is 2 and that slot holds 7, keyword 7 is
// selected.
void TFKeywords::KeyListSelected()
{
    QListWidgetItem* row = KeyList->currentItem();
    // There may be no current row, for instance while the list is being emptied.
    if (!row || !m_page)
        return;
    const int slot = row->data(Qt::UserRole).toInt();
    NXHListViewKW->SelectObject(MakeObjectId(T(TOggettiHel::keyword), KeywordSlots::Get(*m_page, slot)));
    // Called directly because selecting a row that is already selected emits no signal.
    GlobalSelected();
}

void TFKeywords::PageListToggled()
{
    if (CBListaPag->isChecked())
        NXHListViewPag->Reload();
    else
        NXHListViewPag->clear();
}

void TFKeywords::PageSelected()
{
    TNXHoggetto* page = NXHListViewPag->SelectedObject();
    // Selecting a page in the list also turns the main view to it.
    if (page && m_editor)
        m_editor->SetMainPageNumber(page->Index());
}

void TFKeywords::RemoveFromPage()
{
    const QList<QListWidgetItem*> rows = KeyList->selectedItems();
    if (rows.isEmpty() || !m_page || !PageStillThere(m_editor, m_page))
        return;
    // All selected rows are handled before FillKeyList, which deletes the rows this loop walks
    // over.
    for (QListWidgetItem* row : rows)
        KeywordSlots::Set(*m_page, row->data(Qt::UserRole).toInt(), -1);
    FillKeyList();
    MarkModified();
    PageKeywordsChanged();
}

// The page list shows the page's keywords as they are now.
void TFKeywords::PageKeywordsChanged()
{
    if (CBListaPag->isChecked())
        NXHListViewPag->Reload();
}

// Serves both the button and a drop on KeyList. The keyword comes from the selection in the global
// list, not from the dragged data.
void TFKeywords::AddToPage()
{
    TNXHoggetto* keyword = NXHListViewKW->SelectedObject();
    if (!keyword || !m_page || !PageStillThere(m_editor, m_page))
        return;
    // If Add returns false, the lists stay as they are and the book is not marked modified.
    if (KeywordSlots::Add(*m_page, keyword->Index())) {
        FillKeyList();
        MarkModified();
        PageKeywordsChanged();
    }
}

void TFKeywords::NewGlobalKeyword()
{
    TNXHset* book = Book();
    if (!book)
        return;
    KeyList->clearSelection();
    TNXHoggetto* keyword = book->NewObject(TOggettiHel::keyword);
    if (!keyword)
        return;
    keyword->SetName("Palabra Clave nueva");
    // The row exists only after this reload, and the name is set before it so that the row shows
    // it.
    ReloadGlobal();
    NXHListViewKW->SelectObject(keyword->GetId());
    // Opens the new row for editing at once. The name typed there comes back through the
    // itemChanged handler.
    if (QTreeWidgetItem* row = NXHListViewKW->currentItem())
        NXHListViewKW->editItem(row, 0);
}

void TFKeywords::FindGlobalKeyword()
{
    QString typed;
    // Cancelling or entering nothing leaves the selections untouched.
    if (!AskText(this, QStringLiteral("Claves globales"), QStringLiteral("Inserte la Clave Global Buscada:"), typed) ||
        typed.isEmpty())
        return;
    KeyList->clearSelection();
    FindNextListItem(NXHListViewKW, typed);
    GlobalSelected();
}

void TFKeywords::DeleteGlobalKeyword()
{
    TNXHset* book = Book();
    TNXHoggetto* keyword = NXHListViewKW->SelectedObject();
    if (!book || !keyword)
        return;
    // Any answer other than yes stops here, before anything has changed.
    if (AskYesNo(kKeywordsDeleteQuestion) != idYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read before Delete, because the slots are cleared by number and the object is not used once
    // it is deleted.
    const int32_t index = keyword->Index();
    // Every slot that names it goes, in the stored pages and in the pages
    // the view edits: a later keyword may take the freed index.
    KeywordSlots::ClearEverywhere(*book, index);
    // The pages open in the view are cleared one by one as well; a surface may be null or show no
    // page. Only slots equal to the index are emptied, so a page's other keywords stay.
    if (m_editor)
        for (TNXHpage* surface : m_editor->GetPageList())
            if (TNXHoggetto* shown = surface ? surface->PageInstance() : nullptr)
                for (int slot = 0; slot < KeywordSlots::kCount; ++slot)
                    if (KeywordSlots::Get(*shown, slot) == index)
                        KeywordSlots::Set(*shown, slot, -1);
    keyword->Delete();
    QApplication::restoreOverrideCursor();
    ReloadGlobal();
    NXHListViewPag->clear();
    // The filter must not keep the freed index, or a later keyword given that number would be
    // matched unasked.
    m_selectedKeyword = -2;
    FillKeyList();
    MarkModified();
}

bool TFKeywords::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == KeyList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Delete is left to the default handling.
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & Qt::ShiftModifier)) {
            RemoveFromPage();
            return true;
        }
    }
    if (watched == KeyList->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag-enter and drag-move events both derive from QDropEvent, so the cast gives
            // access to source(). Both are accepted, since Qt asks again as the pointer moves.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->source() == NXHListViewKW) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source() == NXHListViewKW) {
                drop->acceptProposedAction();
                AddToPage();
            }
            // Drops from elsewhere are swallowed too, so the list never inserts rows of its own
            // that would carry no slot number.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFKeywords::showEvent(QShowEvent* event)
{
    // Refilled at each show, before the window appears, because the book and the page may have
    // changed while it was hidden.
    ReloadGlobal();
    FillKeyList();
    QDialog::showEvent(event);
    // Brought forward once it opens; not when the window system shows it
    // again with the main window, where it would take the keyboard from
    // the window a command has just brought forward.
    if (!event->spontaneous())
        m_front->Start();
}

void TFKeywords::hideEvent(QHideEvent* event)
{
    // Stopped on hiding, so the timer does not go on working for a window that is out of sight.
    m_front->Stop();
    QDialog::hideEvent(event);
}
