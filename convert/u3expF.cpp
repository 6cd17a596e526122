/*
 * Lets the author choose a format, pages, folder and options, runs the export and reports how it
 * ended. The format code steers everything: it picks the settings section, the kind of page list,
 * the folder browser and the branch the run takes. A change of format saves the old section before
 * the code changes, then fills the controls from the new one. Pressing export copies the controls
 * into a choice and runs it behind a progress window, whose Cancel travels back as an exception.
 * The dialog reaches the book, converters and other dialogs through a host object, implemented at
 * the end over a page view.
 */
#include "convert/u3expF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uExportHost.h"
#include "convert/uFscegliPag.h"
#include "convert/uNXHexp_list.h"
#include "convert/uNXHtoHtml.h"
#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uOfficeConvert.h"
#include "foundation/DialogsNew.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpRequest.h"
#include "foundation/uMsgDir.h"
#include "foundation/uflview_controls.h"
#include "foundation/uflview_path.h"
#include "pageview/uNXHCornice.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using tome::text::qs;
using tome::text::ss;

namespace {

constexpr const char* kExpFolderStatus = "Carpeta para exportación archivos";

// The last resort when neither a start folder nor a stored one can be used. It ends in a slash, as
// the other folder texts here do.
std::string ExpDefaultFolder() { return platform::userDataFolder() + "_tmp_export/"; }

// A check-box setting: missing gives the default, a text that is no number 0.
bool ExpFlagSetting(const std::string& section, const std::string& name, bool fallback)
{
    // The fallback answers only for a missing or empty value. With a fallback of true, "" gives
    // true, " 2 " gives true, "0" gives false and "abc" gives false, because a failed conversion
    // counts as 0.
    const std::string v = ReadSetting(section, name);
    if (v.empty())
        return fallback;
    bool ok = false;
    const int n = qs(v).trimmed().toInt(&ok);
    return ok && n != 0;
}

QPushButton* ExpButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter would press
    // whichever has the focus. Switching that off leaves BOk, made the default explicitly, as the
    // button Enter reaches.
    b->setAutoDefault(false);
    return b;
}

QToolButton* ExpToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

// The rows stand in the order of the combo box, and SelectFormatByFile uses a row number as a
// combo index, so both must keep the same order. Codes are not row numbers: code 9 is row 8 and
// code 11 is row 9. Codes are also part of the settings section names, so renumbering one would
// lose its stored settings. Each extension must end in a semicolon, because the search by
// extension relies on it.
const std::vector<TExportFormat>& ExportFormats()
{
    using L = TKoListType;
    static const std::vector<TExportFormat> formats{
        {0, "HTML", "*.htm;*.html;", L::ltHtml, true, nullptr, true, true},
        {1, "HTML Help (.chm)", "*.hhp;", L::ltHtml, false, ".chm", false, true},
        {2, "RTF (Word, Word Perfect, Publisher, ...): solo un archivo", "*.rtf;", L::ltOneFile, false, ".rtf", false,
         true},
        {3, "RTF (Word, Word Perfect, Publisher, ...): un archivo por página", "*.rtf;", L::ltManyFiles, true,
         nullptr, false, false},
        {4, "RTF (WinHelp Compiler): un archivo", "*.rtf;", L::ltOneFile, false, ".rtf", false, true},
        {5, "ASCII (Notas,...)", "*.txt;*.asc;*.pas;*.c;*.cpp;*.ini;", L::ltOneFile, false, ".txt", false, true},
        {6, "Word (.doc): solo un archivo", "*.doc;*.wri;*.rtf;*.mcw;*.wpd;*.wps;", L::ltOneFile, false, ".doc",
         false, true},
        {7, "Word (.doc): un archivo por página", "*.doc;*.wri;*.rtf;*.mcw;*.wpd;*.wps;", L::ltManyFiles, true,
         nullptr, false, false},
        {9, ".Opf .Mobi IDPF OEB open ebook publication structure", "*.opf;*.mobi;", L::ltHtml, false, ".opf", true,
         true},
        {11, "JavaHelp (.hs)", "*.hs;", L::ltHtml, false, ".jar", false, true},
    };
    return formats;
}

// The host must not be null: its converter is linked to the page list during construction.
// Controls are only built and connected here; the stored settings are filled in by ShowFormat and
// the start folder by FormShow.
TFexp::TFexp(QWidget* parent, std::unique_ptr<TExportHost> host) : QDialog(parent), m_host(std::move(host))
{
    setObjectName("Fexp");
    setWindowTitle(QStringLiteral("Exportar"));
    setMinimumSize(520, 420);
    // While this flag is set, the folder browsers do not write into Edit1 and a format choice is
    // ignored. Code that changes these controls itself raises it, so that its own changes are not
    // taken for the author's.
    m_updating = true;

    auto* top = new QVBoxLayout(this);
    CBformato = new QComboBox(this);
    CBformato->setObjectName("CBformato");
    top->addWidget(CBformato);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    top->addWidget(PageControl1, 1);

    // Pages to export.
    TSexp = new QWidget;
    // The page is created without a parent; addTab gives it to the tab widget, which then owns it
    // together with its controls.
    TSexp->setObjectName("TSexp");
    auto* pagesLayout = new QVBoxLayout(TSexp);
    auto* views = new QHBoxLayout;
    SpeedButton4 = ExpToolButton(TSexp, "SpeedButton4", QStringLiteral("[]"), QStringLiteral("Íconos Grandes"));
    SpeedButton5 = ExpToolButton(TSexp, "SpeedButton5", QStringLiteral("::"), QStringLiteral("Íconos Pequeños"));
    SpeedButton6 = ExpToolButton(TSexp, "SpeedButton6", QStringLiteral("=="), QStringLiteral("Lista"));
    SpeedButton4->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton5->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    SpeedButton6->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    views->addWidget(SpeedButton4);
    views->addWidget(SpeedButton5);
    views->addWidget(SpeedButton6);
    views->addStretch();
    pagesLayout->addLayout(views);
    NXHListHtmlToTx1 = new TNXHListHtmlToTx(TSexp);
    NXHListHtmlToTx1->setObjectName("NXHListHtmlToTx1");
    // The list works with the same converter the export will use, so a path set on that converter
    // also holds for the list.
    NXHListHtmlToTx1->SetLinkedNXHtoHtml(&m_host->HtmlConverter());
    pagesLayout->addWidget(NXHListHtmlToTx1, 1);
    auto* pageButtons = new QHBoxLayout;
    BscegliTutte = ExpButton(TSexp, "BscegliTutte", QStringLiteral("All"));
    Bscegli = ExpButton(TSexp, "Bscegli", QStringLiteral("Navegar..."));
    BPluginHTML = ExpButton(TSexp, "BPluginHTML", QStringLiteral("&Exportar + Plugin"));
    BOk = ExpButton(TSexp, "BOk", QStringLiteral("&Exportar"));
    BOk->setDefault(true);
    pageButtons->addWidget(BscegliTutte);
    pageButtons->addWidget(Bscegli);
    pageButtons->addStretch();
    pageButtons->addWidget(BPluginHTML);
    pageButtons->addWidget(BOk);
    pagesLayout->addLayout(pageButtons);
    PageControl1->addTab(TSexp, QStringLiteral("Páginas para exportar"));

    // The folder.
    TSpath = new QWidget;
    TSpath->setObjectName("TSpath");
    auto* pathLayout = new QVBoxLayout(TSpath);
    auto* folderRow = new QHBoxLayout;
    Edit1 = new QLineEdit(TSpath);
    Edit1->setObjectName("Edit1");
    BCerca = ExpButton(TSpath, "BCerca", QStringLiteral("Buscar"));
    folderRow->addWidget(Edit1, 1);
    folderRow->addWidget(BCerca);
    pathLayout->addLayout(folderRow);
    auto* princRow = new QHBoxLayout;
    LabelPrinc = new QLabel(QStringLiteral("Nombre del archivo principal:"), TSpath);
    LabelPrinc->setObjectName("LabelPrinc");
    Eprinc = new QLineEdit(TSpath);
    Eprinc->setObjectName("Eprinc");
    princRow->addWidget(LabelPrinc);
    princRow->addWidget(Eprinc, 1);
    pathLayout->addLayout(princRow);
    auto* browseRow = new QHBoxLayout;
    Bnuovacart = ExpButton(TSpath, "Bnuovacart", QStringLiteral("Carpeta nueva"));
    SpeedButton12 = ExpToolButton(TSpath, "SpeedButton12", QStringLiteral(".."), QStringLiteral("Directorio Previo"));
    ToolbarButton972 = ExpToolButton(TSpath, "ToolbarButton972", QStringLiteral("@"), QStringLiteral("Refrescar"));
    BSfileexpl = ExpToolButton(TSpath, "BSfileexpl", QStringLiteral("..."), QStringLiteral("Abrir la carpeta"));
    browseRow->addWidget(Bnuovacart);
    browseRow->addWidget(SpeedButton12);
    browseRow->addWidget(ToolbarButton972);
    browseRow->addWidget(BSfileexpl);
    browseRow->addStretch();
    pathLayout->addLayout(browseRow);
    auto* browsers = new QStackedWidget(TSpath);
    browsers->setObjectName("PathBrowsers");
    KoDirTree1 = new TKoDirTree(browsers);
    KoDirTree1->setObjectName("KoDirTree1");
    KoFileListView1 = new TKoFileListView(browsers);
    KoFileListView1->setObjectName("KoFileListView1");
    browsers->addWidget(KoDirTree1);
    browsers->addWidget(KoFileListView1);
    pathLayout->addWidget(browsers, 1);
    PageControl1->addTab(TSpath, QStringLiteral("Ruta"));

    // Options: the page joins the tabs when a format is shown; until then
    // it is a hidden child of the dialog, which owns it either way.
    TSopzioni = new QWidget(this);
    TSopzioni->setObjectName("TSopzioni");
    TSopzioni->hide();
    auto* options = new QGridLayout(TSopzioni);
    CBhcp = new QCheckBox(QStringLiteral("Comenzar Compiler de Ayuda al terminar de exportar"), TSopzioni);
    CBhcp->setObjectName("CBhcp");
    RBusaReg = new QRadioButton(QStringLiteral("Usar el programa registrado para .HPJ en Windows"), TSopzioni);
    RBusaReg->setObjectName("RBusaReg");
    RBpath = new QRadioButton(QStringLiteral("Ruta del Compiler de ayuda RTF->WinHelp:"), TSopzioni);
    RBpath->setObjectName("RBpath");
    EhcpPath = new QLineEdit(TSopzioni);
    EhcpPath->setObjectName("EhcpPath");
    BSfoglia = ExpToolButton(TSopzioni, "BSfoglia", QStringLiteral("..."), QString());
    CBtitKey = new QCheckBox(QStringLiteral("Fijar los títulos de páginas como palabras claves"), TSopzioni);
    CBtitKey->setObjectName("CBtitKey");
    CBimg = new QCheckBox(QStringLiteral("imágenes en RTF"), TSopzioni);
    CBimg->setObjectName("CBimg");
    MemoWater = new QPlainTextEdit(TSopzioni);
    MemoWater->setObjectName("MemoWater");
    options->addWidget(CBhcp, 0, 0, 1, 2);
    options->addWidget(RBusaReg, 1, 0, 1, 2);
    options->addWidget(RBpath, 2, 0, 1, 2);
    options->addWidget(EhcpPath, 3, 0);
    options->addWidget(BSfoglia, 3, 1);
    options->addWidget(CBtitKey, 4, 0, 1, 2);
    options->addWidget(CBimg, 5, 0, 1, 2);
    options->addWidget(new QLabel(QStringLiteral("pages watermark (e.g. user data):"), TSopzioni), 6, 0, 1, 2);
    options->addWidget(MemoWater, 7, 0, 1, 2);
    BuildEbookTabs();

    auto* bottom = new QHBoxLayout;
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName("LabelStatus");
    BAnnulla = ExpButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    bottom->addWidget(LabelStatus, 1);
    bottom->addWidget(BAnnulla);
    top->addLayout(bottom);

    // The format code travels as item data, so the current format is read with currentData and
    // found with findData, not by position.
    for (const TExportFormat& f : ExportFormats())
        CBformato->addItem(QString::fromUtf8(f.Caption), f.Code);
    CBformato->setCurrentIndex(0);

    m_placement = new TFormPlacement(this, "TFexp");
    m_frontTimer = std::make_unique<TFrontTimer>(*this, 600);

    // The filter sees the keys before these fields do. It keeps Enter in them from starting an
    // export and holds BOk disabled while the folder is being edited.
    Edit1->installEventFilter(this);
    Eprinc->installEventFilter(this);
    EhcpPath->installEventFilter(this);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // selecting a format in code does not run the click handler as well.
    connect(CBformato, &QComboBox::activated, this, [this] { CBformatoClick(); });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(BscegliTutte, &QPushButton::clicked, this, [this] { BscegliTutteClick(); });
    connect(Bscegli, &QPushButton::clicked, this, [this] { BscegliClick(); });
    connect(BPluginHTML, &QPushButton::clicked, this,
            [this] { m_host->OpenDocument(std::string(kMakerAddress) + "html-plugins"); });
    connect(BCerca, &QPushButton::clicked, this, [this] { GoToFolder(); });
    connect(Bnuovacart, &QPushButton::clicked, this, [this] { BnuovacartClick(); });
    // The two browsers share one stack, so the tree being visible tells which of them the author
    // is looking at. The folder button below makes the same test.
    connect(ToolbarButton972, &QToolButton::clicked, this, [this] {
        if (KoDirTree1->isVisible())
            KoDirTree1->Reload();
        else
            KoFileListView1->Reload();
    });
    connect(SpeedButton12, &QToolButton::clicked, this, [this] { KoFileListView1->GoUp(); });
    connect(BSfileexpl, &QToolButton::clicked, this, [this] {
        const std::string folder = KoDirTree1->isVisible() ? KoDirTree1->GetDirectory() : KoFileListView1->Directory();
        if (!folder.empty())
            m_host->OpenDocument(folder);
    });
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { NXHListHtmlToTx1->SetViewStyle(TExpViewStyle::vsIcon); });
    connect(SpeedButton5, &QToolButton::clicked, this,
            [this] { NXHListHtmlToTx1->SetViewStyle(TExpViewStyle::vsList); });
    connect(SpeedButton6, &QToolButton::clicked, this,
            [this] { NXHListHtmlToTx1->SetViewStyle(TExpViewStyle::vsReport); });
    connect(BSfoglia, &QToolButton::clicked, this, [this] {
        TKoOpenDialog open(this);
        open.OwnerControl = this;
        open.SetFilter(kExpProgramFilter);
        if (open.Execute())
            EhcpPath->setText(qs(open.FileName()));
    });
    // Browsing sets the export folder, since the export reads its target from Edit1. The flag
    // breaks the circle in which ShowFolder moves the browser and the browser writes the text
    // again. The file list follows the same rule.
    KoDirTree1->OnDirectoryChanged = [this] {
        if (!m_updating)
            Edit1->setText(qs(KoDirTree1->GetDirectory()));
    };
    KoFileListView1->OnDirectoryChanged = [this] {
        if (!m_updating)
            Edit1->setText(qs(KoFileListView1->Directory()));
    };
    m_updating = false;
}

TFexp::~TFexp()
{
    // An exception leaving a destructor would end the program, so everything is caught here.
    // Saving here covers each way of closing the dialog, accepted or not.
    try {
        SaveFormatSettings();
    } catch (...) {
        // Settings that cannot be written are not worth a second error.
    }
}

// Returns null for a code outside the table, such as 8. ShowFolder and ShowFormat then use the
// folder tree, and ShowFormat ticks all pages.
const TExportFormat* TFexp::CurrentFormat() const
{
    for (const TExportFormat& f : ExportFormats())
        if (f.Code == m_formatCode)
            return &f;
    return nullptr;
}

// Each format keeps its own folder, watermark and check boxes, for instance under "exp\9" for code
// 9. The result depends on m_formatCode at the moment of the call, so settings must be saved
// before that code changes.
std::string TFexp::SettingsSection() const { return "exp\\" + std::to_string(m_formatCode); }

// Replaces the last extension of the book's file name and keeps earlier dots: a book "a.b.x" with
// ".rtf" gives "a.b.rtf". Without a book or a file name the result is "libro.rtf". The extension
// passed in must bring its own dot.
std::string TFexp::BookName(const char* extension) const
{
    TNXHset* book = m_host->Book();
    std::string name = book ? BookText::BaseName(book->NXHFileName()) : std::string();
    if (name.empty())
        name = "libro";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + extension;
}

QString TFexp::EprincText() const { return Eprinc->text(); }

// Assigning a file name here selects a format by its extension rather than just filling the field.
// A name whose extension no format knows changes nothing, not even the text.
void TFexp::SetEprincText(const QString& fileName) { SelectFormatByFile(ss(fileName)); }

QString TFexp::StartFolder() const { return qs(m_startFolder); }

// Takes effect at the next FormShow, where it goes before the stored "ExpDir" folder.
void TFexp::SetStartFolder(const QString& folder) { m_startFolder = ss(folder); }

// Takes the first row whose extension list contains that of the file. An ".rtf" name therefore
// gives code 2, although codes 3, 4, 6 and 7 list it too. Unlike SetFormat, it does not save the
// settings of the format being left.
void TFexp::SelectFormatByFile(const std::string& fileName)
{
    // The closing semicolon makes the search match the end of an entry: "htm;" is not found inside
    // "*.html;". Lower case is needed because the table is in lower case. A name without extension
    // leaves just ";" and is turned away.
    const std::string extension = ss(qs(BookText::Extension(BookText::BaseName(fileName))).toLower()) + ";";
    if (extension == ";")
        return;
    const std::vector<TExportFormat>& formats = ExportFormats();
    for (size_t i = 0; i < formats.size(); ++i) {
        if (std::string(formats[i].Extensions).find(extension) == std::string::npos)
            continue;
        m_updating = true;
        CBformato->setCurrentIndex(static_cast<int>(i));
        m_formatCode = formats[i].Code;
        ShowFormat();
        // Must follow ShowFormat, which puts a name made from the book into this field for formats
        // with a main file.
        Eprinc->setText(qs(BookText::BaseName(fileName)));
        m_updating = false;
        return;
    }
}

// Switches the format from code, for callers other than the combo box. The earlier value of
// m_updating is put back at the end, so the call can be nested in another update. A code the combo
// box does not hold leaves its selection alone but still becomes the current code.
void TFexp::SetFormat(int code)
{
    const bool updating = m_updating;
    m_updating = true;
    // Saving has to come before the new code is set; afterwards the old format's controls would be
    // written into the new format's section.
    SaveFormatSettings();
    m_formatCode = code;
    const int index = CBformato->findData(code);
    if (index >= 0)
        CBformato->setCurrentIndex(index);
    ShowFormat();
    QApplication::processEvents();
    m_updating = updating;
}

void TFexp::ShowFolder(const std::string& folder)
{
    const TExportFormat* format = CurrentFormat();
    if (!format || format->FolderTree)
        KoDirTree1->SetDirectory(folder);
    else
        KoFileListView1->SetDirectory(folder);
}

// Fills the controls from the section of the current code and fits the tabs, browser and page list
// to the format. It overwrites what the controls held, so callers that want those values kept save
// them first.
void TFexp::ShowFormat()
{
    const bool updating = m_updating;
    m_updating = true;
    const std::string section = SettingsSection();
    // The compiler path is one option shared by all formats, while the watermark below belongs to
    // the format's section.
    EhcpPath->setText(qs(ReadOption("HcpPath")));
    MemoWater->setPlainText(qs(ReadSetting(section, "watermark")));
    // A stored folder that has since disappeared counts as none. The default folder is then
    // created, and its name is shown even if creating it failed; RunExport checks the folder again
    // before writing.
    std::string folder = ReadSetting(section, "expPathInWindow");
    if (folder.empty() || !platform::folderExists(folder)) {
        std::string made;
        EnsureWritableFolder(ExpDefaultFolder(), kExpFolderStatus, made);
        folder = made.empty() ? ExpDefaultFolder() : made;
    }
    Edit1->setText(qs(platform::withSlash(folder)));
    CBhcp->setChecked(ExpFlagSetting(section, "runHcp", true));
    CBtitKey->setChecked(ExpFlagSetting(section, "runTitKey", false));
    CBimg->setChecked(ExpFlagSetting(section, "runImg", false));
    const bool registered = ExpFlagSetting(section, "runDefaultHcp", true);
    // Both buttons are set because they exclude each other. A checked radio button in such a group
    // cannot be unchecked directly, so it is the other one's setChecked(true) that releases it.
    RBusaReg->setChecked(registered);
    RBpath->setChecked(!registered);
    // ShowFormat runs at each change of format, but the page must join the tabs once; a negative
    // index means it is not there yet.
    if (PageControl1->indexOf(TSopzioni) < 0)
        PageControl1->insertTab(2, TSopzioni, QStringLiteral("Opciones"));

    const TExportFormat* format = CurrentFormat();
    auto* browsers = qobject_cast<QStackedWidget*>(KoDirTree1->parentWidget());
    const bool tree = !format || format->FolderTree;
    // Formats with a main file need the file list and the name field; formats that fill a folder
    // need just the folder tree, so the name field is hidden with its label.
    browsers->setCurrentWidget(tree ? static_cast<QWidget*>(KoDirTree1) : static_cast<QWidget*>(KoFileListView1));
    LabelPrinc->setVisible(!tree);
    Eprinc->setVisible(!tree);
    if (format)
        NXHListHtmlToTx1->SetListType(format->ListType);
    BPluginHTML->setVisible(format && format->Plugin);

    LabelStatus->clear();
    // A format without a main extension leaves the old text in Eprinc.
    if (format && format->MainExtension)
        Eprinc->setText(qs(BookName(format->MainExtension)));
    ShowMobiStatus();

    // The button is put back to its starting state because BscegliTutteClick below toggles it.
    // From 0 the toggle gives 1 and ticks everything; from a leftover 1 it would untick
    // everything.
    BscegliTutte->setProperty("tag", 0);
    BscegliTutte->setText(QStringLiteral("All"));
    // The path is set before the reload because the list works through this converter. The ticking
    // comes after the reload, when the rows of the new list type exist.
    m_host->HtmlConverter().SetExportPath(ss(Edit1->text()));
    NXHListHtmlToTx1->Reload();
    if (!format || format->TickAll)
        BscegliTutteClick();
    // The flag is restored before the browser moves. After a choice in the combo box it is down,
    // so the folder the browser reports goes back into Edit1; called from SetFormat it is still up
    // and the text stays.
    m_updating = updating;
    GoToFolder();
}

void TFexp::CBformatoClick()
{
    if (m_updating)
        return;
    m_updating = true;
    // The section still belongs to the old code here, so saving comes first, as in SetFormat. The
    // flag is lowered again before ShowFormat, which raises it for itself.
    SaveFormatSettings();
    m_formatCode = CBformato->currentData().toInt();
    m_updating = false;
    ShowFormat();
}

// Writes the format's own values into its section and the shared ones as options. It runs on a
// change of format, before an export and from the destructor, so it must be able to run
// repeatedly.
void TFexp::SaveFormatSettings()
{
    const std::string section = SettingsSection();
    WriteSetting(section, "expPathInWindow", platform::withSlash(ss(Edit1->text())));
    WriteSetting(section, "runHcp", CBhcp->isChecked() ? "1" : "0");
    WriteSetting(section, "runTitKey", CBtitKey->isChecked() ? "1" : "0");
    WriteSetting(section, "runImg", CBimg->isChecked() ? "1" : "0");
    WriteSetting(section, "runDefaultHcp", RBusaReg->isChecked() ? "1" : "0");
    WriteSetting(section, "watermark", ss(MemoWater->toPlainText()));
    WriteOption("HcpPath", ss(EhcpPath->text()));
    // Until the e-book state is marked as loaded, these controls are not written, so that their
    // initial contents do not replace the stored options.
    if (m_ebookLoaded) {
        WriteOption("mobi_compiler", m_mobiCompilerPath);
        WriteOption("MobiOpt", ss(MemoMO->toPlainText()));
        WriteSetting("export", "cbmobi", CBmobi->isChecked() ? "1" : "0");
    }
}

// The tag holds the state and the caption names the next action: after ticking all, the tag is 1
// and the button reads "None". Ticks changed by hand in the list do not alter the tag.
void TFexp::BscegliTutteClick()
{
    const int tag = BscegliTutte->property("tag").toInt() == 0 ? 1 : 0;
    BscegliTutte->setProperty("tag", tag);
    BscegliTutte->setText(tag == 0 ? QStringLiteral("All") : QStringLiteral("None"));
    NXHListHtmlToTx1->SetAllTicked(tag == 1);
}

// Adds the chosen pages to those already ticked and unticks none. An empty answer, as after
// cancelling, changes nothing.
void TFexp::BscegliClick()
{
    const std::vector<int32_t> chosen = m_host->ChoosePages(this);
    for (int r = 0; r < NXHListHtmlToTx1->Count(); ++r)
        if (std::find(chosen.begin(), chosen.end(), NXHListHtmlToTx1->Data(r)) != chosen.end())
            NXHListHtmlToTx1->SetTicked(r, true);
}

// Moves the browser to the folder typed in Edit1. A text without a folder part, or a folder that
// does not exist, leaves the browser where it is.
void TFexp::GoToFolder()
{
    const std::string folder = ss(Edit1->text());
    if (!BookText::FolderOf(folder).empty() && platform::folderExists(folder))
        ShowFolder(folder);
    // Enter in Edit1 leads here with the focus still in that field, where the event filter had
    // disabled the button; this makes it usable again without leaving the field.
    BOk->setEnabled(true);
}

void TFexp::BnuovacartClick()
{
    std::string path;
    if (KoDirTree1->isVisible())
        KoDirTree1->NewFolder("Carpeta nueva", path);
    else
        KoFileListView1->NewFolder("Carpeta nueva", path);
    KoFileListView1->Reload();
}

// Prepares the dialog each time it is shown. The folder comes from the start folder if one was
// set, otherwise from "ExpDir", otherwise from the default. It replaces the folder of the format's
// section in Edit1.
void TFexp::FormShow()
{
    m_updating = true;
    PageControl1->setCurrentWidget(TSexp);
    m_ebookDataStored = false;
    try {
        std::string folder = m_startFolder.empty() ? ReadOption("ExpDir") : m_startFolder;
        if (folder.empty())
            folder = ExpDefaultFolder();
        std::string result;
        EnsureWritableFolder(folder, kExpFolderStatus, result);
        // An empty result is how EnsureWritableFolder reports that the folder cannot be used.
        // Edit1 then keeps its text and the author sees the error.
        if (!result.empty())
            Edit1->setText(qs(platform::withSlash(result)));
        else
            ShowError("Error en la carpeta de destino: no existe o su usuario de MS Windows tiene derechos "
                      "suficientes. Esto debe ser corregido.");
        GoToFolder();
    } catch (const std::exception&) {
        // The folder stays as it was; the author can choose another.
    }
    LoadEbookState();
    m_updating = false;
    m_frontTimer->Start();
}

void TFexp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window
    // returns. Preparing the dialog again then would throw away the tab and folder the author had
    // chosen.
    if (!event->spontaneous())
        FormShow();
}

// Copies the controls into a plain record for the run. Unticked rows are included too, so entry r
// is list row r; RunExport depends on this when it copies the ticks back.
TExportChoice TFexp::ChoiceFromControls() const
{
    TExportChoice choice;
    choice.Eprinc = ss(Eprinc->text());
    choice.Watermark = ss(MemoWater->toPlainText());
    choice.RunHcp = CBhcp->isChecked();
    choice.TitlesAsKeywords = CBtitKey->isChecked();
    choice.Pictures = CBimg->isChecked();
    choice.UseRegistered = RBusaReg->isChecked();
    choice.HcpPath = ss(EhcpPath->text());
    for (int r = 0; r < NXHListHtmlToTx1->Count(); ++r)
        choice.Entries.push_back({NXHListHtmlToTx1->Data(r), NXHListHtmlToTx1->Ticked(r)});
    return choice;
}

// Returns the folder used, or an empty string if no writable folder could be had. A folder alone
// does not mean success: m_lastCompleted tells whether the run finished. Cancelling and errors
// leave as exceptions, which BOkClick catches.
std::string TFexp::RunExport()
{
    SaveFormatSettings();
    m_lastCompleted = false;
    std::string folder;
    EnsureWritableFolder(platform::withSlash(ss(Edit1->text())), kExpFolderStatus, folder);
    if (folder.empty())
        return folder;
    folder = platform::withSlash(folder);
    TNXHset* book = m_host->Book();
    // These four codes are the formats built on the HTML list. They get the book's export prefix
    // afresh for each run, since the converter may live longer than this dialog.
    if (book && (m_formatCode == 0 || m_formatCode == 1 || m_formatCode == 11 || m_formatCode == 9))
        m_host->HtmlConverter().ExportPrefixCache = book->GetExpPrefix();
    TExportChoice choice = ChoiceFromControls();
    if (m_formatCode == 9)
        FillEbookChoice(choice);
    TExportRun run(*m_host, choice,
                   [this](QObject* sender, int pag, int tot, int phase) { ExportProgress(sender, pag, tot, phase); });
    {
        // The converter is the main window's: the watermark is this export's.
        TNXHtoHtml& html = m_host->HtmlConverter();
        // The destructor puts the watermark back on every way out, including the exception thrown
        // when the author cancels.
        struct TKeepWatermark {
            TNXHtoHtml& html;
            std::string text;
            ~TKeepWatermark() { html.WatermarkText = text; }
        } keep{html, html.WatermarkText};
        m_lastCompleted = run.Run(m_formatCode, folder);
    }
    // Entries and rows were paired by position; the second test guards against a list that has
    // become shorter than the entries.
    for (size_t r = 0; r < choice.Entries.size() && int(r) < NXHListHtmlToTx1->Count(); ++r)
        NXHListHtmlToTx1->SetTicked(int(r), choice.Entries[r].Ticked);
    Edit1->setText(qs(folder));
    return folder;
}

// Called by the run as it works, and also the place where Cancel is noticed. Page 3 of 8 gives 300
// / 8 = 37 percent; a total of 0 gives 0 instead of dividing by it.
void TFexp::ExportProgress(QObject*, int pag, int tot, int phase)
{
    const int percent = tot > 0 ? pag * 100 / tot : 0;
    const QString text = QStringLiteral("Exportando, fase %1: %2%").arg(phase).arg(percent);
    LabelStatus->setText(text);
    // The export occupies the thread that paints, so the label is drawn at once instead of waiting
    // for the event loop.
    LabelStatus->repaint();
    if (m_progress) {
        m_progress->setLabelText(text);
        // A page number beyond the total, say 9 of 8, would give 112; the bar stops at 100.
        m_progress->setValue(std::clamp(percent, 0, 100));
        // The click on Cancel arrives while events are processed, so this must come before the
        // question whether it was pressed. The exception then unwinds the whole run.
        QApplication::processEvents();
        if (m_progress->wasCanceled())
            throw EExportCancelled();
    } else if (percent % 20 == 0) {
        QApplication::processEvents();
    }
}

void TFexp::BOkClick()
{
    // Events are processed during an export, so a second press could arrive here; m_running keeps
    // a second run from starting inside the first.
    if (m_cancelPressed || m_running)
        return;
    {
        // The choice is checked before the progress window exists, so that
        // its warning is the window on top.
        TExportChoice choice = ChoiceFromControls();
        if (!TExportRun(*m_host, choice, {}).CheckPageChoice(m_formatCode))
            return;
    }
    m_running = true;
    QProgressDialog progress(QStringLiteral("Exportando, fase 0: 0%"), QStringLiteral("Cancelar"), 0, 100, this);
    progress.setObjectName("ExportProgress");
    progress.setWindowTitle(QStringLiteral("Exportar"));
    // Blocks the export dialog while events are processed, so the author cannot change pages or
    // format during the run.
    progress.setWindowModality(Qt::ApplicationModal);
    // Zero shows the window without the delay QProgressDialog otherwise applies.
    progress.setMinimumDuration(0);
    // The bar can reach 100 in one phase and start again in the next. With the automatic close and
    // reset left on, the window would vanish at the first 100.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    // Points to a local object, so it is cleared right after the run, before that object goes
    // away. ExportProgress chooses its behaviour by this pointer.
    m_progress = &progress;
    std::string folder;
    std::string failure;
    bool cancelled = false;
    try {
        folder = RunExport();
    } catch (const EExportCancelled&) {
        cancelled = true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    m_progress = nullptr;
    progress.close();
    // Must be lowered before accept() below, because done() refuses to close the dialog while it
    // is set.
    m_running = false;
    LabelStatus->clear(); // the work has ended, whatever its outcome
    if (cancelled) {
        ShowInfo("Exportación cancelada. Los archivos escritos hasta ahora quedan en la carpeta " +
                 ss(Edit1->text()) + ".");
        return;
    }
    if (!failure.empty()) {
        ShowError(failure);
        return;
    }
    if (folder.empty()) {
        ShowError("Error al crear el directorio: " + platform::withSlash(ss(Edit1->text())) + "\"" +
                  " Chequée la carpeta (path).");
        return;
    }
    // The run ended without an exception but did not finish; the dialog stays open with its
    // choices and gives no success message.
    if (!m_lastCompleted)
        return;
    // Only the e-book export takes the e-book data into the book.
    if (m_formatCode == 9)
        StoreEbookData();
    if (AskYesNo("Los archivos exportados se encuentran en " + folder + ", ¿quieres ver la carpeta ahora?") == idYes)
        m_host->OpenDocument(folder);
    accept();
}

// Keys pressed with Shift, Ctrl or Alt go straight to QDialog. F3 and F5 count only on the folder
// page, where they act like Enter in the folder field.
void TFexp::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_F1: m_host->OpenHelp(); return;
    case Qt::Key_Escape:
        m_cancelPressed = true;
        // Ends in done(), which ignores the request while an export is running.
        reject();
        return;
    case Qt::Key_F3:
    case Qt::Key_F5:
        if (PageControl1->currentWidget() == TSpath) {
            GoToFolder();
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

// While the folder field has the focus BOk is disabled, and leaving the field or confirming with
// Enter enables it. Returning true consumes the key, so it does not reach the dialog's default
// button.
bool TFexp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusIn)
        BOk->setEnabled(false);
    else if (watched == Edit1 && event->type() == QEvent::FocusOut)
        BOk->setEnabled(true);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Edit1)
                GoToFolder();
            if (watched == Edit1 || watched == Eprinc || watched == EhcpPath)
                return true; // never the default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Both accept() and reject() end here, so the folder is remembered even after cancelling.
void TFexp::done(int result)
{
    if (m_running)
        return; // the progress dialog's Cancel ends an export
    WriteOption("ExpDir", platform::withSlash(ss(Edit1->text())));
    SaveEbookFlags();
    // The tests run from left to right, so the question appears only for format 9 with changed
    // data that is not yet stored. It asks whether to forget the changes; "no" therefore stores
    // them.
    if (!m_ebookDataStored && m_formatCode == 9 && EbookDataChanged() &&
        AskYesNo("¿Olvido las modificaciones de datos adicionales ebook?") == idNo)
        StoreEbookData();
    m_frontTimer->Stop();
    QDialog::done(result);
}

// ---- the program's export host ------------------------------------------------

namespace {

// The main window's HTML converter, set up from the book and the program's
// export settings: the one every export, import and file list works with,
// so that the names they give match the program's links.
TNXHtoHtml* MainWindowHtmlConverter(TInsiemeCornici* view)
{
    // Gives null without a view, without the property, or when the property holds an object of
    // another type; the host then uses its own converter.
    QWidget* window = view ? view->window() : nullptr;
    return window ? dynamic_cast<TNXHtoHtml*>(window->property(kMainHtmlConverterProperty).value<QObject*>())
                  : nullptr;
}

// Serves the dialog from a page view, which may be null: there is then no book and the main page
// is -1. The other dialogs are created by name, and a name that is not registered gives an empty
// answer instead of an error.
class TViewExportHost : public TExportHost {
public:
    explicit TViewExportHost(TInsiemeCornici* view) : m_view(view), m_mainHtml(MainWindowHtmlConverter(view))
    {
        TNXHset* book = Book();
        // The host's own converters are linked to the book the view shows at this moment. The main
        // window's converter is not touched here, as it is set up elsewhere.
        for (TNXHconv* c : std::initializer_list<TNXHconv*>{&m_html, &m_rtf, &m_text})
            c->SetLinkedNXHset(book);
    }
    TNXHset* Book() override { return m_view ? m_view->LinkedNXHset() : nullptr; }
    // A page view outside a main window (a test's) has the host's own.
    TNXHtoHtml& HtmlConverter() override { return m_mainHtml ? *m_mainHtml : m_html; }
    TNXHtortf& RtfConverter() override { return m_rtf; }
    TNXHtoTxt& TextConverter() override { return m_text; }
    TOfficeConverter& OfficeConverter() override { return m_office; }
    int32_t MainPageNumber() override { return m_view ? m_view->MainPageNumber() : -1; }
    // Leaving the page shown stores it; storing it unchanged is no change
    // to save, so the marks of change stay as they were. A changed page
    // carries its changes into the book, which keeps them marked.
    void SetMainPageNumber(int32_t page) override
    {
        if (!m_view)
            return;
        TNXHset* book = Book();
        // Both marks are read before the page changes, because leaving the page stores it and may
        // set them.
        const bool viewChanged = m_view->Modified();
        const bool bookChanged = book && book->Modified();
        m_view->SetMainPageNumber(page);
        // If the page had real changes, the marks set by storing it are right and must stay.
        // Otherwise the view is marked unchanged, and the book too unless it already had changes
        // of its own.
        if (viewChanged)
            return;
        m_view->SetModified(false);
        if (book && !bookChanged)
            book->SetModified(false);
    }
    std::vector<int32_t> ChoosePages(QWidget* parent) override
    {
        TFscegliPag choice(parent, m_view);
        if (choice.exec() != QDialog::Accepted)
            return {};
        return choice.PickedIds();
    }
    void OpenDocument(const std::string& pathOrUrl) override { platform::openDocument(pathOrUrl); }
    // The program's help: what every window's help key asks for.
    void OpenHelp() override { HelpRequest::OpenHelp(m_view ? m_view->window() : nullptr); }

    // The dialogs of the e-book tabs come from the factory table; objects
    // travel in their properties as pointers ("ObjectValue").
    bool DialogAvailable(const std::string& dialogName) override { return DialogFactories::Registered(dialogName); }
    std::string DownloadMobiCompiler(QWidget* parent) override
    {
        // A null result means no such dialog is registered; the caller then gets an empty path,
        // the same as after cancelling.
        std::unique_ptr<QDialog> download = DialogFactories::Create("TFErr", parent, m_view);
        if (!download)
            return {};
        download->setProperty("ToolDownload", true);
        if (download->exec() != QDialog::Accepted)
            return {};
        return ss(download->property("MobiCompilerPath").toString());
    }
    // "TFimmagini": inputs "Mode" (0) and "PreselectId"; output
    // "ChosenObject", a picture the book holds or a loose one that the
    // caller takes over.
    TPictureChoice ChoosePicture(QWidget* parent, int32_t preselectId) override
    {
        TPictureChoice choice;
        std::unique_ptr<QDialog> pictures = DialogFactories::Create("TFimmagini", parent, m_view);
        if (!pictures)
            return choice;
        pictures->setProperty("Mode", 0);
        pictures->setProperty("PreselectId", preselectId);
        if (pictures->exec() != QDialog::Accepted)
            return choice;
        auto* chosen = static_cast<TNXHoggetto*>(pictures->property("ChosenObject").value<void*>());
        // Decides ownership. A registered picture belongs to the book and is passed as a plain
        // pointer; a loose one goes into the owning member and is freed with the choice unless
        // taken over. A null pointer ends in the second branch and leaves both empty.
        if (chosen && chosen->Registered())
            choice.registered = chosen;
        else
            choice.loose.reset(chosen);
        return choice;
    }
    // "TFCollega" as a page picker: "Mode" 5, "InitialTarget" the page or
    // none; output "ResultObject".
    std::optional<int32_t> ChoosePage(QWidget* parent, int32_t initialPageId) override
    {
        std::unique_ptr<QDialog> link = DialogFactories::Create("TFCollega", parent, m_view);
        TNXHset* book = Book();
        if (!link || !book)
            return std::nullopt;
        link->setProperty("Mode", 5);
        // A negative id, or one the book does not know, leaves the property unset, and the picker
        // opens without a starting page.
        if (TNXHoggetto* initial = initialPageId >= 0 ? book->FindObjectById(initialPageId) : nullptr)
            link->setProperty("InitialTarget", QVariant::fromValue(static_cast<void*>(initial)));
        if (link->exec() != QDialog::Accepted)
            return std::nullopt;
        auto* page = static_cast<TNXHoggetto*>(link->property("ResultObject").value<void*>());
        if (!page)
            return std::nullopt;
        // The id is handed on rather than the pointer, so the caller holds no reference to an
        // object of the book.
        return page->GetId();
    }
    void ShowBookOptions(QWidget* parent) override
    {
        if (std::unique_ptr<QDialog> options = DialogFactories::Create("TFopzHyp", parent, m_view))
            options->exec();
    }
    void EditPageOrder(QWidget* parent) override
    {
        QWidget* window = m_view ? m_view->window() : nullptr;
        TNXHorderedTree* tree = window ? window->findChild<TNXHorderedTree*>() : nullptr;
        // The tree is emptied before the dialog can change the order and is filled again
        // afterwards, so it shows the order the dialog left. The refill also happens if the dialog
        // is not available.
        if (tree)
            tree->ClearNodes();
        if (std::unique_ptr<QDialog> order = DialogFactories::Create("TFprint", parent, m_view)) {
            order->setProperty("Mode", 1);
            order->exec();
        }
        if (!tree)
            return;
        try {
            tree->Reload();
            if (QTreeWidgetItem* first = tree->topLevelItem(0)) {
                first->setExpanded(true);
                tree->setCurrentItem(first);
            }
        } catch (const std::exception&) {
            // The tree shows itself again at the next change.
        }
    }

private:
    // Not owned: the view must outlive the host.
    TInsiemeCornici* m_view;
    // A QPointer turns null when the converter is destroyed, and HtmlConverter() then falls back
    // to m_html instead of using a dead object.
    QPointer<TNXHtoHtml> m_mainHtml;
    TNXHtoHtml m_html;
    TNXHtortf m_rtf;
    TNXHtoTxt m_text;
    TSofficeConverter m_office;
};

} // namespace

// An object that is not a TInsiemeCornici, or null, gives a host without view or book rather than
// a failure.
std::unique_ptr<TExportHost> MakeViewExportHost(QObject* pageView)
{
    return std::make_unique<TViewExportHost>(qobject_cast<TInsiemeCornici*>(pageView));
}

void RegisterExportDialog()
{
    // Other parts open the dialog by this name through the factory table, so it must be registered
    // before the first request. Each request builds a new dialog with a host of its own.
    DialogFactories::Register("TFexp", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFexp>(parent, MakeViewExportHost(view));
    });
}
