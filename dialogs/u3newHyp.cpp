/*
 * Lets the user choose what a new hypertext starts from: a template, an existing file or nothing.
 * One private book serves the previews on both file tabs. Picking a row or changing the tab leads
 * to RefreshPreview, which loads the file into that book, and a search selects a row and ends
 * there too; m_filling holds these signals back while showEvent sets the dialog up. OK leaves the
 * chosen path in FileName, empty for a blank hypertext, and done empties the previews and the book
 * again.
 */
#include "dialogs/u3newHyp.h"

#include "book/uNXHListView.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uPagePicker.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace {

const char* const kNewHypNote = "Para mejor vista previa, oprimir Ok, luego elegir \"Hipertexto >Sólko Lectura\".\n"
                                "Cada patrón es un hipertexto, y contiene muchas páginas: hacer click en la "
                                "vista prvia para navegar!";

// A row can be current without being selected, as after clearSelection in Search, so both are
// required. An empty result means no choice.
std::string NewHypSelectedPath(TKoFileListView* list)
{
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->GetItemPath(item) : std::string();
}

QLabel* NewHypNote(QWidget* parent)
{
    auto* note = new QLabel(QString::fromUtf8(kNewHypNote), parent);
    note->setWordWrap(true);
    return note;
}

} // namespace

TFNewHyp::TFNewHyp(QWidget* parent) : QDialog(parent), m_book(std::make_unique<TNXHset>())
{
    InstallHelpKey(this);
    setObjectName("FNewHyp");
    setWindowTitle(QStringLiteral("hipertexto nuevo:"));
    // The private book is opened before the tabs are made, because both file tabs link their
    // preview to it.
    m_book->NewBook();
    TemplateFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/HypTemplates/");
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSmodel = MakeTemplateTab();
    TSdaEsis = MakeExistingTab();
    TSnuovo = new QWidget(this);
    TSnuovo->setObjectName("TSnuovo");
    (new QVBoxLayout(TSnuovo))->addWidget(new QLabel(QStringLiteral("Hipertexto nuevo"), TSnuovo));
    PageControl1->addTab(TSmodel, QString::fromUtf8("Del patrón"));
    PageControl1->addTab(TSdaEsis, QStringLiteral("De uno existente"));
    PageControl1->addTab(TSnuovo, QStringLiteral("Nuevo"));
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BOk->setDefault(true);
    BLastfile = DialogButton(this, "BLastfile", QStringLiteral("Ultimo archivo"));
    ShowAtStart = new QCheckBox(QString::fromUtf8("Mostrar en próximo comienzo de la aplicación"), this);
    ShowAtStart->setObjectName("ShowAtStart");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ShowAtStart);
    bottom->addStretch();
    bottom->addWidget(BLastfile);
    bottom->addWidget(BOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    new TFormPlacement(this, "TFNewHyp");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BLastfile, &QPushButton::clicked, this, [this] { done(2); });
    // Connected after the tabs are added, because the first addTab already emits currentChanged;
    // adding the tabs therefore does not run RefreshPreview.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_filling)
            RefreshPreview();
    });
}

// The views are child widgets, deleted by the base class only after the members are gone, so they
// would otherwise outlive m_book while still showing it.
TFNewHyp::~TFNewHyp()
{
    // The previews let go of the private book before it goes.
    for (TInsiemeCornici* view : {PreviewMod, PreviewAI})
        view->ClearView();
}

QWidget* TFNewHyp::MakeTemplateTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSmodel");
    EditMod = new QLineEdit(tab);
    EditMod->setObjectName("EditMod");
    CercaMod = DialogButton(tab, "CercaMod", QStringLiteral("Buscar"));
    ModelliList = new TKoFileListView(tab);
    ModelliList->setObjectName("ModelliList");
    ModelliList->SetMask("*.nxh;");
    ModelliList->SetOptions({flSeeFiles, flSeeReadOnly});
    ModelliList->SetFileSortType(fsType);
    PreviewMod = MakePreviewView(tab, "PreviewMod");
    PreviewMod->SetLinkedNXHset(m_book.get());
    PreviewMod->SetShowNested(true);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Patrones:"), tab));
    left->addWidget(new QLabel(QStringLiteral("Buscar patrón por nombre:"), tab));
    auto* search = new QHBoxLayout;
    search->addWidget(EditMod, 1);
    search->addWidget(CercaMod);
    left->addLayout(search);
    left->addWidget(ModelliList, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(PreviewMod, 1);
    right->addWidget(NewHypNote(tab));
    auto* columns = new QHBoxLayout(tab);
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);
    EditMod->installEventFilter(this);
    connect(ModelliList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            RefreshPreview();
    });
    connect(CercaMod, &QPushButton::clicked, this, [this] { Search(); });
    ModelliList->OnDblClick = [this] {
        if (!NewHypSelectedPath(ModelliList).empty())
            BOkClick();
    };
    return tab;
}

QWidget* TFNewHyp::MakeExistingTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSdaEsis");
    EditFileAI = new QLineEdit(tab);
    EditFileAI->setObjectName("EditFileAI");
    CercaFileAI = DialogButton(tab, "CercaFileAI", QStringLiteral("Buscar"));
    BFileGoBack = DialogButton(tab, "BFileGoBack", QStringLiteral("Directorio Previo"));
    BTrovaFile = DialogButton(tab, "BTrovaFile", QStringLiteral("..."), QStringLiteral("Encontrar archivo..."));
    BTrovaFile->setEnabled(DialogFactories::Registered("TFTrovaFile"));
    KoFileComboBoxAI = new TKoFileComboBox(tab);
    KoFileComboBoxAI->setObjectName("KoFileComboBoxAI");
    FileListAI = new TKoFileListView(tab);
    FileListAI->setObjectName("FileListAI");
    FileListAI->SetMask("*.nxh;");
    FileListAI->SetFileSortType(fsType);
    KoFileComboBoxAI->SetLinkedFileList(FileListAI);
    PreviewAI = MakePreviewView(tab, "PreviewAI");
    PreviewAI->SetLinkedNXHset(m_book.get());
    PreviewAI->SetShowNested(true);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Buscar hipertexto"), tab));
    auto* search = new QHBoxLayout;
    search->addWidget(EditFileAI, 1);
    search->addWidget(CercaFileAI);
    search->addWidget(BTrovaFile);
    left->addLayout(search);
    auto* folder = new QHBoxLayout;
    folder->addWidget(KoFileComboBoxAI, 1);
    folder->addWidget(BFileGoBack);
    left->addLayout(folder);
    left->addWidget(FileListAI, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(PreviewAI, 1);
    right->addWidget(NewHypNote(tab));
    auto* columns = new QHBoxLayout(tab);
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);
    EditFileAI->installEventFilter(this);
    connect(FileListAI, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            RefreshPreview();
    });
    FileListAI->OnDirectoryChanged = [this] {
        if (!m_filling)
            RefreshPreview();
    };
    FileListAI->OnDblClick = [this] {
        const std::string path = NewHypSelectedPath(FileListAI);
        // A double click counts only on a real file, so a folder row does not close the dialog.
        if (!path.empty() && QFileInfo(QString::fromStdString(path)).isFile())
            BOkClick();
    };
    connect(CercaFileAI, &QPushButton::clicked, this, [this] { Search(); });
    connect(BFileGoBack, &QPushButton::clicked, this, [this] { FileListAI->GoUp(); });
    connect(BTrovaFile, &QPushButton::clicked, this, [this] { FindFile(); });
    return tab;
}

// The suffix is compared in upper case, so "a.nxh" and "a.NXH" pass, while "a.nxh.bak" has the
// suffix "bak" and fails. A folder fails on isFile, whatever its name.
bool TFNewHyp::UsableChoice(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return !path.empty() && info.isFile() && QStringLiteral(".") + info.suffix().toUpper() == QLatin1String(".NXH");
}

// Null on the "Nuevo" tab, here and in the two methods below; callers take that as a tab with no
// file to choose.
TKoFileListView* TFNewHyp::ShownList() const
{
    QWidget* tab = PageControl1->currentWidget();
    return tab == TSmodel ? ModelliList : tab == TSdaEsis ? FileListAI : nullptr;
}

QLineEdit* TFNewHyp::ShownEdit() const
{
    QWidget* tab = PageControl1->currentWidget();
    return tab == TSmodel ? EditMod : tab == TSdaEsis ? EditFileAI : nullptr;
}

TInsiemeCornici* TFNewHyp::ShownPreview() const
{
    QWidget* tab = PageControl1->currentWidget();
    return tab == TSmodel ? PreviewMod : tab == TSdaEsis ? PreviewAI : nullptr;
}

void TFNewHyp::RefreshPreview()
{
    TKoFileListView* list = ShownList();
    if (!list) {
        BOk->setEnabled(true); // "Nuevo"
        return;
    }
    const std::string path = NewHypSelectedPath(list);
    BOk->setEnabled(!path.empty());
    // No row chosen (a list being filled again): the preview stays.
    if (path.empty())
        return;
    ShownEdit()->setText(QString::fromStdString(path));
    TInsiemeCornici* preview = ShownPreview();
    if (!UsableChoice(path)) {
        // Both views share the book, so both let go before its contents are replaced, even though
        // only one tab is shown.
        for (TInsiemeCornici* view : {PreviewMod, PreviewAI})
            view->ClearView();
        m_book->NewBook();
        m_loaded.clear();
        BOk->setEnabled(false);
        return;
    }
    // m_loaded names the file now in the book, so the same path picked again, or on the other tab,
    // is not read twice in a row. It is cleared before the load, so a failure cannot leave the old
    // name standing.
    if (path != m_loaded) {
        for (TInsiemeCornici* view : {PreviewMod, PreviewAI})
            view->ClearView();
        m_loaded.clear();
        ++m_loads;
        if (m_book->SetNXHFileName(path))
            m_loaded = path;
        else
            m_book->NewBook();
    }
    // A view that already shows a page keeps it, so a refresh for the same file does not lose the
    // page the user browsed to. A negative number is taken as nothing shown yet, and the view
    // starts at the cover.
    if (!m_loaded.empty() && preview->MainPageNumber() < 0)
        preview->ShowCoverPage();
    BOk->setEnabled(true);
}

// Splits the typed text at the last slash: "/docs/tour.nxh" gives the folder "/docs/", compared
// with Directory() including its final slash, and the name "tour.nxh". Text without a slash is
// searched for in the folder now listed.
void TFNewHyp::Search()
{
    TKoFileListView* list = ShownList();
    QLineEdit* edit = ShownEdit();
    if (!list || !edit)
        return;
    const std::string typed = edit->text().toStdString();
    const size_t cut = typed.find_last_of('/');
    if (cut != std::string::npos && typed.substr(0, cut + 1) != list->Directory()) {
        // In another folder the search starts from its first row.
        list->SetDirectory(typed.substr(0, cut + 1));
        list->clearSelection();
    }
    FindNextListItem(list, QString::fromStdString(cut == std::string::npos ? typed : typed.substr(cut + 1)));
    // Called directly, because the search may end on the row already selected, which emits no
    // signal.
    RefreshPreview();
}

void TFNewHyp::FindFile()
{
    std::unique_ptr<QDialog> find = DialogFactories::Create("TFTrovaFile", this, nullptr);
    if (!find)
        return;
    find->setProperty("FileKind", 0);
    find->setProperty("Edit1", EditFileAI->text());
    find->setProperty("RBuno", true);
    if (find->exec() != QDialog::Accepted)
        return;
    const QString file = find->property("FoundFile").toString();
    if (file.isEmpty())
        return;
    // The found path goes through Search like typed text, so its folder is listed before the row
    // is looked for and the preview refreshed.
    EditFileAI->setText(file);
    Search();
}

// FileName works as input here: set before the dialog is shown, it opens the existing-file tab and
// is searched for; otherwise the template tab opens on its first row.
void TFNewHyp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filling the list and changing tabs emit signals that could each load a file; they are
    // ignored until one call to Search or RefreshPreview does the work.
    m_filling = true;
    QString folder = TemplateFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    ModelliList->SetDirectory(folder.toStdString());
    if (!FileName.empty()) {
        PageControl1->setCurrentWidget(TSdaEsis);
        EditFileAI->setText(QString::fromStdString(FileName));
        m_filling = false;
        Search();
        // Comes after Search, because loading shows the cover first; -1 means no wanted page, and
        // a file that did not load has no page to show.
        if (PreviewPage != -1 && !m_loaded.empty())
            PreviewAI->SetMainPageNumber(PreviewPage);
    } else {
        PageControl1->setCurrentWidget(TSmodel);
        if (ModelliList->topLevelItemCount() > 0) {
            ModelliList->setCurrentItem(ModelliList->topLevelItem(0));
            ModelliList->topLevelItem(0)->setSelected(true);
        }
        m_filling = false;
        RefreshPreview();
        EditMod->setFocus();
    }
    ShowAtStart->setChecked(ReadOption("NuovoDa") == "1");
    m_front->Start();
}

// Result 1 covers both outcomes: an empty FileName means a blank hypertext, a filled one the file
// to start from.
void TFNewHyp::BOkClick()
{
    QWidget* focus = focusWidget();
    // With the caret in a search field, OK counts as a search and returns before FileName is
    // touched.
    if (focus && (focus == EditMod || focus == EditFileAI)) {
        Search();
        return;
    }
    FileName.clear();
    QWidget* tab = PageControl1->currentWidget();
    if (tab == TSnuovo) {
        done(1);
        return;
    }
    if (TKoFileListView* list = ShownList())
        FileName = NewHypSelectedPath(list);
    // On the file tabs an empty path keeps the dialog open, since result 1 without a name would
    // read as "Nuevo".
    if (!FileName.empty())
        done(1);
}

bool TFNewHyp::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a search field searches instead of closing.
    if ((watched == EditMod || watched == EditFileAI) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Search();
            // True stops the key here; passed on, it could reach the dialog, whose default button
            // is OK.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keys arrive here when the focused widget does not use them itself. Ctrl+C and Ctrl+Insert copy
// from the shown preview and end here even on a tab without one; an exception from the copy is
// dropped, so the dialog stays open.
void TFNewHyp::keyPressEvent(QKeyEvent* event)
{
    const bool copy = (event->modifiers() & Qt::ControlModifier) &&
                      (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert);
    if (copy) {
        if (TInsiemeCornici* preview = ShownPreview()) {
            try {
                preview->CopySelection();
            } catch (const std::exception&) {
            }
        }
        return;
    }
    if (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5) {
        Search();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape and closing the window come through here as well, so the start option is saved however
// the dialog ends.
void TFNewHyp::done(int result)
{
    m_front->Stop();
    WriteOption("NuovoDa", ShowAtStart->isChecked() ? "1" : "0");
    for (TInsiemeCornici* view : {PreviewMod, PreviewAI})
        view->ClearView();
    m_book->NewBook();
    // With the name cleared, showing the dialog again reloads the file; otherwise RefreshPreview
    // would find the path equal to m_loaded and keep the emptied book.
    m_loaded.clear();
    QDialog::done(result);
}
