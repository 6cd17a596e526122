/*
 * Two dialogs. The larger one loads the book file picked in its browser into a book object of its
 * own, lists the paragraph styles with a check box each, and passes the checked ones to
 * ImportStyles along with the editor's book. Signals from the file list and the style list meet in
 * Refresh, which compares the picked path with m_loaded and loads again when they differ. While
 * code changes the style list, m_filling mutes Refresh, because those changes raise the same
 * signals as the user's own. The small dialog asks a two-way question and answers through its
 * result code.
 */
#include "dialogs/u3impStiliF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uStyleImport.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHstyleView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QVariant>

#include <vector>

namespace {

const char* const kImportFindFileDialog = "TFTrovaFile";

} // namespace

// m_bookAI has to exist before BuildForm runs, because the style list is linked to it there.
TFimpStili::TFimpStili(QWidget* parent, TInsiemeCornici* editor)
    : QDialog(parent), m_editor(editor), m_bookAI(std::make_unique<TNXHset>())
{
    setObjectName("FimpStili");
    setWindowTitle(QStringLiteral("Importar estilos:"));
    m_bookAI->MaxCacheImg = 60;
    m_bookAI->SetUndoDeep(10);
    BuildForm();
    new TFormPlacement(this, "TFimpStili");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
}

// Members are destroyed before QWidget deletes the child widgets, so m_bookAI goes while the list
// and the preview are still alive. Both let go of its objects here first.
TFimpStili::~TFimpStili()
{
    NXHListViewAI->clear();
    NXHstyleView1->ClearView();
}

void TFimpStili::BuildForm()
{
    auto* browser = new QWidget(this);
    auto* files = new QVBoxLayout(browser);
    files->setContentsMargins(0, 0, 0, 0);
    files->addWidget(new QLabel(QStringLiteral("De otro hipertexto"), browser));
    KoFileComboBoxAI = new TKoFileComboBox(browser);
    KoFileComboBoxAI->setObjectName("KoFileComboBoxAI");
    FileListAI = new TKoFileListView(browser);
    FileListAI->setObjectName("FileListAI");
    FileListAI->SetMask("*.nxh;");
    FileListAI->SetOptions({flSeeDir, flSeeFiles, flSeeReadOnly});
    FileListAI->SetFileSortType(fsType);
    KoFileComboBoxAI->SetLinkedFileList(FileListAI);
    files->addWidget(KoFileComboBoxAI);
    files->addWidget(FileListAI, 1);
    files->addWidget(new QLabel(QStringLiteral("Buscar hipertexto"), browser));
    EditFileAI = new QLineEdit(browser);
    EditFileAI->setObjectName("EditFileAI");
    CercaFileAI = DialogButton(browser, "CercaFileAI", QStringLiteral("Buscar"));
    BFileGoBack = DialogButton(browser, "BFileGoBack", QStringLiteral("Directorio Previo"));
    BTrovaFile = DialogButton(browser, "BTrovaFile", QStringLiteral("..."), QStringLiteral("Buscar archivo..."));
    // The button can be pressed only if some factory is registered under this name; otherwise
    // there is no dialog to open.
    BTrovaFile->setEnabled(DialogFactories::Registered(kImportFindFileDialog));
    auto* search = new QHBoxLayout;
    search->addWidget(EditFileAI, 1);
    search->addWidget(CercaFileAI);
    search->addWidget(BTrovaFile);
    search->addWidget(BFileGoBack);
    files->addLayout(search);

    PanelStiliAI = new QWidget(this);
    PanelStiliAI->setObjectName("PanelStiliAI");
    PanelStiliAI->setMinimumHeight(50);
    auto* styles = new QVBoxLayout(PanelStiliAI);
    styles->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Estilos disponibles:"), PanelStiliAI), 1);
    Btutti = DialogButton(PanelStiliAI, "Btutti", QStringLiteral("Todo"));
    Btutti->setCheckable(true);
    head->addWidget(Btutti);
    styles->addLayout(head);
    NXHListViewAI = new TNXHListView(PanelStiliAI);
    NXHListViewAI->setObjectName("NXHListViewAI");
    NXHListViewAI->SetObjects(T(TOggettiHel::stileParagrafo));
    NXHListViewAI->SetLinkedNXHset(m_bookAI.get());
    NXHListViewAI->setEditTriggers(QAbstractItemView::NoEditTriggers);
    styles->addWidget(NXHListViewAI, 1);
    // The panel stays out of sight until Refresh has a loaded book to show in it.
    PanelStiliAI->hide();

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(browser);
    split->addWidget(PanelStiliAI);
    NXHstyleView1 = new TNXHstyleView(this);
    NXHstyleView1->setObjectName("NXHstyleView1");
    NXHstyleView1->SetNoAutoFocus(true);
    NXHstyleView1->setFocusPolicy(Qt::NoFocus);
    NXHstyleView1->setMinimumSize(220, 160);
    auto* top = new QHBoxLayout;
    top->addWidget(split, 1);
    top->addWidget(NXHstyleView1, 1);

    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    // OK is not the default button and starts disabled. Refresh enables it as soon as CheckedCount
    // is above 0.
    BOk->setDefault(false);
    BOk->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Both signals are needed: a click on the row that is already current changes no current item,
    // and a move by keyboard gives no click. A click on a new row runs Refresh twice, and the
    // second run finds the path equal to m_loaded if the load succeeded.
    connect(FileListAI, &QTreeWidget::itemClicked, this, [this] { Refresh(); });
    connect(FileListAI, &QTreeWidget::currentItemChanged, this, [this] { Refresh(); });
    FileListAI->OnDirectoryChanged = [this] { Refresh(); };
    // Toggling a check box arrives as itemChanged, and this is how OK follows the number of
    // checked styles.
    connect(NXHListViewAI, &QTreeWidget::itemChanged, this, [this] { Refresh(); });
    connect(NXHListViewAI, &QTreeWidget::currentItemChanged, this, [this] { Refresh(); });
    // A double click stands for OK. It imports the checked styles, which need not include the row
    // that was clicked.
    connect(NXHListViewAI, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    connect(CercaFileAI, &QPushButton::clicked, this, [this] { CercaFileAIClick(); });
    connect(BFileGoBack, &QPushButton::clicked, this, [this] { FileListAI->GoUp(); });
    connect(BTrovaFile, &QPushButton::clicked, this, [this] { BTrovaFileClick(); });
    connect(Btutti, &QPushButton::clicked, this, [this] { BtuttiClick(); });
    // If OK is triggered while the caret is in the file-name field, the press counts as a search,
    // so that Enter meant for the field does not import and close.
    connect(BOk, &QPushButton::clicked, this, [this] {
        if (EditFileAI->hasFocus())
            CercaFileAIClick();
        else
            BOkClick();
    });
    // Cancel ends with 2 and a finished import with 1, while Escape goes through QDialog's reject
    // and ends with 0.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    connect(EditFileAI, &QLineEdit::returnPressed, this, [this] { CercaFileAIClick(); });
}

void TFimpStili::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The preview and the panel must then stay as the user left them.
    if (event->spontaneous())
        return;
    NXHstyleView1->NewStyle();
    PanelStiliAI->hide();
    m_front->Start();
}

void TFimpStili::keyPressEvent(QKeyEvent* event)
{
    // Only Shift, Ctrl and Alt rule the shortcut out; other modifier flags, such as the keypad's,
    // are ignored.
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (plain && (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5)) {
        CercaFileAIClick();
        return;
    }
    // Enter in the file-name field searches; the field handles it itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && EditFileAI->hasFocus())
        return;
    QDialog::keyPressEvent(event);
}

// Fills the list from m_bookAI, sorts it by the first column and unchecks each row. Refresh calls
// it right after a load attempt, so ticks do not carry over from one book to the next.
void TFimpStili::ReloadStyles()
{
    m_filling = true;
    NXHListViewAI->Reload();
    NXHListViewAI->sortItems(0, Qt::AscendingOrder);
    // A tree item shows a check box only once it has a check state, so setting Unchecked is what
    // creates the boxes. Each call may emit itemChanged, which m_filling keeps from re-entering
    // Refresh.
    for (int i = 0; i < NXHListViewAI->topLevelItemCount(); ++i)
        NXHListViewAI->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    m_filling = false;
}

// Works in three steps: find the picked path, bring m_bookAI and the style list in line with it,
// then set the panel, the preview and OK from the outcome. It also runs after each tick, so with
// an unchanged path the list must not be refilled, or the ticks would be lost.
void TFimpStili::Refresh()
{
    if (m_filling)
        return;
    std::string file;
    // The current row can be unselected. It then counts as no file, and a book loaded earlier is
    // dropped below.
    if (QTreeWidgetItem* item = FileListAI->currentItem(); item && item->isSelected())
        file = FileListAI->GetItemPath(item);
    if (!file.empty())
        EditFileAI->setText(QString::fromStdString(file));
    const bool book = !file.empty() && IsBookFile(file);
    if (book && file != m_loaded) {
        // The rows and the preview refer to objects of the book that is about to be replaced, so
        // they are emptied before SetNXHFileName.
        m_filling = true;
        NXHListViewAI->clear();
        m_filling = false;
        NXHstyleView1->NewStyle();
        // Emptied before the attempt, so a failed load leaves it empty: the panel stays hidden,
        // m_bookAI becomes a new book, and the next Refresh on the same file tries again.
        m_loaded.clear();
        if (m_bookAI->SetNXHFileName(file))
            m_loaded = file;
        else
            m_bookAI->NewBook();
        ReloadStyles();
    } else if (!book) {
        m_filling = true;
        NXHListViewAI->clear();
        m_filling = false;
        // The book is reset only if one was loaded, so walking through directories does not make a
        // new book at each step.
        if (!m_loaded.empty())
            m_bookAI->NewBook();
        m_loaded.clear();
    }
    const bool loaded = book && !m_loaded.empty();
    PanelStiliAI->setVisible(loaded);
    if (loaded) {
        TNXHoggetto* selected = NXHListViewAI->SelectedObject();
        if (selected)
            NXHstyleView1->ShowStyle(selected);
        else
            NXHstyleView1->NewStyle();
    }
    BOk->setEnabled(CheckedCount() > 0);
}

// Walks the top-level rows. A row that was never given a check state reads as Unchecked and is not
// counted.
int TFimpStili::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < NXHListViewAI->topLevelItemCount(); ++i)
        if (NXHListViewAI->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++n;
    return n;
}

void TFimpStili::CercaFileAIClick()
{
    // The search may leave the current row where it was, and then no signal follows, so Refresh is
    // called directly.
    SearchFileList(FileListAI, EditFileAI->text().toStdString());
    Refresh();
}

void TFimpStili::BTrovaFileClick()
{
    std::unique_ptr<QDialog> find = DialogFactories::Create(kImportFindFileDialog, this, m_editor);
    if (!find)
        return;
    // The dialog is known here only as a QDialog made by name, so the input and the answer travel
    // as Qt properties.
    find->setProperty("FileKind", 0);
    if (find->exec() != QDialog::Accepted)
        return;
    const QString found = find->property("FoundFile").toString();
    if (found.isEmpty())
        return;
    EditFileAI->setText(found);
    CercaFileAIClick();
}

void TFimpStili::BtuttiClick()
{
    // clicked is emitted after a checkable button has flipped, so isChecked already gives the new
    // state.
    const Qt::CheckState state = Btutti->isChecked() ? Qt::Checked : Qt::Unchecked;
    // With the flag set, changing 40 rows leads to the one Refresh below instead of up to 40.
    m_filling = true;
    for (int i = 0; i < NXHListViewAI->topLevelItemCount(); ++i)
        NXHListViewAI->topLevelItem(i)->setCheckState(0, state);
    m_filling = false;
    Refresh();
}

void TFimpStili::BOkClick()
{
    // Without a target book or a checked style nothing happens and the dialog stays open.
    TNXHset* book = m_editor ? m_editor->LinkedNXHset() : nullptr;
    if (!book || CheckedCount() == 0)
        return;
    // The pointers come from the rows' objects in m_bookAI. They are gathered and used before
    // done(1), which empties the list. A checked row without an object is skipped.
    std::vector<TNXHoggetto*> chosen;
    for (int i = 0; i < NXHListViewAI->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = NXHListViewAI->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            if (TNXHoggetto* style = NXHListViewAI->ItemObject(item))
                chosen.push_back(style);
    }
    ImportStyles(*book, chosen);
    done(1);
}

// OK, Cancel and Escape all end here. The list is emptied with m_filling set, so that closing does
// not run Refresh.
void TFimpStili::done(int result)
{
    m_front->Stop();
    m_filling = true;
    NXHListViewAI->clear();
    m_filling = false;
    QDialog::done(result);
}

// --- the style question -------------------------------------------------------------------

TFstileRif::TFstileRif(QWidget* parent) : QDialog(parent)
{
    setObjectName("FstileRif");
    setWindowTitle(QStringLiteral("Estilo"));
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    // The text comes in through a property; as plain text, a "<" in it is shown and not read as
    // markup.
    Label1->setTextFormat(Qt::PlainText);
    RadioButton1 = new QRadioButton(QStringLiteral("Modificar el estilo usando el texto seleccionado como ejemplo"), this);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton2 = new QRadioButton(QString::fromUtf8("Reformatear la selección usando estilo"), this);
    RadioButton2->setObjectName("RadioButton2");
    // Neither is chosen until the author chooses.
    auto* group = new QButtonGroup(this);
    // An exclusive group would not let a checked button be cleared by code. With exclusivity off,
    // the two handlers below keep at most one button checked. They cannot loop, because switching
    // the other one off emits toggled(false), which they ignore.
    group->setExclusive(false);
    group->addButton(RadioButton1);
    group->addButton(RadioButton2);
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2->setChecked(false);
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1->setChecked(false);
    });
    auto* buttons = OkCancelRow(this, Button1, Button2, "Button1", "Button2");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(new QLabel(QStringLiteral("Usted quiere:"), this));
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addLayout(buttons);
    // The answer depends on the first button alone: 1 when it is checked, otherwise 3.
    connect(Button1, &QPushButton::clicked, this, [this] { done(RadioButton1->isChecked() ? 1 : 3); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
}

QString TFstileRif::LabelText() const { return Label1->text(); }

void TFstileRif::SetLabelText(const QString& text) { Label1->setText(text); }

void TFstileRif::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus set by code does not check a radio button, so this chooses nothing for the user.
    RadioButton1->setFocus();
}
