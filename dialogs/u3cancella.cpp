/*
 * Finds where chosen book objects are used and, on OK, strips the references to them and deletes
 * them. Showing the dialog starts a worker that walks a snapshot of the book; its results return
 * to the GUI thread as queued calls that carry a generation number, so that those of a stopped
 * walk are dropped. OK ends the walk, takes the page off the view, removes the references, deletes
 * the objects and shows a page again, in that order. Objects are held by id, because the snapshot
 * and the live book have different pointers for them.
 */
#include "dialogs/u3cancella.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/QtText.h"
#include "tools/uBookSnapshot.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <iterator>

using tome::text::qs;

namespace {

// The walk and the removal must go over the same two types, pages and prototypes, or a use named
// in the report could outlive the deleted object.
constexpr int kCancellaPageType = 0;
constexpr int kCancellaPrototypeType = 12;
constexpr int kCancellaFileType = 3;

// The position in this array is the code RefersTo returns: code 1 gives "en el texto", code 17 the
// last entry. A text inserted in the middle would mislabel the codes after it.
const char* const kCancellaKindTexts[] = {
    "No hay referencias",
    "en el texto",
    "en el fondo del texto",
    "en el fondo de la tabla",
    "como encabezamiento o pie",
    "como próxima diapositiva",
    "en script/html",
    "como imágen alternativa",
    "como/en marco flotante",
    "como/en botón",
    "como/en enlace especial",
    "en mapa cliqueable",
    "en objeto \"abrir ventana\"",
    "en objeto prototipo",
    "en objeto multimedia",
    "en caso de un objeto hecho a pedido",
    "en objeto base de datos local",
    "como marco de un conjunto de marcos",
};


} // namespace

std::string ReferenceKindText(int code)
{
    // The array holds 18 texts, so a code of 18 or -1 gives an empty string instead of a read
    // outside it.
    if (code < 0 || code >= static_cast<int>(std::size(kCancellaKindTexts)))
        return {};
    return kCancellaKindTexts[code];
}

// --- the walk ---------------------------------------------------------------------

TKoSearchThread::TKoSearchThread(TNXHset& book, std::vector<int32_t> ids, TReportEvent onReport, TDoneEvent onDone)
    : m_copy(SnapshotBook(book)), m_ids(std::move(ids)), m_onReport(std::move(onReport)), m_onDone(std::move(onDone))
{
    // The thread starts in the body, when the snapshot, the ids and both callbacks are in place
    // for Run to use.
    m_thread = std::thread([this] { Run(); });
}

TKoSearchThread::~TKoSearchThread() { Join(); }

// May be called again once the worker has ended: joinable is false by then and only the stop flag
// is set. A callback running on the worker must not call it, as a thread cannot join itself.
void TKoSearchThread::Join()
{
    Terminate();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<int32_t> TKoSearchThread::UnusedIds() const
{
    // The worker appends under the same lock, so a caller gets a consistent copy even while the
    // walk runs.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unused;
}

// Runs on the worker thread. For each id it asks the live pages and prototypes of the snapshot
// whether they refer to it, so the time grows with ids times referrers. The end is announced after
// a stop or a caught exception too.
void TKoSearchThread::Run()
{
    try {
        for (int32_t id : m_ids) {
            if (m_stop.load())
                break;
            TNXHoggetto* object = m_copy->FindObjectById(id);
            if (!object || object->IsFree())
                continue;
            TReferenceReport report;
            report.id = id;
            report.name = object->GetName();
            bool stopped = false;
            try {
                for (int type : {kCancellaPageType, kCancellaPrototypeType}) {
                    const int count = m_copy->ObjectCount(type);
                    for (int i = 0; i < count && !stopped; ++i) {
                        // A stop seen here ends this loop and keeps the one for the next type from
                        // starting; the object then gets no report and is not listed as unused.
                        stopped = m_stop.load();
                        TNXHoggetto* other = stopped ? nullptr : m_copy->ObjectAt(type, i);
                        if (!other || other->IsFree())
                            continue;
                        // Code 0 means no reference; other codes are kept as the kind that
                        // ReferenceKindText turns into words.
                        if (const int code = other->RefersTo(id))
                            report.references.push_back({other->GetId(), code, other->GetName()});
                    }
                }
            } catch (const std::exception&) {
                // A damaged object ends this object's walk quietly; what was
                // found stays, but an unfinished walk proves nothing unused.
                report.finished = false;
            }
            if (stopped)
                break;
            if (report.references.empty() && report.finished) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_unused.push_back(id);
            }
            if (m_onReport)
                m_onReport(report);
        }
    } catch (const std::exception&) {
        // the walk ends; the report keeps what it found
    }
    if (m_onDone)
        m_onDone();
}

// --- the dialog -------------------------------------------------------------------

TFCancella::TFCancella(QWidget* parent, TInsiemeCornici* view) : QDialog(parent), m_view(view)
{
    InstallHelpKey(this);
    setObjectName("FCancella");
    setWindowTitle(QStringLiteral("Borrar objetos de la colección interna"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    Cancellazione = new QWidget;
    Cancellazione->setObjectName("Cancellazione");
    Label1 = new QLabel(QString::fromUtf8("Componente(s) está(n) corriente(s) en:"), Cancellazione);
    Label1->setObjectName("Label1");
    ProgressBar1 = new QProgressBar(Cancellazione);
    ProgressBar1->setObjectName("ProgressBar1");
    MemoList = new QTextEdit(Cancellazione);
    MemoList->setObjectName("MemoList");
    MemoList->setReadOnly(true);
    MemoList->setLineWrapMode(QTextEdit::NoWrap);
    Label2 = new QLabel(
        QString::fromUtf8("Elegir OK para borrar componentes seleccionados y toda referencia, sin no, Cancelar."),
        Cancellazione);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(QStringLiteral("Press OK to delete the seemingly unused objects"), Cancellazione);
    Label3->setObjectName("Label3");
    auto* listLayout = new QVBoxLayout(Cancellazione);
    listLayout->addWidget(Label1);
    listLayout->addWidget(ProgressBar1);
    listLayout->addWidget(MemoList, 1);
    listLayout->addWidget(Label2);
    listLayout->addWidget(Label3);
    PageControl1->addTab(Cancellazione, QStringLiteral("Referencias"));

    TScomp = new QWidget;
    TScomp->setObjectName("TScomp");
    MemoSel = new QPlainTextEdit(TScomp);
    MemoSel->setObjectName("MemoSel");
    MemoSel->setReadOnly(true);
    MemoSel->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* selLayout = new QVBoxLayout(TScomp);
    selLayout->addWidget(MemoSel);
    // Kept in a member because SearchDone renames this tab and showEvent puts the caption back.
    m_compCaption = QStringLiteral("Seleccionado");
    PageControl1->addTab(TScomp, m_compCaption);

    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName("ProgressBar2");
    // Shown only during the removal after OK; the walk has its own bar, ProgressBar1.
    ProgressBar2->hide();
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("Ca&ncelar"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar2, 1);
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addWidget(BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    new TFormPlacement(this, "TFCancella");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, &TFCancella::BOkClick);
    connect(BAnnulla, &QPushButton::clicked, this, &TFCancella::BAnnullaClick);
}

// The worker has to end before the dialog goes, since its callbacks use this object.
TFCancella::~TFCancella() { StopSearch(); }

// Null without a view or a linked book. RemoveReferences and DeleteObjects do not test for that
// and rely on BOkClick having done so.
TNXHset* TFCancella::Book() const { return m_view ? m_view->LinkedNXHset() : nullptr; }

// Keeps ids and fills the memo in the same order, leaving null entries out of both, so that line i
// names m_ids[i]. The walk copies the ids when it starts, so the objects must be set before the
// dialog is shown.
void TFCancella::SetObjects(const std::vector<TNXHoggetto*>& objects)
{
    m_ids.clear();
    m_unused.clear();
    MemoSel->clear();
    QStringList lines;
    for (TNXHoggetto* object : objects) {
        if (!object)
            continue;
        m_ids.push_back(object->GetId());
        lines << BookQs(Book(), object->GetName());
    }
    MemoSel->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFCancella::SetObjectList(const QVariantList& objects)
{
    std::vector<TNXHoggetto*> list;
    // A variant that holds no void* gives null here, which SetObjects skips.
    for (const QVariant& v : objects)
        list.push_back(static_cast<TNXHoggetto*>(v.value<void*>()));
    SetObjects(list);
}

// Gives one entry per stored id, in order; without a book each entry is null.
QVariantList TFCancella::GetObjectList() const
{
    QVariantList list;
    TNXHset* book = Book();
    for (int32_t id : m_ids)
        list << QVariant::fromValue(static_cast<void*>(book ? book->FindObjectById(id) : nullptr));
    return list;
}

// Each show starts a fresh walk. The caption is reset because BOkClick reads it to tell whether
// the memo already lists the unused objects.
void TFCancella::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ProgressBar1->show();
    MemoList->clear();
    Label2->setVisible(!OnlyUnused);
    Label3->setVisible(OnlyUnused);
    PageControl1->setTabText(PageControl1->indexOf(TScomp), m_compCaption);
    StartSearch();
    m_front->Start();
}

void TFCancella::StartSearch()
{
    StopSearch();
    TNXHset* book = Book();
    if (!book)
        return;
    // The maximum is at least 1, since Qt shows a range of 0 to 0 as a busy indicator.
    ProgressBar1->setRange(0, std::max<int>(1, static_cast<int>(m_ids.size())));
    ProgressBar1->setValue(0);
    // The number travels with each queued call. The first walk gets 1, stopping it raises the
    // counter to 2 and the next walk gets 3, so a late report marked 1 no longer matches.
    const uint64_t generation = ++m_generation;
    m_search = std::make_unique<TKoSearchThread>(
        *book, m_ids,
        [this, generation](const TReferenceReport& report) {
            // This runs on the worker, where widgets may not be touched, so the report is copied
            // into a call queued for the GUI thread.
            QMetaObject::invokeMethod(
                this, [this, generation, report] { ReceiveReport(generation, report); }, Qt::QueuedConnection);
        },
        [this, generation] {
            QMetaObject::invokeMethod(this, [this, generation] { SearchDone(generation); }, Qt::QueuedConnection);
        });
}

void TFCancella::StopSearch()
{
    if (!m_search)
        return;
    // The join comes first so that the list of unused ids is final, and the list is fetched before
    // reset destroys its owner.
    m_search->Join();
    m_unused = m_search->UnusedIds();
    m_search.reset();
    // reports still queued belong to the stopped walk
    ++m_generation;
}

void TFCancella::ReceiveReport(uint64_t generation, const TReferenceReport& report)
{
    if (generation != m_generation)
        return;
    TNXHset* book = Book();
    const QString name = QLatin1Char('"') + BookQs(book, report.name).toUpper() + QLatin1Char('"');
    if (report.references.empty() && report.finished) {
        MemoList->append(QStringLiteral("- ") + name + QStringLiteral(" parece ser sin uso"));
    } else {
        // An object whose walk was cut short lands here even with no referrer found, because its
        // use is undecided.
        MemoList->append(QStringLiteral("+ ") + name
                         + QString::fromUtf8(" está presente en/ está enlazado con/ está usado por:"));
        for (const TReferenceReport::TReference& r : report.references)
            MemoList->append(QStringLiteral("    - ") + BookQs(book, r.name) + QStringLiteral("   {")
                             + qs(ReferenceKindText(r.kind)) + QLatin1Char('}'));
    }
    // An id that is missing or free in the snapshot gets no report, so the bar may end below its
    // maximum; SearchDone hides it anyway.
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 1));
}

// Queued behind the last report of the same walk, so the list is complete when this runs. The
// worker has nothing left to do but return, and Join waits only for that.
void TFCancella::SearchDone(uint64_t generation)
{
    if (generation != m_generation || !m_search)
        return;
    m_search->Join();
    m_unused = m_search->UnusedIds();
    m_search.reset();
    TNXHset* book = Book();
    if (!m_unused.empty())
        MemoList->append(QStringLiteral("---") + QString::number(m_unused.size()));
    if (OnlyUnused && book) {
        // From here on the memo lists the unused objects, and this caption is what tells BOkClick
        // so.
        PageControl1->setTabText(PageControl1->indexOf(TScomp), QStringLiteral("Sin usar"));
        QStringList lines;
        int64_t unusedBytes = 0, allBytes = 0;
        // Names and sizes come from the live book, as the snapshot went away with m_search.
        for (int32_t id : m_unused)
            if (TNXHoggetto* object = book->FindObjectById(id)) {
                lines << BookQs(book, object->GetName());
                unusedBytes += object->GetDataSize();
            }
        for (int32_t id : m_ids)
            if (TNXHoggetto* object = book->FindObjectById(id))
                allBytes += object->GetDataSize();
        // The totals stand below the names so that they do not shift the line numbers MarkLine
        // uses. Five objects of 1000 bytes together, two of them unused with 300 bytes, read
        // "5(1000) -2(300)".
        lines << QStringLiteral("--");
        lines << QStringLiteral("%1(%2) -%3(%4)").arg(m_ids.size()).arg(allBytes).arg(m_unused.size()).arg(unusedBytes);
        MemoSel->setPlainText(lines.join(QLatin1Char('\n')));
    }
    ProgressBar1->hide();
}

// Lines count from 0, and a number past the end is ignored. The memo is repainted at once because
// the removal keeps the GUI thread busy and an ordinary update would wait for its end.
void TFCancella::MarkLine(int line)
{
    QTextBlock block = MemoSel->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral(" [X] Borrado"));
    MemoSel->repaint();
}

// Runs to its end before DeleteObjects starts, so that references are cleared while their targets
// still exist. An exception ends the removal for all ids, and the false result keeps BOkClick from
// deleting anything.
bool TFCancella::RemoveReferences(const std::vector<int32_t>& ids)
{
    TNXHset* book = Book();
    const int pages = book->ObjectCount(kCancellaPageType);
    const int prototypes = book->ObjectCount(kCancellaPrototypeType);
    // One step per id and referrer: 3 ids with 10 pages and 2 prototypes give 36.
    ProgressBar2->setRange(0, std::max(1, static_cast<int>(ids.size()) * (pages + prototypes)));
    ProgressBar2->setValue(0);
    ProgressBar2->show();
    try {
        for (size_t i = 0; i < ids.size(); ++i) {
            const int32_t id = ids[i];
            if (id == 0)
                continue;
            for (int type : {kCancellaPageType, kCancellaPrototypeType}) {
                const int count = book->ObjectCount(type);
                for (int k = 0; k < count; ++k) {
                    if (TNXHoggetto* object = book->ObjectAt(type, k); object && !object->IsFree())
                        object->RemoveReferencesTo(id);
                    ProgressBar2->setValue(ProgressBar2->value() + 1);
                }
                MarkLine(static_cast<int>(i));
            }
        }
    } catch (const std::exception& e) {
        ProgressBar2->hide();
        ShowError(e.what());
        return false;
    }
    ProgressBar2->hide();
    return true;
}

void TFCancella::DeleteObjects(const std::vector<int32_t>& ids, int32_t& shownPage)
{
    TNXHset* book = Book();
    const std::string tempFolder = book->GetTempFolder();
    for (int32_t id : ids) {
        try {
            TNXHoggetto* object = book->FindObjectById(id);
            if (!object || object->IsFree() || id == 0)
                continue;
            // The page to be shown again is itself going, so the caller is told to return to page
            // 0.
            if (object->Type() == kCancellaPageType && object->Index() == shownPage)
                shownPage = 0;
            if (object->Type() == kCancellaFileType) {
                // Only a copy unpacked into the book's own folder is removed.
                const std::string& unpacked = object->ExternalPath();
                // Searching back from position 0 can match only at the start, so this asks whether
                // the path begins with the temp folder. An empty folder name would match any path
                // and is ruled out first.
                if (!unpacked.empty() && !tempFolder.empty() && unpacked.rfind(tempFolder, 0) == 0)
                    QFile::remove(qs(unpacked));
            }
            object->Delete();
        } catch (const std::exception&) {
            // one object that cannot be deleted does not stop the others
        }
    }
}

void TFCancella::BOkClick()
{
    // The walk ends before the book changes: what it found unused by now
    // is all that counts as unused.
    StopSearch();
    TNXHset* book = Book();
    if (!book) {
        done(2);
        return;
    }
    BOk->setEnabled(false);
    int32_t shownPage = m_view ? m_view->MainPageNumber() : -1;
    // The view gives up its page while objects are changed and deleted; the number is kept to set
    // it again afterwards.
    if (m_view)
        m_view->SetMainPageNumber(-1);
    std::vector<int32_t> ids = OnlyUnused ? m_unused : m_ids;
    // Line i of the selection memo names the i-th object of the list it
    // shows (the unused ones once the walk has ended with OnlyUnused).
    if (OnlyUnused && PageControl1->tabText(PageControl1->indexOf(TScomp)) != QStringLiteral("Sin usar")) {
        // With A, B and C selected and only C found unused, the memo must shrink to C, or
        // MarkLine(0) would tick A.
        QStringList lines;
        for (int32_t id : ids)
            if (TNXHoggetto* object = book->FindObjectById(id))
                lines << BookQs(book, object->GetName());
        MemoSel->setPlainText(lines.join(QLatin1Char('\n')));
    }
    PageControl1->setCurrentWidget(TScomp);
    const bool removed = RemoveReferences(ids);
    if (removed) {
        DeleteObjects(ids, shownPage);
        book->SetModified(true);
    }
    if (m_view) {
        // An exception while the view takes its page back must not keep the dialog from ending.
        try {
            m_view->SetMainPageNumber(shownPage);
            if (removed)
                m_view->SetModified(true);
        } catch (const std::exception&) {
        }
    }
    BOk->setEnabled(true);
    // After a failed removal nothing was deleted and the command did not
    // succeed.
    done(removed ? 1 : 2);
}

// The book stays as it was, because the walk only read its copy.
void TFCancella::BAnnullaClick()
{
    StopSearch();
    done(2);
}

// Closing by the window frame does not pass through BAnnullaClick, so the walk is ended here as
// well.
void TFCancella::closeEvent(QCloseEvent* event)
{
    StopSearch();
    m_front->Stop();
    QDialog::closeEvent(event);
}
