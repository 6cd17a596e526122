// The address book and the embedded-file tabs of the link target dialog.
#include "dialogs/u3CollegaF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "foundation/uflview_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The kinds of address that an address without ":" takes as a prefix.
const char* const kTargetAddressPrefixes[] = {"http://", "mailto:", "ftp://", "prog:", "run:", "save:"};

// A text that starts with "/" or "~/" names a file of this computer (with
// "~" its user's home folder), not a web address.
bool IsLocalPath(const QString& text) { return text.startsWith('/') || text.startsWith(QLatin1String("~/")); }

// Replaces only the "~" and keeps the slash after it: with home folder "/home/u", "~/docs/a.txt"
// becomes "/home/u/docs/a.txt". A path that starts with "/" comes back unchanged.
QString ExpandedLocalPath(const QString& path)
{
    return path.startsWith(QLatin1String("~/")) ? QDir::homePath() + path.mid(1) : path;
}

// The filter choices of the disk list: caption and mask.
struct TTargetFilter {
    const char* caption;
    // Patterns that each end with ";". The disk list takes the mask in this form; the system file
    // dialog needs it rewritten, see BbrowseImageClick.
    const char* mask;
};
// The first entry is also the mask the disk list starts with, so the catch-all choice has to stay
// on top.
const TTargetFilter kTargetFilters[] = {
    {"Todos los archivos (*.*)", "*.*;"},
    {"Archivos de Audio", "*.wav;*.mid;*.au;*.mp3;*.wma;"},
    {"Archivos de Video", "*.mov;*.avi;*.dat;*.mpg;*.mpeg;*.wmv;"},
    {"Archivos comprimidos", "*.zip;*.arj;*.lzh;*.tgz;*.rar;"},
    {"Applet java (*.class)", "*.class;"},
    {"Archivos de Texto", "*.txt;*.doc;*.rtf;*.wri;"},
    {"Archivos Flash / Swish", "*.swf;"},
};

// The run-without-asking byte of an embedded file.
constexpr RecByte kTargetNoAsk = RecFile::RunWithoutAsking;

} // namespace

// Builds the address page as a child of TSinternet, which must already exist. The handlers
// connected here use BOk and BokNotChange, so those buttons must exist before the user can reach
// the page.
QWidget* TFCollega::BuildInternetTab()
{
    auto* panel = new QWidget(TSinternet);
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    NXHListViewInt = new TNXHListView(panel);
    NXHListViewInt->setObjectName("NXHListViewInt");
    NXHListViewInt->SetObjects(T(TOggettiHel::internetLink));
    NXHListViewInt->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(NXHListViewInt, 1);
    auto* search = new QHBoxLayout;
    ECercaUrl = new QLineEdit(panel);
    ECercaUrl->setObjectName("ECercaUrl");
    BCercaUrl = DialogButton(panel, "BCercaUrl", QStringLiteral("Buscar"));
    search->addWidget(ECercaUrl);
    search->addWidget(BCercaUrl);
    AddViewStyleButtons(search, panel, NXHListViewInt);
    left->addLayout(search);
    columns->addLayout(left, 2);
    auto* right = new QVBoxLayout;
    // The order of these choices is a contract: the index picks the prefix in
    // kTargetAddressPrefixes, 0 to 2 count as address kinds and 3 to 5 as program kinds, and 1 is
    // tested as e-mail when an edit ends. A new kind must be added to both lists, and the upper
    // limit in BaggiungiInternetLinkClick raised.
    RGtipoIndIntern = new TRadioGroup(QStringLiteral("Tipo:"),
                                      {QStringLiteral("Dirección HTTP"), QStringLiteral("Dirección E-mail"),
                                       QStringLiteral("Dirección FTP"), QStringLiteral("Lanzar (prog:)"),
                                       QStringLiteral("Lanzar (run:)"), QStringLiteral("Guardar como (save:)")},
                                      panel);
    RGtipoIndIntern->setObjectName("RGtipoIndIntern");
    right->addWidget(RGtipoIndIntern);
    BaggiungiInternetLink = DialogButton(panel, "BaggiungiInternetLink", QStringLiteral("Agregar"));
    BcestinaInternet = DialogButton(panel, "BcestinaInternet", QStringLiteral("Borrar lo seleccionado"));
    right->addWidget(BaggiungiInternetLink);
    right->addWidget(BcestinaInternet);
    LabelSpieg = new QLabel(QString::fromUtf8("Par run:, prog:, save: ¡búsquese en el manual!."), panel);
    LabelSpieg->setObjectName("LabelSpieg");
    LabelSpieg->setWordWrap(true);
    right->addWidget(LabelSpieg);
    right->addStretch();
    columns->addLayout(right, 1);

    if (TNXHset* book = Book())
        NXHListViewInt->SetLinkedNXHset(book);
    ECercaUrl->installEventFilter(this);
    NXHListViewInt->installEventFilter(this);
    connect(NXHListViewInt, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOkState(); });
    // A double click counts as OK only while OK is enabled, so it can't bypass the checks behind
    // UpdateOkState.
    connect(NXHListViewInt, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    NXHListViewInt->OnEditStop = [this](TNXHListView*) { NXHListViewIntEditStop(); };
    connect(BaggiungiInternetLink, &QPushButton::clicked, this, [this] { BaggiungiInternetLinkClick(); });
    connect(BcestinaInternet, &QPushButton::clicked, this, [this] { BcestinaInternetClick(); });
    connect(BCercaUrl, &QPushButton::clicked, this, [this] { BCercaUrlClick(); });
    // textEdited fires for typing but not for setText. Typed text is not yet a chosen entry, so
    // both buttons go off until a search, an added entry or a new selection runs UpdateOkState
    // again.
    connect(ECercaUrl, &QLineEdit::textEdited, this, [this] {
        BOk->setEnabled(false);
        BokNotChange->setEnabled(false);
    });
    return panel;
}

// Builds both sub-pages and the one check box they share. The signals are connected last: adding
// the first tab already changes the current page, and the handler for that needs CBnoask and the
// layouts of both pages.
QWidget* TFCollega::BuildZipTab()
{
    PageControlZip = new QTabWidget(TSzip);
    PageControlZip->setObjectName("PageControlZip");
    TSdisco = new QWidget;
    TSdisco->setObjectName("TSdisco");
    TSalbum = new QWidget;
    TSalbum->setObjectName("TSalbum");
    PageControlZip->addTab(TSdisco, QStringLiteral("Del disco"));
    PageControlZip->addTab(TSalbum, QString::fromUtf8("De la colección interna"));

    auto* disk = new QVBoxLayout(TSdisco);
    KoFileListViewZip = new TKoFileListView(TSdisco);
    KoFileListViewZip->setObjectName("KoFileListViewZip");
    KoFileListViewZip->SetOptions({flSeeDir, flSeeFiles, flSeeReadOnly});
    disk->addWidget(KoFileListViewZip, 1);
    FilterComboBoxZip = new QComboBox(TSdisco);
    FilterComboBoxZip->setObjectName("FilterComboBoxZip");
    // The mask travels as item data, where FilterComboBoxZipChange reads it back.
    for (const TTargetFilter& f : kTargetFilters)
        FilterComboBoxZip->addItem(QString::fromUtf8(f.caption), QString::fromUtf8(f.mask));
    // The combo box shows its first entry from the start without sending activated, so the
    // matching mask is set by hand.
    KoFileListViewZip->SetMask(kTargetFilters[0].mask);
    disk->addWidget(FilterComboBoxZip);
    auto* diskSearch = new QHBoxLayout;
    EditFileZip = new QLineEdit(TSdisco);
    EditFileZip->setObjectName("EditFileZip");
    BCercaFileZip = DialogButton(TSdisco, "BCercaFileZip", QStringLiteral("Buscar"));
    BbrowseImage = DialogButton(TSdisco, "BbrowseImage", QStringLiteral("..."));
    QPushButton* reload = DialogButton(TSdisco, "BzipRel", QStringLiteral("Recargar"));
    QPushButton* up = DialogButton(TSdisco, "BZipBack", QStringLiteral("Directorio Previo"));
    for (QWidget* w : std::initializer_list<QWidget*>{EditFileZip, BCercaFileZip, BbrowseImage, reload, up})
        diskSearch->addWidget(w);
    AddViewStyleButtons(diskSearch, TSdisco, KoFileListViewZip);
    disk->addLayout(diskSearch);

    auto* album = new QVBoxLayout(TSalbum);
    NXHListViewZip = new TNXHListView(TSalbum);
    NXHListViewZip->setObjectName("NXHListViewZip");
    NXHListViewZip->SetObjects(T(TOggettiHel::genLink));
    NXHListViewZip->setSelectionMode(QAbstractItemView::ExtendedSelection);
    album->addWidget(NXHListViewZip, 1);
    auto* albumSearch = new QHBoxLayout;
    EditZip = new QLineEdit(TSalbum);
    EditZip->setObjectName("EditZip");
    BcercaZip = DialogButton(TSalbum, "BcercaZip", QStringLiteral("Buscar"));
    BCestinaFile = DialogButton(TSalbum, "BCestinaFile", QStringLiteral("Borrar lo seleccionado"));
    for (QWidget* w : std::initializer_list<QWidget*>{EditZip, BcercaZip, BCestinaFile})
        albumSearch->addWidget(w);
    AddViewStyleButtons(albumSearch, TSalbum, NXHListViewZip);
    album->addLayout(albumSearch);

    // It starts on the disk page because that tab is the first one added and thus the current one.
    CBnoask = new QCheckBox(QStringLiteral("run this file without asking for user confirmation"), TSdisco);
    CBnoask->setObjectName("CBnoask");
    disk->addWidget(CBnoask);

    if (TNXHset* book = Book())
        NXHListViewZip->SetLinkedNXHset(book);
    EditFileZip->installEventFilter(this);
    EditZip->installEventFilter(this);
    NXHListViewZip->installEventFilter(this);
    KoFileListViewZip->installEventFilter(this);
    // Moves the shared check box to the bottom of the page now in front. setParent hides a widget,
    // hence the show() after it. The state of OK is worked out anew because each sub-page has its
    // own list and its own test in ZipOk.
    connect(PageControlZip, &QTabWidget::currentChanged, this, [this] {
        QWidget* sub = PageControlZip->currentWidget();
        CBnoask->setParent(sub);
        sub->layout()->addWidget(CBnoask);
        CBnoask->show();
        UpdateOkState();
    });
    connect(KoFileListViewZip, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOkState(); });
    connect(KoFileListViewZip, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    connect(NXHListViewZip, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOkState(); });
    connect(NXHListViewZip, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    // activated answers only to the user's choice, and also when the same filter is picked again,
    // which then rereads the folder.
    connect(FilterComboBoxZip, &QComboBox::activated, this, [this] { FilterComboBoxZipChange(); });
    connect(BCercaFileZip, &QPushButton::clicked, this, [this] { BCercaFileZipClick(); });
    connect(BbrowseImage, &QPushButton::clicked, this, [this] { BbrowseImageClick(); });
    connect(reload, &QPushButton::clicked, this, [this] { KoFileListViewZip->Reload(); });
    connect(up, &QPushButton::clicked, this, [this] { KoFileListViewZip->GoUp(); });
    connect(BcercaZip, &QPushButton::clicked, this, [this] { BcercaZipClick(); });
    connect(BCestinaFile, &QPushButton::clicked, this, [this] { BCestinaFileClick(); });
    // clicked, not toggled: ZipOk calls setChecked to display an entry's flag, and that must not
    // come back as a change made by the user.
    connect(CBnoask, &QCheckBox::clicked, this, [this] { CBnoaskClick(); });
    return PageControlZip;
}

// --- the address book --------------------------------------------------------------------

void TFCollega::ReloadInternet() { NXHListViewInt->Reload(); }

void TFCollega::BaggiungiInternetLinkClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    // The clamp keeps the index inside the six prefixes; with no choice made, an index of -1
    // becomes 0, the HTTP kind.
    const int kind = std::clamp(RGtipoIndIntern->ItemIndex(), 0, 5);
    const QString typed = ECercaUrl->text();
    std::string text;
    if (IsLocalPath(typed)) {
        // A local file: the address kinds make it a file address, which the
        // reading program opens through the desktop and an exported page's
        // browser follows; the program kinds take the path after their
        // prefix.
        const QString path = ExpandedLocalPath(typed);
        // For "/tmp/a b.txt" the kinds 0 to 2 give a file address in which the space is written as
        // %20, and kind 3 gives "prog:/tmp/a b.txt" with the space kept.
        text = kind <= 2 ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString()
                         : kTargetAddressPrefixes[kind] + BookSs(book, path);
    } else {
        text = BookSs(book, typed);
        if (text.find(':') == std::string::npos)
            text = kTargetAddressPrefixes[kind] + text;
    }
    std::unique_ptr<TNXHoggetto> link = book->CreateLinkObject(text.substr(0, 127));
    // The plain pointer is kept because link gives up the object below, while the entry is still
    // needed to select its row.
    TNXHoggetto* entry = link.get();
    entry->Register(-1);
    // If registration failed, link still owns the object and deletes it on return. Only a
    // registered entry may be released, or it would be deleted while the book holds it.
    if (!entry->Registered())
        return;
    (void)link.release(); // the book keeps it
    // The list must be reloaded first, since the new entry has no row to select until then.
    ReloadInternet();
    NXHListViewInt->SelectObject(entry->GetId());
    if (QTreeWidgetItem* item = NXHListViewInt->currentItem())
        NXHListViewInt->editItem(item, 0);
    UpdateOkState();
}

// Runs when a name edit in the address list ends. With the e-mail kind chosen, a name such as
// "abc" becomes "mailto:abc"; one that already starts with the prefix is left alone, so repeated
// edits don't stack it.
void TFCollega::NXHListViewIntEditStop()
{
    TNXHoggetto* entry = NXHListViewInt->SelectedObject();
    if (!entry || RGtipoIndIntern->ItemIndex() != 1)
        return;
    const std::string name = entry->GetName();
    if (name.rfind("mailto:", 0) != 0)
        entry->SetName("mailto:" + name);
}

void TFCollega::BcestinaInternetClick()
{
    std::vector<TNXHoggetto*> chosen;
    NXHListViewInt->GetSelectedObjects(chosen);
    if (chosen.empty())
        return;
    // The dialog may delete the chosen objects, so the pointers in chosen are not used after it.
    // The reload then rebuilds the rows from what the book still has, and OK is judged on the new
    // selection.
    DialogHost().ShowDeleteObjectsDialog(chosen, false);
    ReloadInternet();
    UpdateOkState();
}

void TFCollega::BCercaUrlClick()
{
    FindNextListItem(NXHListViewInt, ECercaUrl->text());
    UpdateOkState();
    // With the focus on OK, the Enter key accepts the entry found. The test comes after
    // UpdateOkState because typing the search text had switched the button off.
    if (BOk->isEnabled())
        BOk->setFocus();
}

// --- embedded files --------------------------------------------------------------------------

void TFCollega::ReloadCollection() { NXHListViewZip->Reload(); }

// Opens the collection if it has rows and the disk page otherwise. It counts rows of the list, not
// objects of the book, so the list has to be filled beforehand.
void TFCollega::ChooseZipSubTab()
{
    PageControlZip->setCurrentWidget(NXHListViewZip->topLevelItemCount() > 0 ? TSalbum : TSdisco);
}

// Tells whether the current sub-page has a usable choice. It is more than a query: it fills an
// empty collection list and sets the check box to match the choice, so calling it changes what the
// user sees.
bool TFCollega::ZipOk()
{
    if (NXHListViewZip->topLevelItemCount() == 0)
        ReloadCollection();
    if (PageControlZip->currentWidget() == TSdisco) {
        CBnoask->setEnabled(true);
        QTreeWidgetItem* item = KoFileListViewZip->currentItem();
        // The current item can be unselected, for instance after its selection was cleared, so
        // being current is not enough.
        if (!item || !item->isSelected())
            return false;
        const std::string path = KoFileListViewZip->GetItemPath(item);
        // Folders are listed too, but only a regular file can be embedded, so a selected folder
        // gives false.
        return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
    }
    TNXHoggetto* entry = NXHListViewZip->SelectedObject();
    // Without an entry there is no flag to change, so the box is disabled and keeps its last tick.
    CBnoask->setEnabled(entry != nullptr);
    if (entry)
        CBnoask->setChecked(entry->Rec().Get(kTargetNoAsk) == 1);
    return entry != nullptr;
}

// On the collection page a click writes the flag straight into the selected entry. On the disk
// page there is no entry yet; the tick just waits until a file is embedded.
void TFCollega::CBnoaskClick()
{
    if (PageControlZip->currentWidget() != TSalbum)
        return;
    if (TNXHoggetto* entry = NXHListViewZip->SelectedObject())
        entry->Rec().Set(kTargetNoAsk, CBnoask->isChecked() ? 1 : 0);
}

// Embeds the file chosen on the disk page, copies the tick into its record and selects it in the
// collection. It checks the file again by itself and quietly does nothing for a folder or a
// missing file.
void TFCollega::BaggiungiZipClick()
{
    TNXHset* book = Book();
    QTreeWidgetItem* item = KoFileListViewZip->currentItem();
    if (!book || !item)
        return;
    const std::string path = KoFileListViewZip->GetItemPath(item);
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile())
        return;
    TNXHoggetto* file = book->AddEmbeddedFile(path, nullptr);
    ReloadCollection();
    // The search runs down from the highest index and stops at the first entry that is not free:
    // with five slots and slot 4 free, it takes slot 3.
    if (!file) {
        // The book made and registered it: the newest entry of its list.
        for (int i = book->ObjectCount(T(TOggettiHel::genLink)) - 1; i >= 0 && !file; --i) {
            TNXHoggetto* o = book->FindObject(T(TOggettiHel::genLink), i);
            if (o && !o->IsFree())
                file = o;
        }
    }
    if (file) {
        // Written in both cases, so an unticked box stores 0 and doesn't leave the record's
        // earlier value.
        file->Rec().Set(kTargetNoAsk, CBnoask->isChecked() ? 1 : 0);
        NXHListViewZip->SelectObject(file->GetId());
    }
}

// Picks a file from anywhere, embeds it, links to it and closes the dialog in one go, without
// passing through OK.
void TFCollega::BbrowseImageClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    std::string path;
    // When BrowseFile is set, it supplies the path in place of the system file dialog.
    if (BrowseFile) {
        path = BrowseFile();
    } else {
        const QString folder = QFileInfo(QString::fromStdString(book->NXHFileName())).absolutePath();
        QString filter;
        // Builds the form Qt expects: patterns separated by spaces inside parentheses, filters
        // separated by ";;". The mask "*.zip;*.arj;" becomes "(*.zip *.arj)", with trimmed()
        // dropping the space left by the last semicolon.
        for (const TTargetFilter& f : kTargetFilters)
            filter += (filter.isEmpty() ? QString() : QStringLiteral(";;")) + QString::fromUtf8(f.caption) +
                      QStringLiteral(" (") + QString::fromUtf8(f.mask).replace(';', ' ').trimmed() +
                      QStringLiteral(")");
        path = QFileDialog::getOpenFileName(this, QString(), folder, filter).toStdString();
    }
    // A cancelled dialog returns an empty path and ends here with nothing changed.
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile())
        return;
    // Must be counted before the file is added, as it marks where new slots begin.
    const int before = book->ObjectCount(T(TOggettiHel::genLink));
    TNXHoggetto* file = book->AddEmbeddedFile(path, nullptr);
    // Used when AddEmbeddedFile returns null. If the count went from 4 to 5, index 4 is at or past
    // the old count and is taken at once. If it is still 4, no slot was added, and the entry is
    // recognised by the file name in its external path.
    for (int i = book->ObjectCount(T(TOggettiHel::genLink)) - 1; i >= 0 && !file; --i) {
        TNXHoggetto* o = book->FindObject(T(TOggettiHel::genLink), i);
        if (o && !o->IsFree() && (i >= before || o->ExternalPath().find(QFileInfo(QString::fromStdString(path)).fileName().toStdString()) != std::string::npos))
            file = o;
    }
    if (!file)
        return;
    file->Rec().Set(kTargetNoAsk, CBnoask->isChecked() ? 1 : 0);
    ReloadCollection();
    // The result, the link and JumpAfterLink are all set before done(1), because that call closes
    // the dialog and hands control back to whoever opened it.
    ResultObject = file;
    DoLink(file);
    JumpAfterLink = 1;
    done(1);
}

// The search can move the selection in the disk list, so OK is worked out again afterwards.
void TFCollega::BCercaFileZipClick()
{
    SearchFileList(KoFileListViewZip, EditFileZip->text().toStdString());
    UpdateOkState();
}

void TFCollega::BcercaZipClick()
{
    FindNextListItem(NXHListViewZip, EditZip->text());
    UpdateOkState();
}

void TFCollega::BCestinaFileClick()
{
    std::vector<TNXHoggetto*> chosen;
    NXHListViewZip->GetSelectedObjects(chosen);
    if (chosen.empty())
        return;
    // As with the addresses, the pointers are not touched after this call, and the list is rebuilt
    // before OK is judged.
    DialogHost().ShowDeleteObjectsDialog(chosen, false);
    ReloadCollection();
    UpdateOkState();
}

void TFCollega::FilterComboBoxZipChange()
{
    KoFileListViewZip->SetMask(FilterComboBoxZip->currentData().toString().toStdString());
    // The rows on show were read with the old mask, so the folder is read again.
    KoFileListViewZip->Reload();
}
