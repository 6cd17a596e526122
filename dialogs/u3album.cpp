/*
 * Runs the modal collection window over one book: a tab picks a list type, the list shows the
 * book's objects of that type, and buttons add, replace, edit or delete them. TabControl1Change is
 * the hub: it relinks and reloads the list, sets the buttons for the tab and ends in
 * RefreshPreview. Changes to the book end in ChangedBook, which marks both book and page view as
 * modified. A file edited outside runs without blocking: EditFile starts it, EditorEnded or the
 * apply button takes the copy back through BapplicaClick. Meanwhile m_idle is false and
 * m_cancelled tells whether the editor's end still counts. Closing goes through done, which stops
 * that wait and clears the previews.
 */
#include "dialogs/u3album.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHset.h"
#include "dialogs/uAlbumFileEdit.h"
#include "dialogs/uAlbumListView.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/QtText.h"
#include "platform/ListReturn.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QSplitter>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QVariant>

#include <charconv>
#include <exception>
#include <vector>

using tome::text::qs;
using tome::text::ss;

namespace {

// The list type of each tab and its buttons.
struct TAlbumTab {
    // UTF-8 text, so it goes through QString::fromUtf8 before it reaches the tab bar.
    const char* caption;
    // The object type number handed to SetObjects. RefreshPreview and BeditaClick's tab tests
    // depend on it matching the tab's purpose.
    int type;
    // Which of BAdd, BReplace, Bedita and BDelUnused are visible on the tab. Bapplica follows edit
    // too, except for type 0.
    bool add, replace, edit, unused;
};

// The row order is the tab order: the constructor adds one tab for each row, and the current tab
// index is used directly as an index here. Moving a row means changing the kAlbum...Tab constants
// with it.
const TAlbumTab kAlbumTabs[] = {
    {"Imágenes", 5, true, true, true, true},
    {"Archivos", 3, true, true, true, false},
    {"Prototipos", 12, false, false, false, false},
    {"Páginas", 0, true, false, true, false},
    {"Enlaces externos", 1, true, false, false, false},
    {"Alt", 16, false, false, false, false},
};
// Row positions in kAlbumTabs, not list types: the pages tab is index 3 but its type is 0, and the
// images tab is index 0 but its type is 5.
constexpr int kAlbumPagesTab = 3;
constexpr int kAlbumLinksTab = 4;
constexpr int kAlbumImagesTab = 0;
constexpr int kAlbumFilesTab = 1;
// The list's width among the form's settings.
const char* const kAlbumPlacement = "forms\\TFalbum";
const char* const kAlbumListWidth = "ListWidth";
// The address a new external link starts with; the author renames it.
const char* const kAlbumNewLinkAddress = "http://";
// Name and pattern alternate between the bars, and patterns end in semicolons. AlbumQtFilter
// relies on this pairing.
const char* const kAlbumFileFilter =
    "Todos los archivos (*.*)|*.*;|Archivos de Audio|*.wav;*.mid;*.au;*.mp3;*.wma;|archivos de Files "
    "|*.mov;*.avi;*.dat;*.mpg;*.mpeg;*.wmv;|archivos comprimidos|*.zip;*.arj;*.lzh;*.tgz;*.rar;|Java applet "
    "(*.class)|*.class;|archivos de Texto|*.txt;*.doc;*.rtf;";

// The filter text as the Qt file dialog takes it: "name (patterns)" lines.
QString AlbumQtFilter()
{
    const QStringList parts = QString::fromUtf8(kAlbumFileFilter).split(QLatin1Char('|'));
    QStringList filters;
    // Testing i + 1 keeps a name without a pattern at the end from reading past the list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        const int paren = name.indexOf(QLatin1Char('('));
        // A name may already carry its pattern in brackets; it is cut off here so that the pattern
        // is not shown twice.
        if (paren >= 0)
            name = name.left(paren);
        filters << name.trimmed() + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}


} // namespace

// Builds the widgets first, then connects the signals, then calls TabControl1Change once by hand.
// Adding the first tab already makes it current, so with currentChanged connected earlier the
// handler would run before the list and buttons exist. The view is kept but not owned, and it is
// tested for null before calls into it.
TFalbum::TFalbum(QWidget* parent, TInsiemeCornici* view) : QDialog(parent), m_view(view)
{
    InstallHelpKey(this);
    setObjectName("Falbum");
    setWindowTitle(QString::fromUtf8("Colección"));
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    for (const TAlbumTab& tab : kAlbumTabs)
        TabControl1->addTab(QString::fromUtf8(tab.caption));
    m_list = new TAlbumListView(this);
    NXHListViewImg = m_list;
    NXHListViewImg->setObjectName("NXHListViewImg");
    NXHListViewImg->setSelectionMode(QAbstractItemView::ExtendedSelection);
    NXHListViewImg->setDragEnabled(true);
    NXHListViewImg->SetLinkedNXHset(Book());
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    BCerca = DialogButton(this, "BCerca", QStringLiteral("?"));
    BAdd = DialogButton(this, "BAdd", QStringLiteral("&Agregar..."));
    BReplace = DialogButton(this, "BReplace", QStringLiteral("&Remplazar con..."));
    Bedita = DialogButton(this, "Bedita", QStringLiteral("&Editar..."));
    BCanc = DialogButton(this, "BCanc", QStringLiteral("Borrar"), QStringLiteral("Borar lo seleccionado"));
    BDelUnused = DialogButton(this, "BDelUnused", QStringLiteral("Borrar todo lo no utilizado"),
                             QStringLiteral("Entre lo seleccionado, borrar todo lo no utilizado"));
    BreportFAI = DialogButton(this, "BreportFAI", QStringLiteral("≡"), QStringLiteral("List"));
    BreportFAI->setCheckable(true);
    BreportFAI->setChecked(true);
    DisplayImg = new TNXHpictureDisplay(this);
    DisplayImg->setObjectName("DisplayImg");
    DisplayImg->setMinimumSize(160, 120);
    NXHframeSet1 = new TInsiemeCornici(this);
    NXHframeSet1->setObjectName("NXHframeSet1");
    // The page preview is for looking only: it is read-only and takes no focus, so typing stays
    // with the list or the search field.
    NXHframeSet1->SetReadOnly(true);
    NXHframeSet1->setFocusPolicy(Qt::NoFocus);
    NXHframeSet1->SetNoAutoFocus(true);
    NXHframeSet1->setMinimumSize(200, 150);
    cbpreview = new QCheckBox(QStringLiteral("vista previa"), this);
    cbpreview->setObjectName("cbpreview");
    cbpreview->setChecked(true);
    LabelE = new QLabel(this);
    LabelE->setObjectName("LabelE");
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cerrar"));
    Bapplica = DialogButton(this, "Bapplica", QStringLiteral("&Aplicar"));
    // Stays off until EditFile has started an editor; before that there is no copy to take back.
    Bapplica->setEnabled(false);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Buscar (F5/F4):"), this));
    search->addWidget(Edit1, 1);
    search->addWidget(BCerca);
    search->addWidget(BreportFAI);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BAdd, BReplace, Bedita, Bapplica, BCanc, BDelUnused})
        side->addWidget(b);
    side->addWidget(DisplayImg);
    side->addWidget(NXHframeSet1, 1);
    side->addWidget(cbpreview);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    auto* listPanel = new QWidget(Splitter1);
    auto* listColumn = new QVBoxLayout(listPanel);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(search);
    listColumn->addWidget(NXHListViewImg, 1);
    auto* sidePanel = new QWidget(Splitter1);
    side->setContentsMargins(0, 0, 0, 0);
    sidePanel->setLayout(side);
    Splitter1->addWidget(listPanel);
    Splitter1->addWidget(sidePanel);
    // Extra width goes to the list when the window grows, while the side panel keeps its own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LabelE, 1);
    buttons->addWidget(BOk);
    buttons->addWidget(BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabControl1);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(buttons);

    // The form's code panel is never shown: no list of the album keeps code.
    WrapperPanel1 = new TWrapperPanel(this);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetCanInsText(true);
    WrapperPanel1->SetMainNXHset(Book());
    WrapperPanel1->SetDescription(QString::fromUtf8("El código HTML code no se chequeará. Podrá insertar una "
                                                    "referencia a cualquier objeto interno al hipertexto."));
    WrapperPanel1->hide();

    new TFormPlacement(this, "TFalbum");
    // Runs after showEvent has started the timer, and done stops it. The search field gets the
    // focus after the initial selection, so that the user can type at once.
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] {
        SelectInitialObject();
        if (Edit1->isEnabled())
            Edit1->setFocus();
    });

    NXHListViewImg->OnEditStart = [this](TNXHListView*) { CaptionEditStarted(); };
    NXHListViewImg->OnEditStop = [this](TNXHListView*) { CaptionEditEnded(); };
    // The list is told not to delete by itself. Delete asks, removes the objects from the book and
    // reloads the list, so the items follow the book.
    NXHListViewImg->OnDel = [this](TNXHListView*, QTreeWidgetItem*, bool& accept) {
        accept = false;
        if (m_idle) // nothing is deleted while a file is edited outside
            Delete(false);
    };
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    // Reload can change the selection many times; m_busy holds the preview back then, and the
    // caller refreshes it once at the end.
    connect(NXHListViewImg, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_busy)
            RefreshPreview();
    });
    connect(NXHListViewImg, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Bedita->isVisible() && Bedita->isEnabled())
            BeditaClick();
    });
    // Return in the list does what a double click does, under the same condition: the edit button
    // must be visible and enabled.
    platform::returnActsAsDoubleClick(NXHListViewImg, [this] { return Bedita->isVisible() && Bedita->isEnabled(); });
    connect(cbpreview, &QCheckBox::toggled, this, [this] { RefreshPreview(); });
    connect(BreportFAI, &QPushButton::toggled, this, [this](bool report) { NXHListViewImg->header()->setVisible(report); });
    connect(Edit1, &QLineEdit::returnPressed, this, &TFalbum::BCercaClick);
    connect(BCerca, &QPushButton::clicked, this, &TFalbum::BCercaClick);
    connect(BAdd, &QPushButton::clicked, this, &TFalbum::BAddClick);
    connect(BReplace, &QPushButton::clicked, this, &TFalbum::BReplaceClick);
    connect(Bedita, &QPushButton::clicked, this, &TFalbum::BeditaClick);
    connect(BCanc, &QPushButton::clicked, this, [this] { Delete(false); });
    // The delete button is also a drop target for items dragged from the list; eventFilter handles
    // the drag.
    BCanc->setAcceptDrops(true);
    BCanc->installEventFilter(this);
    connect(Bapplica, &QPushButton::clicked, this, &TFalbum::BapplicaClick);
    connect(BDelUnused, &QPushButton::clicked, this, [this] { Delete(true); });
    // With the focus in the search field, OK searches and leaves the window open. Otherwise it
    // closes with result 1, which is QDialog::Accepted.
    connect(BOk, &QPushButton::clicked, this, [this] {
        if (Edit1->hasFocus())
            BCercaClick();
        else if (m_idle) // an outside edit in progress keeps the dialog open
            done(1);
    });
    // Result 2 is neither Accepted (1) nor Rejected (0), so a caller that tests for Accepted sees
    // a plain close. During an outside edit the wait is dropped first and the controls are given
    // back, since the same window may be shown again.
    connect(BAnnulla, &QPushButton::clicked, this, [this] {
        if (!m_idle) {
            // The editor goes on; its end no longer reaches the album.
            m_cancelled = true;
            if (m_fileEdit)
                m_fileEdit->StopWaiting();
            m_idle = true;
            LabelE->clear();
            EnableEditControls(true);
        }
        done(2);
    });
    TabControl1Change();
}

// The preview lets go of its page while the dialog's members still exist; Qt deletes the child
// widgets only later, in the base class destructor.
TFalbum::~TFalbum() { NXHframeSet1->ClearView(); }

// Empty until a first file edit has created m_fileEdit.
std::string TFalbum::EditedCopy() const { return m_fileEdit ? m_fileEdit->Copy() : std::string(); }

// Asked for anew at each use rather than stored, so it follows the view's current link. Null
// without a view, which is why the actions test it.
TNXHset* TFalbum::Book() const { return m_view ? m_view->LinkedNXHset() : nullptr; }

int TFalbum::GetTab() const { return TabControl1->currentIndex(); }

void TFalbum::SetTab(int tab)
{
    if (tab < 0 || tab >= TabControl1->count())
        return;
    // setCurrentIndex sends no signal when the index stays the same, so the list is reloaded by
    // hand in that case. An index outside the tabs is ignored.
    if (tab == TabControl1->currentIndex())
        TabControl1Change();
    else
        TabControl1->setCurrentIndex(tab);
}

// QTabBar gives -1 when it has no current tab; the max turns that into the first row instead of
// reading before the table.
int TFalbum::ListType() const { return kAlbumTabs[std::max(0, TabControl1->currentIndex())].type; }

// Sets which buttons are shown and enabled, then reloads the list. It is also called without a tab
// change, to refresh after showing the window or after an outside edit, so it must stay
// repeatable.
void TFalbum::TabControl1Change()
{
    const TAlbumTab& tab = kAlbumTabs[std::max(0, TabControl1->currentIndex())];
    NXHListViewImg->SetLinkedNXHset(Book());
    NXHListViewImg->SetObjects(tab.type);
    BAdd->setVisible(tab.add);
    BReplace->setVisible(tab.replace);
    Bedita->setVisible(tab.edit);
    // On the pages tab, editing means going to the page, so there is no outside copy to apply.
    Bapplica->setVisible(tab.edit && tab.type != 0);
    BDelUnused->setVisible(tab.unused);
    BCanc->setVisible(true);
    // Adding and replacing images go through the insert-picture dialog;
    // editing one outside, through the external-editing dialog.
    const bool images = tab.type == 5;
    const bool files = tab.type == 3;
    BAdd->setEnabled(!images || DialogFactories::Registered("TFimmagini"));
    BReplace->setEnabled(!images || DialogFactories::Registered("TFimmagini"));
    // Overrides the line for images above: adding a page needs another dialog, and without it the
    // button is greyed.
    if (TabControl1->currentIndex() == kAlbumPagesTab)
        BAdd->setEnabled(DialogFactories::Registered("TFCollega"));
    Bedita->setEnabled(files || !images || DialogFactories::Registered("TFeditImg"));
    NXHframeSet1->setVisible(TabControl1->currentIndex() == kAlbumPagesTab);
    cbpreview->setVisible(TabControl1->currentIndex() == kAlbumPagesTab);
    m_busy = true;
    NXHListViewImg->Reload();
    m_busy = false;
    RefreshPreview();
}

// The window can be shown more than once, so the state of an earlier outside edit is reset here
// before the list is loaded.
void TFalbum::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LabelE->clear();
    m_idle = true;
    m_cancelled = false;
    Bapplica->setEnabled(false);
    TabControl1Change();
    // Deleting here could pull objects from under the link explorer's
    // results.
    DialogHost().CloseLinkExplorer();
    // Done on the first showing and not in the constructor, because the splitter has no real sizes
    // before it is laid out. The flag also lets StoreListWidth know that the width is worth
    // keeping.
    if (!m_widthRestored) {
        m_widthRestored = true;
        RestoreListWidth();
    }
    m_front->Start();
}

void TFalbum::SelectInitialObject()
{
    if (!m_initial)
        return;
    // A registered object is found by its id. One that is not registered has no entry of its own
    // in the book, so the first item with the same caption is taken; with no match the selection
    // stays as it was.
    if (m_initial->Registered()) {
        NXHListViewImg->SelectObject(m_initial->GetId());
    } else {
        const QString name = BookQs(Book(), m_initial->GetName());
        for (int i = 0; i < NXHListViewImg->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = NXHListViewImg->topLevelItem(i);
            if (item->text(0) == name) {
                NXHListViewImg->clearSelection();
                NXHListViewImg->setCurrentItem(item);
                NXHListViewImg->scrollToItem(item);
                break;
            }
        }
    }
    RefreshPreview();
}

// Shows the selection in one of two places: a picture for list types 5 and 16, or a whole page on
// the pages tab. Nothing selected, a free object or an unticked box clears the page preview.
void TFalbum::RefreshPreview()
{
    TNXHoggetto* object = NXHListViewImg->SelectedObject();
    const int type = ListType();
    TNXHpicture* picture = object && (type == 5 || type == 16) ? object->GetPicture() : nullptr;
    DisplayImg->SetPicture(picture);
    DisplayImg->setVisible(TabControl1->currentIndex() != kAlbumPagesTab);
    if (TabControl1->currentIndex() == kAlbumPagesTab && cbpreview->isChecked() && object && !object->IsFree()) {
        NXHframeSet1->SetLinkedNXHset(Book());
        NXHframeSet1->SetMainPageNumber(object->Index());
    } else {
        NXHframeSet1->ClearView();
    }
}

void TFalbum::BCercaClick()
{
    FindNextListItem(NXHListViewImg, Edit1->text());
    RefreshPreview();
}

// Returns null when the dialog is unavailable or not accepted. The object chosen may not be
// registered in the book yet; then the caller owns it and must register or delete it.
TNXHoggetto* TFalbum::ChooseImage()
{
    std::unique_ptr<QDialog> chooser = DialogFactories::Create("TFimmagini", this, m_view);
    if (!chooser)
        return nullptr;
    chooser->setProperty("Mode", 2);
    chooser->setProperty("PreselectId", -1);
    if (chooser->exec() != QDialog::Accepted)
        return nullptr;
    // The pointer travels through a property as void*, so the dialog must store it as a
    // TNXHoggetto pointer for this cast to hold. It is read before the dialog is destroyed on
    // return.
    return static_cast<TNXHoggetto*>(chooser->property("ChosenObject").value<void*>());
}

void TFalbum::ChangedBook()
{
    if (TNXHset* book = Book())
        book->SetModified(true);
    if (m_view)
        m_view->SetModified(true);
}

void TFalbum::BAddClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    switch (TabControl1->currentIndex()) {
    case kAlbumPagesTab: {
        std::unique_ptr<QDialog> link = DialogFactories::Create("TFCollega", this, m_view);
        if (!link)
            return;
        link->setProperty("Mode", 9);
        if (link->exec() != QDialog::Accepted)
            return;
        NXHframeSet1->ClearView();
        NXHListViewImg->Reload();
        // The new page is taken to be the one the view shows after the dialog. It is selected and
        // its caption opened for editing at once.
        if (m_view && m_view->MainPageNumber() >= 0)
            if (TNXHoggetto* page = book->FindObject(0, m_view->MainPageNumber())) {
                NXHListViewImg->SelectObject(page->GetId());
                if (QTreeWidgetItem* item = NXHListViewImg->currentItem())
                    NXHListViewImg->editItem(item, 0);
            }
        ChangedBook();
        RefreshPreview();
        return;
    }
    case kAlbumLinksTab: {
        std::unique_ptr<TNXHoggetto> link = book->CreateLinkObject(kAlbumNewLinkAddress);
        TNXHoggetto* made = link.get();
        made->Register();
        // If registering fails, the unique_ptr deletes the object. Once it is registered the
        // pointer gives it up; keeping it would delete an object that is in use.
        if (!made->Registered())
            return;
        (void)link.release();
        // The list must be reloaded before selecting, since the new object has no item until then.
        NXHListViewImg->Reload();
        NXHListViewImg->SelectObject(made->GetId());
        if (QTreeWidgetItem* item = NXHListViewImg->currentItem())
            NXHListViewImg->editItem(item, 0);
        ChangedBook();
        return;
    }
    case kAlbumFilesTab: {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), AlbumQtFilter());
        if (file.isEmpty())
            return;
        TNXHoggetto* made = book->AddEmbeddedFile(ss(file));
        NXHListViewImg->Reload();
        if (made)
            NXHListViewImg->SelectObject(made->GetId());
        ChangedBook();
        RefreshPreview();
        return;
    }
    case kAlbumImagesTab: {
        TNXHoggetto* image = ChooseImage();
        if (!image)
            return;
        // Owns the image only while it is unregistered. For an image already in the book it holds
        // null, so an early return cannot delete an object the book uses.
        std::unique_ptr<TNXHoggetto> loose(image->Registered() ? nullptr : image);
        image->Register();
        if (image->Registered())
            (void)loose.release();
        else
            return;
        NXHListViewImg->Reload();
        NXHListViewImg->SelectObject(image->GetId());
        ChangedBook();
        RefreshPreview();
        return;
    }
    default:
        return;
    }
}

// Keeps the object and exchanges its content, so references to it stay valid. It needs exactly one
// selected object, and type 12 is refused.
void TFalbum::BReplaceClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    std::vector<TNXHoggetto*> selected;
    NXHListViewImg->GetSelectedObjects(selected);
    if (selected.empty()) {
        ShowInfo("Seleccionar objeto a remplazar");
        return;
    }
    if (selected.size() > 1) {
        ShowInfo("Seleccionar un solo objeto");
        return;
    }
    TNXHoggetto* target = selected.front();
    if (!target || target->Type() == 12)
        return;
    std::vector<TNXHoggetto*> prototypes;
    // Objects built from library prototypes may refer to the target and would change with it, so
    // the user is asked first.
    book->FindLibraryObjectsReferring(*target, prototypes);
    if (!prototypes.empty()
        && AskYesNo("Esto se emplea por mínimo un objeto hecho a pedido. ¿Quiere seguir?") != idYes)
        return;
    if (TabControl1->currentIndex() == kAlbumFilesTab) {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), AlbumQtFilter());
        if (file.isEmpty())
            return;
        // Passing the target makes the file go into the existing object instead of a new one, so
        // its id can still be used to select it after the reload.
        book->AddEmbeddedFile(ss(file), target);
        NXHListViewImg->Reload();
        NXHListViewImg->SelectObject(target->GetId());
    } else if (TabControl1->currentIndex() == kAlbumImagesTab) {
        TNXHoggetto* image = ChooseImage();
        if (!image)
            return;
        // A picture that is not in the book serves only as the source and is deleted at the end of
        // this branch; a registered one is left alone.
        std::unique_ptr<TNXHoggetto> loose(image->Registered() ? nullptr : image);
        if (image != target)
            target->ReplaceContent(*image);
        RefreshPreview();
    } else {
        return;
    }
    // Pages already built may show the old content, so they are built again.
    if (m_view)
        m_view->RebuildAllPages();
    ChangedBook();
}

// Means three things by tab: on pages it shows the page in the view and closes with 1, on files it
// starts an editor and returns at once, on images it waits in a modal dialog.
void TFalbum::BeditaClick()
{
    TNXHset* book = Book();
    TNXHoggetto* object = NXHListViewImg->SelectedObject();
    if (TabControl1->currentIndex() == kAlbumPagesTab) {
        if (!object || !m_view)
            return;
        m_view->SetMainPageNumber(object->Index());
        done(1);
        return;
    }
    if (!object) {
        ShowInfo("Seleccionar objeto a editar");
        return;
    }
    if (book && TabControl1->currentIndex() == kAlbumFilesTab) {
        EditFile(object);
        return;
    }
    if (!book || TabControl1->currentIndex() != kAlbumImagesTab)
        return;
    // The image is edited outside by the external-editing dialog, which
    // waits for the editor and takes the file back when it changed.
    std::unique_ptr<QDialog> edit = DialogFactories::Create("TFeditImg", this, m_view);
    if (!edit)
        return;
    TabControl1->setEnabled(false);
    for (QPushButton* b : {BOk, Bedita, BReplace, BAdd, BCanc, BDelUnused})
        b->setEnabled(false);
    LabelE->setText(QString::fromUtf8("Se está editando una imágen..."));
    edit->setProperty("RunKind", 0);
    edit->setProperty("EditedImage", QVariant::fromValue(static_cast<void*>(object)));
    edit->setProperty("EditedPicture", QVariant::fromValue(static_cast<void*>(nullptr)));
    const bool changed = edit->exec() == QDialog::Accepted;
    edit.reset();
    LabelE->clear();
    TabControl1->setEnabled(true);
    BOk->setEnabled(true);
    TabControl1Change();
    // TabControl1Change has reloaded the list, so the edited object is selected again by its id.
    NXHListViewImg->SelectObject(object->GetId());
    if (changed) {
        if (m_view)
            m_view->RebuildAllPages();
        ChangedBook();
    }
    RefreshPreview();
}

// Used by both delete buttons, the list's delete request and the drop on the button. With nothing
// selected it offers to take the whole list, and SelectAll fills the vector. The deleting itself
// is left to the host's dialog; onlyUnused is passed on to it.
void TFalbum::Delete(bool onlyUnused)
{
    std::vector<TNXHoggetto*> selected;
    NXHListViewImg->GetSelectedObjects(selected);
    if (selected.empty()) {
        if (AskYesNo("¿Seleccionar todo?") != idYes)
            return;
        NXHListViewImg->SelectAll(selected, false);
        if (selected.empty())
            return;
    }
    DialogHost().ShowDeleteObjectsDialog(selected, onlyUnused);
    ChangedBook();
    m_busy = true;
    NXHListViewImg->Reload();
    m_busy = false;
    RefreshPreview();
}

void TFalbum::CaptionEditStarted()
{
    m_editingCaption = true;
    m_pageHidden = false;
    if (!m_view)
        return;
    const int tab = TabControl1->currentIndex();
    TNXHoggetto* object = NXHListViewImg->SelectedObject();
    // On the pages tab only the shown page matters; on the links tab any shown page could use the
    // link, so the view is always emptied.
    const bool shownPage = tab == kAlbumPagesTab && object && object->Index() == m_view->MainPageNumber();
    if (shownPage || tab == kAlbumLinksTab) {
        // The editor shows no page while a caption it may show changes.
        m_pageDuringEdit = m_view->MainPageNumber();
        m_view->SetMainPageNumber(-1);
        m_pageHidden = true;
    }
}

void TFalbum::CaptionEditEnded()
{
    m_editingCaption = false;
    if (m_pageHidden && m_view) {
        m_pageHidden = false;
        // The page may no longer be showable; an error here is dropped so that the book is still
        // marked as changed and the preview refreshed.
        try {
            m_view->SetMainPageNumber(m_pageDuringEdit);
        } catch (const std::exception&) {
        }
    }
    ChangedBook();
    RefreshPreview();
}

// The common way out: the buttons call it, and so do Escape and the window's close box through
// QDialog::reject. While a caption is being edited, the first call only ends that edit and the
// window stays open.
void TFalbum::done(int result)
{
    if (m_editingCaption) {
        // the caption typed so far is kept
        NXHListViewImg->CancelLabelEdit(true);
        return;
    }
    // An editor still running after "Aplicar" no longer reaches the album.
    if (m_fileEdit)
        m_fileEdit->StopWaiting();
    StoreListWidth();
    m_front->Stop();
    DisplayImg->SetPicture(nullptr);
    NXHframeSet1->ClearView();
    QDialog::done(result);
}

bool TFalbum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BCanc) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types. Only
            // drags that started in this album's list are taken, and not while the button is
            // disabled.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (BCanc->isEnabled() && m_list->IsOwnDrag(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!BCanc->isEnabled() || !m_list->IsOwnDrag(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            // The list never takes the items back: nothing is moved.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Delete works on the list's selection, not on the dropped data.
            Delete(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFalbum::RestoreListWidth()
{
    int width = 0;
    try {
        const std::string text = ReadSetting(kAlbumPlacement, kAlbumListWidth);
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), width);
        // The whole text must be a positive number: "250" is taken, while an empty text, "250px"
        // or "-5" leaves the splitter as it is.
        if (ec != std::errc() || p != text.data() + text.size() || width <= 0)
            return;
    } catch (const std::exception&) {
        return;
    }
    const QList<int> sizes = Splitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0)
        return;
    // The side panel gets the rest. With 900 in all and a stored 250 the sizes are 250 and 650; a
    // stored 1000 gives 1000 and 0, and the splitter then fits them to its room and the panels'
    // minimum sizes.
    Splitter1->setSizes({width, std::max(0, total - width)});
}

void TFalbum::StoreListWidth()
{
    // A window that was never shown has no real width and must not overwrite the stored one.
    if (!m_widthRestored || FormPlacementsStopped())
        return;
    try {
        WriteSetting(kAlbumPlacement, kAlbumListWidth, std::to_string(Splitter1->sizes().value(0)));
    } catch (const std::exception&) {
        // A width that cannot be kept is not worth an error.
    }
}

void TFalbum::EnableEditControls(bool on)
{
    TabControl1->setEnabled(on);
    // Bapplica and BAnnulla are left out, so that during an outside edit the user can still apply
    // the copy or close.
    for (QPushButton* b : {BOk, Bedita, BReplace, BAdd, BCanc, BDelUnused})
        b->setEnabled(on);
    // Must come after the loop: that enables every button, and TabControl1Change then greys those
    // whose dialog is not registered.
    if (on)
        TabControl1Change();
}

// Locks the controls and starts the editor without waiting for it. The flags are set before Start,
// because EditorEnded, which it is given, reads m_cancelled.
void TFalbum::EditFile(TNXHoggetto* object)
{
    EnableEditControls(false);
    m_idle = false;
    m_cancelled = false;
    if (!m_fileEdit)
        m_fileEdit = std::make_unique<TAlbumFileEdit>();
    const TAlbumFileEdit::TStart started = m_fileEdit->Start(*object, [this] { EditorEnded(); });
    if (started == TAlbumFileEdit::TStart::Started) {
        LabelE->setText(QString::fromUtf8("Se está editando una imágen..."));
        Bapplica->setEnabled(true);
        return;
    }
    // Nothing is running, so the window is free again. Marking it cancelled means that a late end
    // of the editor would take nothing back. Only a missing editor is reported.
    m_idle = true;
    m_cancelled = true;
    LabelE->clear();
    if (started == TAlbumFileEdit::TStart::NoEditor)
        ShowInfo("Talvez tenga que definir el editor de texto en Windows, \xC3\xB3 en Tomescribe usando "
                 "\"Tools >Program options...\"");
    EnableEditControls(true);
}

void TFalbum::EditorEnded()
{
    // After a cancel the copy is ignored and just the controls come back; otherwise closing the
    // editor counts as pressing the apply button.
    if (m_cancelled)
        EnableEditControls(true);
    else
        BapplicaClick();
    // Comes after the take-back, which still uses the copy and its paths for the error message.
    if (m_fileEdit)
        m_fileEdit->Finish();
    Bapplica->setEnabled(false);
}

// Takes the copy back into the book. It runs from the button, perhaps with the editor still open,
// and again when the editor ends, so a copy can be applied several times in one edit.
void TFalbum::BapplicaClick()
{
    if (!m_fileEdit)
        return;
    if (!m_cancelled) {
        // The page view lets go of the file while it is replaced.
        const int32_t page = m_view ? m_view->MainPageNumber() : -1;
        if (m_view)
            m_view->SetMainPageNumber(-1);
        const TAlbumFileEdit::TTaken taken = m_fileEdit->TakeBack();
        if (m_view) {
            try {
                m_view->SetMainPageNumber(page);
            } catch (const std::exception&) {
            }
        }
        // Just these two results need action; any other leaves the book unmarked and shows no
        // message.
        if (taken == TAlbumFileEdit::TTaken::Taken)
            ChangedBook();
        else if (taken == TAlbumFileEdit::TTaken::Failed)
            ShowError("Error saving: " + m_fileEdit->Unpacked() + "\r" + m_fileEdit->Copy());
    }
    LabelE->clear();
    RefreshPreview();
    m_cancelled = false;
    // The window counts as idle again even if the editor is still open. Bapplica is not touched
    // here, so it stays enabled for another take-back until EditorEnded disables it.
    m_idle = true;
    if (m_view)
        m_view->update();
    EnableEditControls(true);
}
