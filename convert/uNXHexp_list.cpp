/*
 * Fills one item model with rows for the pages of a book and shows it in two stacked views that
 * share both the model and the selection. Reload asks the linked converter for the book, the
 * prefix and the folder, builds the rows through AddEntry and ends with SortBy. A row's check
 * state and number live on its title item, so they travel with the row when it moves. The model
 * reports item changes to CaptionChanged, which passes a changed title on to the book as a new
 * page name. m_filling is raised while the code itself changes rows, so that such changes are not
 * taken for renames.
 */
#include "convert/uNXHexp_list.h"

#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/QtText.h"
#include "platform/SystemImageList.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QIcon>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <numeric>
#include <vector>

using tome::text::asciiLower;
using tome::text::qs;
using tome::text::ss;

namespace {

// The title item keeps the row's number under this role: a page id, or one of the negative
// constants for the two extra entries.
constexpr int kExpListDataRole = Qt::UserRole + 1;

const char* const kExpListColumns[] = {"Título", "Tamaño", "Tipo", "Archivo", "Tamaño", "Archivo para el marco",
                                       "Versión"};

// A negative size means that no file was found and gives an empty text, so a file of zero bytes
// still shows as "0".
std::string ExpListSizeText(int64_t size) { return size < 0 ? std::string() : std::to_string(size); }

// A size or version column read as a number, "0" put in front (an empty
// text is 0).
long long ExpListNumber(const std::string& text)
{
    bool ok = false;
    // The number is read in base 10, so the leading zero does no harm: "120" becomes "0120" and
    // gives 120. Text that is not a plain number fails to parse and counts as 0.
    const long long v = qs("0" + text).toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

TFolderSizes::TFolderSizes(const std::string& folder)
{
    const QDir dir(qs(folder));
    // Hidden and system files are listed too. The listing covers the folder's own files and does
    // not go down into sub-folders.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& f : files) {
        const std::string name = ss(f.fileName());
        m_exact.emplace(name, f.size());
        // emplace keeps the first entry for a key. Where the disk holds both "A.htm" and "a.htm",
        // the folded map has the size of whichever was listed first, while the exact map has both.
        m_folded.emplace(ss(f.fileName().toLower()), f.size());
    }
}

int64_t TFolderSizes::Size(const std::string& name) const
{
    // The exact name goes first, so that two files differing only in case each get their own size.
    if (const auto it = m_exact.find(name); it != m_exact.end())
        return it->second;
    if (const auto it = m_folded.find(ss(qs(name).toLower())); it != m_folded.end())
        return it->second;
    return -1;
}

TNXHListHtmlToTx::TNXHListHtmlToTx(QWidget* parent) : QWidget(parent)
{
    m_model = new QStandardItemModel(0, colCount, this);
    QStringList headers;
    for (const char* h : kExpListColumns)
        headers << QString::fromUtf8(h);
    m_model->setHorizontalHeaderLabels(headers);

    m_details = new QTreeView(this);
    m_details->setObjectName("DetailsView");
    m_details->setModel(m_model);
    m_details->setRootIsDecorated(false);
    m_details->setUniformRowHeights(true);
    // A caption is edited with the edit key or by a click on an entry that is already selected; a
    // double click is not among the triggers.
    m_details->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The header emits sectionClicked only while its sections are clickable, and the sorting below
    // depends on that signal.
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setDefaultAlignment(Qt::AlignLeft);
    m_details->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_icons = new QListView(this);
    m_icons->setObjectName("IconView");
    m_icons->setModel(m_model);
    m_icons->setUniformItemSizes(true);
    m_icons->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Both views share one selection, so the current row survives a change of view style. This
    // must come after both setModel calls, because setModel gives a view a new selection model of
    // its own.
    m_icons->setSelectionModel(m_details->selectionModel());

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);
    // Mouse events of an item view arrive at its viewport, so the filter is installed there and
    // not on the view.
    m_details->viewport()->installEventFilter(this);
    m_icons->viewport()->installEventFilter(this);

    // The first three columns have the same numbers as their sort keys, while the version column
    // is number 6 and its key is 3. Clicks on the file and frame columns do nothing. A click
    // leaves m_sortType as it is, so the next Reload goes back to that order.
    connect(m_details->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == colTitle || column == colSize || column == colType)
            SortBy(column);
        else if (column == colVersion)
            SortBy(3);
    });
    // itemChanged is raised for ticks as well as for texts, and for any column; CaptionChanged
    // picks out the renames.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) { CaptionChanged(item); });
    SetViewStyle(TExpViewStyle::vsReport);
}

TNXHListHtmlToTx::~TNXHListHtmlToTx() = default;

TNXHtoHtml* TNXHListHtmlToTx::LinkedNXHtoHtml() const { return m_converter.data(); }

void TNXHListHtmlToTx::SetLinkedNXHtoHtml(TNXHtoHtml* converter)
{
    // Only the link is stored. The rows stay those of the former converter until Reload runs.
    m_converter = converter;
}

TNXHset* TNXHListHtmlToTx::Book() const
{
    // The book is the linked converter's; gone with the converter.
    return m_converter ? m_converter->LinkedNXHset() : nullptr;
}

void TNXHListHtmlToTx::SetFileSortType(TExpFileSort value)
{
    // An equal value does not sort again, even if a header click has put the rows in another order
    // since.
    if (value == m_sortType)
        return;
    m_sortType = value;
    // The enum values serve directly as the keys of SortBy, so their order must stay names, sizes,
    // types, versions.
    SortBy(static_cast<int>(value));
}

void TNXHListHtmlToTx::SetViewStyle(TExpViewStyle style)
{
    m_viewStyle = style;
    if (style == TExpViewStyle::vsReport) {
        m_stack->setCurrentWidget(m_details);
        return;
    }
    // Icon style fills rows from left to right with icons of 32 pixels; list style fills columns
    // from top to bottom with icons of 16. Both wrap, and are laid out again when the view changes
    // size.
    m_icons->setViewMode(style == TExpViewStyle::vsIcon ? QListView::IconMode : QListView::ListMode);
    m_icons->setFlow(style == TExpViewStyle::vsIcon ? QListView::LeftToRight : QListView::TopToBottom);
    m_icons->setWrapping(true);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setIconSize(style == TExpViewStyle::vsIcon ? QSize(32, 32) : QSize(16, 16));
    m_stack->setCurrentWidget(m_icons);
}

void TNXHListHtmlToTx::AddEntry(const QIcon& icon, const std::string& caption, const std::string& size,
                                const std::string& type,
                                const std::string& file, const std::string& frameSize, const std::string& frameFile,
                                const std::string& version, int32_t data, bool ticked, bool page)
{
    QList<QStandardItem*> row;
    // The title item is set up before it joins the model, so none of these calls raises
    // itemChanged.
    auto* first = new QStandardItem(icon, qs(caption));
    first->setCheckable(true);
    first->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    first->setData(data, kExpListDataRole);
    first->setEditable(true);
    first->setToolTip(page ? qs(file) : QString());
    row << first;
    // The texts must stand in the order of the Column enum after colTitle, since a text's place in
    // this list decides its column.
    for (const std::string* text : {&size, &type, &file, &frameSize, &frameFile, &version}) {
        auto* item = new QStandardItem(qs(*text));
        item->setEditable(false);
        row << item;
    }
    m_model->appendRow(row);
}

void TNXHListHtmlToTx::Reload()
{
    // The flag goes up before the first change to the model, and every way out of this method has
    // to lower it again; otherwise later caption edits would no longer reach the book.
    m_filling = true;
    m_model->removeRows(0, m_model->rowCount());
    TNXHset* book = Book();
    // Without a converter or a book the list stays empty and OnReload is not called.
    if (!book || !m_converter) {
        m_filling = false;
        return;
    }
    platform::TWaitCursor hourglass;
    const std::string prefix = m_converter->GetExportPrefix();
    const std::string folder = m_converter->ExportPath();
    // Repainting stops while the list fills; the details view is not laid
    // out meanwhile.
    m_details->setUpdatesEnabled(false);
    m_icons->setUpdatesEnabled(false);
    // Taking the model away also replaces the views' selection models, so no row is current after
    // a reload and the shared selection has to be set up again below.
    m_details->setModel(nullptr);
    m_icons->setModel(nullptr);
    try {
        const bool html = m_listType == TKoListType::ltHtml;
        // The system icons of the file types the entries stand for.
        const platform::SystemImageList& images = platform::SystemImageList::instance();
        const QIcon siteIcon = images.icon(ShellIconIndex("i.ini"));
        const QIcon pageIcon = images.icon(ShellIconIndex("i.txt"));
        const TFolderSizes sizes(html ? folder : std::string());
        if (html) {
            // The style sheet's name is built from the export prefix: "book" gives
            // "book_style.css".
            const std::string css = prefix + "_style.css";
            // The two extra entries start ticked, the pages start unticked.
            AddEntry(siteIcon, "Estilos del texto", ExpListSizeText(sizes.Size(css)), "CSS", css, "", "", "",
                     kStyleSheetData, true, false);
            AddEntry(siteIcon, "Buscar", ExpListSizeText(sizes.Size("search-vorta.htm")), "JS", "search-vorta.htm",
                     "", "", "",
                     kSearchPageData, true, false);
        }
        const int codePage = BookCodePage(book);
        // Names on disk as the converter writes them; shown as they are on disk.
        auto onDisk = [&](const std::string& name) {
            try {
                // The full path is cut by the length of the export path, which it is expected to
                // begin with: "/out/p1.htm" less the 5 characters of "/out/" leaves "p1.htm".
                return m_converter->ExportFilePath(name).substr(m_converter->ExportPath().size());
            } catch (const ETomeError&) {
                // When the converter throws for a name, the name itself is shown as UTF-8, so one
                // such page does not stop the reload.
                return platform::CodePageToUtf8(name, codePage);
            }
        };
        const int count = book->ObjectCount(0);
        for (int i = 0; i < count; ++i) {
            TNXHoggetto* page = book->FindObject(0, i);
            // An index can yield no object or a freed one; such places get no row.
            if (!page || page->IsFree())
                continue;
            const std::string version = std::to_string(page->GetChangeStamp());
            // Lists other than HTML show only caption, type and version. Their sizes are blank, so
            // sorting them by size leaves the order unchanged.
            if (!html) {
                AddEntry(pageIcon, platform::CodePageToUtf8(page->GetName(), codePage), "", "Página", "", "", "",
                         version, page->GetId(), false, true);
                continue;
            }
            const std::string file = onDisk(m_converter->ObjectFileName(page, 0));
            const std::string frameName = m_converter->ObjectFileName(page, 1);
            const std::string frame = frameName.empty() ? std::string() : onDisk(frameName);
            // A frame file that is not on disk gives -1, which blanks both its size and its name
            // in the row. A page file that is missing loses only its size; its name still shows.
            const int64_t frameSize = frame.empty() ? -1 : sizes.Size(frame);
            // Names keep the '/' of their sub-folders, as paths do here.
            AddEntry(pageIcon, platform::CodePageToUtf8(page->GetName(), codePage), ExpListSizeText(sizes.Size(file)),
                     "Página", file, ExpListSizeText(frameSize), frameSize < 0 ? std::string() : frame, version,
                     page->GetId(), false, true);
        }
    } catch (...) {
        // On a failure the rows added so far stay. The views get back their model, shared
        // selection and repainting before the exception goes on; sorting and OnReload are skipped.
        m_details->setModel(m_model);
        m_icons->setModel(m_model);
        m_icons->setSelectionModel(m_details->selectionModel());
        m_details->setUpdatesEnabled(true);
        m_icons->setUpdatesEnabled(true);
        m_filling = false;
        throw;
    }
    m_details->setModel(m_model);
    m_icons->setModel(m_model);
    // The selection can be shared only once both views are on the same model again.
    m_icons->setSelectionModel(m_details->selectionModel());
    m_details->setUpdatesEnabled(true);
    m_icons->setUpdatesEnabled(true);
    m_filling = false;
    SortBy(static_cast<int>(m_sortType));
    if (OnReload)
        OnReload();
}

void TNXHListHtmlToTx::SortBy(int k)
{
    // The sign gives the direction and the rest the key: -3 sorts by version, highest first. As -0
    // is 0, names have no reversed form.
    const int key = k < 0 ? -k : k;
    if (key > 3)
        return;
    const bool reverse = k < 0;
    const int n = m_model->rowCount();
    struct Row {
        std::string caption, size, type, version;
    };
    // The texts are read from the model once, so the comparisons do not go back to it.
    std::vector<Row> rows(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        rows[size_t(r)] = {Caption(r), SubItem(r, colSize), SubItem(r, colType), SubItem(r, colVersion)};
    auto compare = [&](const Row& a, const Row& b) -> int {
        switch (key) {
        case 0: return asciiLower(a.caption).compare(asciiLower(b.caption));
        case 1: {
            // Sizes compare as numbers: 900 comes before 1200, although "1200" is the smaller
            // text.
            const long long x = ExpListNumber(a.size), y = ExpListNumber(b.size);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Entries of one type are ordered by caption, here with case taken into account.
        case 2: {
            const int c = a.type.compare(b.type);
            return c != 0 ? c : a.caption.compare(b.caption);
        }
        default: {
            const long long x = ExpListNumber(a.version), y = ExpListNumber(b.version);
            // Equal versions fall back to the text of the size and then to the caption.
            if (x != y)
                return x < y ? -1 : 1;
            const int c = a.size.compare(b.size);
            return c != 0 ? c : asciiLower(a.caption).compare(asciiLower(b.caption));
        }
        }
    };
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Rows that compare equal keep their present order. That holds for the reversed sort too,
    // because it tests c > 0 and does not turn a finished order around.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(rows[size_t(a)], rows[size_t(b)]);
        return reverse ? c > 0 : c < 0;
    });
    // If the rows already stand in order nothing is moved, which also spares the selection.
    if (std::is_sorted(order.begin(), order.end()))
        return;
    // The former value is put back at the end, so a caller that has raised the flag itself still
    // finds it raised.
    const bool filling = m_filling;
    m_filling = true;
    std::vector<QList<QStandardItem*>> taken;
    taken.reserve(size_t(n));
    // Rows are taken from the bottom up so that the numbers of those still to be taken do not
    // shift. After the reversal, taken[r] is the former row r.
    for (int r = n - 1; r >= 0; --r)
        taken.push_back(m_model->takeRow(r));
    std::reverse(taken.begin(), taken.end());
    // With order {2, 0, 1} the former row 2 goes back first, then 0 and 1. The same items return,
    // with their ticks and numbers.
    for (int r : order)
        m_model->appendRow(taken[size_t(r)]);
    m_filling = filling;
}

int TNXHListHtmlToTx::Count() const { return m_model->rowCount(); }

int32_t TNXHListHtmlToTx::Data(int row) const
{
    const QStandardItem* item = m_model->item(row, colTitle);
    // A row that does not exist gives 0, which differs from the numbers of both extra entries.
    return item ? item->data(kExpListDataRole).toInt() : 0;
}

bool TNXHListHtmlToTx::Ticked(int row) const
{
    const QStandardItem* item = m_model->item(row, colTitle);
    return item && item->checkState() == Qt::Checked;
}

void TNXHListHtmlToTx::SetTicked(int row, bool on)
{
    // The tick raises itemChanged and so reaches CaptionChanged, which finds the name unchanged
    // and stops there.
    if (QStandardItem* item = m_model->item(row, colTitle))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TNXHListHtmlToTx::SetAllTicked(bool on)
{
    for (int r = 0; r < Count(); ++r)
        SetTicked(r, on);
}

std::string TNXHListHtmlToTx::Caption(int row) const
{
    const QStandardItem* item = m_model->item(row, colTitle);
    return item ? ss(item->text()) : std::string();
}

std::string TNXHListHtmlToTx::SubItem(int row, int column) const
{
    // The column is counted as in the Column enum, so colSize is 1; an absent cell reads as empty
    // text.
    const QStandardItem* item = m_model->item(row, column);
    return item ? ss(item->text()) : std::string();
}

void TNXHListHtmlToTx::EditCaption(int row, const std::string& text)
{
    // Setting the text raises itemChanged, and through it CaptionChanged renames the page in the
    // book.
    if (QStandardItem* item = m_model->item(row, colTitle))
        item->setText(qs(text));
}

int TNXHListHtmlToTx::SelectedRow() const
{
    // The selection model is shared, so this answers for whichever view is showing.
    const QModelIndex current = m_details->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TNXHListHtmlToTx::CaptionChanged(QStandardItem* item)
{
    if (m_filling || !item || item->column() != colTitle)
        return;
    TNXHset* book = Book();
    const int32_t data = item->data(kExpListDataRole).toInt();
    // The extra entries have negative numbers and no page behind them, so editing their captions
    // changes nothing in the book.
    if (!book || data < 0)
        return;
    TNXHoggetto* object = book->FindObjectById(data);
    if (!object)
        return;
    const int codePage = BookCodePage(book);
    // The book keeps names in its own code page, so the caption is converted before it is compared
    // or stored.
    const std::string text = FieldTextInCodePage(ss(item->text()), codePage);
    if (text == object->GetName())
        return; // a tick, not a rename
    object->SetName(text);
    book->SetModified(true);
    // The entry shows the name as the book keeps it (cut to its length).
    const bool filling = m_filling;
    // Writing the caption back raises itemChanged again; the raised flag ends that second call at
    // once.
    m_filling = true;
    item->setText(qs(platform::CodePageToUtf8(object->GetName(), codePage)));
    m_filling = filling;
}

bool TNXHListHtmlToTx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && RightMouseSelect) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            QAbstractItemView* view = watched == m_details->viewport() ? static_cast<QAbstractItemView*>(m_details)
                                                                       : static_cast<QAbstractItemView*>(m_icons);
            // The event position is relative to the viewport, which is what indexAt expects.
            const QModelIndex index = view->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                // The current index is put on the title column whichever cell was hit, and the
                // whole row is selected alone. Clicked follows even if that row was current
                // before; a press on empty space does neither.
                view->selectionModel()->setCurrentIndex(m_model->index(index.row(), 0),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                emit Clicked();
            }
        }
    }
    // The press is not swallowed, so the view handles it as well, with the new selection already
    // in place.
    return QWidget::eventFilter(watched, event);
}
