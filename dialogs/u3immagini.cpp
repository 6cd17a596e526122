/*
 * Lets the user pick pictures from the book's album, from disk or from another book, and returns
 * them as image objects in ChosenObject and ChosenObjects. Mode decides which tabs show and
 * whether several can be picked. A selection change runs the tab's preview, which also switches OK
 * on or off; OK runs the tab's accept method and closes with result 1. Disk formats the book does
 * not keep are first converted into a temporary file, which is removed when replaced or when the
 * dialog closes. m_busy holds back previews while code fills the lists.
 */
#include "dialogs/u3immagini.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uHalfSplitPanel.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uPluginArguments.h"
#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "foundation/uflview_controls.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Picture.h"
#include "platform/QtText.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

using tome::text::qs;
using tome::text::ss;

namespace {

// Both image lists and the live count in Prepare filter by this one type. If they differed,
// Prepare could open the album tab with nothing in it.
constexpr int kImmaginiImageType = 5;
// Every picture format the book takes from a file, listed in the disk page
// at the start and offered by the browse button: the same set in both.
const char* const kDiskPictureMask = "*.gif;*.jpg;*.jpeg;*.bmp;*.png;*.wmf;";
// The download address of the clipart package: none is configured, so the
// button asks nothing.
const char* const kImmaginiClipartAddress = "";
const char* const kImmaginiPluginDialog = "TFeditImg";
const char* const kImmaginiPluginText = "TestTextPleaseDisregard";

// Gives the part after the last dot, in lower case and without the dot: "Foto.JPG" gives "jpg",
// and a name without a dot gives an empty string.
std::string ImmaginiLowerExt(const std::string& path)
{
    return QFileInfo(qs(path)).suffix().toLower().toStdString();
}

// Files taken as they are; any other picture is converted first.
bool ImmaginiKeptAsIs(const std::string& path)
{
    const std::string ext = ImmaginiLowerExt(path);
    return ext == "gif" || ext == "jpg" || ext == "jpeg" || ext == "wmf";
}


// Wraps the bare pointer as void*, so a reader must take it out with value<void*>() and cast it
// back. The variant owns nothing.
QVariant ImmaginiValue(TNXHoggetto* object) { return QVariant::fromValue(static_cast<void*>(object)); }

} // namespace

// m_bookAI is a private book that holds whatever file is opened on the other-book tab. It must
// exist before the pages are built, because BuildOtherBookPage links its image list to it.
TFimmagini::TFimmagini(QWidget* parent, TInsiemeCornici* view)
    : QDialog(parent), m_view(view), m_bookAI(std::make_unique<TNXHset>())
{
    InstallHelpKey(this);
    setObjectName("Fimmagini");
    setWindowTitle(QString::fromUtf8("Insertar imágenes:"));
    m_bookAI->NewBook();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(BuildAlbumPage(), QString::fromUtf8("De la colección interna de fotos"));
    PageControl1->addTab(BuildDiskPage(), QStringLiteral("Del disco"));
    PageControl1->addTab(BuildOtherBookPage(), QStringLiteral("De Otro hipertexto"));
    QHBoxLayout* buttons = OkCancelRow(this, BOk, BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    new TFormPlacement(this, "TFimmagini");
    m_front = std::make_unique<TFrontTimer>(*this, 600);

    // The clipart folder beside the program, else three folders up.
    std::string clipart = platform::withSlash(platform::programFolder()) + "Clipart";
    if (!QFileInfo(qs(clipart)).isDir())
        clipart = platform::withSlash(UpThreeFolders(platform::withSlash(platform::programFolder()))) + "Clipart";
    if (QFileInfo(qs(clipart)).isDir()) {
        m_clipartFolder = platform::withSlash(clipart);
        FileListF->ExtraFolder = m_clipartFolder;
        KoFileComboBox1->ExtraFolder = m_clipartFolder;
    }
    // This is only the folder to begin with. The first visit to the disk tab moves on to the
    // "ImageFromDisk" folder if one is stored, except in mode 3, where the folder of StartFile
    // counts.
    const std::string last = ReadOption("lastpathimg");
    if (!last.empty())
        FileListF->SetDirectory(last);

    // The main window's object plug-ins drop down from both buttons.
    if (QMenu* plugins = DialogHost().ObjectPluginMenu()) {
        // Both buttons share the main window's own menu; setMenu does not take ownership, so the
        // menu outlives this dialog. The connections below name the dialog as context, which ends
        // them when it is destroyed.
        for (QPushButton* button : {BPluginImg, BPluginImg2})
            button->setMenu(plugins);
        for (QAction* entry : plugins->actions())
            connect(entry, &QAction::triggered, this, [this, entry] { RunObjectPlugin(entry->property("Tag").toInt()); });
    }

    // Connected after the tabs are added, because adding the first tab already sends
    // currentChanged and PageChanged would then run on pages that are not built yet.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(BOk, &QPushButton::clicked, this, &TFimmagini::BOkClick);
    // Cancel closes with 2, while Escape goes through reject() and gives 0. A caller should
    // therefore test for 1, the result of OK, and not for one particular refusal value.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
}

// The folder is saved here and not in done(), so it is kept once per dialog object. The converted
// file is removed here too, in case the dialog is destroyed without having been closed.
TFimmagini::~TFimmagini()
{
    WriteOption("lastpathimg", FileListF->Directory());
    DeleteConverted();
}

TNXHset* TFimmagini::Book() const { return m_view ? m_view->LinkedNXHset() : nullptr; }

QString TFimmagini::GetStartFile() const { return qs(StartFile); }

void TFimmagini::SetStartFile(const QString& f) { StartFile = ss(f); }

// All three looks use the same tree widget: only the icon size and the header change, and the rows
// and selection stay. The list is the connection context, so the handlers end with it.
void TFimmagini::ViewButtons(QWidget* parent, QLayout* row, QTreeWidget* list, const char* large, const char* small,
                             const char* report)
{
    auto* bLarge = DialogButton(parent, large, QStringLiteral("▦"), QString::fromUtf8("Íconos Grandes"));
    auto* bSmall = DialogButton(parent, small, QStringLiteral("☰"), QString::fromUtf8("Íconos Pequeños"));
    auto* bReport = DialogButton(parent, report, QStringLiteral("≡"), QStringLiteral("Lista"));
    connect(bLarge, &QPushButton::clicked, list, [list] {
        list->setIconSize({32, 32});
        list->header()->hide();
    });
    connect(bSmall, &QPushButton::clicked, list, [list] {
        list->setIconSize({16, 16});
        list->header()->hide();
    });
    connect(bReport, &QPushButton::clicked, list, [list] {
        list->setIconSize({16, 16});
        list->header()->show();
    });
    row->addWidget(bLarge);
    row->addWidget(bSmall);
    row->addWidget(bReport);
}

QWidget* TFimmagini::BuildAlbumPage()
{
    TSinterno = new QWidget;
    TSinterno->setObjectName("TSinterno");
    NXHListViewImg = new TNXHListView(TSinterno);
    NXHListViewImg->setObjectName("NXHListViewImg");
    NXHListViewImg->SetObjects(kImmaginiImageType);
    // While a title is being edited in the list, done() must not close the dialog; these two
    // callbacks keep the flag it looks at.
    NXHListViewImg->OnEditStart = [this](TNXHListView*) { m_editing = true; };
    NXHListViewImg->OnEditStop = [this](TNXHListView*) { m_editing = false; };
    Edit1 = new QLineEdit(TSinterno);
    Edit1->setObjectName("Edit1");
    LabelNum = new QLabel(TSinterno);
    LabelNum->setObjectName("LabelNum");
    CBtransI = new QCheckBox(QStringLiteral("Transparente"), TSinterno);
    CBtransI->setObjectName("CBtransI");
    DisplayImg = new TNXHpictureDisplay(TSinterno);
    DisplayImg->setObjectName("DisplayImg");
    DisplayImg->setMinimumSize(160, 120);
    BPluginImg2 = DialogButton(TSinterno, "BPluginImg2", QStringLiteral("Plugin"),
                                 QStringLiteral("Insert image created with a plugin"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("Buscar Imágen por título:"), TSinterno));
    row->addWidget(Edit1, 1);
    ViewButtons(TSinterno, row, NXHListViewImg, "BFileIcons", "BFileList", "BFileReport");
    auto* grid = new QGridLayout(TSinterno);
    grid->addWidget(new QLabel(QString::fromUtf8("Imágenes dispoonibles:"), TSinterno), 0, 0);
    grid->addWidget(LabelNum, 0, 1);
    grid->addLayout(row, 1, 0, 1, 2);
    grid->addWidget(NXHListViewImg, 2, 0, 1, 2);
    grid->addWidget(DisplayImg, 0, 2, 3, 1);
    grid->addWidget(CBtransI, 3, 2);
    grid->addWidget(BPluginImg2, 3, 0);

    connect(NXHListViewImg, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_busy)
            AlbumPreview();
    });
    // Double-click stands for OK, so it obeys the same condition: an entry without a usable
    // picture has OK disabled and does nothing.
    connect(NXHListViewImg, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] {
        FindNextListItem(NXHListViewImg, Edit1->text());
        AlbumPreview();
    });
    connect(CBtransI, &QCheckBox::clicked, this, [this] {
        if (m_busy)
            return;
        // The tick changes the book's own GIF picture at once, without waiting for OK.
        // AlbumPreview then sets the box again from the picture, so the box shows what the picture
        // really holds.
        TNXHoggetto* image = NXHListViewImg->SelectedObject();
        TNXHpicture* picture = image ? image->GetPicture() : nullptr;
        if (picture && picture->GetKind() == TPicture::Kind::Gif && Book())
            picture->SetGifTransparent(CBtransI->isChecked(), *Book());
        AlbumPreview();
    });
    connect(BPluginImg2, &QPushButton::clicked, this, [this] { PluginButtonClick(BPluginImg2); });
    return TSinterno;
}

QWidget* TFimmagini::BuildDiskPage()
{
    TSfile = new QWidget;
    TSfile->setObjectName("TSfile");
    FileListF = new TKoFileListView(TSfile);
    FileListF->setObjectName("FileListF");
    FileListF->SetMask(kDiskPictureMask);
    KoFileComboBox1 = new TKoFileComboBox(TSfile);
    KoFileComboBox1->setObjectName("KoFileComboBox1");
    KoFileComboBox1->SetLinkedFileList(FileListF);
    EditFileF = new QLineEdit(TSfile);
    EditFileF->setObjectName("EditFileF");
    SpeedButton5 = DialogButton(TSfile, "SpeedButton5", QStringLiteral(".."), QStringLiteral("Directorio Previo"));
    BtrovaImg = DialogButton(TSfile, "BtrovaImg", QStringLiteral("?"), QStringLiteral("Buscar Archivo..."));
    // RunFindFile creates its dialog from the factory of this same name, so without a registration
    // the button would have nothing to open.
    BtrovaImg->setEnabled(DialogFactories::Registered("TFTrovaFile"));
    BClipart = DialogButton(TSfile, "BClipart", QStringLiteral("Clipart"), QStringLiteral("Clipart"));
    BPluginImg = DialogButton(TSfile, "BPluginImg", QStringLiteral("Plugin"),
                                QStringLiteral("Insert image created with a plugin"));
    BbrowseImage = DialogButton(TSfile, "BbrowseImage", QStringLiteral("..."));
    CBtrans = new QCheckBox(QStringLiteral("Transparente"), TSfile);
    CBtrans->setObjectName("CBtrans");
    AImageF = new TAImage(TSfile);
    AImageF->setObjectName("AImageF");
    AImageF->SetAutoSize(false);
    AImageF->setMinimumSize(160, 120);

    PanelImportImg = new QWidget(TSfile);
    PanelImportImg->setObjectName("PanelImportImg");
    RBgif = new QRadioButton(QStringLiteral("GIF"), PanelImportImg);
    RBgif->setObjectName("RBgif");
    RBgif->setChecked(true);
    RBjpg = new QRadioButton(QStringLiteral("JPG"), PanelImportImg);
    RBjpg->setObjectName("RBjpg");
    Equalita = new QSpinBox(PanelImportImg);
    Equalita->setObjectName("Equalita");
    // Quality of the converted picture. Each change of this value runs DiskPreview, which writes
    // the temporary file again so that the size label and the small preview follow.
    Equalita->setRange(0, 100);
    Equalita->setValue(25);
    LabelSize = new QLabel(PanelImportImg);
    LabelSize->setObjectName("LabelSize");
    LabelSrcSize = new QLabel(PanelImportImg);
    LabelSrcSize->setObjectName("LabelSrcSize");
    AImageImpF = new TAImage(PanelImportImg);
    AImageImpF->setObjectName("AImageImpF");
    AImageImpF->SetAutoSize(false);
    AImageImpF->setMinimumSize(120, 90);
    auto* importGrid = new QGridLayout(PanelImportImg);
    importGrid->addWidget(new QLabel(QStringLiteral("Importar como:"), PanelImportImg), 0, 0);
    importGrid->addWidget(RBgif, 0, 1);
    importGrid->addWidget(RBjpg, 0, 2);
    importGrid->addWidget(new QLabel(QStringLiteral("Calidad:"), PanelImportImg), 1, 0);
    importGrid->addWidget(Equalita, 1, 1);
    importGrid->addWidget(new QLabel(QStringLiteral("Del:"), PanelImportImg), 2, 0);
    importGrid->addWidget(LabelSrcSize, 2, 1);
    importGrid->addWidget(new QLabel(QStringLiteral("A:"), PanelImportImg), 3, 0);
    importGrid->addWidget(LabelSize, 3, 1);
    importGrid->addWidget(AImageImpF, 0, 3, 4, 1);
    PanelImportImg->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(KoFileComboBox1, 1);
    row->addWidget(SpeedButton5);
    ViewButtons(TSfile, row, FileListF, "SpeedButton1", "SpeedButton2", "SpeedButton3");
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QString::fromUtf8("Buscar Imágen:"), TSfile));
    search->addWidget(EditFileF, 1);
    search->addWidget(BtrovaImg);
    search->addWidget(BClipart);
    search->addWidget(BPluginImg);
    search->addWidget(BbrowseImage);
    auto* grid = new QGridLayout(TSfile);
    grid->addLayout(row, 0, 0);
    grid->addLayout(search, 1, 0);
    grid->addWidget(FileListF, 2, 0);
    grid->addWidget(AImageF, 0, 1, 3, 1);
    grid->addWidget(CBtrans, 3, 1);
    grid->addWidget(PanelImportImg, 3, 0);

    // The file-type menu: the chosen mask lists the folder again.
    PopupMenuFileType = new QMenu(FileListF);
    PopupMenuFileType->setObjectName("PopupMenuFileType");
    auto* masks = new QActionGroup(PopupMenuFileType);
    for (const char* mask : {"*.*", kDiskPictureMask, "*.gif", "*.jpg", "*.jpeg", "*.wmf"}) {
        QAction* entry = PopupMenuFileType->addAction(QString::fromLatin1(mask));
        entry->setCheckable(true);
        // The entry whose text equals the list's current mask starts ticked. This is a plain
        // string comparison, so the menu and SetMask must use the same mask constant.
        entry->setChecked(std::string(mask) == FileListF->Mask());
        masks->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, entry] {
            // The mask is read back from the entry's text. A friendlier caption such as "GIF
            // files" would therefore end up as the filter itself.
            FileListF->SetMask(ss(entry->text()));
            FileListF->Reload();
            entry->setChecked(true);
        });
    }
    FileListF->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileListF, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuFileType->popup(FileListF->viewport()->mapToGlobal(at)); });

    // Shared by every control whose change calls for a new preview. The m_busy test keeps it quiet
    // while Prepare clears the list or DiskPreview sets its own controls.
    auto preview = [this] {
        if (!m_busy)
            DiskPreview();
    };
    connect(FileListF, &QTreeWidget::itemSelectionChanged, this, preview);
    FileListF->OnDirectoryChanged = preview;
    // The two radio buttons exclude each other, so choosing JPG also toggles RBgif. One connection
    // covers both directions and avoids converting twice.
    connect(RBgif, &QRadioButton::toggled, this, preview);
    connect(Equalita, &QSpinBox::valueChanged, this, preview);
    // A preview made again for the box's own click shows the choice just made.
    connect(CBtrans, &QCheckBox::clicked, this, [this] {
        if (!m_busy)
            DiskPreview(true);
    });
    connect(SpeedButton5, &QPushButton::clicked, this, [this] { FileListF->GoUp(); });
    connect(EditFileF, &QLineEdit::returnPressed, this, &TFimmagini::DiskSearch);
    connect(BtrovaImg, &QPushButton::clicked, this, [this] { RunFindFile(1, EditFileF, &TFimmagini::DiskSearch); });
    connect(BClipart, &QPushButton::clicked, this, &TFimmagini::BClipartClick);
    connect(BPluginImg, &QPushButton::clicked, this, [this] { PluginButtonClick(BPluginImg); });
    // Browsing skips the preview and the OK button: the chosen file is registered in the book
    // straight away and the dialog closes with result 1. Cancelling the file dialog leaves
    // everything as it was.
    connect(BbrowseImage, &QPushButton::clicked, this, [this] {
        TNXHset* book = Book();
        if (!book)
            return;
        const QString start = QFileInfo(qs(book->NXHFileName())).absolutePath();
        // Qt expects the patterns separated by spaces, so "*.gif;*.jpg;" becomes "*.gif *.jpg";
        // trimming drops the space left by the last semicolon.
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), start, QStringLiteral("Imágenes (") + QString::fromLatin1(kDiskPictureMask).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed() + QStringLiteral(")"));
        if (file.isEmpty())
            return;
        ChosenObject = book->AddImageFile(ss(file));
        if (ChosenObject)
            ChosenObjects << ImmaginiValue(ChosenObject);
        done(1);
    });
    return TSfile;
}

QWidget* TFimmagini::BuildOtherBookPage()
{
    TSaltroIpertesto = new QWidget;
    TSaltroIpertesto->setObjectName("TSaltroIpertesto");
    FileListAI = new TKoFileListView(TSaltroIpertesto);
    FileListAI->setObjectName("FileListAI");
    FileListAI->SetMask("*.nxh;");
    EditFileAI = new QLineEdit(TSaltroIpertesto);
    EditFileAI->setObjectName("EditFileAI");
    EditAI = new QLineEdit(TSaltroIpertesto);
    EditAI->setObjectName("EditAI");
    BTrovaFile = DialogButton(TSaltroIpertesto, "BTrovaFile", QStringLiteral("?"),
                                QStringLiteral("Buscar hipertexto"));
    BTrovaFile->setEnabled(DialogFactories::Registered("TFTrovaFile"));
    BFileGoBack = DialogButton(TSaltroIpertesto, "BFileGoBack", QStringLiteral(".."),
                                 QStringLiteral("Directorio Previo"));
    PanelImgAI = new QWidget(TSaltroIpertesto);
    PanelImgAI->setObjectName("PanelImgAI");
    NXHListViewAI = new TNXHListView(PanelImgAI);
    NXHListViewAI->setObjectName("NXHListViewAI");
    NXHListViewAI->SetObjects(kImmaginiImageType);
    // The list stays linked to the same book object for the dialog's whole life. Opening another
    // file changes that book's content, so a Reload is enough to show the new images.
    NXHListViewAI->SetLinkedNXHset(m_bookAI.get());
    DisplayAI = new TNXHpictureDisplay(PanelImgAI);
    DisplayAI->setObjectName("DisplayAI");
    DisplayAI->setMinimumSize(160, 120);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(new QLabel(QString::fromUtf8("Buscar Imágen:"), PanelImgAI));
    imageRow->addWidget(EditAI, 1);
    ViewButtons(PanelImgAI, imageRow, NXHListViewAI, "BiconAI", "BListAI", "BreportAI");
    auto* imageGrid = new QGridLayout(PanelImgAI);
    imageGrid->addLayout(imageRow, 0, 0);
    imageGrid->addWidget(NXHListViewAI, 1, 0);
    imageGrid->addWidget(DisplayAI, 0, 1, 2, 1);
    PanelImgAI->hide();

    // The book files above, the chosen book's images below: while shown,
    // the images take half of the height the two panels share.
    PanelAI = new THalfSplitPanel(TSaltroIpertesto);
    PanelAI->setObjectName("PanelAI");
    PanelFileAI = new QWidget(PanelAI);
    PanelFileAI->setObjectName("PanelFileAI");
    // These four were created on the tab and move into the upper panel here. The element type is
    // spelled out because the pointers have different classes and a plain braced list would not
    // compile.
    for (QWidget* w : std::initializer_list<QWidget*>{FileListAI, EditFileAI, BTrovaFile, BFileGoBack})
        w->setParent(PanelFileAI);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Buscar hipertexto"), PanelFileAI));
    row->addWidget(EditFileAI, 1);
    row->addWidget(BTrovaFile);
    row->addWidget(BFileGoBack);
    ViewButtons(PanelFileAI, row, FileListAI, "BiconFAI", "BlistFAI", "BreportFAI");
    auto* fileLayout = new QVBoxLayout(PanelFileAI);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addLayout(row);
    fileLayout->addWidget(FileListAI, 1);
    PanelAI->SetPanels(PanelFileAI, PanelImgAI);
    auto* layout = new QVBoxLayout(TSaltroIpertesto);
    layout->addWidget(PanelAI, 1);

    connect(FileListAI, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_busy)
            OtherBookPreview();
    });
    connect(NXHListViewAI, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_busy)
            OtherBookImagePreview();
    });
    connect(NXHListViewAI, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    connect(BFileGoBack, &QPushButton::clicked, this, [this] { FileListAI->GoUp(); });
    connect(EditFileAI, &QLineEdit::returnPressed, this, &TFimmagini::OtherBookFileSearch);
    // Only the file name part is searched for, since the list shows image titles: typing
    // "fotos/casa" looks for "casa".
    connect(EditAI, &QLineEdit::returnPressed, this, [this] {
        FindNextListItem(NXHListViewAI, QFileInfo(EditAI->text()).fileName());
        OtherBookImagePreview();
    });
    connect(BTrovaFile, &QPushButton::clicked, this,
            [this] { RunFindFile(0, EditFileAI, &TFimmagini::OtherBookFileSearch); });
    return TSaltroIpertesto;
}

void TFimmagini::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Prepare();
    m_front->Start();
}

// Brings the dialog to its starting state on each showing, so Mode, StartFile and PreselectId have
// to be set before it is shown. Mode 1 offers the album alone, 2 the disk and other-book tabs, 3
// the disk alone starting at StartFile, and 0 and 4 all three tabs.
void TFimmagini::Prepare()
{
    // The old value is put back later instead of false, so that if a caller already held the flag,
    // it stays held. Without the flag, clearing the selections below would run previews on a
    // half-reset dialog.
    const bool old = m_busy;
    m_busy = true;
    DisplayImg->SetPicture(nullptr);
    DisplayAI->SetPicture(nullptr);
    AImageF->SetImageNameL({});
    AImageImpF->SetImageNameL({});
    FileListF->clearSelection();
    FileListAI->clearSelection();
    // Results of an earlier showing are dropped, so a cancelled dialog cannot hand them out again.
    ChosenObject = nullptr;
    ChosenObjects.clear();
    // Mode 4 allows several pictures at once. FileListAI is left out because the other-book tab
    // works with one opened book at a time.
    const auto selection = Mode == 4 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    NXHListViewImg->setSelectionMode(selection);
    NXHListViewAI->setSelectionMode(selection);
    FileListF->setSelectionMode(selection);
    TNXHset* book = Book();
    NXHListViewImg->SetLinkedNXHset(book);
    const int albumTab = PageControl1->indexOf(TSinterno);
    const int diskTab = PageControl1->indexOf(TSfile);
    const int otherTab = PageControl1->indexOf(TSaltroIpertesto);
    PageControl1->setTabVisible(albumTab, Mode != 2 && Mode != 3);
    PageControl1->setTabVisible(diskTab, Mode != 1);
    PageControl1->setTabVisible(otherTab, Mode != 1 && Mode != 3);
    m_busy = old;
    if (Mode == 1) {
        PageControl1->setCurrentIndex(albumTab);
    } else if (Mode == 2) {
        PageControl1->setCurrentIndex(diskTab);
    } else if (Mode == 3) {
        PageControl1->setCurrentIndex(diskTab);
        EditFileF->setText(qs(StartFile));
        DiskSearchFromTop();
    } else {
        // Without a fixed starting tab, the album opens if the book has at least one live image;
        // an empty or absent book leads to the disk tab.
        const bool images = book && book->LiveObjectCount(kImmaginiImageType) > 0;
        PageControl1->setCurrentIndex(images ? albumTab : diskTab);
    }
    // Modes 2 and 3 hide the album, so its list is not loaded for them. The flag covers both the
    // reload and the preselection, and a single AlbumPreview follows instead of one per change.
    if (Mode == 0 || Mode == 1 || Mode == 4) {
        m_busy = true;
        NXHListViewImg->Reload();
        // A negative id means no preselection. done() resets it to -1, so a caller that wants one
        // must set it again before each showing.
        if (PreselectId >= 0)
            NXHListViewImg->SelectObject(PreselectId);
        m_busy = old;
        AlbumPreview();
        LabelNum->setText(QString::fromUtf8("N°: ") + QString::number(NXHListViewImg->topLevelItemCount()));
    }
    // Called directly because currentChanged is not sent when the wanted tab was already current;
    // OK and the preview would then keep their earlier state.
    PageChanged();
}

void TFimmagini::PageChanged()
{
    QWidget* page = PageControl1->currentWidget();
    // OK starts off on every tab change, and the preview of the new tab switches it on if there is
    // something to take.
    BOk->setEnabled(false);
    if (page == TSinterno) {
        // Only an empty list is filled; one that already has rows keeps them together with the
        // user's selection.
        if (NXHListViewImg->topLevelItemCount() == 0)
            NXHListViewImg->Reload();
        LabelNum->setText(QString::fromUtf8("N°: ") + QString::number(NXHListViewImg->topLevelItemCount()));
        AlbumPreview();
    } else if (page == TSfile) {
        // The stored folder is applied on the first visit only, so returning to the tab keeps the
        // folder the user moved to. The flag also tells done() to save the folder, so a tab nobody
        // opened does not overwrite its option.
        if (!m_visitedDisk) {
            m_visitedDisk = true;
            const std::string folder = ReadOption("ImageFromDisk");
            if (!folder.empty() && Mode != 3)
                FileListF->SetDirectory(folder);
        }
        DiskPreview();
    } else if (page == TSaltroIpertesto) {
        if (!m_visitedAI) {
            m_visitedAI = true;
            const std::string folder = ReadOption("ImageFromAI");
            if (!folder.empty())
                FileListAI->SetDirectory(folder);
        }
        OtherBookPreview();
    }
}

void TFimmagini::AlbumPreview()
{
    TNXHoggetto* image = NXHListViewImg->SelectedObject();
    TNXHpicture* picture = image ? image->GetPicture() : nullptr;
    // An image object without picture data counts as no picture: the display is emptied and OK
    // stays off.
    if (picture && picture->Empty())
        picture = nullptr;
    DisplayImg->SetPicture(picture);
    // Prepare calls this even when another tab is in front, so OK is touched only if the album is
    // the current tab. The other previews follow the same rule.
    if (PageControl1->currentWidget() == TSinterno)
        BOk->setEnabled(picture != nullptr);
    const bool gif = picture && picture->GetKind() == TPicture::Kind::Gif;
    const bool old = m_busy;
    m_busy = true;
    CBtransI->setEnabled(gif);
    // The gif test comes first because it is false for a null picture, which keeps the IsOpaque
    // call from being reached without one.
    CBtransI->setChecked(gif && !picture->IsOpaque());
    m_busy = old;
}

void TFimmagini::DeleteConverted()
{
    if (m_converted.empty())
        return;
    QFile::remove(qs(m_converted));
    m_converted.clear();
}

// Expects AImageF to have loaded `source` already: the pixels come from there, and the path only
// supplies the name and the size label. "casa.vista.bmp" with GIF chosen asks for a temporary file
// named after "casa.vista.gif". Without a book nothing is converted.
void TFimmagini::ConvertSource(const std::string& source)
{
    TNXHset* book = Book();
    if (!book)
        return;
    platform::TWaitCursor wait;
    // The previous temporary file goes first. If saving then throws, m_converted is already empty
    // and does not point to the file of another picture.
    DeleteConverted();
    const QFileInfo info(qs(source));
    const std::string name = ss(info.completeBaseName()) + (RBgif->isChecked() ? ".gif" : ".jpg");
    const std::string target = book->UniqueTempFileName(name);
    const QImage image = AImageF->Picture().Image();
    // A bitmap's transparent colour is its bottom-left pixel.
    const QRgb transparentColour = image.isNull() ? 0 : image.pixel(0, image.height() - 1);
    std::string written;
    SaveGraphicAs(image, nullptr, RBgif->isChecked(), written, Equalita->value(), target, transparentColour,
                  CBtrans->isChecked());
    // The name is taken from what SaveGraphicAs put in `written`, not from the one asked for, so
    // the preview, the size label and the later removal all deal with the same file.
    m_converted = written;
    AImageImpF->SetImageNameL({});
    AImageImpF->SetImageNameL(written);
    LabelSize->setText(QString::number(FileSizeByName(written)));
    LabelSrcSize->setText(QString::number(FileSizeByName(source)));
}

// Shows the chosen file, converts it if its format is not kept, and decides whether OK is on. With
// keepTransparency the CBtrans tick is left as the user set it instead of being read from the
// picture.
void TFimmagini::DiskPreview(bool keepTransparency)
{
    AImageImpF->SetImageNameL({});
    CBtrans->setEnabled(false);
    const QList<QTreeWidgetItem*> selected = FileListF->selectedItems();
    const bool onDisk = PageControl1->currentWidget() == TSfile;
    // Several files get no preview and no conversion here; OK is simply on, and AcceptDisk adds
    // each file to the book by itself.
    if (selected.size() >= 2) {
        PanelImportImg->hide();
        if (onDisk)
            BOk->setEnabled(true);
        return;
    }
    std::string path = selected.size() == 1 ? FileListF->GetItemPath(selected.front()) : std::string();
    // No selection, a folder or a shortcut file is nothing that can be inserted, so both previews
    // are empty and OK is off.
    if (path.empty() || ImmaginiLowerExt(path) == "lnk" || QFileInfo(qs(path)).isDir()) {
        AImageF->SetImageNameL({});
        PanelImportImg->hide();
        if (onDisk)
            BOk->setEnabled(false);
        return;
    }
    AImageF->SetImageNameL(path);
    // A file that could not be read shows up here as an empty picture. The earlier temporary file
    // is removed too, because AcceptDisk would prefer it to the selected file.
    if (AImageF->Picture().Empty()) {
        AImageF->SetImageNameL({});
        DeleteConverted();
        PanelImportImg->hide();
        if (onDisk)
            BOk->setEnabled(false);
        return;
    }
    // Points to the picture that will really go into the book: the source itself for a kept
    // format, the converted one otherwise. A PNG turned into JPG thus disables the transparency
    // box, and one turned into GIF enables it.
    const TPicture* shown = &AImageF->Picture();
    if (ImmaginiKeptAsIs(path)) {
        PanelImportImg->hide();
        DeleteConverted();
    } else {
        try {
            ConvertSource(path);
            shown = &AImageImpF->Picture();
            PanelImportImg->show();
        } catch (const std::exception& e) {
            // OK must go off after a failed conversion: with m_converted empty, AcceptDisk would
            // take the unconverted file.
            DeleteConverted();
            AImageImpF->SetImageNameL({});
            PanelImportImg->hide();
            if (onDisk)
                BOk->setEnabled(false);
            // A picture that cannot be read stays silent; a converted file
            // that could not be written is told with its cause.
            if (dynamic_cast<const EWriteError*>(&e) || dynamic_cast<const EFCreateError*>(&e))
                ShowError(e.what());
            return;
        }
    }
    if (onDisk)
        BOk->setEnabled(true);
    const bool gif = shown->GetKind() == TPicture::Kind::Gif;
    const bool old = m_busy;
    m_busy = true;
    // Transparency applies to GIF results and quality to the others, so one of the two controls is
    // enabled at a time.
    CBtrans->setEnabled(gif);
    Equalita->setEnabled(!gif);
    if (gif && !keepTransparency) {
        // A book picture tells directly whether it is opaque; for any other kind of picture the
        // image's alpha channel decides.
        const TNXHpicture* asBook = dynamic_cast<const TNXHpicture*>(shown);
        CBtrans->setChecked(asBook ? !asBook->IsOpaque() : shown->Image().hasAlphaChannel());
    }
    m_busy = old;
}

namespace {

// A typed name with a folder: a listing of another folder starts the search
// from its top (the new listing's first entry is not skipped).
// Lists the typed name's folder and chooses the next entry that the name
// matches. `fromTop` starts the search at the first entry whatever the list
// had chosen: a file named when the dialog opens is found even when it is
// the first entry of a folder the list already showed.
void ImmaginiSearchFiles(TKoFileListView* list, const std::string& typed, bool fromTop = false)
{
    const std::string before = list->Directory();
    const bool busy = list->signalsBlocked();
    // Listing another folder changes the selection, which would start previews for entries nobody
    // chose. The earlier blocking state is restored, so a list that was already silent stays so.
    list->blockSignals(true);
    // Passes the folder part with its slash: "fotos/casa.gif" gives "fotos/", and "casa.gif" gives
    // an empty string because there is no slash.
    SearchFileList(list, typed.substr(0, typed.find_last_of('/') == std::string::npos ? 0 : typed.find_last_of('/') + 1));
    // Taking away the current item makes the search begin at the first row. When the folder stays
    // the same it is kept, so repeating a search moves on to the next match.
    if (fromTop || list->Directory() != before) {
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    list->blockSignals(busy);
    const size_t cut = typed.find_last_of('/');
    FindNextListItem(list, QString::fromStdString(cut == std::string::npos ? typed : typed.substr(cut + 1)));
}

} // namespace

// The preview is run here as well, since a search that leaves the selection unchanged sends no
// signal of its own.
void TFimmagini::DiskSearch()
{
    ImmaginiSearchFiles(FileListF, ss(EditFileF->text()));
    DiskPreview();
}

void TFimmagini::DiskSearchFromTop()
{
    ImmaginiSearchFiles(FileListF, ss(EditFileF->text()), true);
    DiskPreview();
}

void TFimmagini::OtherBookFileSearch()
{
    ImmaginiSearchFiles(FileListAI, ss(EditFileAI->text()));
    OtherBookPreview();
}

// Opens the selected book file in m_bookAI and shows its images. m_loadedAI holds the path of the
// book now loaded and is empty when there is none; the image panel and its preview go by it.
void TFimmagini::OtherBookPreview()
{
    const QList<QTreeWidgetItem*> selected = FileListAI->selectedItems();
    const std::string path = selected.isEmpty() ? std::string() : FileListAI->GetItemPath(selected.front());
    if (!path.empty())
        EditFileAI->setText(qs(path));
    const bool book = !path.empty() && QFileInfo(qs(path)).isFile()
        && QFileInfo(qs(path)).suffix().toUpper() == QLatin1String("NXH");
    if (book) {
        // The same file is not read again, so coming back to this tab keeps the loaded book and
        // its image list. The path is recorded only after a successful load, so a file that fails
        // leaves the image panel hidden.
        if (path != m_loadedAI) {
            m_loadedAI.clear();
            if (m_bookAI->SetNXHFileName(path))
                m_loadedAI = path;
            NXHListViewAI->Reload();
        }
    } else if (!path.empty() || m_loadedAI.empty()) {
        // Reached when a folder or another kind of file is selected, or when no book is loaded. If
        // the selection is merely empty while a book is loaded, neither branch runs and its images
        // stay.
        m_loadedAI.clear();
        m_bookAI->NewBook();
        NXHListViewAI->clear();
    }
    PanelImgAI->setVisible(!m_loadedAI.empty());
    OtherBookImagePreview();
}

void TFimmagini::OtherBookImagePreview()
{
    TNXHoggetto* image = m_loadedAI.empty() ? nullptr : NXHListViewAI->SelectedObject();
    TNXHpicture* picture = image ? image->GetPicture() : nullptr;
    if (picture && picture->Empty())
        picture = nullptr;
    DisplayAI->SetPicture(picture);
    if (PageControl1->currentWidget() == TSaltroIpertesto)
        BOk->setEnabled(picture != nullptr);
}

// Runs the file finder and then acts as if the found path had been typed into `target` and
// searched for. `kind` is handed to the finder: the disk tab passes 1 for pictures, the other-book
// tab 0 for books. A cancelled finder changes nothing.
void TFimmagini::RunFindFile(int kind, QLineEdit* target, void (TFimmagini::*search)())
{
    std::unique_ptr<QDialog> find = DialogFactories::Create("TFTrovaFile", this, m_view);
    if (!find)
        return;
    find->setProperty("FileKind", kind);
    if (find->exec() != QDialog::Accepted)
        return;
    target->setText(find->property("FoundFile").toString());
    (this->*search)();
}

void TFimmagini::BClipartClick()
{
    if (!m_clipartFolder.empty()) {
        FileListF->SetDirectory(m_clipartFolder);
        return;
    }
    // Without a download address there is nothing to offer.
    if (!*kImmaginiClipartAddress)
        return;
    if (AskYesNo("Imágines \"Clip Art\" no encontradas. ¿Qioere qie se las baje?") == idYes)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kImmaginiClipartAddress)));
}

void TFimmagini::keyPressEvent(QKeyEvent* event)
{
    // Only Shift, Ctrl and Alt are tested, so a key pressed with another modifier, such as the
    // keypad one, still counts as plain.
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (plain && (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5)) {
        QWidget* page = PageControl1->currentWidget();
        // F3 and F5 repeat the search of the current tab. The other-book tab has two search boxes:
        // the book files are searched if their box has the focus, the images otherwise.
        if (page == TSinterno) {
            FindNextListItem(NXHListViewImg, Edit1->text());
            AlbumPreview();
        } else if (page == TSfile) {
            DiskSearch();
        } else if (EditFileAI->hasFocus()) {
            OtherBookFileSearch();
        } else {
            FindNextListItem(NXHListViewAI, QFileInfo(EditAI->text()).fileName());
            OtherBookImagePreview();
        }
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in a search box searches; the box's own handler ran.
        QWidget* focus = focusWidget();
        if (focus == Edit1 || focus == EditFileF || focus == EditFileAI || focus == EditAI)
            return;
    }
    QDialog::keyPressEvent(event);
}

// In mode 4 the object is also added to the list of results; a null object still overwrites
// ChosenObject but is not added.
void TFimmagini::Choose(TNXHoggetto* object)
{
    ChosenObject = object;
    if (Mode == 4 && object)
        ChosenObjects << ImmaginiValue(object);
}

void TFimmagini::AcceptAlbum()
{
    if (Mode == 4) {
        std::vector<TNXHoggetto*> selected;
        NXHListViewImg->GetSelectedObjects(selected);
        for (TNXHoggetto* image : selected)
            if (image)
                ChosenObjects << ImmaginiValue(image);
        // With several images, ChosenObject is the last one the list reported, and ChosenObjects
        // holds them all.
        ChosenObject = selected.empty() ? nullptr : selected.back();
        return;
    }
    ChosenObject = NXHListViewImg->SelectedObject();
    // The box is written into the image's own record, -1 for transparent and -2 for opaque. The
    // mode 4 path above leaves the transparency of the images as it is.
    if (ChosenObject)
        ChosenObject->Rec().Set(RecImage::Transparency, CBtransI->isChecked() ? -1 : -2);
}

void TFimmagini::AcceptDisk()
{
    TNXHset* book = Book();
    if (!book)
        return;
    const QList<QTreeWidgetItem*> selected = FileListF->selectedItems();
    if (selected.size() <= 1) {
        // A converted file goes before the selected one, because it is what the preview showed and
        // is in a format the book keeps. For a GIF or JPG there is no converted file, and the
        // selected path is used.
        const std::string file = !m_converted.empty()
            ? m_converted
            : (selected.isEmpty() ? std::string() : FileListF->GetItemPath(selected.front()));
        if (file.empty())
            return;
        const TPicture& source = AImageF->Picture();
        // Width and height are those of the source picture, also when the file taken in is the
        // converted one.
        TNXHset::TImportResult made =
            book->CreateImageObject(file, CBtrans->isChecked(), source.Width(), source.Height());
        // The import gives either a new object or one the book already has. release() hands over a
        // new one, so the dialog does not free it on leaving this method.
        Choose(made.made ? made.made.release() : made.existing);
        return;
    }
    // Several files: each goes into the book as a registered image.
    for (QTreeWidgetItem* item : selected) {
        const std::string path = FileListF->GetItemPath(item);
        TNXHoggetto* image = path.empty() ? nullptr : book->AddImageFile(path);
        // After the loop ChosenObject is the result for the last file and may be null;
        // ChosenObjects has just the files that gave an image.
        ChosenObject = image;
        if (image)
            ChosenObjects << ImmaginiValue(image);
    }
}

// Has to run before done(), which empties m_bookAI and with it the source images. Each selected
// image is brought into the target book, so the results belong there and not to the private book.
void TFimmagini::AcceptOtherBook()
{
    TNXHset* book = Book();
    if (!book || m_loadedAI.empty())
        return;
    std::vector<TNXHoggetto*> selected;
    NXHListViewAI->GetSelectedObjects(selected);
    for (TNXHoggetto* source : selected) {
        if (!source)
            continue;
        // An equal image already in the book is answered instead of a copy.
        TNXHset::TImportResult copy = book->ImportImage(*source);
        TNXHoggetto* image = copy.made ? copy.made.release() : copy.existing;
        if (Mode == 4) {
            if (image)
                ChosenObjects << ImmaginiValue(image);
            ChosenObject = image;
        } else {
            ChosenObject = image;
            // Outside mode 4 a single picture is wanted, so the loop ends after the first source
            // object that is not null.
            break;
        }
    }
}

void TFimmagini::BOkClick()
{
    // In a search box, OK searches and the dialog stays open.
    QWidget* focus = focusWidget();
    if (focus == Edit1) {
        FindNextListItem(NXHListViewImg, Edit1->text());
        AlbumPreview();
        return;
    }
    if (focus == EditFileF) {
        DiskSearch();
        return;
    }
    if (focus == EditFileAI) {
        OtherBookFileSearch();
        return;
    }
    if (focus == EditAI) {
        FindNextListItem(NXHListViewAI, QFileInfo(EditAI->text()).fileName());
        OtherBookImagePreview();
        return;
    }
    // Old results are cleared before the accept method runs. That method may return without
    // finding anything, and the dialog still closes with 1, so the caller has to check
    // ChosenObject for null.
    ChosenObject = nullptr;
    ChosenObjects.clear();
    QWidget* page = PageControl1->currentWidget();
    if (page == TSinterno)
        AcceptAlbum();
    else if (page == TSfile)
        AcceptDisk();
    else
        AcceptOtherBook();
    done(1);
}

// OK, Cancel and Escape all pass through here, so the cleanup below runs for each of them.
void TFimmagini::done(int result)
{
    // If an image title is being edited, the first attempt to close only ends that edit and the
    // dialog stays open.
    if (m_editing) {
        NXHListViewImg->CancelLabelEdit(true);
        return;
    }
    if (m_visitedDisk)
        WriteOption("ImageFromDisk", FileListF->Directory());
    if (m_visitedAI)
        WriteOption("ImageFromAI", FileListAI->Directory());
    m_front->Stop();
    // The displays were given pictures belonging to objects of the two books, so they are emptied
    // before the lists are cleared and NewBook discards the other book's content.
    DisplayImg->SetPicture(nullptr);
    DisplayAI->SetPicture(nullptr);
    NXHListViewImg->clear();
    NXHListViewAI->clear();
    AImageImpF->SetImageNameL({});
    DeleteConverted();
    PreselectId = -1;
    // Must be cleared together with the book: with the old path left here, choosing the same file
    // on the next showing would count as already loaded and show no images.
    m_loadedAI.clear();
    m_bookAI->NewBook();
    QDialog::done(result);
}

// Leads to the plug-in web page when the main window offers no plug-in menu.
void TFimmagini::PluginButtonClick(QPushButton* button)
{
    // With plug-ins the button only drops its menu down.
    if (button && !button->menu())
        CarryOut(DecidePlainLink(PluginWebPage(), std::string()));
}

void TFimmagini::RunObjectPlugin(int tag)
{
    // The list holds two entries per plug-in, the program and then its parameters. Tag 1 uses
    // entries 2 and 3, so the list must have at least four; a tag beyond the end is ignored.
    const std::vector<std::string> list = DialogHost().ObjectPluginList();
    if (tag < 0 || static_cast<size_t>(2 * tag + 1) >= list.size())
        return;
    TNXHbox* box = nullptr;
    if (m_view) {
        // The plug-in gets the text look of the selected text box, or of the page's main text box
        // when something else, or nothing, is selected.
        box = dynamic_cast<TNXHbox*>(m_view->SelectedControl());
        if (!box)
            box = m_view->GetMainTextBox();
    }
    TPluginTextLook look = PluginLookOf(box);
    look.text = kImmaginiPluginText;
    std::unique_ptr<QDialog> run = DialogFactories::Create(kImmaginiPluginDialog, this, m_view);
    if (!run)
        return;
    // Each argument stays a separate string, so one that contains spaces is not split again.
    QStringList arguments;
    for (const std::string& a : PluginArguments(list[2 * tag + 1], PluginTextSwitches(look)))
        arguments << qs(a);
    run->setProperty("RunKind", 4);
    run->setProperty("PluginProgram", qs(list[2 * tag]));
    run->setProperty("PluginParameters", arguments);
    if (run->exec() != QDialog::Accepted)
        return;
    // The result is read before the reset, because the property goes away with the plug-in dialog.
    auto* image = static_cast<TNXHoggetto*>(run->property("ResultImage").value<void*>());
    run.reset();
    // This dialog stays open: the new picture is shown selected in the album, and the user still
    // confirms it with OK. The reload and selection run under m_busy so that one AlbumPreview at
    // the end is enough.
    PageControl1->setCurrentWidget(TSinterno);
    const bool old = m_busy;
    m_busy = true;
    NXHListViewImg->Reload();
    if (image)
        NXHListViewImg->SelectObject(image->GetId());
    m_busy = old;
    LabelNum->setText(QString::fromUtf8("N°: ") + QString::number(NXHListViewImg->topLevelItemCount()));
    AlbumPreview();
}
