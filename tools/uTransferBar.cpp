/*
 * Puts a publishing client on a form: a bar that follows a transfer, a box that picks a server
 * section and a list of that section's books. The bar owns the one client and the other two reach
 * it through their link to the bar, so the links have to be set before a pick, a reload or a
 * deletion does anything. A pick in the box gives the client its section and then has the list
 * load, split and sort the entries. During a wait the bar runs a nested event loop with an
 * application-wide filter, so the calling code blocks while timers and painting go on.
 */
#include "tools/uTransferBar.h"

#include "foundation/uMsgDir.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <vector>

using tome::text::qs;
using tome::text::ss;

namespace {

// Lists the event types that eventFilter may swallow. Paint and timer events are left out, so the
// gauge still refreshes and the poll in Wait still runs.
bool BarIsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The whole text as a whole number; 0 otherwise.
long long BarNumberOrZero(const std::string& text)
{
    // Eighteen digits always fit in a long long, whose maximum has nineteen, so stoll cannot
    // overflow here. A text such as "2.048" gives 0 because of the dot.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoll(text);
}

std::optional<QDateTime> BarDateTime(const std::string& text)
{
    const QString value = qs(text).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // The first format that yields a valid date wins, so the user's locale goes before the fixed
    // day-first forms, and ISO comes last.
    const QLocale locale;
    for (const QDateTime& candidate :
         {locale.toDateTime(value, QLocale::ShortFormat), locale.toDateTime(value, QLocale::LongFormat),
          QDateTime::fromString(value, QStringLiteral("dd/MM/yyyy HH:mm:ss")),
          QDateTime::fromString(value, QStringLiteral("dd/MM/yyyy HH:mm")),
          QDateTime::fromString(value, QStringLiteral("dd/MM/yyyy")),
          QDateTime::fromString(value, Qt::ISODate)})
        if (candidate.isValid())
            return candidate;
    return std::nullopt;
}

// Dotted versions part by part, numbers as numbers.
int BarCompareVersions(const std::string& a, const std::string& b)
{
    const QStringList pa = qs(a).split('.');
    const QStringList pb = qs(b).split('.');
    // Runs to the longer of the two, with an empty text for a missing part. "1.10" beats "1.9"
    // because 10 > 9 as numbers; "1" comes before "1.0" because the empty part is no number and is
    // compared as text with "0".
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const QString x = i < pa.size() ? pa[i] : QString();
        const QString y = i < pb.size() ? pb[i] : QString();
        bool okX = false, okY = false;
        const long long nx = x.toLongLong(&okX);
        const long long ny = y.toLongLong(&okY);
        if (okX && okY) {
            if (nx != ny)
                return nx < ny ? -1 : 1;
        } else if (const int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

// The result keeps its dot, as ".nxh" for "Atlas.nxh", and is empty for a name without one.
std::string BarExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// string::compare promises only the sign of its result, so this reduces it to -1, 0 or 1.
int BarSign(int value) { return (value > 0) - (value < 0); }

} // namespace

// ---- the bar ------------------------------------------------------------------------

TTransferBar::TTransferBar(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(25);
    m_stop = new QToolButton(this);
    m_stop->setText(QStringLiteral("Stop! "));
    m_stop->setAutoRaise(true);
    m_stop->setGeometry(0, 0, 75, 25);
    m_stop->hide();
    connect(m_stop, &QToolButton::clicked, this, [this] { StopClick(); });
    m_gauge = new QProgressBar(this);
    m_gauge->setRange(0, 100);
    m_gauge->setGeometry(83, 4, 59, 21);
    m_gauge->hide();
    m_label = new QLabel(this);
    // The width is whatever remains to the right of the label's left edge at 150, held at 0 when
    // the bar is narrower than that.
    m_label->setGeometry(150, 4, std::max(0, width() - 150), 21);
    m_timer = new QTimer(this);
    m_timer->setInterval(150);
    connect(m_timer, &QTimer::timeout, this, [this] { Tick(); });
    // Created after the child widgets because the client receives this bar as its view, and the
    // view's calls use them.
    m_client = std::make_unique<publish::TPublishClient>(this);
    hide();
}

TTransferBar::~TTransferBar()
{
    // Destroyed in mid-wait, the bar still has its filter installed on the application.
    if (m_waiting)
        qApp->removeEventFilter(this);
    // The client holds this bar as its view, so it goes first, while the button, gauge, label and
    // timer still exist.
    m_client.reset();
}

void TTransferBar::ShowProgress()
{
    show();
    m_stop->show();
    m_gauge->show();
    m_gauge->setValue(0);
    // The bar may have been resized since it was built, so the label width is worked out again.
    m_label->setGeometry(150, 4, std::max(0, width() - 150), 21);
    m_timer->start();
}

void TTransferBar::HideProgress()
{
    hide();
    m_stop->hide();
    m_gauge->hide();
    m_timer->stop();
}

void TTransferBar::Tick()
{
    QString caption = m_stop->text();
    // Moves the first character to the end, so "Stop! " becomes "top! S" and the caption runs
    // round; the trailing space separates the repeats.
    if (!caption.isEmpty())
        m_stop->setText(caption.mid(1) + caption.left(1));
    const int64_t total = m_client->BytesTotal();
    // A total of 0 means there is nothing to take a percentage of, so the client's trace text is
    // shown instead. With a total, 512 of 2048 bytes gives 51200 / 2048 = 25; the clamp keeps the
    // gauge in range if the count passes the total.
    if (total > 0) {
        m_label->clear();
        m_gauge->setValue(static_cast<int>(std::clamp<int64_t>(m_client->BytesDone() * 100 / total, 0, 100)));
    } else {
        m_label->setText(qs(m_client->TraceText()));
    }
    m_label->repaint();
    m_gauge->repaint();
}

void TTransferBar::StopClick()
{
    // The client is cancelled before the handler runs, so the handler finds the cancellation
    // already requested.
    m_client->Cancel();
    if (OnStopClick)
        OnStopClick(m_stop);
}

void TTransferBar::Wait(const std::function<bool()>& busy)
{
    // Work that is already finished needs neither the loop nor the filter.
    if (!busy())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // busy is polled every 20 ms, and the loop ends at the first poll that finds it false. Wait
    // therefore returns only after the work has stopped, also after a cancel.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!busy())
            loop.quit();
    });
    poll.start();
    m_waiting = true;
    qApp->installEventFilter(this);
    loop.exec();
    qApp->removeEventFilter(this);
    m_waiting = false;
}

bool TTransferBar::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_waiting)
        return false;
    // isWidgetType is tested before the cast because an application filter also sees objects that
    // are not widgets.
    const bool onStop = watched == m_stop || (watched->isWidgetType() && m_stop->isAncestorOf(static_cast<QWidget*>(watched)));
    if (BarIsUserInput(event->type()) && !onStop)
        return true;
    // No window closes while the transfer waits.
    if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // A close event starts out accepted, so swallowing it is not enough: it must also be
        // ignored for the window to stay open.
        event->ignore();
        return true;
    }
    return false;
}

// ---- sorting ------------------------------------------------------------------------

TServerBook SplitServerEntry(const std::string& entry)
{
    // An entry reads caption"size"version"modified, so Atlas.nxh"2048"1.2"01/02/2024 gives
    // "Atlas.nxh", "2048", "1.2" and "01/02/2024". Version comes before the date here, unlike in
    // the list's columns. Fields after a missing quote stay empty, and the last one takes all the
    // remaining text.
    TServerBook book;
    const std::size_t q1 = entry.find('"');
    if (q1 == std::string::npos) {
        book.Caption = entry;
        return book;
    }
    book.Caption = entry.substr(0, q1);
    const std::size_t q2 = entry.find('"', q1 + 1);
    book.Size = entry.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
    if (q2 == std::string::npos)
        return book;
    const std::size_t q3 = entry.find('"', q2 + 1);
    book.Version = entry.substr(q2 + 1, q3 == std::string::npos ? std::string::npos : q3 - q2 - 1);
    if (q3 != std::string::npos)
        book.Modified = entry.substr(q3 + 1);
    return book;
}

int CompareServerItems(const TServerBook& a, const TServerBook& b, int sortType)
{
    int result = 0;
    switch (std::abs(sortType)) {
    case fstName:
        result = BarSign(a.Caption.compare(b.Caption));
        break;
    case fstSize: {
        // Sizes compare as numbers, so "900" comes before "2048"; an empty or non-numeric size
        // counts as 0.
        const long long x = BarNumberOrZero("0" + a.Size);
        const long long y = BarNumberOrZero("0" + b.Size);
        result = (x > y) - (x < y);
        break;
    }
    case fstType:
        result = BarSign(BarExtension(a.Caption).compare(BarExtension(b.Caption)));
        // Books with the same extension fall back to their captions.
        if (result == 0)
            result = BarSign(a.Caption.compare(b.Caption));
        break;
    case fstTime: {
        const auto x = BarDateTime(a.Modified);
        const auto y = BarDateTime(b.Modified);
        if (x && y)
            result = (*x < *y) - (*x > *y); // newer first
        break;
    }
    case fstVersion:
        result = BarCompareVersions(a.Version, b.Version);
        break;
    default:
        break;
    }
    return sortType < 0 ? -result : result;
}

TFileSortType ColumnSortType(int column)
{
    // Follows the column order, not the enum's: column 2 is the date, while the value 2 is
    // fstType, which has no column. An index outside 0 to 3 sorts by name.
    static const TFileSortType byColumn[] = {fstName, fstSize, fstTime, fstVersion};
    return column >= 0 && column < 4 ? byColumn[column] : fstName;
}

// ---- the book list ------------------------------------------------------------------

TServerBookList::TServerBookList(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(4);
    setHeaderLabels({QStringLiteral("Título"), QStringLiteral("Tamaño"), QStringLiteral("Modificado"),
                     QStringLiteral("Versión")});
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionsClickable(true);
    // A header click sorts the rows but leaves m_sortType alone, so the next Reload returns to the
    // stored key.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(ColumnSortType(column)); });
}

// Reads the row back by column position, so the columns must stay in the order that Reload fills
// them.
TServerBook TServerBookList::Book(const QTreeWidgetItem* item) const
{
    return {ss(item->text(0)), ss(item->text(1)), ss(item->text(2)), ss(item->text(3))};
}

void TServerBookList::SortBy(int sortType)
{
    std::vector<QTreeWidgetItem*> items;
    // takeTopLevelItem hands ownership to this code until addTopLevelItem gives it back. The items
    // are moved, not copied, and rows that compare equal keep their order.
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [this, sortType](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return CompareServerItems(Book(a), Book(b), sortType) < 0;
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
}

void TServerBookList::SetFileSortType(TFileSortType type)
{
    if (type == m_sortType)
        return;
    m_sortType = type;
    SortBy(type);
}

void TServerBookList::Reload()
{
    if (!LinkedVortaBar)
        return;
    publish::TPublishClient& client = LinkedVortaBar->Client();
    // Without a section the list is only emptied; neither the status nor OnReload is touched.
    if (client.SelectedSection() < 0) {
        clear();
        return;
    }
    // The old rows stay visible until the request returns. Any result but 200 then leaves the list
    // empty, with the reason in the status.
    const int result = client.LoadListing();
    clear();
    if (result == 200) {
        const QIcon icon = QFileIconProvider().icon(QFileInfo(QStringLiteral("i.nxh")));
        for (const std::string& entry : client.BookNames()) {
            const TServerBook book = SplitServerEntry(entry);
            auto* item = new QTreeWidgetItem({qs(book.Caption), qs(book.Size), qs(book.Modified), qs(book.Version)});
            item->setIcon(0, icon);
            addTopLevelItem(item);
        }
        SortBy(m_sortType);
        m_status = topLevelItemCount() > 0
                       ? "Lista de hipertextos recibida."
                       : "No hay hipertexto disponible para esta sección.\nLista de hipertextos recibida.";
    } else {
        m_status = "No se puede entablar contacto con el servidor." + client.StatusText();
    }
    if (OnReload)
        OnReload(this);
}

void TServerBookList::DeleteSelected()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || !LinkedVortaBar)
        return;
    publish::TPublishClient& client = LinkedVortaBar->Client();
    if (!client.HasPass()) {
        ShowInfo("¡Ingresar la contraseña!");
        return;
    }
    if (client.SelectedSection() < 0 || client.Busy())
        return;
    // selectedItems promises no display order, so the rows are walked from the top to name and
    // delete the books as the user sees them.
    std::vector<QTreeWidgetItem*> inOrder;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            inOrder.push_back(topLevelItem(i));
    std::string names;
    for (QTreeWidgetItem* item : inOrder) {
        names += ss(item->text(0));
        // Stops collecting once the text is long enough, then cuts it to 220 bytes so that a large
        // selection does not swell the question.
        if (names.size() > 220)
            break;
        names += ",";
    }
    names = names.substr(0, 220) + "... ";
    if (AskYesNo("Se está borrando: " + names + "\n¿Seguro?\rNo se olvide. ¡No hay remedio!") != idYes)
        return;
    std::vector<QTreeWidgetItem*> removed;
    // A failed book does not stop the others. Each outcome goes to OnStatus at once, because the
    // final Reload overwrites m_status.
    for (QTreeWidgetItem* item : inOrder) {
        const int result = client.DeleteBook(ss(item->text(0)));
        if (result == publish::TPublishClient::rcListingUpload) {
            m_status = "Actualización de lista de hipertextos no terminado completamente.\n" + client.StatusText();
        } else if (result == 200) {
            m_status = "Borrado terminado con éxito.";
            removed.push_back(item);
        } else {
            m_status = "Borrado no terminado .\n" + client.StatusText();
        }
        if (OnStatus)
            OnStatus(this, m_status);
    }
    // Deleting an item also takes it out of the tree. Only books that returned 200 are removed
    // here; the Reload then shows what the server lists.
    for (QTreeWidgetItem* item : removed)
        delete item;
    Reload();
}

void TServerBookList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    if (RightMouseSelect && event->button() == Qt::RightButton)
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            // A right click thus acts as a selection too, and itemClicked reports column 0
            // wherever in the row it fell.
            setCurrentItem(item);
            item->setSelected(true);
            emit itemClicked(item, 0);
        }
}

void TServerBookList::keyReleaseEvent(QKeyEvent* event)
{
    // ReadOnly starts as true, so the Delete key has no effect until the owner clears it.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !ReadOnly)
        DeleteSelected();
    QTreeWidget::keyReleaseEvent(event);
}

// ---- the section box ----------------------------------------------------------------

TSectionBox::TSectionBox(QWidget* parent) : QComboBox(parent)
{
    // activated is emitted for a user's choice, not for setCurrentIndex, so SelectSection does not
    // call back into Picked.
    connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
}

void TSectionBox::Picked(int index)
{
    if (!LinkedVortaBar || !LinkedVortaBar->LinkedVortaList || index < 0 || m_selecting)
        return;
    // Turns away a further pick that arrives while SelectSection is still at work.
    m_selecting = true;
    SelectSection(index);
    m_selecting = false;
}

void TSectionBox::SelectSection(int index)
{
    // Choosing the current section again does nothing: no reload and no OnSezChange.
    if (index == m_current || index < 0 || index >= count())
        return;
    m_current = index;
    setCurrentIndex(index);
    ShowFolderIcons();
    if (LinkedVortaBar) {
        // The client must know the section before Reload, which asks it for the selected one.
        // OnSezChange comes last, after the list has been reloaded.
        LinkedVortaBar->Client().SelectSection(index);
        if (LinkedVortaBar->LinkedVortaList)
            LinkedVortaBar->LinkedVortaList->Reload();
    }
    if (OnSezChange)
        OnSezChange(this);
}

void TSectionBox::ShowFolderIcons()
{
    // The style's own icons stand in when the desktop theme has no such folder icon. Entries
    // without text get none, and m_current must already be set for the open folder to land on the
    // right one.
    const QIcon open = QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon));
    const QIcon closed = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirClosedIcon));
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, itemText(i).isEmpty() ? QIcon() : (i == m_current ? open : closed));
}
