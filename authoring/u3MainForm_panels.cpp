// The chapter tree and the remarks panel beside the page view: made with
// the window, their widths kept in the options "WTree" and "WRemark", the
// tree showing the page clicked in it 300 ms later, and the remark of each
// page stored in the book as the property "remark" + page number.
#include "authoring/u3MainForm.h"

#include "authoring/uHistoryCommands.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogText.h"
#include "foundation/KoTimer.h"
#include "foundation/WKoSplit.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>

#include <functional>

namespace {

// Runs a handler for one kind of event of the watched widget; the event
// goes on as usual.
class TPanelEventHook : public QObject {
public:
    // The hook becomes a child of the watched widget and is deleted with it, so callers create it
    // with new and keep no pointer.
    TPanelEventHook(QObject* watched, QEvent::Type type, std::function<void(QEvent*)> run)
        : QObject(watched), m_type(type), m_run(std::move(run))
    {
        watched->installEventFilter(this);
    }

protected:
    // Runs before the widget handles the event itself, so the handler sees the widget's state from
    // before the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_run(event);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent*)> m_run;
};

// A panel width option: used when above 10 and below the screen width - 100.
int PanelsWidthOption(const char* option)
{
    // A width out of range isn't clamped but replaced by 200: on a screen 1024 wide, 923 is kept
    // and 924 becomes 200.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int w = ReadOptionNumber(option, 200);
    return w > 10 && w < screenWidth - 100 ? w : 200;
}

// The row of the client panel that holds the page view.
QBoxLayout* PanelsRowOf(QWidget* editor)
{
    QWidget* panel = editor ? editor->parentWidget() : nullptr;
    QLayout* top = panel ? panel->layout() : nullptr;
    if (!top)
        return nullptr;
    // Looks only at layouts placed directly in the parent's layout; items that are widgets give a
    // null layout, which the cast passes on as null.
    for (int i = 0; i < top->count(); ++i)
        if (auto* row = qobject_cast<QBoxLayout*>(top->itemAt(i)->layout()); row && row->indexOf(editor) >= 0)
            return row;
    return nullptr;
}

std::string RemarkName(int32_t page) { return "remark" + std::to_string(page); }

} // namespace

// Returns before making anything when the page view's row isn't found, so the other methods test
// the panels for null. Both panels and their splitters start hidden.
void TMainForm::CreateContentsPanels()
{
    QWidget* panel = m_clientPanel;
    QBoxLayout* row = PanelsRowOf(m_editor);
    if (!panel || !row)
        return;

    // Remarks memo and its splitter.
    m_remarksMemo = new QPlainTextEdit(panel);
    m_remarksMemo->setObjectName(QStringLiteral("RemarksMemo"));
    m_remarksMemo->setFixedWidth(PanelsWidthOption("WRemark"));
    m_remarksMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A plain memo: Tab moves on to the next control.
    m_remarksMemo->setTabChangesFocus(true);
    // Tag 1 means the remark may have been edited; StoreRemark does nothing with any other value.
    m_remarksMemo->setProperty("Tag", 0);
    m_remarksMemo->hide();
    // Entering the memo already marks it as edited, without any typing. This does no harm to the
    // book, because StoreRemark compares the texts before it writes.
    new TPanelEventHook(m_remarksMemo, QEvent::FocusIn, [this](QEvent*) {
        m_remarksEntered = true;
        MarkRemarkEdited();
    });
    new TPanelEventHook(m_remarksMemo, QEvent::FocusOut, [this](QEvent*) { m_remarksEntered = false; });
    m_remarksSplit = new TWKoSplit(panel);
    m_remarksSplit->setObjectName(QStringLiteral("RemarksSplit"));
    m_remarksSplit->setFixedWidth(3);
    m_remarksSplit->SetTargetControl(m_remarksMemo);
    m_remarksSplit->hide();
    if (m_editor) {
        // The handler set before is copied and called from the new one, so it keeps working.
        auto changing = m_editor->OnPageChanging;
        m_editor->OnPageChanging = [this, changing](QObject* sender) {
            // The remark is stored first: StoreRemark takes its key from MainPageNumber, which
            // must still give the page being left.
            EditorPageChanging();
            if (changing)
                changing(sender);
        };
        auto changed = m_editor->OnPageChanged;
        m_editor->OnPageChanged = [this, changed](QObject* sender) {
            if (changed)
                changed(sender);
            // Comes after the earlier handler and reads the number of the new page, both for the
            // remark and for the tree's selection.
            LoadRemark();
            FollowPageInChapterTree();
        };
    }

    // Chapter tree and its splitter.
    m_chapterTree = new TNXHorderedTree(panel);
    m_chapterTree->setObjectName(QStringLiteral("ChapterTree"));
    m_chapterTree->setFixedWidth(PanelsWidthOption("WTree"));
    m_chapterTree->SetLinkedNXHset(m_mainNXHset.get());
    m_chapterTree->SetEditable(false);
    m_chapterTree->SetLeftMouseSelect(false);
    m_chapterTree->setDragEnabled(false);
    m_chapterTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab reaches the tree before the remarks on its right.
    QWidget::setTabOrder(m_chapterTree, m_remarksMemo);
    m_chapterTree->hide();
    connect(m_chapterTree, &QTreeWidget::itemClicked, this, [this] { ChapterTreeClick(); });
    // A released key acts as a click when it was pressed in the tree: the
    // release of a Tab that brought the keyboard here shows nothing.
    new TPanelEventHook(m_chapterTree, QEvent::FocusIn, [this](QEvent*) { m_treeKeyDown = 0; });
    new TPanelEventHook(m_chapterTree, QEvent::KeyPress, [this](QEvent* event) {
        // Repeats of a held key are ignored here and on release, so holding an arrow key down
        // counts as one click when it is let go.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_treeKeyDown = static_cast<QKeyEvent*>(event)->key();
    });
    new TPanelEventHook(m_chapterTree, QEvent::KeyRelease, [this](QEvent* event) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat())
            return;
        // Down pressed and released in the tree matches and acts as a click. A Tab pressed
        // elsewhere finds 0 here, set on focus-in, and does nothing.
        const bool pressedHere = key->key() == m_treeKeyDown;
        m_treeKeyDown = 0;
        if (pressedHere && key->key() != Qt::Key_Delete)
            ChapterTreeClick();
    });
    m_treeSplit = new TWKoSplit(panel);
    m_treeSplit->setObjectName(QStringLiteral("TreeSplit"));
    m_treeSplit->setFixedWidth(3);
    m_treeSplit->SetTargetControl(m_chapterTree);
    m_treeSplit->hide();

    // Tree, its splitter, memo, its splitter, then the border and the view.
    row->insertWidget(0, m_chapterTree);
    row->insertWidget(1, m_treeSplit);
    row->insertWidget(2, m_remarksMemo);
    row->insertWidget(3, m_remarksSplit);

    if (QAction* see = Item("Seetree1")) {
        see->setCheckable(true);
        see->setEnabled(true);
        // The item is checkable, so Qt has switched the check mark before Seetree1Click reads it.
        connect(see, &QAction::triggered, this, [this] { Seetree1Click(); });
    }
    if (QAction* remarks = Item("AddShowremarks1")) {
        remarks->setCheckable(true);
        remarks->setEnabled(true);
        connect(remarks, &QAction::triggered, this, [this] { AddShowremarks1Click(true); });
    }
}

void TMainForm::Seetree1Click()
{
    QAction* see = Item("Seetree1");
    if (!m_chapterTree || !see)
        return;
    ShowChapterTree(see->isChecked());
}

void TMainForm::ShowChapterTree(bool show)
{
    if (!m_chapterTree)
        return;
    if (QAction* see = Item("Seetree1"))
        see->setChecked(show);
    m_chapterTree->setVisible(show);
    // The tree is filled even when it is being hidden; its first item then becomes current and is
    // collapsed.
    m_chapterTree->Reload();
    if (QTreeWidgetItem* first = m_chapterTree->topLevelItem(0)) {
        first->setExpanded(false);
        m_chapterTree->setCurrentItem(first);
    }
    if (m_treeSplit)
        m_treeSplit->setVisible(show);
}

void TMainForm::ReloadChapterTree()
{
    if (!m_chapterTree)
        return;
    try {
        m_chapterTree->Reload();
        if (QTreeWidgetItem* first = m_chapterTree->topLevelItem(0)) {
            first->setExpanded(false);
            m_chapterTree->setCurrentItem(first);
        }
    } catch (const std::exception&) {
        // A failed reload leaves an empty tree rather than one filled halfway.
        m_chapterTree->ClearNodes();
    }
}

void TMainForm::FollowPageInChapterTree()
{
    if (!m_chapterTree || !m_editor)
        return;
    const int32_t index = m_editor->MainPageNumber();
    // A page number below 0 means that no page is shown, and the tree's selection stays as it is.
    TNXHoggetto* page = index >= 0 ? m_mainNXHset->FindObject(0, index) : nullptr;
    // The tree is searched by the page's id, not by its index in the book.
    if (page && !page->IsFree())
        m_chapterTree->SelectPage(page->GetId());
}

// A snapshot by page index, false where the slot is empty or freed. Taken before a command, it
// lets AddNewPagesToChapterTree find what the command added.
std::vector<bool> TMainForm::LivePages() const
{
    std::vector<bool> live(static_cast<size_t>(std::max(0, m_mainNXHset->ObjectCount(0))), false);
    for (size_t i = 0; i < live.size(); ++i) {
        TNXHoggetto* page = m_mainNXHset->FindObject(0, static_cast<int32_t>(i));
        live[i] = page && !page->IsFree();
    }
    return live;
}

void TMainForm::AddNewPagesToChapterTree(const std::vector<bool>& pagesBefore)
{
    if (!m_chapterTree)
        return;
    const std::vector<bool> now = LivePages();
    std::vector<int32_t> added;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] && (i >= pagesBefore.size() || !pagesBefore[i]))
            added.push_back(m_mainNXHset->FindObject(0, static_cast<int32_t>(i))->GetId());
    if (added.empty())
        return;
    try {
        // The tree as the book keeps it, then each new page after the
        // root's last child.
        m_chapterTree->Reload();
        QTreeWidgetItem* root = m_chapterTree->topLevelItem(0);
        if (TNXHorderedTree::KindOf(root) != TNXHnodeKind::Root)
            return;
        for (int32_t id : added) {
            // A page that the reloaded tree already holds is skipped, so none is entered twice.
            if (m_chapterTree->SelectPage(id))
                continue;
            // AddPage is given no parent, so the root is made current again before each call.
            m_chapterTree->setCurrentItem(root);
            m_chapterTree->AddPage(id, false);
        }
        m_chapterTree->StoreTree();
        // The loop has moved the current item, so the selection goes back to the page shown.
        FollowPageInChapterTree();
    } catch (const std::exception&) {
        ReloadChapterTree();
    }
}

void TMainForm::ShowPageNames()
{
    if (THistoryCommands* history = HistoryCommands())
        history->RenamePageEntries();
    if (m_chapterTree) {
        try {
            m_chapterTree->Reload();
            FollowPageInChapterTree();
        } catch (const std::exception&) {
            // The error ends here, so DescribeSelection below runs even when the tree can't be
            // read.
            m_chapterTree->ClearNodes();
        }
    }
    DescribeSelection();
}

// Shows no page itself: it sets the pending action and restarts the timer. There is one slot for
// the action, so this replaces whatever was waiting in it.
void TMainForm::ChapterTreeClick()
{
    // Lets waiting events such as repaints through, but holds back mouse and keyboard input, so no
    // second click is handled inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_startAction = 9;
    m_startTimer->Reset();
    m_startTimer->SetEnabled(true);
}

void TMainForm::ShowChapterTreePage()
{
    if (!m_chapterTree || !m_editor)
        return;
    try {
        // The selection is read when this runs, not when the click came, so the item selected last
        // decides.
        TNXHoggetto* page = m_chapterTree->SelectedPage();
        if (page && !page->IsFree() && page->Type() == 0)
            m_editor->SetMainPageNumber(page->Index());
    } catch (const std::exception&) {
    }
}

void TMainForm::AfterBookLoadedPanels()
{
    // Armed again for each book: the first page with a remark will open the panel once.
    m_remarksAutoShow = true;
    if (m_chapterTree)
        ShowChapterTree(m_mainNXHset->Header().Get(BookHdr::ShowChapterTree) != 0);
}

void TMainForm::CloseChapterTree()
{
    if (!m_chapterTree)
        return;
    // A tree dragged to 100 or narrower isn't remembered; the width stored before stays.
    if (m_chapterTree->width() > 100)
        WriteOption("WTree", std::to_string(m_chapterTree->width()));
    // The link to the book is cut before the tree is destroyed.
    m_chapterTree->SetLinkedNXHset(nullptr);
    delete m_chapterTree.data();
}

void TMainForm::StoreRemarksWidth()
{
    // isVisible is also false while the window itself is hidden, so this has to run before the
    // window goes.
    if (m_remarksMemo && m_remarksMemo->isVisible())
        WriteOption("WRemark", std::to_string(m_remarksMemo->width()));
}

// --- remarks ----------------------------------------------------------------------------

void TMainForm::AddShowremarks1Click(bool fromMenu)
{
    QAction* item = Item("AddShowremarks1");
    // The flag stops a nested call: LoadRemark, called below, may call this method again.
    if (m_inRemarksToggle || !m_remarksMemo || !item)
        return;
    m_inRemarksToggle = true;
    try {
        // The menu has toggled the check mark already.
        const bool show = item->isChecked();
        m_remarksMemo->setVisible(show);
        if (m_remarksSplit)
            m_remarksSplit->setVisible(show);
        // LoadRemark passes false, since it has just filled the memo and must not be called a
        // second time.
        if (fromMenu)
            LoadRemark();
    } catch (...) {
        // The flag is cleared on an error too; left set, it would block the item for good.
        m_inRemarksToggle = false;
        throw;
    }
    m_inRemarksToggle = false;
}

void TMainForm::MarkRemarkEdited()
{
    if (m_remarksMemo)
        m_remarksMemo->setProperty("Tag", 1);
}

void TMainForm::StoreRemark()
{
    // isHidden is true only if the memo itself was hidden, so a remark is still stored while the
    // window isn't on screen.
    if (!m_editor || !m_remarksMemo || m_remarksMemo->isHidden() || m_remarksMemo->property("Tag").toInt() != 1)
        return;
    const int32_t page = m_editor->MainPageNumber();
    if (page < 0)
        return;
    // Typing on in the memo after a save still counts as editing.
    m_remarksMemo->setProperty("Tag", m_remarksEntered ? 1 : 0);
    QString text = m_remarksMemo->toPlainText();
    // The book keeps line ends as CR LF, while the memo uses LF; LoadRemark turns them back.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    TNXHoggetto* properties = m_mainNXHset->GetPropertiesObject();
    if (!properties)
        return;
    const std::string name = RemarkName(page);
    const std::string before = properties->GetProperty(name);
    // Only when both are empty: a remark the user has cleared goes on and replaces the old text.
    if (text.isEmpty() && before.empty())
        return; // a page without remark gets no empty one
    const std::string stored = EscapeLocalizedText(BookSs(m_mainNXHset.get(), text));
    // Compared in the escaped form, as stored, so merely visiting the memo doesn't mark the book
    // as changed.
    if (stored == before)
        return;
    properties->SetProperty(name, stored);
    // A remark is a change of the book: closing asks to save it, also when
    // it was written in preview.
    m_mainNXHset->SetModified(true);
    ShowModifiedState();
}

void TMainForm::LoadRemark()
{
    if (!m_editor || !m_remarksMemo)
        return;
    const int32_t page = m_editor->MainPageNumber();
    if (page < 0)
        return;
    try {
        TNXHoggetto* properties = m_mainNXHset->GetPropertiesObject();
        const std::string stored = properties ? properties->GetProperty(RemarkName(page)) : std::string();
        QString text = BookQs(m_mainNXHset.get(), UnescapeLocalizedText(stored));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_remarksMemo->setPlainText(text);
        // Set after the text is replaced: the loaded remark counts as unedited unless the keyboard
        // is in the memo.
        m_remarksMemo->setProperty("Tag", m_remarksEntered ? 1 : 0);
        // If only page 4 has a remark, pages 0 to 3 leave the flag set and page 4 opens the panel.
        // Closed by the user after that, it stays closed until another book is loaded.
        if (m_remarksAutoShow && !text.isEmpty()) {
            m_remarksAutoShow = false;
            if (QAction* item = Item("AddShowremarks1"))
                item->setChecked(true);
            AddShowremarks1Click(false);
        }
    } catch (const std::exception&) {
    }
}

void TMainForm::EditorPageChanging() { StoreRemark(); }

QPlainTextEdit* TMainForm::RemarksMemo() const { return m_remarksMemo.data(); }
TNXHorderedTree* TMainForm::ChapterTree() const { return m_chapterTree.data(); }
