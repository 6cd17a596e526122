/*
 * Lets the user put together an ordered list of pages from the book the main editor shows. A page
 * comes from the book's page list, from a title search or from the preview, and AddPicked is the
 * one way into the picked list, where each row keeps the page id in its user data. The page list
 * and the preview follow each other: a click, key or search in the list moves the preview, while
 * links and the cover and summary buttons move the list's selection. Ok accepts once at least one
 * page is picked, and PickedIds then reads the ids back in row order.
 */
#include "convert/uFscegliPag.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uPrintLang.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uKoLangs.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "convert/uTreeCaption.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A caption of the list or tree is being edited (its editor is open).

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // QDialog makes its push buttons auto-default, so Enter on a focused one would press it; with
    // this off, Enter stays with BOk, the default button.
    b->setAutoDefault(false);
    return b;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TFscegliPag::TFscegliPag(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    // Designed in Italian; the localisation text gives the texts shown.
    setObjectName("FscegliPag");
    setWindowTitle(QStringLiteral("Scegli pagine"));
    setMinimumSize(400, 350);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControl1");
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Lista delle pagine scelte"));

    auto* left = new QVBoxLayout;
    left->addWidget(NamedLabel(page, "Label1", QStringLiteral("Pagine disponibili:")));
    NXHListViewPag = new TNXHListView(page);
    NXHListViewPag->setObjectName("NXHListViewPag");
    NXHListViewPag->SetObjects(0);
    left->addWidget(NXHListViewPag);
    left->addWidget(NamedLabel(page, "Label2", QStringLiteral("Cerca pagina per titolo:")));
    auto* search = new QHBoxLayout;
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName("Edit1");
    BCerca = Button(page, "BCerca", QStringLiteral("Cerca"), QStringLiteral("Cerca"));
    LabelNum = new QLabel(QStringLiteral("(...)"), page);
    LabelNum->setObjectName("LabelNum");
    search->addWidget(Edit1);
    search->addWidget(BCerca);
    search->addWidget(LabelNum);
    left->addLayout(search);
    left->addWidget(NamedLabel(page, "Label3", QStringLiteral("Pagine scelte:")));
    PagScelte = new QTreeWidget(page);
    PagScelte->setObjectName("PagScelte");
    PagScelte->setHeaderHidden(true);
    PagScelte->setRootIsDecorated(false);
    PagScelte->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PagScelte->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(PagScelte);
    auto* pickButtons = new QHBoxLayout;
    BAggiungiPagina = Button(page, "BAggiungiPagina", QStringLiteral("Aggiungi pagina corrente"));
    BCestinaFile = Button(page, "BCestinaFile", QStringLiteral("✕"), QStringLiteral("Cancella il selezionato"));
    pickButtons->addWidget(BAggiungiPagina);
    pickButtons->addWidget(BCestinaFile);
    left->addLayout(pickButtons);

    auto* right = new QVBoxLayout;
    Preview = new TInsiemeCornici(page);
    Preview->setObjectName("Preview");
    Preview->SetReadOnly(true);
    // Neither a click nor Tab moves the keyboard focus to the preview, so it stays in the list or
    // the search field while the user browses.
    Preview->setFocusPolicy(Qt::NoFocus);
    Preview->SetNoAutoFocus(true);
    right->addWidget(Preview, 1);
    auto* nav = new QHBoxLayout;
    QPushButton* back = Button(page, "BIndietro", QStringLiteral("Indietro"));
    QPushButton* cover = Button(page, "Bcover", QStringLiteral("Copertina"));
    QPushButton* summary = Button(page, "BSummary", QStringLiteral("Sommario"));
    QPushButton* current = Button(page, "BCurPage", QStringLiteral("Corrente"));
    for (QPushButton* b : {back, cover, summary, current})
        nav->addWidget(b);
    right->addLayout(nav);
    CBsegna = new QCheckBox(QStringLiteral("Aggiungi alla lista tutte le pagine navigate"), page);
    CBsegna->setObjectName("CBsegna");
    right->addWidget(CBsegna);

    auto* columns = new QHBoxLayout(page);
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BOk = new QPushButton(QStringLiteral("&Ok"), this);
    BOk->setObjectName("BOk");
    BOk->setDefault(true);
    BAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
    BAnnulla->setObjectName("BAnnulla");
    BAnnulla->setAutoDefault(false);
    bottom->addWidget(BOk);
    bottom->addWidget(BAnnulla);
    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    main->addLayout(bottom);

    KoLanguager1 = new TKoLanguager(this);
    KoLanguager1->setObjectName("KoLanguager1");
    KoLanguager1->SetLocalizationString(FscegliPagLocalization());
    FormPlacement1 = new TFormPlacement(this, "TFscegliPag");
    // FormShow starts this timer at each showing and done() stops it.
    m_startupTimer = std::make_unique<TFrontTimer>(*this, 600);

    // Without an editor or a linked book the dialog still opens, with nothing linked; the methods
    // that need the book ask Book() again and return on null.
    if (TNXHset* book = Book()) {
        NXHListViewPag->SetLinkedNXHset(book);
        Preview->SetLinkedNXHset(book);
    }
    Edit1->installEventFilter(this);
    PagScelte->installEventFilter(this);
    NXHListViewPag->installEventFilter(this);

    connect(BCerca, &QPushButton::clicked, this, [this] { BCercaClick(); });
    connect(BAggiungiPagina, &QPushButton::clicked, this, [this] { BAggiungiPaginaClick(); });
    connect(BCestinaFile, &QPushButton::clicked, this, [this] { BCestinaFileClick(); });
    connect(NXHListViewPag, &QTreeWidget::itemClicked, this, [this] { NXHListViewPagClick(); });
    // Qt reports the first click of a double click as itemClicked, so the page is previewed before
    // it is added. The page added is the selected one, not the item passed by the signal.
    connect(NXHListViewPag, &QTreeWidget::itemDoubleClicked, this, [this] { BAggiungiPaginaClick(); });
    connect(back, &QPushButton::clicked, this, [this] { BIndietroClick(); });
    connect(cover, &QPushButton::clicked, this, [this] { BcoverClick(); });
    connect(summary, &QPushButton::clicked, this, [this] { BSummaryClick(); });
    connect(current, &QPushButton::clicked, this, [this] { BCurPageClick(); });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    // Links to objects that are not pages stop here, so PreviewDoLink can count on a page that is
    // not null.
    Preview->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* object) {
        if (object && object->IsPage())
            PreviewDoLink(object);
    };
}

TFscegliPag::~TFscegliPag() = default;

TNXHset* TFscegliPag::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

void TFscegliPag::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at every show event. Only the page list is reloaded: the rows of PagScelte are kept, so a
// dialog shown again still holds its earlier picks.
void TFscegliPag::FormShow()
{
    NXHListViewPag->Reload();
    m_ok = false;
    m_startupTimer->Start();
}

// The order is that of the rows from top to bottom, which is the order of adding. No id comes
// twice, because AddPicked refuses duplicates.
std::vector<int32_t> TFscegliPag::PickedIds() const
{
    std::vector<int32_t> ids;
    for (int i = 0; i < PagScelte->topLevelItemCount(); ++i)
        ids.push_back(PagScelte->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
}

// Pass select as true when the id does not come from the list's own selection, so that the list
// catches up. A negative id, which stands for no selection, does nothing.
void TFscegliPag::ShowInPreview(int32_t id, bool select)
{
    TNXHset* book = Book();
    if (!book || id < 0)
        return;
    if (select)
        NXHListViewPag->SelectObject(id);
    // An id carries a type and an index. Only type 0 with an index the book can find moves the
    // preview; for any other id it keeps the page it shows, even if the list's selection has just
    // changed.
    if (IdType(id) == 0 && book->FindObject(0, IdIndex(id)))
        Preview->SetMainPageNumber(IdIndex(id));
}

void TFscegliPag::BCercaClick()
{
    // The search reports its result through the list's selection, which is read back on the next
    // line; with nothing selected the preview stays as it is.
    FindNextListItem(NXHListViewPag, Edit1->text());
    const int32_t id = NXHListViewPag->SelectedObjectId();
    if (id >= 0)
        ShowInPreview(id, false);
}

void TFscegliPag::NXHListViewPagClick()
{
    const int32_t id = NXHListViewPag->SelectedObjectId();
    if (id >= 0)
        ShowInPreview(id, false);
}

// Appends a page to the picked list. Nothing is added without a book, for a negative id, for an id
// already in a row or for one the book does not find, so callers may pass SelectedObjectId()
// unchecked and must look at the row count to learn whether a row was added.
void TFscegliPag::AddPicked(int32_t id)
{
    TNXHset* book = Book();
    if (!book || id < 0)
        return;
    for (int i = 0; i < PagScelte->topLevelItemCount(); ++i)
        if (PagScelte->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            return;
    TNXHoggetto* page = book->FindObjectById(id);
    if (!page)
        return;
    // Giving the tree as parent appends the row at once and hands it to the tree, so every refusal
    // has to come before this line.
    auto* item = new QTreeWidgetItem(PagScelte);
    QTreeWidgetItem* source = NXHListViewPag->currentItem();
    // The caption and icon are copied from the page list only if its current row is this very
    // page. Otherwise the text is the page's own name, converted from the book's code page, and
    // the row gets no icon.
    item->setText(0, source && TNXHListView::ItemId(source) == id ? source->text(0)
                                                                   : QString::fromStdString(platform::CodePageToUtf8(
                                                                       page->GetName(), BookCodePage(page->Owner()))));
    if (source && TNXHListView::ItemId(source) == id)
        item->setIcon(0, source->icon(0));
    item->setData(0, Qt::UserRole, id);
}

void TFscegliPag::BAggiungiPaginaClick() { AddPicked(NXHListViewPag->SelectedObjectId()); }

void TFscegliPag::BCestinaFileClick()
{
    PagScelte->setUpdatesEnabled(false);
    // selectedItems() returns a separate list of pointers, so deleting an item, which also takes
    // it out of the tree, does not disturb the loop. The rows have no children, so no delete can
    // take another selected item with it.
    for (QTreeWidgetItem* item : PagScelte->selectedItems())
        delete item;
    PagScelte->setUpdatesEnabled(true);
}

void TFscegliPag::PreviewDoLink(TNXHoggetto* page)
{
    const int32_t id = page->GetId();
    // Selecting comes before adding, because AddPicked takes caption and icon from the list's
    // current row when that row is the linked page.
    NXHListViewPag->SelectObject(id);
    if (CBsegna->isChecked())
        AddPicked(id);
}

void TFscegliPag::BIndietroClick() { Preview->GoBack(); }

// Here the preview moves first and the list follows: the page is read back from the preview, and
// if there is none the list keeps its selection.
void TFscegliPag::BcoverClick()
{
    Preview->ShowCoverPage();
    if (TNXHoggetto* p = Preview->GetMainPageObject())
        NXHListViewPag->SelectObject(p->GetId());
}

void TFscegliPag::BSummaryClick()
{
    Preview->ShowSummaryPage();
    if (TNXHoggetto* p = Preview->GetMainPageObject())
        NXHListViewPag->SelectObject(p->GetId());
}

void TFscegliPag::BCurPageClick()
{
    // This is the page open in the main editor, not the one in the preview, so the list has to be
    // told to select it.
    if (TNXHoggetto* p = m_editor ? m_editor->GetMainPageObject() : nullptr)
        ShowInPreview(p->GetId(), true);
}

void TFscegliPag::BOkClick()
{
    // While the search field has the focus, Ok means search and the dialog stays open.
    if (Edit1->hasFocus()) {
        BCercaClick();
        return;
    }
    // With no picks, the selected page counts as the choice: if the page with id 5 is selected and
    // PagScelte is empty, PickedIds() gives just 5. The second test catches the case where nothing
    // could be added, and the dialog stays open.
    if (PagScelte->topLevelItemCount() == 0)
        AddPicked(NXHListViewPag->SelectedObjectId());
    if (PagScelte->topLevelItemCount() == 0)
        return;
    // Must be set before accept(), which calls done(), where the flag is passed on to
    // CancelLabelEdit.
    m_ok = true;
    accept();
}

// Ok, Cancel, Escape and the window's close button all end up here, through accept() or reject().
void TFscegliPag::done(int result)
{
    // A caption being edited is ended first; the next attempt closes.
    if (CaptionBeingEdited(NXHListViewPag)) {
        NXHListViewPag->CancelLabelEdit(m_ok);
        return;
    }
    // A dialog closed within the 600 ms would otherwise leave the timer running after it is gone
    // from the screen.
    m_startupTimer->Stop();
    QDialog::done(result);
}

void TFscegliPag::keyReleaseEvent(QKeyEvent* event)
{
    // Works wherever the focus is, as long as the focused widget lets the key release through to
    // the dialog. With a modifier, as in Shift+F3, the key is handled as usual.
    if ((event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5) && event->modifiers() == Qt::NoModifier) {
        BCercaClick();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool TFscegliPag::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Edit1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            BCercaClick(); // Enter searches and never closes the dialog
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == PagScelte && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            BCestinaFileClick();
            return true;
        }
        // The key press has already moved the selection when the release arrives, so the preview
        // shows the new row. The event is not consumed and still reaches the list.
        if (watched == NXHListViewPag)
            NXHListViewPagClick();
    }
    return QDialog::eventFilter(watched, event);
}
