/*
 * Edits the chain of pages that makes up a slide show. The chain is stored in the page records,
 * where a page names its next slide and its delay, and it begins at a start page that must be set
 * before the dialog is shown. Showing the dialog walks the chain into a list; buttons, keys and
 * drags then change only that list, and OK writes it back and marks the book modified. List rows
 * carry a page id, which saving, previewing and the check for duplicates rely on. A second list
 * offers the book's pages, and a preview shows the page picked in either list.
 */
#include "dialogs/u3slidesF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uPagePicker.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "pageview/uNXHCornice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// The page id sits in a row twice: as text in kSlideId for the user, and as Qt::UserRole data on
// kSlideName, which is the copy the code reads.
enum SlidesColumn { kSlideName = 0, kSlideTime = 1, kSlideId = 2 };

// Read in the constructor and written in the destructor, so the check box keeps its state between
// dialogs.
const char* const kSlidePreviewOption = "SlidePreview";

// No row gives -1, an id that LivePage turns into no page.
int32_t SlideRowId(const QTreeWidgetItem* row) { return row ? row->data(kSlideName, Qt::UserRole).toInt() : -1; }

// The time a row's text stands for: 1 second when it is no number, kept
// within what the time box offers.
int SlideRowTime(const QTreeWidgetItem* row)
{
    // Spaces around the number are allowed: " 7 " gives 7, "20000" gives 10000, "-5" gives -1, and
    // an empty text or "abc" gives 1. The limits also keep the value within the 16 bits it is
    // stored in.
    bool isNumber = false;
    const int time = row->text(kSlideTime).trimmed().toInt(&isNumber);
    return isNumber ? std::clamp(time, -1, 10000) : 1;
}

} // namespace

// Builds the widgets, then the layout, then the connections. The slide list is not filled here but
// in LoadChain when the dialog is shown, as it depends on the start page.
TFslides::TFslides(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("Fslides");
    setWindowTitle(QStringLiteral("Diapositivas"));

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Tiempo"), QStringLiteral("N.")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setDragEnabled(true);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->setDragDropMode(QAbstractItemView::DragDrop);
    ListView1->setToolTip(QStringLiteral("Usar Ctrl+^v para mover algo"));
    // Two filters are needed, because Qt delivers drag and drop events to the viewport and key
    // events to the list itself.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);

    NXHListViewPag = new TNXHListView(this);
    NXHListViewPag->setObjectName("NXHListViewPag");
    NXHListViewPag->SetObjects(T(TOggettiHel::testoHtml));
    NXHListViewPag->setDragEnabled(true);
    // This list is only a source: pages are dragged out of it and nothing can be dropped in.
    NXHListViewPag->setDragDropMode(QAbstractItemView::DragOnly);
    NXHListViewPag->setAcceptDrops(false);
    NXHListViewPag->installEventFilter(this);
    // These two callbacks keep the flag that MayClose asks before it lets the dialog go.
    NXHListViewPag->OnEditStart = [this](TNXHListView*) { m_pageNameEdited = true; };
    NXHListViewPag->OnEditStop = [this](TNXHListView*) { m_pageNameEdited = false; };

    Preview = MakePreviewView(this, "Preview");
    Preview->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { PreviewDoLink(target); };

    // The time for new slides starts at 0, while the time of the selected slide may be -1, the
    // value that ends the chain at its page.
    Etempo = DialogSpin(this, "Etempo", 0, 10000, 5);
    EtempoCorr = DialogSpin(this, "EtempoCorr", -1, 10000, 0);
    LpagCorr = new QLabel(this);
    LpagCorr->setObjectName("LpagCorr");
    CBpreview = new QCheckBox(QStringLiteral("Vista previa"), this);
    CBpreview->setObjectName("CBpreview");
    CBpreview->setChecked(ReadOption(kSlidePreviewOption) == "1");
    BAddPage = DialogButton(this, "BAddPage", QStringLiteral("<<"), QString::fromUtf8("Agregar la página escogida"));
    Btutte = DialogButton(this, "Btutte", QStringLiteral("Todo (0,1..)"));
    SpeedButton4 = DialogButton(this, "SpeedButton4", QStringLiteral("Todo (A,B..)"));
    BCanc = DialogButton(this, "BCanc", QStringLiteral("X"));
    Bup = DialogButton(this, "Bup", QStringLiteral("^"));
    Bdown = DialogButton(this, "Bdown", QStringLiteral("v"));

    auto* layout = new QVBoxLayout(this);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(LpagCorr, 1);
    startRow->addWidget(new QLabel(QStringLiteral("Tiempo:"), this));
    startRow->addWidget(EtempoCorr);
    layout->addLayout(startRow);
    auto* slideRow = new QHBoxLayout;
    slideRow->addWidget(ListView1, 1);
    auto* moves = new QVBoxLayout;
    for (QPushButton* b : {Bup, Bdown, BCanc})
        moves->addWidget(b);
    moves->addStretch();
    slideRow->addLayout(moves);
    layout->addLayout(slideRow);
    auto* addRow = new QHBoxLayout;
    for (QPushButton* b : {BAddPage, Btutte, SpeedButton4})
        addRow->addWidget(b);
    addRow->addStretch();
    addRow->addWidget(new QLabel(QStringLiteral("Tiempo:"), this));
    addRow->addWidget(Etempo);
    addRow->addWidget(CBpreview);
    layout->addLayout(addRow);
    auto* pages = new QHBoxLayout;
    pages->addWidget(NXHListViewPag, 1);
    pages->addWidget(Preview, 2);
    layout->addLayout(pages, 1);
    layout->addLayout(OkCancelRow(this, BOk, BAnnulla));

    new TFormPlacement(this, "TFslides");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // Goes through the override of reject(), so Cancel too is held back while a page name is being
    // edited.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(BAddPage, &QPushButton::clicked, this, [this] { BAddPageClick(); });
    connect(Btutte, &QPushButton::clicked, this, [this] { BtutteClick(); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(BCanc, &QPushButton::clicked, this, [this] { BCancClick(); });
    connect(Bup, &QPushButton::clicked, this, [this] { BupClick(); });
    connect(Bdown, &QPushButton::clicked, this, [this] { BdownClick(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
    connect(NXHListViewPag, &QTreeWidget::itemClicked, this, [this] { NXHListViewPagClick(); });
    connect(EtempoCorr, &QLineEdit::textChanged, this, [this] { EtempoCorrChange(); });
    connect(CBpreview, &QCheckBox::clicked, this, [this] { CBpreviewClick(); });
    if (editor) {
        NXHListViewPag->SetLinkedNXHset(editor->LinkedNXHset());
        Preview->SetLinkedNXHset(editor->LinkedNXHset());
    }
}

// The preview setting is stored however the dialog was left, with OK or without.
TFslides::~TFslides()
{
    WriteOption(kSlidePreviewOption, CBpreview->isChecked() ? "1" : "0");
    Preview->ClearView();
}

TNXHset* TFslides::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// Chains hold ids, and a page may be gone while another still names it. Negative or unknown ids,
// objects that are no page and freed pages all give null, so callers can treat null as the end of
// the chain.
TNXHoggetto* TFslides::LivePage(int32_t id) const
{
    TNXHset* book = Book();
    TNXHoggetto* page = book && id >= 0 ? book->FindObjectById(id) : nullptr;
    return page && page->IsPage() && !page->IsFree() ? page : nullptr;
}

// --- showing -----------------------------------------------------------------------------------

void TFslides::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // False means there is no start page and the dialog is already on its way out, so the timer
    // must not start.
    if (!LoadChain())
        return;
    m_front->Start();
}

void TFslides::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The slide list gets a fifth of the dialog's height but at least 40: a height of 600 gives
    // 120, and 150 gives 40 instead of 30.
    ListView1->setFixedHeight(std::max(height() * 8 / 40, 40));
}

// Fills both lists anew each time the dialog is shown. Without a start page it queues the
// rejection and returns false, before the slide list is touched.
bool TFslides::LoadChain()
{
    m_saved = false;
    m_filling = false;
    NXHListViewPag->setColumnWidth(0, 200);
    NXHListViewPag->setColumnWidth(1, 5);
    NXHListViewPag->setColumnWidth(2, 5);
    NXHListViewPag->Reload();
    NXHListViewPag->SortByColumn(0);
    if (!m_start) {
        // Closing at once, also when the dialog is being shown.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        setResult(QDialog::Rejected);
        return false;
    }
    LpagCorr->setText(BookQs(Book(), m_start->GetName()));
    ListView1->clear();

    // Every page once: a walk that meets a page again ends there.
    std::set<int32_t> seen{m_start->GetId()};
    TNXHoggetto* page = m_start;
    bool backAtStart = false;
    // A page with a negative delay stops the walk. The start page is passed over and a last slide
    // is listed with time 0: with start S, then A with delay 5 and B with no next slide, the rows
    // are A 5 and B 0.
    while (page && page->Rec().Get(RecPage::SlideDelay) >= 0) {
        const int32_t next = page->Rec().Get(RecPage::NextSlide);
        if (page != m_start)
            AddSlide(page, next < 0 ? 0 : page->Rec().Get(RecPage::SlideDelay), false);
        page = LivePage(next);
        // Back at the start page the walk ends. It counts as a loop only if slides were listed, as
        // AddSlide refuses the start page as the first row.
        if (page == m_start) {
            backAtStart = ListView1->topLevelItemCount() > 0;
            page = nullptr;
        } else if (page && !seen.insert(page->GetId()).second) {
            page = nullptr;
        }
    }
    // The page is still set only when its own negative delay stopped the walk; it belongs to the
    // chain as the last slide.
    if (page && page != m_start)
        AddSlide(page, 0, false);
    // A chain that comes back to its start page shows that page as the
    // slide that closes the loop, so that OK keeps the loop.
    if (backAtStart)
        AddSlide(m_start, m_start->Rec().Get(RecPage::SlideDelay), false);
    return true;
}

// --- the slide list ----------------------------------------------------------------------------

QTreeWidgetItem* TFslides::SelectedRow() const
{
    // The list allows a single selection, so the first entry is the only one.
    const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

QTreeWidgetItem* TFslides::RowOfPage(int32_t id) const
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (SlideRowId(ListView1->topLevelItem(i)) == id)
            return ListView1->topLevelItem(i);
    return nullptr;
}

// A null row just clears the selection; MoveByDrag uses this to have a page added at the end.
void TFslides::SelectRow(QTreeWidgetItem* row)
{
    ListView1->clearSelection();
    if (!row)
        return;
    ListView1->setCurrentItem(row);
    row->setSelected(true);
    ListView1->scrollToItem(row);
}

// Adds a page at most once: if it is listed already, its row is selected and its time stays as it
// was. With insert the new row goes above the selected one, otherwise, or with nothing selected,
// to the end.
void TFslides::AddSlide(TNXHoggetto* page, int time, bool insert)
{
    if (!page)
        return;
    // The start page begins the show by itself, so it cannot be the first slide; further down it
    // may stand as the one that closes the loop.
    if (page == m_start && ListView1->topLevelItemCount() == 0)
        return;
    if (QTreeWidgetItem* listed = RowOfPage(page->GetId())) {
        SelectRow(listed);
        return;
    }
    auto* row = new QTreeWidgetItem;
    row->setText(kSlideName, BookQs(Book(), page->GetName()));
    row->setText(kSlideTime, QString::number(time));
    row->setText(kSlideId, QString::number(page->GetId()));
    row->setData(kSlideName, Qt::UserRole, page->GetId());
    row->setFlags(row->flags() & ~Qt::ItemIsDropEnabled);
    QTreeWidgetItem* selected = SelectedRow();
    // With rows A B and B selected, inserting C gives A C B. C is then selected, so the next
    // insertion lands above C.
    if (insert && selected)
        ListView1->insertTopLevelItem(ListView1->indexOfTopLevelItem(selected), row);
    else
        ListView1->addTopLevelItem(row);
    if (insert)
        SelectRow(row);
}

// Turns rows back into links: with start S and rows A and B, S points to A, A to B, and B to -1.
// Nothing is written without a start page.
void TFslides::SaveChain()
{
    const int count = ListView1->topLevelItemCount();
    if (!m_start)
        return;
    if (count == 0) {
        // No slide: the chain ends at the start page.
        m_start->Rec().Set(RecPage::NextSlide, -1);
    } else {
        m_start->Rec().Set(RecPage::NextSlide, SlideRowId(ListView1->topLevelItem(0)));
        // A negative time ends the chain at its page: a start page that
        // had one would stop the show before its first slide, and the
        // list would come back empty. It takes the time for new slides.
        if (m_start->Rec().Get(RecPage::SlideDelay) < 0)
            m_start->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(std::clamp(Etempo->Value(), 0, 10000)));
    }
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        // A row whose page no longer exists has no record to write to and is skipped.
        TNXHoggetto* page = LivePage(SlideRowId(row));
        if (!page)
            continue;
        page->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(SlideRowTime(row)));
        // If the last row is the start page, its link to the first slide, set above, is left
        // alone. With start S and rows A, B, S the chain becomes S, A, B and back to S.
        if (i + 1 < count)
            page->Rec().Set(RecPage::NextSlide, SlideRowId(ListView1->topLevelItem(i + 1)));
        else if (page != m_start)
            page->Rec().Set(RecPage::NextSlide, -1); // the chain ends at its last slide
    }
    if (TNXHset* book = Book())
        book->SetModified(true);
}

// The records are written before the dialog closes. m_saved tells this way out from cancelling,
// where MayClose resets it.
void TFslides::BOkClick()
{
    SaveChain();
    m_saved = true;
    accept();
}

// Also used by MoveByDrag for a dropped page: it goes above the selected slide, with the time set
// for new slides.
void TFslides::BAddPageClick()
{
    if (TNXHoggetto* page = NXHListViewPag->SelectedObject())
        AddSlide(page, Etempo->Value(), true);
}

// Replaces the list with the pages that follow the start page in book order: with six pages and
// the start page at index 2, it takes 3, 4 and 5. Freed entries are skipped.
void TFslides::BtutteClick()
{
    TNXHset* book = Book();
    if (!book || !m_start)
        return;
    m_filling = true;
    ListView1->clear();
    for (int32_t i = m_start->Index() + 1; i < book->ObjectCount(0); ++i) {
        TNXHoggetto* page = book->FindObject(0, i);
        if (page && !page->IsFree())
            AddSlide(page, Etempo->Value(), false);
    }
    m_filling = false;
}

// Takes the pages in the order the page list currently shows, which LoadChain sorts by its first
// column, so pages before the start page in the book can appear too.
void TFslides::SpeedButton4Click()
{
    m_filling = true;
    ListView1->clear();
    for (int i = 0; i < NXHListViewPag->topLevelItemCount(); ++i) {
        TNXHoggetto* page = NXHListViewPag->ItemObject(NXHListViewPag->topLevelItem(i));
        if (page && !page->IsFree())
            AddSlide(page, Etempo->Value(), false);
    }
    m_filling = false;
}

// Deleting the item takes it out of the list. The selection moves to the row now in its place, or
// to the last one: removing C from A B C leaves two rows, and min(2, 1) selects B.
void TFslides::BCancClick()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    const int at = ListView1->indexOfTopLevelItem(row);
    delete row;
    const int count = ListView1->topLevelItemCount();
    if (count > 0)
        SelectRow(ListView1->topLevelItem(std::min(at, count - 1)));
}

// Swaps the contents of two rows and leaves the items in place. The selection goes to the second
// position, where the moved slide now is, so repeated clicks carry the same slide on.
void TFslides::ExchangeRows(int a, int b)
{
    QTreeWidgetItem* first = ListView1->topLevelItem(a);
    QTreeWidgetItem* second = ListView1->topLevelItem(b);
    if (!first || !second)
        return;
    for (int c : {kSlideName, kSlideTime, kSlideId}) {
        const QString text = first->text(c);
        first->setText(c, second->text(c));
        second->setText(c, text);
    }
    // The id must move with the texts, because SaveChain goes by it; otherwise only the display
    // would change.
    const QVariant id = first->data(kSlideName, Qt::UserRole);
    first->setData(kSlideName, Qt::UserRole, second->data(kSlideName, Qt::UserRole));
    second->setData(kSlideName, Qt::UserRole, id);
    SelectRow(second);
}

void TFslides::BupClick()
{
    if (QTreeWidgetItem* row = SelectedRow()) {
        const int at = ListView1->indexOfTopLevelItem(row);
        if (at > 0)
            ExchangeRows(at, at - 1);
    }
}

void TFslides::BdownClick()
{
    if (QTreeWidgetItem* row = SelectedRow()) {
        const int at = ListView1->indexOfTopLevelItem(row);
        if (at + 1 < ListView1->topLevelItemCount())
            ExchangeRows(at, at + 1);
    }
}

// True from the moment a drag enters the slide list until it leaves or is dropped; the click
// handlers show no preview in between.
bool TFslides::Dragging() const { return m_dragging; }

void TFslides::ListView1Click()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    // Setting the text runs EtempoCorrChange, which writes the same text back into this row, as it
    // is already the selected one.
    EtempoCorr->setText(row->text(kSlideTime));
    // Remembered even with the preview off, so that ticking the box later shows this page.
    m_previewPage = SlideRowId(row);
    if (CBpreview->isChecked() && !Dragging())
        ShowPreview(m_previewPage);
}

// Copies the text unchecked, half-typed numbers included; SlideRowTime sorts it out on saving,
// where a lone "-" counts as 1.
void TFslides::EtempoCorrChange()
{
    if (QTreeWidgetItem* row = SelectedRow())
        row->setText(kSlideTime, EtempoCorr->text());
}

// Works on key release, after the list has moved its selection on the press, so arrow keys refresh
// the time box and the preview like a click. Without modifiers Delete removes the row; Ctrl+Q
// moves it up and Ctrl+A down.
void TFslides::ListKeyUp(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Delete)
            BCancClick();
        else
            ListView1Click();
    } else if (mods == Qt::ControlModifier) {
        if (event->key() == Qt::Key_Q)
            BupClick();
        else if (event->key() == Qt::Key_A)
            BdownClick();
    }
}

// --- the page list and the preview -------------------------------------------------------------

void TFslides::ShowPreview(int32_t page)
{
    // An id that leads to no live page gives the view page number -1, the same as switching the
    // preview off.
    TNXHoggetto* shown = LivePage(page);
    Preview->SetMainPageNumber(shown ? shown->Index() : -1);
}

void TFslides::NXHListViewPagClick()
{
    if (!CBpreview->isChecked() || Dragging())
        return;
    if (TNXHoggetto* page = NXHListViewPag->SelectedObject()) {
        m_previewPage = page->GetId();
        ShowPreview(m_previewPage);
    }
}

void TFslides::CBpreviewClick() { ShowPreview(CBpreview->isChecked() ? m_previewPage : -1); }

// A page link in the preview also selects its page in the page list, so that the add button takes
// the page now on display. Other links are ignored.
void TFslides::PreviewDoLink(TNXHoggetto* target)
{
    if (!target || !target->IsPage())
        return;
    m_previewPage = target->GetId();
    NXHListViewPag->SelectObject(target->GetId());
    ShowPreview(m_previewPage);
}

// --- drag and drop -----------------------------------------------------------------------------

bool TFslides::AcceptsDrag(QObject* source, QTreeWidgetItem* target) const
{
    // A slide must be over a row other than its own. A page from the page list may be dropped
    // anywhere, also below the last row, and other sources are refused.
    if (source == ListView1)
        return target && target != SelectedRow();
    if (source == NXHListViewPag)
        return NXHListViewPag->SelectedObject() != nullptr;
    return false;
}

// A page from the page list is added like with the button, a slide is moved within the list.
// Afterwards the preview is brought up to date.
void TFslides::MoveByDrag(QObject* source, QTreeWidgetItem* target)
{
    m_dragging = false;
    if (source == NXHListViewPag) {
        SelectRow(target); // over no row the page goes to the end
        BAddPageClick();
    } else if (source == ListView1) {
        QTreeWidgetItem* selected = SelectedRow();
        if (target && selected && target != selected) {
            const int from = ListView1->indexOfTopLevelItem(selected);
            const int to = ListView1->indexOfTopLevelItem(target);
            auto* copy = new QTreeWidgetItem;
            for (int c : {kSlideName, kSlideTime, kSlideId})
                copy->setText(c, selected->text(c));
            copy->setData(kSlideName, Qt::UserRole, selected->data(kSlideName, Qt::UserRole));
            copy->setFlags(selected->flags());
            // The slide takes the target's place. In A B C D, dragging A onto C inserts at 3 and
            // gives B C A D once the old row is deleted; dragging D onto B inserts at 1 and gives
            // A D B C. The one added for a downward move makes up for the old row vanishing above.
            ListView1->insertTopLevelItem(to + (from < to ? 1 : 0), copy);
            delete selected;
            SelectRow(copy);
        }
    }
    CBpreviewClick();
}

bool TFslides::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The one cast serves both cases, since Qt's drag enter event derives from the drag
            // move event.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            m_dragging = true;
            QTreeWidgetItem* target = ListView1->itemAt(drag->position().toPoint());
            if (AcceptsDrag(drag->source(), target))
                drag->acceptProposedAction();
            else if (event->type() == QEvent::DragEnter && (drag->source() == ListView1 ||
                                                             drag->source() == NXHListViewPag))
                drag->acceptProposedAction(); // to be asked again over the rows
            else
                drag->ignore();
            return true;
        }
        case QEvent::DragLeave:
            m_dragging = false;
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QTreeWidgetItem* target = ListView1->itemAt(drop->position().toPoint());
            if (AcceptsDrag(drop->source(), target))
                MoveByDrag(drop->source(), target);
            m_dragging = false;
            // The rows were moved here: nothing for the list to take.
            drop->setDropAction(Qt::IgnoreAction);
            // With the ignore action Qt's drag code in the source list, which removes the dragged
            // rows after a move, leaves the rows as MoveByDrag arranged them. Returning true keeps
            // the list's own drop handling out as well.
            drop->accept();
            return true;
        }
        default:
            break;
        }
    } else if (watched == ListView1 && event->type() == QEvent::KeyRelease) {
        ListKeyUp(static_cast<QKeyEvent*>(event));
    } else if (watched == NXHListViewPag && event->type() == QEvent::KeyRelease) {
        // A key released without Shift, Ctrl or Alt counts as a click, so moving through the pages
        // with the arrow keys updates the preview.
        if ((static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                             Qt::AltModifier)) == Qt::NoModifier)
            NXHListViewPagClick();
    }
    return QDialog::eventFilter(watched, event);
}

// --- closing -----------------------------------------------------------------------------------

bool TFslides::MayClose()
{
    // A page name being edited keeps the form open; the edit is dropped.
    if (m_pageNameEdited) {
        // The first attempt to close only ends the edit. The flag is cleared here, so the next
        // attempt goes through.
        NXHListViewPag->CancelLabelEdit(false);
        m_pageNameEdited = false;
        return false;
    }
    // Reached by the ways out that cancel, so m_saved stays true only after OK.
    m_saved = false;
    return true;
}

// Escape and Cancel arrive here; if an edit was in progress, the dialog stays open.
void TFslides::reject()
{
    if (MayClose())
        QDialog::reject();
}

// For a visible dialog QDialog::closeEvent calls reject(), so MayClose runs a second time; by then
// no edit is left and it agrees again.
void TFslides::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
