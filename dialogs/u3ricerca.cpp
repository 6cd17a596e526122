/*
 * Runs a modeless dialog that answers two questions about the book linked to the editor's view:
 * which pages refer to a chosen object, and what links into and out of the current page. The first
 * search runs on the GUI thread in zero-delay timer steps, steered by m_searching and m_stop. The
 * second runs in a std::thread over a snapshot and posts ids back through queued calls, each
 * stamped with a generation number so that late ones can be dropped. List items carry object ids,
 * not pointers. Each tab has a stale flag that makes it reload when shown or activated. The worker
 * has to be joined before the snapshot or the dialog goes away.
 */
#include "dialogs/u3ricerca.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/QtText.h"
#include "tools/uBookSnapshot.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

using tome::text::qs;

namespace {

// Pages examined in one ObjectStep before control returns to the event loop. A larger value
// finishes sooner but makes the dialog and its stop button respond more slowly.
constexpr int kRicercaPagesPerStep = 64;
constexpr int kRicercaPageType = static_cast<int>(TOggettiHel::testoHtml);

struct TRicercaKind {
    const char* caption;
    TOggettiHel type;
};

// The position in this table is also the item index in the combo box: BuildSearchTab adds the
// captions in this order, and ChooseKind and ReloadObjects index the table with the combo's index.
// The captions are decoded as UTF-8.
const TRicercaKind kRicercaKinds[] = {
    {"...un enlace a la página seleccionada (abajo):", TOggettiHel::testoHtml},
    {"...una imágen como la seleccionada (abajo):", TOggettiHel::immagine},
    {"...una referencia al archivo seleccionado (abajo):", TOggettiHel::genLink},
    {"...la palabra clave seleccionada (abajo):", TOggettiHel::keyword},
    {"...una referencia al enlace seleccionado (abajo):", TOggettiHel::internetLink},
};

bool RicercaWebAddress(const std::string& address)
{
    const std::string lower = tome::text::asciiLower(address);
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (lower.rfind(scheme, 0) == 0)
            return true;
    return false;
}

QPushButton* RicercaButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A QDialog would otherwise let Return press one of its buttons. With this off, Return in a
    // list is left to eventFilter.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The order matters: both tabs are built before currentChanged is connected, so adding them does
// not set off a Reload, and ChooseKind runs last because it needs the widgets of the first tab.
TFricerca::TFricerca(QWidget* parent, TNXHCustomFrameSet* view) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("Fricerca"));
    setWindowTitle(QStringLiteral("Hypertext Búsqueda- Link explorer"));
    setModal(false);
    OpenAddress = [](const std::string& address) { QDesktopServices::openUrl(QUrl(qs(address))); };

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_tabs, 1);
    BuildSearchTab();
    BuildLinksTab();
    new TFormPlacement(this, "TFricerca");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = RicercaButton(this, "BOk", QStringLiteral("&Ok"));
    QPushButton* cancel = RicercaButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        StopSearchThreads();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        StopSearchThreads();
        reject();
    });
    // Only a tab marked stale is reloaded on switching, so going back and forth does not restart
    // the worker or lose a list that is still current.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if ((m_tabs->currentWidget() == m_tabSearch && m_staleSearch)
            || (m_tabs->currentWidget() == m_tabLinks && m_staleLinks))
            Reload();
    });
    m_front = new QTimer(this);
    m_front->setSingleShot(true);
    m_front->setInterval(400);
    // Compares against the value StartFront stored, so a tool window presented during the delay
    // can keep the keyboard.
    connect(m_front, &QTimer::timeout, this, [this] {
        if (!KeyboardWithAnotherToolWindow(*this, m_presentedAtFront))
            BringForward(*this);
    });
    ChooseKind(0);
}

// The worker's lambda captures this, and destroying a joinable std::thread terminates the program,
// so the thread has to be joined before the members go.
TFricerca::~TFricerca() { StopSearchThreads(); }

void TFricerca::StartFront()
{
    // The value has to be taken before the wait begins, as it is the reference the timer's handler
    // uses. Starting the timer again while it runs begins a new full delay.
    m_presentedAtFront = ToolWindowsPresented();
    m_front->start();
}

void TFricerca::BuildSearchTab()
{
    m_tabSearch = new QWidget(m_tabs);
    m_tabSearch->setObjectName(QStringLiteral("TScerca"));
    auto* layout = new QVBoxLayout(m_tabSearch);
    m_kind = new QComboBox(m_tabSearch);
    m_kind->setObjectName(QStringLiteral("CBtipoRic"));
    for (const TRicercaKind& kind : kRicercaKinds)
        m_kind->addItem(QString::fromUtf8(kind.caption));
    layout->addWidget(m_kind);
    auto* splitter = new QSplitter(Qt::Horizontal, m_tabSearch);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    m_objects = new QListWidget(left);
    m_objects->setObjectName(QStringLiteral("NXHListViewOgg"));
    // Items are ordered by caption, so a row number says nothing about the position in the book.
    // Code that needs the object reads the id kept under Qt::UserRole.
    m_objects->setSortingEnabled(true);
    leftLayout->addWidget(m_objects, 1);
    auto* row = new QHBoxLayout;
    m_start = RicercaButton(left, "IniziaRicerca", QStringLiteral("Buscar"));
    m_start->setToolTip(QStringLiteral("Buscar"));
    m_goToPage = RicercaButton(left, "BVaiAPag", QStringLiteral("Mostrar Página en el editor"));
    m_goToPage->setToolTip(QStringLiteral("Mostrar Página en el editor"));
    QPushButton* reload = RicercaButton(left, "BReload", QStringLiteral("Actualizar"));
    m_delete = RicercaButton(left, "Bcanc", QStringLiteral("Borrar selección"));
    row->addWidget(m_start);
    row->addWidget(m_goToPage);
    row->addWidget(reload);
    row->addWidget(m_delete);
    leftLayout->addLayout(row);
    leftLayout->addWidget(new QLabel(QStringLiteral("(Haga Doble click en la casilla izquierda para iniciar la búsqueda)"), left));
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("Páginas encontradas:"), right));
    m_found = new QListWidget(right);
    m_found->setObjectName(QStringLiteral("NXHListViewTrov"));
    rightLayout->addWidget(m_found, 1);
    m_progress = new QProgressBar(right);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->hide();
    m_stopButton = RicercaButton(right, "BInterrompi", QStringLiteral("&Alto"));
    m_stopButton->hide();
    m_showFound = RicercaButton(right, "SpeedButton4", QStringLiteral("Mostrar Página en el editor"));
    m_showFound->setToolTip(QStringLiteral("Mostrar Página en el editor"));
    rightLayout->addWidget(m_showFound);
    rightLayout->addWidget(m_progress);
    rightLayout->addWidget(m_stopButton);
    layout->addWidget(splitter, 1);
    m_tabs->addTab(m_tabSearch, QStringLiteral("Buscar la página que contiene..."));

    connect(m_kind, qOverload<int>(&QComboBox::activated), this, &TFricerca::ChooseKind);
    // Choosing another object makes the old results misleading, so they are cleared. m_stop is
    // true whenever no search is running; during a search the results belong to m_target and stay.
    connect(m_objects, &QListWidget::itemClicked, this, [this] {
        if (m_stop)
            m_found->clear();
    });
    connect(m_objects, &QListWidget::itemDoubleClicked, this, &TFricerca::StartObjectSearch);
    connect(m_start, &QPushButton::clicked, this, &TFricerca::StartObjectSearch);
    connect(m_stopButton, &QPushButton::clicked, this, &TFricerca::StopObjectSearch);
    connect(reload, &QPushButton::clicked, this, &TFricerca::Reload);
    // Several objects can be selected for deletion, but a search uses the current item alone.
    m_objects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The ids are gathered before the signal goes out, because its handlers may change the
        // book and this list. The list is then read again from the book, and the results are
        // cleared since they may name deleted pages.
        QList<int> ids;
        for (QListWidgetItem* item : m_objects->selectedItems())
            ids.push_back(item->data(Qt::UserRole).toInt());
        if (ids.isEmpty())
            return;
        emit DeleteObjects(ids);
        ReloadObjects();
        if (m_stop)
            m_found->clear();
    });
    connect(m_goToPage, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_objects->currentItem(); item && m_view) {
            // The low 24 bits of an id are used as the page number: 0x0200000C gives 12. This
            // holds for pages only, which is why ChooseKind hides this button for the other kinds.
            m_view->SetMainPageNumber(item->data(Qt::UserRole).toInt() & 0xFFFFFF);
            // The second tab still describes the page shown before, so it has to search again when
            // it is next opened.
            m_staleLinks = true;
        }
    });
    connect(m_found, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { ShowFoundPage(item); });
    connect(m_showFound, &QPushButton::clicked, this, [this] { ShowFoundPage(m_found->currentItem()); });
    // Return in a list does what its double click does; the window stays.
    for (QListWidget* list : {m_objects, m_found})
        list->installEventFilter(this);
}

// The button passes the current item, which is null when there is none; nothing happens then. The
// links tab is marked stale because the editor's page changes.
void TFricerca::ShowFoundPage(QListWidgetItem* item)
{
    if (item && m_view) {
        m_view->SetMainPageNumber(item->data(Qt::UserRole).toInt() & 0xFFFFFF);
        m_staleLinks = true;
    }
}

bool TFricerca::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* list = qobject_cast<QListWidget*>(watched);
        if (list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Emitting the list's own signal reuses whatever is connected to the double click:
            // starting a search, showing a found page or following a link.
            if (QListWidgetItem* item = list->currentItem())
                emit list->itemDoubleClicked(item);
            // The key is consumed even when the list has no current item, so it does not travel on
            // to the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFricerca::BuildLinksTab()
{
    m_tabLinks = new QWidget(m_tabs);
    m_tabLinks->setObjectName(QStringLiteral("TSdiag"));
    auto* layout = new QVBoxLayout(m_tabLinks);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Página Corriente:"), m_tabLinks));
    m_current = new QLabel(m_tabLinks);
    m_current->setObjectName(QStringLiteral("Lcorrente"));
    row->addWidget(m_current, 1);
    QPushButton* reload = RicercaButton(m_tabLinks, "SpeedButton8", QStringLiteral("Actualizar"));
    row->addWidget(reload);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Haga doble click para navegar:"), m_tabLinks));
    auto* splitter = new QSplitter(Qt::Horizontal, m_tabLinks);
    splitter->setObjectName(QStringLiteral("WKoSplit1"));
    m_linking = new QListWidget(splitter);
    m_linking->setObjectName(QStringLiteral("NXHListViewDa"));
    m_reached = new QListWidget(splitter);
    m_reached->setObjectName(QStringLiteral("NXHListViewPer"));
    layout->addWidget(splitter, 1);
    m_tabs->addTab(m_tabLinks, QStringLiteral("Explorar enlaces entrando y saliendo de la página corriente"));
    connect(reload, &QPushButton::clicked, this, &TFricerca::Reload);
    // Following may open another book, which empties these lists: it runs
    // after the list has finished with its click.
    for (QListWidget* list : {m_linking, m_reached}) {
        connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            // The id is copied out now, since the item itself may be deleted before the queued
            // call runs.
            const int32_t id = item->data(Qt::UserRole).toInt();
            QMetaObject::invokeMethod(this, [this, id] { FollowItem(id); }, Qt::QueuedConnection);
        });
        list->installEventFilter(this);
    }
}

// --- tabs and reloading

QString TFricerca::ActivePage() const { return m_tabs->currentWidget()->objectName(); }

// An unknown name leaves the tab as it is. An actual change of tab emits currentChanged and so may
// start a reload.
void TFricerca::SetActivePage(const QString& name)
{
    for (QWidget* page : {m_tabSearch, m_tabLinks})
        if (page->objectName() == name)
            m_tabs->setCurrentWidget(page);
}

// Asked anew at each use rather than stored, because the view may be linked to another book at any
// time. Callers have to cope with null.
TNXHset* TFricerca::Book() const { return m_view ? m_view->LinkedNXHset() : nullptr; }

void TFricerca::MarkResultsStale()
{
    // Ending the search here, not just flagging it, clears m_searching, so a step already queued
    // on the timer returns without touching the next book.
    StopObjectSearch();
    EndObjectSearch();
    StopSearchThreads();
    m_staleSearch = true;
    m_staleLinks = true;
    for (QListWidget* list : {m_objects, m_found, m_linking, m_reached})
        list->clear();
    m_current->clear();
}

void TFricerca::Reload()
{
    // Refreshes the visible tab alone. The other keeps its stale flag, and StartLinkSearch clears
    // the links flag itself.
    if (m_tabs->currentWidget() == m_tabSearch) {
        m_staleSearch = false;
        ReloadObjects();
    } else {
        StartLinkSearch();
    }
}

void TFricerca::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_progress->hide();
    // Brought forward once it opens; not when the window system shows it
    // again with the main window, where it would take the keyboard from
    // the window a command has just brought forward.
    if (!event->spontaneous())
        StartFront();
}

void TFricerca::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Activation reloads the visible tab if either flag is set, which picks up a book that arrived
    // while another window was active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && (m_staleSearch || m_staleLinks))
        Reload();
}

void TFricerca::closeEvent(QCloseEvent* event)
{
    // This only raises the flag; the step still queued on the timer sees it and puts the buttons
    // back. The worker, in contrast, is joined before the close goes on.
    StopObjectSearch();
    StopSearchThreads();
    QDialog::closeEvent(event);
}

void TFricerca::AddObjectItem(QListWidget* list, TNXHoggetto& object)
{
    // Names are stored in the book's code page and have to be converted before Qt shows them, or
    // accented letters would come out wrong.
    auto* item = new QListWidgetItem(qs(platform::CodePageToUtf8(object.GetName(), BookCodePage(Book()))));
    item->setData(Qt::UserRole, object.GetId());
    list->addItem(item);
}

std::vector<int32_t> TFricerca::ListIds(const QListWidget* list)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < list->count(); ++i)
        ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

std::vector<int32_t> TFricerca::FoundPages() const { return ListIds(m_found); }
std::vector<int32_t> TFricerca::LinkingPages() const { return ListIds(m_linking); }
std::vector<int32_t> TFricerca::ReachedObjects() const { return ListIds(m_reached); }

// --- first tab

void TFricerca::ChooseKind(int item)
{
    // Guards the table lookups below: with five kinds, items 0 to 4 are accepted and anything else
    // is ignored.
    if (item < 0 || item >= static_cast<int>(std::size(kRicercaKinds)))
        return;
    // Setting the index from code does not emit activated, so this does not call ChooseKind again.
    m_kind->setCurrentIndex(item);
    m_goToPage->setVisible(kRicercaKinds[item].type == TOggettiHel::testoHtml);
    ReloadObjects();
    if (m_stop)
        m_found->clear();
}

void TFricerca::ReloadObjects()
{
    // Cleared before the book is checked, so that having no book leaves an empty list rather than
    // old entries.
    m_objects->clear();
    TNXHset* book = Book();
    if (!book)
        return;
    const int type = static_cast<int>(kRicercaKinds[m_kind->currentIndex()].type);
    // The count includes slots that are null or free, so each one has to be tested before it is
    // listed.
    for (int i = 0; i < book->ObjectCount(type); ++i)
        if (TNXHoggetto* object = book->ObjectAt(type, i); object && !object->IsFree())
            AddObjectItem(m_objects, *object);
}

void TFricerca::SelectObject(int32_t index)
{
    // The index is compared with the low 24 bits of each id, and the rows are scanned because
    // sorting separates row from index. Without a match the current row stays.
    for (int i = 0; i < m_objects->count(); ++i)
        if ((m_objects->item(i)->data(Qt::UserRole).toInt() & 0xFFFFFF) == index)
            m_objects->setCurrentRow(i);
}

void TFricerca::StartObjectSearch()
{
    QListWidgetItem* item = m_objects->currentItem();
    // The m_searching test keeps a second double click or Return from starting another chain of
    // steps over the same counters.
    if (!item || m_searching || !Book())
        return;
    m_searching = true;
    m_stop = false;
    // The target is remembered by id, so the user may select something else while the search goes
    // on.
    m_target = item->data(Qt::UserRole).toInt();
    m_nextPage = 0;
    m_found->clear();
    // The maximum is kept at 1 or more because a QProgressBar with the range 0 to 0 shows a busy
    // animation instead of a value.
    m_progress->setRange(0, std::max(1, Book()->ObjectCount(kRicercaPageType)));
    m_progress->setValue(0);
    m_progress->show();
    m_stopButton->show();
    // The keys stay with the list searched from, not with the button after
    // the one that goes grey.
    if (m_start->hasFocus())
        m_objects->setFocus(Qt::OtherFocusReason);
    m_start->setEnabled(false);
    // Even the first step is deferred, so the event loop can paint the progress bar and the stop
    // button first.
    QTimer::singleShot(0, this, &TFricerca::ObjectStep);
}

// Takes effect in the next ObjectStep, which ends the search. Pages already found stay listed.
void TFricerca::StopObjectSearch() { m_stop = true; }

void TFricerca::ObjectStep()
{
    TNXHset* book = Book();
    if (!m_searching)
        return;
    try {
        // Read again in each step, since the book may change between steps. Without a book the
        // count is 0 and the search ends below.
        const int count = book ? book->ObjectCount(kRicercaPageType) : 0;
        // Each step resumes at m_nextPage. With 150 pages the steps cover 64, 64 and 22, and the
        // third ends the search; with 128 the second step already reaches the end.
        for (int n = 0; n < kRicercaPagesPerStep && !m_stop && m_nextPage < count; ++n, ++m_nextPage) {
            m_progress->setValue(m_nextPage + 1);
            TNXHoggetto* page = book->ObjectAt(kRicercaPageType, m_nextPage);
            if (page && !page->IsFree() && page->RefersTo(m_target) != 0)
                AddObjectItem(m_found, *page);
        }
        if (m_stop || m_nextPage >= count) {
            EndObjectSearch();
            return;
        }
    } catch (...) {
        // Restores the idle state before passing the exception on; otherwise m_searching would
        // stay true and no further search could start.
        EndObjectSearch();
        throw;
    }
    QTimer::singleShot(0, this, &TFricerca::ObjectStep);
}

void TFricerca::EndObjectSearch()
{
    // Returns the flags and widgets to idle. It may be called when nothing is running, as
    // MarkResultsStale does.
    m_stop = true;
    m_searching = false;
    m_stopButton->hide();
    m_progress->hide();
    m_start->setEnabled(true);
}

// --- second tab

void TFricerca::StartLinkSearch()
{
    // The earlier worker has to be joined first: it reads the snapshot replaced below, and
    // assigning over a joinable std::thread would terminate the program.
    StopSearchThreads();
    m_staleLinks = false;
    TNXHset* book = Book();
    TNXHoggetto* page = book && m_view ? book->FindObject(kRicercaPageType, m_view->MainPageNumber()) : nullptr;
    // Without a page in use no worker starts, so LinkSearchDone is not emitted for this call.
    if (!page || page->IsFree())
        return;
    m_current->setText(qs(platform::CodePageToUtf8(page->GetName(), BookCodePage(book))));
    m_linking->clear();
    m_reached->clear();
    m_batches.clear();

    // The worker reads only its own copy of the book.
    m_snapshot = SnapshotBook(*book);
    // A plain pointer is enough for the worker, because m_snapshot is released only after the
    // thread has been joined.
    TNXHset* copy = m_snapshot.get();
    // The worker holds its own reference to the flag, so resetting m_stopToken does not free it
    // under the thread.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopToken = stop;
    // Marks the messages of this search. If the counter was 5, the stop above made it 6 and this
    // search is 7; the next stop makes it 8, and messages stamped 7 are ignored.
    const uint64_t generation = ++m_generation;
    const int32_t target = page->GetId();
    // Runs off the GUI thread, so it must not touch widgets, the live book or the m_ members.
    // Results leave it only as ids copied into queued calls.
    m_worker = std::make_unique<std::thread>([copy, stop, generation, target, this] {
        try {
            // The page is looked up again by id, because the one found above belongs to the live
            // book and not to the copy.
            TNXHoggetto* current = copy->FindObjectById(target);
            std::vector<int32_t> reached;
            if (current)
                current->CollectLinkedPages(reached);
            if (!stop->load() && !reached.empty())
                QMetaObject::invokeMethod(
                    this, [this, generation, reached] { ReceiveReached(generation, reached); }, Qt::QueuedConnection);
            std::vector<int32_t> batch;
            const int count = copy->ObjectCount(kRicercaPageType);
            for (int i = 0; i < count && !stop->load(); ++i) {
                TNXHoggetto* other = copy->ObjectAt(kRicercaPageType, i);
                if (!other || other->IsFree() || other->RefersTo(target) == 0)
                    continue;
                batch.push_back(other->GetId());
                // Full batches are sent at once so the list fills while the search runs. Twelve
                // linking pages arrive as 5, 5 and 2, the last sent after the loop.
                if (static_cast<int>(batch.size()) == kBatchSize) {
                    QMetaObject::invokeMethod(
                        this, [this, generation, batch] { ReceiveLinking(generation, batch); }, Qt::QueuedConnection);
                    batch.clear();
                }
            }
            if (!stop->load() && !batch.empty())
                QMetaObject::invokeMethod(
                    this, [this, generation, batch] { ReceiveLinking(generation, batch); }, Qt::QueuedConnection);
        } catch (const std::exception&) {
        }
        // Posted even after a std::exception, which must not escape the thread function. Being
        // queued last for the same receiver, it is delivered after all batches of this search.
        QMetaObject::invokeMethod(this, [this, generation] { WorkerEnded(generation); }, Qt::QueuedConnection);
    });
}

void TFricerca::StopSearchThreads()
{
    // The order is flag, join, then release of the snapshot. The join blocks the GUI thread until
    // the worker notices the flag, and cannot deadlock on its messages because queued calls do not
    // wait for the receiver. Without a worker only the generation moves on.
    if (m_stopToken)
        m_stopToken->store(true);
    if (m_worker) {
        m_worker->join();
        m_worker.reset();
    }
    m_stopToken.reset();
    m_snapshot.reset();
    // batches still queued belong to this generation: they are dropped
    ++m_generation;
}

void TFricerca::ReceiveLinking(uint64_t generation, const std::vector<int32_t>& ids)
{
    if (generation != m_generation)
        return;
    // Counts the ids as delivered, before pages that have since gone from the live book are
    // skipped, so the sizes may add up to more than the list shows.
    m_batches.push_back(static_cast<int>(ids.size()));
    TNXHset* book = Book();
    // The ids come from the snapshot but are resolved in the live book, where a page may have been
    // deleted meanwhile.
    for (int32_t id : ids)
        if (TNXHoggetto* page = book ? book->FindObjectById(id) : nullptr; page && !page->IsFree())
            AddObjectItem(m_linking, *page);
}

void TFricerca::ReceiveReached(uint64_t generation, const std::vector<int32_t>& ids)
{
    // The reached objects come in a single message. A late one is dropped here, so it cannot mix
    // with the list of a newer page.
    if (generation != m_generation)
        return;
    TNXHset* book = Book();
    for (int32_t id : ids)
        if (TNXHoggetto* object = book ? book->FindObjectById(id) : nullptr; object && !object->IsFree())
            AddObjectItem(m_reached, *object);
}

void TFricerca::WorkerEnded(uint64_t generation)
{
    // A stopped search has already been joined, and its late message must not join or release the
    // worker of a newer one.
    if (generation != m_generation)
        return;
    if (m_worker) {
        // The wait is short, as posting this message was the last thing the worker did.
        m_worker->join();
        m_worker.reset();
    }
    m_stopToken.reset();
    m_snapshot.reset();
    // Emitted last, so a handler sees LinkSearchRunning return false and may start another search.
    emit LinkSearchDone();
}

void TFricerca::FollowItem(int32_t id)
{
    TNXHset* book = Book();
    TNXHoggetto* object = book ? book->FindObjectById(id) : nullptr;
    if (!object || object->IsFree())
        return;
    switch (static_cast<TOggettiHel>(object->Type())) {
    case TOggettiHel::testoHtml:
        // The worker is stopped before the editor moves. The search then starts again from the new
        // page, so repeated double clicks walk through the book link by link.
        StopSearchThreads();
        if (m_view)
            m_view->SetMainPageNumber(object->Index());
        StartLinkSearch();
        StartFront();
        break;
    case TOggettiHel::internetLink: {
        // Held as a separate string because handlers of OpenLinkedBook may replace the book that
        // owns the object; the object is not used after that signal.
        const std::string address = object->GetName();
        if (tome::text::asciiLower(address).rfind("vorta:", 0) == 0) {
            StopSearchThreads();
            emit OpenLinkedBook(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size())));
            // Book() is asked again inside, so this searches whichever book and page the view
            // holds after the signal's direct handlers have returned.
            StartLinkSearch();
            StartFront();
        } else if (RicercaWebAddress(address)) {
            OpenAddress(address);
        } else {
            // only web and mail addresses are handed to the desktop
            ShowWarning("No se abre esta dirección: " + address);
        }
        break;
    }
    case TOggettiHel::genLink:
        emit FollowFileLink(id);
        break;
    // Other types, such as pictures and keywords, have nowhere to lead and are ignored.
    default:
        break;
    }
}
