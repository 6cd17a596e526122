/*
 * Implements the application-modal import dialog: the user picks a format, gathers files from a
 * folder list, by drag and drop or by following links, sets options, and a TImportRun converts the
 * files through the TImportHost. m_formatCode drives the form: it selects the settings section,
 * the file mask, the tabs shown and the branch taken in RunImport, so settings must be saved
 * before it changes. m_updating marks changes made by code rather than by the user, and m_running
 * blocks closing while an import works. The last part adapts the page view to the host interface
 * and registers the dialog factory.
 */
#include "convert/u3impF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/u3expF.h"
#include "convert/uImportHost.h"
#include "convert/uImportRun.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uOfficeConvert.h"
#include "foundation/DialogsNew.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/QtText.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using tome::text::qs;
using tome::text::ss;

namespace {

constexpr const char* kImpNoFile = "Es necesario escoger por lo menos un archivo";
constexpr const char* kImpReloadQuestion = "¿Debo volver a cargar la lista? Esto tomará unos segundos.";
constexpr const char* kImpPanelText =
    "El program ha detectado que la página-destino del salto corriente no está disponible en el hipertexto "
    "corriente: escoger Importar para insertar la página, cancelar para no hacer nada (por ejemplo talvez quiera "
    "modificar el enlace manualmente mediante el menú \"Insertar\")";
// DropFiles tests only the first dropped file against this list. The entries are lower-case and
// keep their dot, because ImpExtension returns extensions in that form.
constexpr const char* kImpDropped[] = {".txt", ".ini", ".asc", ".rtf", ".pas", ".c", ".cpp", ".doc", ".wri"};

// Holds the replacement for exec(), empty until SetRunner assigns through the returned reference.
// A function-local static is constructed on first use, so it does not depend on the order in which
// other globals are initialized.
std::function<int(TFimp&)>& ImpRunner()
{
    static std::function<int(TFimp&)> runner;
    return runner;
}

// The folder name is appended without a separator, so this relies on the user data folder ending
// in one. ShowFormat creates the folder when it has to fall back on it.
std::string ImpDefaultFolder() { return platform::userDataFolder() + "_tmp_import/"; }

// The extension with its dot, lower-cased; the rest of the path as it is.
std::string ImpExtension(const std::string& fileName)
{
    // suffix() is the text after the last dot: "Notes.old.RTF" gives ".rtf". A name without an
    // extension gives an empty string, which callers must treat as "no format".
    const QString suffix = QFileInfo(qs(fileName)).suffix();
    return suffix.isEmpty() ? std::string() : "." + tome::text::asciiLower(ss(suffix));
}

// Reads a stored flag. A missing value or text that is not a number yields the fallback, and any
// number but zero counts as true: "0" is false, "2" is true, "yes" is the fallback.
bool ImpFlag(const std::string& section, const std::string& name, bool fallback)
{
    const std::string v = ReadSetting(section, name);
    if (v.empty())
        return fallback;
    bool ok = false;
    const int n = qs(v).trimmed().toInt(&ok);
    return ok ? n != 0 : fallback;
}

// Needs no test for a missing setting, because converting empty text fails and leads to the
// fallback. The range is not checked here; that is left to the control which receives the number.
int ImpNumber(const std::string& section, const std::string& name, int fallback)
{
    bool ok = false;
    const int n = qs(ReadSetting(section, name)).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QPushButton* ImpButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and a focused one
    // would then take Enter. Turning this off leaves BOk, marked with setDefault, as the button
    // Enter presses.
    b->setAutoDefault(false);
    return b;
}

QToolButton* ImpToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QCheckBox* ImpCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QSpinBox* ImpSpin(QWidget* parent, const char* name, int low, int high)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    return s;
}

// Builds a flat, one-column list. Root decoration is off because no row has children, and extended
// selection lets ImpRemoveSelected take out several rows at once.
QTreeWidget* ImpList(QWidget* parent, const char* name, const QString& column)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setHeaderLabels({column});
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setRootIsDecorated(false);
    l->header()->resizeSection(0, 300);
    return l;
}

void ImpRemoveSelected(QTreeWidget* list)
{
    list->setUpdatesEnabled(false);
    // Deleting a QTreeWidgetItem also detaches it from its tree. selectedItems() returns a
    // separate list of pointers, so the shrinking tree does not disturb the loop.
    qDeleteAll(list->selectedItems());
    list->setUpdatesEnabled(true);
}

} // namespace

// The table of formats. The code, not the position, identifies a format: it is the combo box item
// data and part of the settings section name, so changing one loses the settings stored under it.
// The vector order is the display order and also the search order in AddFile. Each pattern must
// end in ";", because lookups search for the extension plus ";": ".c;" is found in "*.c;" but not
// in "*.cpp;".
const std::vector<TImportFormat>& ImportFormats()
{
    // CurrentFormat hands out pointers into this vector, which stay valid because it is static and
    // never modified.
    static const std::vector<TImportFormat> formats = {
        {0, "HTML", "*.htm;", "*.htm;*.html;", false},
        {1, "RTF (Word, Word Perfect, Publisher, ...): más páginas", "*.rtf;", "*.rtf;", false},
        {2, "RTF (Word, Word Perfect, Publisher, ...): una página por archivo", "*.rtf;", "*.rtf;", false},
        {3, "RTF fuente de ayuda WinHelp", "*.rtf;", "*.rtf;", false},
        {4, "ASCII (Block note,...)", "*.txt;*.asc;*.pas;*.c;*.cpp;*.ini;*.h;*.inc;*.dpr;",
         "*.txt;*.asc;*.pas;*.c;*.cpp;*.ini;*.h;*.inc;*.dpr;", false},
        {7, "Hipertexto xText", "*.txt;*.asc;", "*.txt;*.asc;", false},
        {5, ".Doc (Word): más páginas", "*.doc;*.wri;*.rtf;*.mcw;*.wpd;*.wps;", "*.doc;*.wri;*.rtf;*.mcw;*.wpd;*.wps;",
         true},
        {6, ".Doc (Word): una página por archivo", "*.doc;*.wri;*.rtf;*.mcw;*.wpd;*.wps;",
         "*.doc;*.wri;*.rtf;*.mcw;*.wpd;*.wps;", true},
    };
    return formats;
}

// Builds the controls first, then connects them, and loads the settings of the starting format
// last, because ShowFormat writes to nearly all of the controls. The host is moved in before the
// body runs, since FillFormatList asks it for the office converter.
TFimp::TFimp(QWidget* parent, std::unique_ptr<TImportHost> host) : QDialog(parent), m_host(std::move(host))
{
    setObjectName("Fimp");
    setWindowTitle(QStringLiteral("Importar"));
    setMinimumSize(560, 460);
    setAcceptDrops(true);
    // Also when it is shown to run an import at once: while it imports no
    // other window takes input.
    setWindowModality(Qt::ApplicationModal);
    // Stays set until the end of the constructor. Meanwhile CBformatoClick returns at once, and
    // folder changes in the file list do not overwrite Edit1.
    m_updating = true;

    auto* top = new QVBoxLayout(this);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("Escoger un formato:"), this));
    CBformato = new QComboBox(this);
    CBformato->setObjectName("CBformato");
    formatRow->addWidget(CBformato, 1);
    SpeedButton5 = ImpToolButton(this, "SpeedButton5", QStringLiteral("@"), QStringLiteral("Recargar"));
    formatRow->addWidget(SpeedButton5);
    top->addLayout(formatRow);
    PanelImp = new QLabel(QString::fromUtf8(kImpPanelText), this);
    PanelImp->setObjectName("PanelImp");
    PanelImp->setWordWrap(true);
    PanelImp->hide();
    top->addWidget(PanelImp);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    top->addWidget(PageControl1, 1);

    // What to import.
    TSpath = new QWidget;
    TSpath->setObjectName("TSpath");
    auto* pathLayout = new QVBoxLayout(TSpath);
    pathLayout->addWidget(new QLabel(QStringLiteral("Elegir uno o más archivos para importar:"), TSpath));
    auto* mainRow = new QHBoxLayout;
    Lmain1 = new QLabel(QStringLiteral("Archivo principal:"), TSpath);
    Lmain1->setObjectName("Lmain1");
    Lmain = new QLabel(QStringLiteral("(...)"), TSpath);
    Lmain->setObjectName("Lmain");
    mainRow->addWidget(Lmain1);
    mainRow->addWidget(Lmain, 1);
    pathLayout->addLayout(mainRow);
    PageControl2 = new QTabWidget(TSpath);
    PageControl2->setObjectName("PageControl2");
    pathLayout->addWidget(PageControl2, 1);

    // Tab pages are created without a parent. addTab reparents them, so the tab widget owns and
    // destroys them.
    TSnormalPath = new QWidget;
    TSnormalPath->setObjectName("TSnormalPath");
    auto* normal = new QGridLayout(TSnormalPath);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Directory:"), TSnormalPath));
    Edit1 = new QLineEdit(TSnormalPath);
    Edit1->setObjectName("Edit1");
    folderRow->addWidget(Edit1, 1);
    BCerca = ImpButton(TSnormalPath, "BCerca", QStringLiteral("Buscar"));
    folderRow->addWidget(BCerca);
    normal->addLayout(folderRow, 0, 0, 1, 3);
    auto* browseRow = new QHBoxLayout;
    Bnuovacart = ImpButton(TSnormalPath, "Bnuovacart", QStringLiteral("Carpeta Nueva"));
    SpeedButton12 = ImpToolButton(TSnormalPath, "SpeedButton12", QStringLiteral(".."), QStringLiteral("Directorio Previo"));
    ToolbarButton972 = ImpToolButton(TSnormalPath, "ToolbarButton972", QStringLiteral("@"), QStringLiteral("Recargar"));
    BSfileexpl = ImpToolButton(TSnormalPath, "BSfileexpl", QStringLiteral("..."), QStringLiteral("Abrir la carpeta"));
    browseRow->addWidget(Bnuovacart);
    browseRow->addWidget(SpeedButton12);
    browseRow->addWidget(ToolbarButton972);
    browseRow->addWidget(BSfileexpl);
    browseRow->addStretch();
    normal->addLayout(browseRow, 1, 0, 1, 3);
    KoFileListView1 = new TKoFileListView(TSnormalPath);
    KoFileListView1->setObjectName("KoFileListView1");
    KoFileListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    KoFileListView1->setDragEnabled(true);
    normal->addWidget(KoFileListView1, 2, 0);
    auto* moveButtons = new QVBoxLayout;
    BAggiungiFile = ImpButton(TSnormalPath, "BAggiungiFile", QStringLiteral(">"));
    BcancFil = ImpButton(TSnormalPath, "BcancFil", QStringLiteral("<"));
    moveButtons->addStretch();
    moveButtons->addWidget(BAggiungiFile);
    moveButtons->addWidget(BcancFil);
    moveButtons->addStretch();
    normal->addLayout(moveButtons, 2, 1);
    FilesScelti = ImpList(TSnormalPath, "FilesScelti", QStringLiteral("Nombre"));
    FilesScelti->setAcceptDrops(true);
    FilesScelti->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, key presses at the view itself.
    // eventFilter needs both, so the filter is installed on each.
    FilesScelti->viewport()->installEventFilter(this);
    FilesScelti->installEventFilter(this);
    normal->addWidget(FilesScelti, 2, 2);
    PageControl2->addTab(TSnormalPath, QStringLiteral("Ruta"));

    TSrecur = new QWidget;
    TSrecur->setObjectName("TSrecur");
    auto* recur = new QVBoxLayout(TSrecur);
    auto* rootRow = new QHBoxLayout;
    Eroot = new QLineEdit(TSrecur);
    Eroot->setObjectName("Eroot");
    SpeedButton4 = ImpToolButton(TSrecur, "SpeedButton4", QStringLiteral("..."), QStringLiteral("Navegar"));
    rootRow->addWidget(Eroot, 1);
    rootRow->addWidget(SpeedButton4);
    recur->addLayout(rootRow);
    auto* depthRow = new QHBoxLayout;
    depthRow->addWidget(new QLabel(QStringLiteral("Chequear #"), TSrecur));
    ELivelli = ImpSpin(TSrecur, "ELivelli", 0, 200);
    // Each new dialog starts at two levels; SaveFormatSettings does not store this value.
    ELivelli->setValue(2);
    depthRow->addWidget(ELivelli);
    depthRow->addWidget(new QLabel(
        QStringLiteral("niveles, desde la página del comienzo (usar \"Lista de tareas\" para actualizar)."), TSrecur), 1);
    recur->addLayout(depthRow);
    auto* listRow = new QHBoxLayout;
    BDetLista = ImpButton(TSrecur, "BDetLista", QStringLiteral("Lista de tareas"));
    listRow->addWidget(BDetLista);
    listRow->addWidget(new QLabel(QStringLiteral("Páginas para importar:"), TSrecur));
    LabNum = new QLabel(TSrecur);
    LabNum->setObjectName("LabNum");
    listRow->addWidget(LabNum);
    listRow->addStretch();
    BLevaPag = ImpButton(TSrecur, "BLevaPag", QStringLiteral("Quitar"));
    listRow->addWidget(BLevaPag);
    recur->addLayout(listRow);
    LVpages = ImpList(TSrecur, "LVpages", QStringLiteral("Archivo"));
    LVpages->installEventFilter(this);
    recur->addWidget(LVpages, 1);
    PageControl2->addTab(TSrecur, QStringLiteral("Importación Automática, mediante enlaces"));
    PageControl1->addTab(TSpath, QStringLiteral("Ruta"));

    // Options of the format and the background of the new pages.
    TSopzioni = new QWidget;
    TSopzioni->setObjectName("TSopzioni");
    auto* options = new QGridLayout(TSopzioni);
    Cbgif = ImpCheck(TSopzioni, "Cbgif", QStringLiteral("Convertir todas las imágenes importadas en GIF"));
    CBsummary = ImpCheck(TSopzioni, "CBsummary",
                         QStringLiteral("usar encabezamientos RTF para ordenar y cortar las páginas"));
    CBskipTable = ImpCheck(TSopzioni, "CBskipTable", QStringLiteral("Importar HTML: ignorar tablas"));
    CBkeepScripts = ImpCheck(TSopzioni, "CBkeepScripts", QStringLiteral("Importar HTML: conservar los scripts"));
    // The range also guards stored numbers, since QSpinBox clamps what ShowFormat sets: a saved
    // 1000 shows as 300, a saved 2 as 6.
    ENumParPerPag = ImpSpin(TSopzioni, "ENumParPerPag", 6, 300);
    Etit = ImpSpin(TSopzioni, "Etit", 1, 15);
    CBsfondo = ImpCheck(TSopzioni, "CBsfondo", QStringLiteral("Usar imágen como fondo"));
    BVisImmagine = ImpToolButton(TSopzioni, "BVisImmagine", QStringLiteral("..."), QStringLiteral("Imágen de fondo"));
    // Choosing a picture goes through the insert-picture dialog.
    BVisImmagine->setEnabled(DialogFactories::Registered("TFimmagini"));
    SColSfondo2 = new QLabel(TSopzioni);
    SColSfondo2->setObjectName("SColSfondo2");
    SColSfondo2->setFixedSize(24, 18);
    SColSfondo2->setAutoFillBackground(true);
    BcoloreSfondo = ImpToolButton(TSopzioni, "BcoloreSfondo", QStringLiteral("..."), QStringLiteral("Color de fondo"));
    options->addWidget(Cbgif, 0, 0, 1, 3);
    options->addWidget(CBsummary, 1, 0, 1, 3);
    options->addWidget(CBskipTable, 2, 0, 1, 3);
    options->addWidget(CBkeepScripts, 3, 0, 1, 3);
    options->addWidget(new QLabel(QStringLiteral("Límite de párrafos por página:"), TSopzioni), 4, 0);
    options->addWidget(ENumParPerPag, 4, 1);
    options->addWidget(new QLabel(QStringLiteral("ignorar encabezamientos con level > from:"), TSopzioni), 5, 0);
    options->addWidget(Etit, 5, 1);
    options->addWidget(CBsfondo, 6, 0);
    options->addWidget(BVisImmagine, 6, 1);
    options->addWidget(SColSfondo2, 7, 0);
    options->addWidget(BcoloreSfondo, 7, 1);
    options->setRowStretch(8, 1);
    PageControl1->addTab(TSopzioni, QStringLiteral("Opciones"));

    auto* bottom = new QHBoxLayout;
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName("LabelStatus");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    BAnnulla = ImpButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    BOk = ImpButton(this, "BOk", QStringLiteral("&Importar"));
    BOk->setDefault(true);
    bottom->addWidget(LabelStatus, 1);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(BAnnulla);
    bottom->addWidget(BOk);
    top->addLayout(bottom);

    m_placement = new TFormPlacement(this, "TFimp");
    m_frontTimer = std::make_unique<TFrontTimer>(*this, 600);
    // White. This has to follow the creation of SColSfondo2, because SetBackColor paints that
    // swatch.
    SetBackColor(0xFFFFFF);

    // activated fires only when the user picks an entry, not on setCurrentIndex, so FillFormatList
    // and SetFormat can move the selection without coming back through CBformatoClick.
    connect(CBformato, &QComboBox::activated, this, [this] { CBformatoClick(); });
    // An import that fails is reported here: it never crosses the event loop.
    connect(BOk, &QPushButton::clicked, this, [this] {
        try {
            BOkClick();
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    });
    // BAnnulla stays enabled during an import, but reject() ends in done(), which ignores the
    // request while m_running is set.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(BCerca, &QPushButton::clicked, this, [this] { ShowFolder(ss(Edit1->text())); });
    Edit1->installEventFilter(this); // Enter lists the folder typed there
    connect(Bnuovacart, &QPushButton::clicked, this, [this] {
        std::string made;
        KoFileListView1->NewFolder("Carpeta nueva", made);
    });
    connect(ToolbarButton972, &QToolButton::clicked, this, [this] { KoFileListView1->Reload(); });
    connect(SpeedButton12, &QToolButton::clicked, this, [this] { KoFileListView1->GoUp(); });
    connect(BSfileexpl, &QToolButton::clicked, this, [this] {
        if (!KoFileListView1->Directory().empty())
            m_host->OpenDocument(KoFileListView1->Directory());
    });
    connect(BAggiungiFile, &QPushButton::clicked, this, [this] { BAggiungiFileClick(); });
    connect(BcancFil, &QPushButton::clicked, this, [this] { BcancFilClick(); });
    connect(BDetLista, &QPushButton::clicked, this, [this] { BDetListaClick(); });
    connect(BLevaPag, &QPushButton::clicked, this, [this] { ImpRemoveSelected(LVpages); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        TKoOpenDialog open(this);
        open.OwnerControl = this;
        open.SetFilter("Html archivos (*.htm;*.html)|*.htm;*.html;|Todos los archivos (*.*)|*.*;");
        // absolutePath() drops the last path component, so the dialog opens in the folder of the
        // start page: "/a/b/index.htm" gives "/a/b".
        open.SetInitialDir(ss(QFileInfo(Eroot->text()).absolutePath()));
        if (open.Execute()) {
            Eroot->setText(qs(open.FileName()));
            Lmain->setText(Eroot->text());
        }
    });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] {
        if (PageControl2->currentWidget() == TSrecur) {
            // An empty start page is seeded with the folder being browsed. The slash at the end
            // matters to the Navegar button: absolutePath() of "/a/b/" is "/a/b", but that of
            // "/a/b" would be "/a".
            if (Eroot->text().isEmpty())
                Eroot->setText(qs(platform::withSlash(KoFileListView1->Directory())));
            Lmain->setText(Eroot->text());
        } else {
            UpdateMainLabels();
        }
    });
    connect(BVisImmagine, &QToolButton::clicked, this, &TFimp::ChooseBackground);
    // Unticking only forgets the pointer; a picture owned by m_looseBackground stays there.
    // Ticking the box again does not bring the picture back, it has to be chosen anew.
    connect(CBsfondo, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_background = nullptr;
    });
    connect(BcoloreSfondo, &QToolButton::clicked, this, [this] {
        // Unpacks the stored colour, which keeps red in the lowest byte, into the order QColor
        // expects. The assignment below packs it the same way round.
        const QColor start = QColor::fromRgb(m_backColor & 0xFF, (m_backColor >> 8) & 0xFF, (m_backColor >> 16) & 0xFF);
        const QColor chosen = QColorDialog::getColor(start, this);
        // A cancelled colour dialog returns an invalid colour, and the current background colour
        // then stays.
        if (chosen.isValid())
            SetBackColor(static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
                         (static_cast<uint32_t>(chosen.blue()) << 16));
    });
    // Browsing by the user is copied to Edit1, whose text SaveFormatSettings stores as the folder
    // of the format. ShowFolder sets m_updating around its own changes, so showing the folder of
    // an added file leaves the typed path alone.
    KoFileListView1->OnDirectoryChanged = [this] {
        if (!m_updating)
            Edit1->setText(qs(KoFileListView1->Directory()));
    };
    KoFileListView1->OnDblClick = [this] { BAggiungiFileClick(); };

    // Code 1 needs no office program, so FillFormatList is sure to list it. It must be set before
    // the next two calls: one selects it in the combo box, the other reads its settings section.
    m_formatCode = 1;
    FillFormatList();
    ShowFormat();
    PageControl1->setCurrentWidget(TSpath);
    PageControl2->setCurrentWidget(TSnormalPath);
    UpdateMainLabels();
    m_updating = false;
}

// Saves the options however the dialog ended, cancelled or not. The child widgets are still alive
// here, because Qt deletes them in the base class destructor after this body. Nothing may be
// thrown out of a destructor, as that would end the program.
TFimp::~TFimp()
{
    try {
        SaveFormatSettings();
    } catch (...) {
        // Settings that cannot be written are not worth a second error.
    }
}

// Looks the code up in the full table, including office formats that the combo box may leave out.
// Returns null for an unknown code, so callers test the result.
const TImportFormat* TFimp::CurrentFormat() const
{
    for (const TImportFormat& f : ImportFormats())
        if (f.Code == m_formatCode)
            return &f;
    return nullptr;
}

// Gives every format its own folder and options: code 3 uses the section "imp\3".
std::string TFimp::SettingsSection() const { return "imp\\" + std::to_string(m_formatCode); }

// Takes the colour with red in the low byte, green next and blue above: red 255, green 128, blue 0
// is 0x0080FF. Bits above the 24 used are masked off, which is why blue needs no mask of its own
// below.
void TFimp::SetBackColor(uint32_t rgb)
{
    m_backColor = rgb & 0xFFFFFF;
    QPalette p = SColSfondo2->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(m_backColor & 0xFF, (m_backColor >> 8) & 0xFF, m_backColor >> 16));
    SColSfondo2->setPalette(p);
}

// Rebuilds the combo box, leaving out office formats while no converter is available. The selected
// format can vanish that way: with code 5 current and the converter gone, findData returns -1 and
// the form goes back to code 1. Positions and codes differ, code 7 sits at index 5, so the code
// travels as item data.
void TFimp::FillFormatList()
{
    const bool office = m_host->OfficeConverter().Available();
    // The earlier value is put back at the end instead of false, because the constructor calls
    // this with the flag already set and needs it to stay so.
    const bool was = m_updating;
    m_updating = true;
    CBformato->clear();
    for (const TImportFormat& f : ImportFormats())
        if (!f.Office || office)
            CBformato->addItem(QString::fromUtf8(f.Caption), f.Code);
    int at = CBformato->findData(m_formatCode);
    if (at < 0) {
        m_formatCode = 1;
        at = CBformato->findData(m_formatCode);
    }
    CBformato->setCurrentIndex(at);
    m_updating = was;
}

// Switches the format from code. A code that is not in the combo box, such as an office format
// without a converter, is ignored, and so is the current one.
void TFimp::SetFormat(int code)
{
    const int at = CBformato->findData(code);
    if (at < 0 || code == m_formatCode)
        return;
    // Must come before m_formatCode changes: the section name is derived from it, and the controls
    // still show the options of the old format.
    SaveFormatSettings();
    m_formatCode = code;
    // Must precede ShowFormat, because UpdateMainLabels reads the code from the combo box and not
    // from m_formatCode.
    CBformato->setCurrentIndex(at);
    ShowFormat();
}

// Loads the options of the current format into the controls, with a default for each setting that
// is missing or unreadable. It does not save what the controls held before, so callers switching
// formats call SaveFormatSettings first.
void TFimp::ShowFormat()
{
    const std::string section = SettingsSection();
    const bool was = m_updating;
    m_updating = true;
    std::string folder = ReadSetting(section, "impPathInWindow");
    // The list shows the folder the field shows: a folder that is gone
    // gives way to the default one, which is made when missing.
    if (folder.empty() || !QFileInfo(qs(folder)).isDir()) {
        folder = ImpDefaultFolder();
        QDir().mkpath(qs(folder));
    }
    Edit1->setText(qs(folder));
    Cbgif->setChecked(ImpFlag(section, "allToGif", false));
    CBsummary->setChecked(ImpFlag(section, "summary2", true));
    CBskipTable->setChecked(ImpFlag(section, "skiptable", false));
    CBkeepScripts->setChecked(ImpFlag(section, "keepScripts", false));
    ENumParPerPag->setValue(ImpNumber(section, "numParPerPag", 100));
    Etit->setValue(ImpNumber(section, "titLevel", 4));
    if (const TImportFormat* f = CurrentFormat())
        KoFileListView1->SetMask(f->Mask);
    // Comes after SetMask, so the reload in ShowFolder lists the files with the mask of the new
    // format.
    ShowFolder(folder);
    const int recur = PageControl2->indexOf(TSrecur);
    // Following links exists for code 0 only. For other formats the plain file tab is also made
    // current, since BOkClick and RunImport look at the current tab to decide where the files come
    // from.
    PageControl2->setTabVisible(recur, m_formatCode == 0);
    if (m_formatCode != 0)
        PageControl2->setCurrentWidget(TSnormalPath);
    UpdateMainLabels();
    m_updating = was;
}

// Stores the controls under the section of m_formatCode, with the same key names ShowFormat reads.
// The path is written as typed, even when it names no folder; ShowFormat checks it on reading. The
// background picture and colour are not stored.
void TFimp::SaveFormatSettings()
{
    const std::string section = SettingsSection();
    WriteSetting(section, "impPathInWindow", ss(Edit1->text()));
    WriteSetting(section, "allToGif", Cbgif->isChecked() ? "1" : "0");
    WriteSetting(section, "summary2", CBsummary->isChecked() ? "1" : "0");
    WriteSetting(section, "skiptable", CBskipTable->isChecked() ? "1" : "0");
    WriteSetting(section, "keepScripts", CBkeepScripts->isChecked() ? "1" : "0");
    WriteSetting(section, "numParPerPag", std::to_string(ENumParPerPag->value()));
    WriteSetting(section, "titLevel", std::to_string(Etit->value()));
}

void TFimp::CBformatoClick()
{
    if (m_updating)
        return;
    // The combo box already shows the new format here, but m_formatCode still holds the old one,
    // so the options land in the section they belong to.
    SaveFormatSettings();
    m_formatCode = CBformato->currentData().toInt();
    ShowFormat();
}

// Points the file list at a folder without touching Edit1. An empty path or one that is not an
// existing folder is ignored and the list stays as it was.
void TFimp::ShowFolder(const std::string& folder)
{
    if (folder.empty() || !QFileInfo(qs(folder)).isDir())
        return;
    const bool was = m_updating;
    m_updating = true;
    KoFileListView1->SetDirectory(folder);
    // The explicit reload makes F3, F5 and Enter read the folder again even when it is the one
    // already shown.
    KoFileListView1->Reload();
    m_updating = was;
}

// Compares the full path text exactly, so the same file written in two ways, for example with
// different letter case, counts as two entries.
bool TFimp::HasChosenFile(const std::string& fileName) const
{
    const QString name = qs(fileName);
    for (int i = 0; i < FilesScelti->topLevelItemCount(); ++i)
        if (FilesScelti->topLevelItem(i)->text(0) == name)
            return true;
    return false;
}

// Appends a file unless it is empty or already listed. The order of the rows matters:
// UpdateMainLabels presents the first one as the main file, and ChosenFiles passes them to the
// import in this order.
void TFimp::AddChosen(const std::string& fileName)
{
    if (fileName.empty() || HasChosenFile(fileName))
        return;
    auto* item = new QTreeWidgetItem(FilesScelti);
    item->setText(0, qs(fileName));
}

QStringList TFimp::ChosenFiles() const
{
    QStringList files;
    for (int i = 0; i < FilesScelti->topLevelItemCount(); ++i)
        files << FilesScelti->topLevelItem(i)->text(0);
    return files;
}

// Each file goes through AddFile and may switch the format, so the last file with a recognized
// extension decides which one remains.
void TFimp::AddFiles(const QStringList& files)
{
    for (const QString& f : files)
        AddFile(ss(f));
}

QString TFimp::ErootText() const { return Eroot->text(); }

void TFimp::SetErootText(const QString& file)
{
    // Set before the tab changes: the handler of the tab switch copies Eroot to Lmain and would
    // put a folder into an empty field. When the tab is already current no signal comes, hence the
    // explicit Lmain text below.
    Eroot->setText(file);
    if (m_formatCode == 0) {
        PageControl2->setCurrentWidget(TSrecur);
        Lmain->setText(file);
    }
}

// isVisible() would be false as long as the dialog itself is not on screen. isHidden() tells only
// whether the panel was hidden, so the answer is right before the dialog is shown too.
bool TFimp::PanelImpShown() const { return !PanelImp->isHidden(); }

void TFimp::ShowPanelImp(bool shown) { PanelImp->setVisible(shown); }

// Adds a file, shows its folder and picks a format by its extension. The combo box is searched
// from the top and the first match wins: ".rtf" selects code 1 although codes 2 and 3 take it as
// well, and ".txt" selects code 4 ahead of code 7. With no match the format stays, but the file is
// still added.
void TFimp::AddFile(const std::string& fileName)
{
    AddChosen(fileName);
    ShowFolder(ss(QFileInfo(qs(fileName)).absolutePath()));
    const std::string key = ImpExtension(fileName) + ";";
    // Without an extension the key is just ";", which occurs in every extension list and would
    // match the first format.
    if (key.size() > 1)
        for (int i = 0; i < CBformato->count(); ++i) {
            const int code = CBformato->itemData(i).toInt();
            for (const TImportFormat& f : ImportFormats())
                if (f.Code == code && std::string(f.Extensions).find(key) != std::string::npos) {
                    SetFormat(code);
                    UpdateMainLabels();
                    return;
                }
        }
    UpdateMainLabels();
}

// Same lookup as in AddFile, but against the current format only and without changing anything.
bool TFimp::AcceptsFile(const std::string& fileName) const
{
    const TImportFormat* f = CurrentFormat();
    const std::string key = ImpExtension(fileName) + ";";
    return f && key.size() > 1 && std::string(f->Extensions).find(key) != std::string::npos;
}

void TFimp::DropFiles(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    const std::string ext = ImpExtension(files.front());
    if (std::find(std::begin(kImpDropped), std::end(kImpDropped), ext) == std::end(kImpDropped))
        return;
    size_t from = 0;
    if (FilesScelti->topLevelItemCount() == 0) {
        AddFile(files.front());
        from = 1;
    }
    for (size_t i = from; i < files.size(); ++i)
        if (AcceptsFile(files[i]))
            AddChosen(files[i]);
    UpdateMainLabels();
}

// Also serves a double click in the file list and a drag from it. AddChosen skips empty paths and
// duplicates, so adding the same selection twice changes nothing.
void TFimp::BAggiungiFileClick()
{
    for (QTreeWidgetItem* item : KoFileListView1->selectedItems())
        AddChosen(KoFileListView1->GetItemPath(item));
    UpdateMainLabels();
}

void TFimp::BcancFilClick()
{
    ImpRemoveSelected(FilesScelti);
    UpdateMainLabels();
}

// Only code 3 shows a main file, which is the first row of the chosen files. Call this after any
// change to the rows or the format, because nothing refreshes the labels by itself.
void TFimp::UpdateMainLabels()
{
    const bool main = CBformato->currentData().toInt() == 3;
    Lmain1->setVisible(main);
    Lmain->setVisible(main);
    Lmain->setText(FilesScelti->topLevelItemCount() > 0 ? FilesScelti->topLevelItem(0)->text(0)
                                                         : QStringLiteral("(...)"));
}

// Fills LVpages with the start page in the first row, then the files CollectLinkedFiles finds from
// it within the chosen number of levels. It runs from the button, and from RunImport when the list
// is still empty.
void TFimp::BDetListaClick()
{
    LVpages->clear();
    LVpages->setUpdatesEnabled(false);
    const std::string root = ss(Eroot->text());
    (new QTreeWidgetItem(LVpages))->setText(0, Eroot->text());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The destructor turns list updates back on and hides the bar on every way out, also when the
    // link search throws. Otherwise the list would stay frozen.
    struct TBarHider {
        QTreeWidget* list;
        QProgressBar* bar;
        ~TBarHider()
        {
            list->setUpdatesEnabled(true);
            bar->hide();
        }
    } hide{LVpages, ProgressBar1};
    std::vector<std::string> linked;
    TNXHtoHtml::CollectLinkedFiles(
        root, linked,
        [this] {
            // The number of files is not known beforehand, so the bar only shows activity: it
            // climbs one step per call and starts again at 0 after 100. repaint() draws at once,
            // without waiting for the event loop.
            ProgressBar1->setValue(ProgressBar1->value() >= 100 ? 0 : ProgressBar1->value() + 1);
            ProgressBar1->repaint();
        },
        ELivelli->value());
    for (const std::string& f : linked)
        (new QTreeWidgetItem(LVpages))->setText(0, qs(f));
    // The count includes the start page: with two linked files it reads "(3)".
    LabNum->setText(QStringLiteral("(%1)").arg(LVpages->topLevelItemCount()));
}

// Lets the host offer a picture, preselecting the current one only if it is registered; -1 stands
// for no preselection. The choice is either a registered picture, just pointed to, or a loose one,
// whose ownership comes along. A cancelled choice leaves the background as it was.
void TFimp::ChooseBackground()
{
    const int32_t preselect = m_background && m_background->Registered() ? m_background->GetId() : -1;
    TExportHost::TPictureChoice choice = m_host->ChoosePicture(this, preselect);
    TNXHoggetto* chosen = choice.registered ? choice.registered : choice.loose.get();
    if (!chosen)
        return;
    // A previous background that the book does not hold goes.
    m_looseBackground = std::move(choice.loose);
    CBsfondo->setChecked(true);
    // Moving the unique_ptr does not move the picture, so the pointer taken earlier is still good.
    // Until this line m_background may point to the picture just replaced; nothing reads it in
    // between, because the toggled handler acts only on unticking.
    m_background = chosen;
}

// Settles the background and the files, locks the form, runs the import and closes with accept().
// If the import throws, accept() is skipped: the click handler shows the error and the dialog
// stays open for another try.
void TFimp::BOkClick()
{
    if (m_running)
        return;
    if (!CBsfondo->isChecked())
        m_background = nullptr;
    // On the link tab the pages come from LVpages or the start page in Eroot, so an empty list of
    // chosen files is no obstacle there.
    const bool linkTab = m_formatCode == 0 && PageControl2->currentWidget() == TSrecur;
    // With nothing chosen, the first file selected in the folder list is taken, and only that one,
    // even if several are selected. Without a selection the user is warned and nothing starts.
    if (!linkTab && FilesScelti->topLevelItemCount() == 0) {
        const QList<QTreeWidgetItem*> selected = KoFileListView1->selectedItems();
        const std::string path = selected.isEmpty() ? std::string() : KoFileListView1->GetItemPath(selected.front());
        if (path.empty()) {
            ShowWarning(kImpNoFile);
            return;
        }
        AddChosen(path);
        UpdateMainLabels();
    }
    if (linkTab && LVpages->topLevelItemCount() == 0 && Eroot->text().isEmpty()) {
        ShowWarning(kImpNoFile);
        return;
    }
    // A loose picture is registered before the import uses it. Once that has worked, the
    // unique_ptr gives it up, or the picture would be deleted along with the dialog while still
    // registered. If registration does not take, ownership stays here.
    if (m_background && !m_background->Registered()) {
        m_background->Register();
        if (m_background->Registered() && m_background == m_looseBackground.get())
            (void)m_looseBackground.release();
    }
    std::vector<std::string> files;
    for (const QString& f : ChosenFiles())
        files.push_back(ss(f));
    // The controls rest while the import runs: the office conversion lets
    // the window repaint.
    m_running = true;
    // Resets the flag and enables the controls again however the function is left, including by an
    // exception from RunImport.
    struct TRunning {
        TFimp& form;
        ~TRunning()
        {
            form.m_running = false;
            for (QWidget* w : std::initializer_list<QWidget*>{form.CBformato, form.SpeedButton5, form.PageControl1, form.BOk})
                w->setEnabled(true);
        }
    } running{*this};
    for (QWidget* w : std::initializer_list<QWidget*>{CBformato, SpeedButton5, PageControl1, BOk})
        w->setEnabled(false);
    RunImport(files);
    // Must come before accept(), which ends in done() and would be ignored while the flag is set.
    // The destructor of the guard runs only after accept(), too late for that.
    m_running = false;
    accept();
}

// Copies the controls into the import options and calls the TImportRun method for the current
// format. The work is done before this returns, and exceptions pass through to the caller. A code
// without a case imports nothing.
void TFimp::RunImport(const std::vector<std::string>& chosen)
{
    TImportOptions o;
    o.AllToGif = Cbgif->isChecked();
    o.Summary = CBsummary->isChecked();
    o.SkipTables = CBskipTable->isChecked();
    o.KeepScripts = CBkeepScripts->isChecked();
    o.ParagraphsPerPage = ENumParPerPag->value();
    o.TitleLevel = Etit->value();
    o.Background = m_background;
    o.BackColor = m_backColor;
    TImportRun run(*m_host, o, [this](QObject* s, int pag, int tot, int phase) { ImportProgress(s, pag, tot, phase); });
    switch (m_formatCode) {
    case 0: {
        // HTML has two sources: the chosen files from the plain tab, or the page list from the
        // link tab.
        if (PageControl2->currentWidget() != TSrecur) {
            run.ImportHtml(chosen);
            break;
        }
        // An existing list is used as it stands, so rows the user removed stay out. Only an empty
        // one is built here from the start page.
        if (LVpages->topLevelItemCount() == 0)
            BDetListaClick();
        std::vector<std::string> pages;
        for (int i = 0; i < LVpages->topLevelItemCount(); ++i)
            pages.push_back(ss(LVpages->topLevelItem(i)->text(0)));
        LVpages->repaint();
        run.ImportHtml(pages);
        break;
    }
    case 1: run.ImportRtfPages(chosen); break;
    case 2: run.ImportRtfPerFile(chosen); break;
    case 3: run.ImportRtfHelpSource(chosen); break;
    case 4: run.ImportText(chosen); break;
    // The flag is the only difference between codes 5 and 6: true goes with the caption of one
    // page per file.
    case 5: run.ImportWord(chosen, false); break;
    case 6: run.ImportWord(chosen, true); break;
    case 7: run.ImportXText(chosen); break;
    default: break;
    }
}

// Looks for the office converter again and rebuilds the format list, after a confirmation. The
// dialog then closes through accept(), the same result as after an import, so that result alone
// does not prove that pages were imported.
void TFimp::SpeedButton5Click()
{
    if (AskYesNo(kImpReloadQuestion) != idYes)
        return;
    // Detection looks for the office program again: on PATH, or at the
    // stored path when that one still names a program.
    if (OfficeProgram().empty())
        WriteOption(kOfficeProgramOption, "");
    hide();
    FillFormatList();
    accept();
}

// Called by the running import. Phase 10 carries no usable total, so the bar just cycles from 0 to
// 99. Other phases show a percentage in the label, rounded down: 3 of 8 gives 37%, and a total of
// 0 gives 0% instead of a division by zero. Both are repainted directly, so they show without a
// return to the event loop.
void TFimp::ImportProgress(QObject*, int pag, int tot, int phase)
{
    if (phase == 10) {
        if (ProgressBar1->isHidden()) {
            ProgressBar1->setValue(0);
            ProgressBar1->show();
        }
        ProgressBar1->setValue(ProgressBar1->value() + 1 >= 100 ? 0 : ProgressBar1->value() + 1);
        ProgressBar1->repaint();
        return;
    }
    const int percent = tot > 0 ? pag * 100 / tot : 0;
    LabelStatus->setText(QStringLiteral("Importando, fase %1: %2%").arg(phase).arg(percent));
    ProgressBar1->hide();
    LabelStatus->repaint();
}

// Imports one document as a new book without the user pressing BOk. The file is added to the
// chosen list for display; the import gets its name directly. No background picture is used, and
// the table and script options keep the defaults of TImportOptions. Errors are passed on to the
// caller, since the handler of the click is not involved.
void TFimp::NewBookFromDocument(const std::string& fileName)
{
    m_background = nullptr;
    BOk->setEnabled(false);
    AddChosen(fileName);
    UpdateMainLabels();
    TImportOptions o;
    o.AllToGif = Cbgif->isChecked();
    o.Summary = CBsummary->isChecked();
    o.ParagraphsPerPage = ENumParPerPag->value();
    o.TitleLevel = Etit->value();
    o.BackColor = m_backColor;
    TImportRun run(*m_host, o, [this](QObject* s, int pag, int tot, int phase) { ImportProgress(s, pag, tot, phase); });
    // Keeps done() from closing the dialog during the import. It is cleared on both ways out, and
    // on success before accept(), which would otherwise have no effect.
    m_running = true;
    try {
        run.ImportDocumentAsNewBook(fileName);
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
    BOk->setEnabled(true);
    accept();
}

// A runner, when set, replaces the modal loop and its return value becomes the result. Otherwise
// the dialog runs normally.
int TFimp::Execute()
{
    if (ImpRunner())
        return ImpRunner()(*this);
    return exec();
}

// The runner is shared by all TFimp dialogs and stays until replaced. Passing an empty function
// brings exec() back.
void TFimp::SetRunner(std::function<int(TFimp&)> runner) { ImpRunner() = std::move(runner); }

// Clears the page count and starts the front timer each time the dialog is shown; done() stops the
// timer when it closes.
void TFimp::showEvent(QShowEvent* event)
{
    LabNum->clear();
    m_frontTimer->Start();
    QDialog::showEvent(event);
}

// F3 and F5 without a modifier list the folder typed in Edit1 again, but only while the plain file
// tab is in front. All other keys go to QDialog, which handles Enter and Escape.
void TFimp::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (plain && (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5) &&
        PageControl1->currentWidget() == TSpath && PageControl2->currentWidget() == TSnormalPath) {
        ShowFolder(ss(Edit1->text()));
        return;
    }
    QDialog::keyPressEvent(event);
}

// Accepts anything that carries URLs. Whether the files suit an import is decided at the drop, in
// DropFiles.
void TFimp::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Takes local files only and leaves out web addresses. If none remain, DropFiles gets an empty
// list and does nothing.
void TFimp::dropEvent(QDropEvent* event)
{
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(ss(url.toLocalFile()));
    DropFiles(files);
    event->acceptProposedAction();
}

// Handles keys for Edit1 and the two lists, and drags over the viewport of FilesScelti. Returning
// true consumes the event; everything else goes on to QDialog.
bool TFimp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (watched == Edit1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            ShowFolder(ss(Edit1->text())); // never the default button
            return true;
        }
        if (plain && key->key() == Qt::Key_Delete) {
            if (watched == FilesScelti) {
                BcancFilClick();
                return true;
            }
            // While an editor is open on the current row, Delete belongs to the text in it and
            // must not remove rows.
            if (watched == LVpages && !LVpages->isPersistentEditorOpen(LVpages->currentItem())) {
                ImpRemoveSelected(LVpages);
                return true;
            }
        }
    }
    // Entries dragged over from the file browser join the chosen files.
    if (watched == FilesScelti->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // The cast holds for all three event types, because QDragEnterEvent derives from
        // QDragMoveEvent, and that from QDropEvent.
        auto* drag = static_cast<QDropEvent*>(event);
        // A drag from elsewhere is treated as on the dialog itself: URLs are accepted and a drop
        // goes to dropEvent, with its format check. Returning false leaves other drags to the
        // list.
        if (drag->source() != KoFileListView1) {
            if (event->type() != QEvent::Drop && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            if (event->type() == QEvent::Drop) {
                dropEvent(drag);
                return true;
            }
            return false;
        }
        drag->acceptProposedAction();
        // The dropped data is not read: the files are those still selected in the folder list, as
        // with the ">" button.
        if (event->type() == QEvent::Drop)
            BAggiungiFileClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both end here, as does closing the window, so this one test keeps the
// dialog open during an import. Code that closes it after a run must clear m_running first.
void TFimp::done(int result)
{
    if (m_running)
        return; // an import runs to its end
    m_frontTimer->Stop();
    QDialog::done(result);
}

// ---- the program's import host -----------------------------------------------

namespace {

// The export host's book, page, converters and office suite, with the
// selected text box of the page view.
class TViewImportHost : public TImportHost {
public:
    // Wraps the export host built for the same view and forwards to it whatever both hosts have in
    // common. Only the text selection methods use the view directly, and they accept a null view.
    explicit TViewImportHost(TInsiemeCornici* view) : m_view(view), m_export(MakeViewExportHost(view)) {}
    TNXHset* Book() override { return m_export->Book(); }
    TNXHtoHtml& HtmlConverter() override { return m_export->HtmlConverter(); }
    TNXHtortf& RtfConverter() override { return m_export->RtfConverter(); }
    TNXHtoTxt& TextConverter() override { return m_export->TextConverter(); }
    TOfficeConverter& OfficeConverter() override { return m_export->OfficeConverter(); }
    int32_t MainPageNumber() override { return m_export->MainPageNumber(); }
    void SetMainPageNumber(int32_t page) override { m_export->SetMainPageNumber(page); }
    std::vector<int32_t> ChoosePages(QWidget* parent) override { return m_export->ChoosePages(parent); }
    void OpenDocument(const std::string& pathOrUrl) override { m_export->OpenDocument(pathOrUrl); }
    void OpenHelp() override { m_export->OpenHelp(); }
    TPictureChoice ChoosePicture(QWidget* parent, int32_t preselectId) override
    {
        return m_export->ChoosePicture(parent, preselectId);
    }
    // Returns null without a view or an active text box. The attributes belong to the box, so the
    // pointer is of use only while that box exists.
    TNXHTextAttributes* SelectedText() override
    {
        TNXHbox* box = m_view ? m_view->GetActiveTextBox() : nullptr;
        return box ? box->GetTextAttributes() : nullptr;
    }
    void ClearSelectionAtPageStart() override
    {
        if (!m_view)
            return;
        m_view->ClearSelection();
        m_view->GoToPageStart();
    }

private:
    // Not owned: the page view must outlive this host. The export host beside it is owned and goes
    // with it.
    TInsiemeCornici* m_view;
    std::unique_ptr<TExportHost> m_export;
};

} // namespace

// qobject_cast gives null when the object is null or not a TInsiemeCornici. A host is returned
// even then, with no text selection to offer.
std::unique_ptr<TImportHost> MakeViewImportHost(QObject* pageView)
{
    return std::make_unique<TViewImportHost>(qobject_cast<TInsiemeCornici*>(pageView));
}

// Makes the dialog available by name, so other code can open it without including its class. It
// has to run before the first request for "TFimp". Each dialog gets a host of its own, built for
// the given view and owned by the dialog.
void RegisterImportDialog()
{
    DialogFactories::Register("TFimp", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFimp>(parent, MakeViewImportHost(view));
    });
}
