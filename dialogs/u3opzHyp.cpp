/*
 * Shows and edits the options kept in a book's header and in its properties object. The first
 * showEvent() runs FormShow(), which copies the book into the controls, and BOkClick() writes them
 * back in numbered steps, some of which depend on earlier ones. Choices without a plain control
 * live in m_pages, m_color, m_picture and m_upgradeLink in between. Cancel discards what is held
 * in the controls, but MarkPagesChanged() and BAllSfondoClick() change the pages at once and are
 * not undone. Without a book the dialog opens unfilled and OK does nothing.
 */
#include "dialogs/u3opzHyp.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "book/uRdWindow.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogGuards.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uPagePasswordsTab.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/QtText.h"
#include "platform/Streams.h"
#include "tools/uKoSpellChecker.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>
#include <vector>

namespace {

// The most bytes of the notes that OK keeps; the rest of the header field is filled with zeros.
constexpr int kMemoChars = 1256;
// Applied twice: the edit boxes limit the characters typed, and BOkClick() cuts the converted
// text, where one character may take more than one byte.
constexpr int kHeaderTexts = 79;

// The values index m_pages. The first four also index the label arrays in SetRolePage() and
// eventFilter(), which must keep the order cover, summary, header, footer; the keyword template
// has no label.
enum TPageRole { rCover = 0, rSummary = 1, rHeader = 2, rFooter = 3, rKeywordTemplate = 4 };

QCheckBox* OptionsCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A maxLength of 0 leaves the limit of QLineEdit as it is.
QLineEdit* OptionsEdit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QSpinBox* OptionsSpin(QWidget* parent, const char* name, int low, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    return spin;
}

QLabel* OptionsLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A decimal number, or `fallback` for anything else.
int DecimalOr(const std::string& text, int fallback)
{
    if (text.empty())
        return fallback;
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        // The whole text must be used up: "12" gives 12, while "12x" stops after 2 of 3 characters
        // and gives the fallback. A number too large for int throws and ends in the fallback as
        // well.
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

bool EndsWithHtml(const std::string& name)
{
    // Compared in lower case, so "Index.HTML" passes. The size test comes first because the
    // unsigned subtraction would wrap for a name shorter than the ending.
    const std::string lower = tome::text::asciiLower(name);
    auto ends = [&](const std::string& tail) {
        return lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends(".htm") || ends(".html");
}

} // namespace

// Stands in Epass for a password that exists but cannot be shown. BOkClick() takes this exact text
// as "unchanged", so it cannot itself be set as a password.
const char* const TFopzHyp::kPasswordPlaceholder = "*ASIGNADO:escriba otro para cambiar*";

// The row number is the index in CBchar, and the count 17 is repeated in the loops and limits
// below. A row with an empty html name leaves the Echarset field alone when it is chosen.
const TFopzHyp::TCharsetRow TFopzHyp::kCharsets[17] = {
    {"Ansi", 0, "iso-8859-1"},
    {"Default", 1, "iso-8859-1"},
    {"S\xC3\xADmbolo", 2, ""},
    {"Jap\xC3\xB3n", 128, "windows-932"},
    {"Corea Wansung", 129, ""},
    {"Corea Johab", 130, ""},
    {"Chino simplificado", 134, "windows-936"},
    {"Chino tradicionales", 136, "windows-950"},
    {"Griego", 161, "windows-1253"},
    {"Turco", 162, "windows-1254"},
    {"Vietnamita", 163, "windows-1258"},
    {"Hebreo", 177, "windows-1255"},
    {"\xC3\x81rabe", 178, "windows-1256"},
    {"B\xC3\xA1ltico", 186, "windows-1257"},
    {"Cir\xC3\xADlico", 204, "windows-1251"},
    {"Tailandia", 222, "windows-874"},
    {"Europa oriental", 238, "windows-1250"},
};

TFopzHyp::TFopzHyp(QWidget* parent, TInsiemeCornici* view)
    : QDialog(parent), m_view(view), m_book(view ? view->LinkedNXHset() : nullptr)
{
    setObjectName(QStringLiteral("TFopzHyp"));
    setWindowTitle(QStringLiteral("Opciones de Hipertexto"));
    setMinimumSize(648, 422);
    new TFormPlacement(this, "TFopzHyp");

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BOk->setDefault(true);
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cancel"));

    BuildInformation();
    BuildPages();
    // The passwords tab takes the book by reference, so it exists only when there is one;
    // m_passwords is tested for null wherever it is used.
    if (m_book) {
        m_passwords = new TPagePasswordsTab(PageControl1, *m_book, ProgressBar1);
        m_passwords->OnPreviewPage = [this](TNXHoggetto* page) { return PreviewPage(page); };
        PageControl1->addTab(m_passwords, QStringLiteral("Contraseña"));
    }
    BuildReader();
    BuildCodePanels();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(BOk);
    bottom->addWidget(BAnnulla);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1, 1);
    main->addLayout(bottom);

    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    // Connected after the tabs are added, since adding the first tab to a QTabWidget already
    // changes the current one.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    PageControl1->setCurrentIndex(0);

    m_front = std::make_unique<TFrontTimer>(*this, 600);
    // Started by a choice in CBchar and stopped by its own first tick, so it works as a single
    // shot after 200 ms.
    m_charsetTimer = std::make_unique<TOwnedTimer>(200, [this] { CharsetTimerTick(); });
}

TFopzHyp::~TFopzHyp() = default;

// Book text goes to the controls through Qs() and comes back through Ss(), both given the same
// book, so the two directions must stay a matching pair.
QString TFopzHyp::Qs(const std::string& bytes) const { return BookQs(m_book, bytes); }

std::string TFopzHyp::Ss(const QString& text) const { return BookSs(m_book, text); }

void TFopzHyp::BuildInformation()
{
    TSeditor = new QWidget(PageControl1);
    TSeditor->setObjectName(QStringLiteral("TSeditor"));
    Etitolo = OptionsEdit(TSeditor, "Etitolo", kHeaderTexts);
    Memo1 = new QPlainTextEdit(TSeditor);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Esocieta = OptionsEdit(TSeditor, "Esocieta", kHeaderTexts);
    Ecopyright = OptionsEdit(TSeditor, "Ecopyright", kHeaderTexts);
    Eautori = OptionsEdit(TSeditor, "Eautori", kHeaderTexts);
    Evers = OptionsEdit(TSeditor, "Evers");
    Evers->setReadOnly(true);
    cbReadOnly = OptionsCheck(TSeditor, "cbReadOnly", QStringLiteral("Nxh sólo lectura.  Contraseña para edición:"));
    Epass = OptionsEdit(TSeditor, "Epass");
    // A typed password is masked; the placeholder is shown as it is.
    connect(Epass, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from typing only, not from setText(), so FormShow() sets the echo mode
        // itself.
        Epass->setEchoMode(text == QString::fromLatin1(kPasswordPlaceholder) ? QLineEdit::Normal
                                                                              : QLineEdit::Password);
    });
    CBcopy = OptionsCheck(TSeditor, "CBcopy", QStringLiteral("deshabilitar la copia del clipboard"));
    CBprint = OptionsCheck(TSeditor, "CBprint", QStringLiteral("deshabilitar la impresión"));
    CBdeleteNXH = OptionsCheck(TSeditor, "CBdeleteNXH", QStringLiteral("no install - borrar nxh al salir"));
    CBshowLic = OptionsCheck(TSeditor, "CBshowLic", QStringLiteral("show license"));
    Echarset = OptionsEdit(TSeditor, "Echarset");
    CBchar = new QComboBox(TSeditor);
    CBchar->setObjectName(QStringLiteral("CBchar"));
    for (const TCharsetRow& row : kCharsets)
        CBchar->addItem(QString::fromUtf8(row.name), row.fontCharSet);
    // activated reports choices made by the user, so the setCurrentIndex() in FormShow() raises no
    // warning. It also fires when the same row is picked again.
    connect(CBchar, QOverload<int>::of(&QComboBox::activated), this, [this] { m_charsetTimer->Start(); });
    // The localised "Export prefix:" without its last character.
    Label4 = OptionsLabel(TSeditor, "Label4", QStringLiteral("Export prefix") + QStringLiteral(" / ebook ID:"));
    Eprefix = OptionsEdit(TSeditor, "Eprefix", 16);
    CBlang = new QComboBox(TSeditor);
    CBlang->setObjectName(QStringLiteral("CBlang"));
    // The full int range keeps setValue() from clamping a stored margin, which OK would then write
    // back changed.
    EMargin = OptionsSpin(TSeditor, "EMargin", INT_MIN, INT_MAX);

    auto* form = new QFormLayout(TSeditor);
    form->addRow(QStringLiteral("Título:"), Etitolo);
    form->addRow(QStringLiteral("Autores:"), Eautori);
    form->addRow(QStringLiteral("Compañía:"), Esocieta);
    form->addRow(QStringLiteral("Copyright:"), Ecopyright);
    form->addRow(QStringLiteral("Versión:"), Evers);
    form->addRow(QStringLiteral("Otros datos:"), Memo1);
    form->addRow(cbReadOnly, Epass);
    form->addRow(CBcopy, CBprint);
    form->addRow(CBdeleteNXH, CBshowLic);
    form->addRow(QStringLiteral("Charset:"), Echarset);
    form->addRow(QString(), CBchar);
    form->addRow(Label4, Eprefix);
    form->addRow(QStringLiteral("Idioma:"), CBlang);
    form->addRow(QStringLiteral("Márgenes:"), EMargin);
    PageControl1->addTab(TSeditor, QStringLiteral("Información"));
}

void TFopzHyp::BuildPages()
{
    TSglobali = new QWidget(PageControl1);
    TSglobali->setObjectName(QStringLiteral("TSglobali"));
    auto* grid = new QGridLayout(TSglobali);
    struct TRoleControls {
        QLabel** label;
        const char* labelName;
        QPushButton** button;
        const char* buttonName;
        const char* caption;
        int role;
    };
    // The order of the rows is also the grid row: the header lands in row 2 and the footer in row
    // 3, where the two X buttons are placed below.
    const TRoleControls roles[] = {
        {&LabelC, "LabelC", &BscegliPagC, "BscegliPagC", "Portada:", rCover},
        {&LabelS, "LabelS", &BScegliPagSomm, "BScegliPagSomm", "Sumario:", rSummary},
        {&LabelH, "LabelH", &Bintest, "Bintest", "Cabeza:", rHeader},
        {&LabelF, "LabelF", &Bpiedip, "Bpiedip", "Pie:", rFooter},
    };
    int row = 0;
    for (const TRoleControls& r : roles) {
        *r.label = OptionsLabel(TSglobali, r.labelName, QStringLiteral("..."));
        (*r.label)->installEventFilter(this);
        *r.button = DialogButton(TSglobali, r.buttonName, QStringLiteral("navegar..."));
        // Copied because r refers to a local table that is gone by the time the button is clicked.
        const int role = r.role;
        connect(*r.button, &QPushButton::clicked, this, [this, role] { PickPage(role); });
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), TSglobali), row, 0);
        grid->addWidget(*r.label, row, 1);
        grid->addWidget(*r.button, row, 2);
        ++row;
    }
    SpeedButton2 = DialogButton(TSglobali, "SpeedButton2", QStringLiteral("X"), QStringLiteral("Ninguno"));
    SpeedButton3 = DialogButton(TSglobali, "SpeedButton3", QStringLiteral("X"), QStringLiteral("Ninguno"));
    // Only header and footer can be set to none. Cover and summary fall back to page 0 in
    // FormShow() and BOkClick().
    grid->addWidget(SpeedButton2, 2, 3);
    grid->addWidget(SpeedButton3, 3, 3);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SetRolePage(rHeader, nullptr); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SetRolePage(rFooter, nullptr); });

    SColSfondo = new QFrame(TSglobali);
    SColSfondo->setObjectName(QStringLiteral("SColSfondo"));
    SColSfondo->setFixedSize(40, 20);
    SColSfondo->setAutoFillBackground(true);
    BcoloreSfondo = DialogButton(TSglobali, "BcoloreSfondo", QStringLiteral("Color..."), QStringLiteral("Color de fondo"));
    connect(BcoloreSfondo, &QPushButton::clicked, this, [this] {
        // The colour number keeps red in the lowest byte, then green, then blue: 0x00FF8000 is red
        // 0, green 128, blue 255. A cancelled dialog returns an invalid colour and m_color stays.
        const QColor chosen = QColorDialog::getColor(QColor(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF), this);
        if (chosen.isValid())
            ShowColor(static_cast<uint32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
    });
    CBsfondo = OptionsCheck(TSglobali, "CBsfondo", QStringLiteral("use imágen"));
    DisplaySf = new TNXHpictureDisplay(TSglobali);
    DisplaySf->setObjectName(QStringLiteral("DisplaySf"));
    DisplaySf->setMinimumSize(80, 60);
    connect(CBsfondo, &QCheckBox::toggled, DisplaySf, &QWidget::setVisible);
    BVisImmagine = DialogButton(TSglobali, "BVisImmagine", QStringLiteral("..."), QStringLiteral("Imágen de fondo"));
    BVisImmagine->setEnabled(DialogFactories::Registered("TFimmagini"));
    connect(BVisImmagine, &QPushButton::clicked, this, [this] { PickPicture(); });
    BAllSfondo = DialogButton(TSglobali, "BAllSfondo", QStringLiteral("Todas"), QStringLiteral("Este fondo para todo el hipertexto"));
    connect(BAllSfondo, &QPushButton::clicked, this, [this] { BAllSfondoClick(); });
    CBimage00 = OptionsCheck(TSglobali, "CBimage00", QStringLiteral("imágenes en celdas de la tabla a 0,0"));
    grid->addWidget(SColSfondo, row, 0);
    grid->addWidget(BcoloreSfondo, row, 1);
    grid->addWidget(BAllSfondo, row, 2);
    ++row;
    grid->addWidget(CBsfondo, row, 0);
    grid->addWidget(DisplaySf, row, 1);
    grid->addWidget(BVisImmagine, row, 2);
    ++row;
    grid->addWidget(CBimage00, row, 0, 1, 3);
    PageControl1->addTab(TSglobali, QStringLiteral("Configuración de página, fondo"));
}

void TFopzHyp::BuildReader()
{
    TSshow = new QWidget(PageControl1);
    TSshow->setObjectName(QStringLiteral("TSshow"));
    // The position of an entry is the number stored in the header: 0 normal, 1 full window, 2
    // centre, 3 own position. Reordering the texts would change the meaning of saved books.
    CBallscreen = new TRadioGroup(QStringLiteral("Ventana del Lector"),
                                  {QStringLiteral("normal"), QStringLiteral("Abrir en ventana completa"),
                                   QStringLiteral("centro"), QStringLiteral("usar posición X, Y")},
                                  TSshow);
    CBallscreen->setObjectName(QStringLiteral("CBallscreen"));
    CBfull = OptionsCheck(TSshow, "CBfull", QStringLiteral("forzar pantalla completa"));
    CBviewTOC = OptionsCheck(TSshow, "CBviewTOC", QStringLiteral("mostrar tabla de contenidos (TOC)"));
    CBsize = OptionsCheck(TSshow, "CBsize", QStringLiteral("abrir con este tamaño de X y Y:"));
    // A stored size outside 100 to 30000 is clamped when shown, and OK then saves the clamped
    // value.
    EsizeX = OptionsSpin(TSshow, "EsizeX", 100, 30000);
    EsizeY = OptionsSpin(TSshow, "EsizeY", 100, 30000);
    EposX = OptionsSpin(TSshow, "EposX", INT_MIN, INT_MAX);
    EposY = OptionsSpin(TSshow, "EposY", INT_MIN, INT_MAX);
    CBnoMainMenu = OptionsCheck(TSshow, "CBnoMainMenu", QStringLiteral("no main menu"));
    CBnoToolbars = OptionsCheck(TSshow, "CBnoToolbars", QStringLiteral("no toolbars"));
    CBnoTopBar = OptionsCheck(TSshow, "CBnoTopBar", QStringLiteral("no top bar"));
    CBpagetitle = OptionsCheck(TSshow, "CBpagetitle", QStringLiteral("on top bar, show page title only"));
    // The box cannot be changed here, yet it still carries its stored value from FormShow() to
    // BOkClick().
    CBpagetitle->setEnabled(false);
    auto* grid = new QGridLayout(TSshow);
    grid->addWidget(CBallscreen, 0, 0, 4, 1);
    grid->addWidget(CBfull, 0, 1);
    grid->addWidget(CBviewTOC, 1, 1);
    grid->addWidget(CBsize, 4, 0);
    grid->addWidget(EsizeX, 4, 1);
    grid->addWidget(EsizeY, 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("posición X y Y:"), TSshow), 5, 0);
    grid->addWidget(EposX, 5, 1);
    grid->addWidget(EposY, 5, 2);
    grid->addWidget(CBnoMainMenu, 6, 0);
    grid->addWidget(CBnoToolbars, 7, 0);
    grid->addWidget(CBnoTopBar, 8, 0);
    grid->addWidget(CBpagetitle, 9, 0);
    PageControl1->addTab(TSshow, QStringLiteral("Ventana del Lector"));
}

// The site's cart script and the text above the style sheet (the book
// property "css-add"): code panels on sheets that the dialog never shows,
// so what they hold passes through unchanged.
void TFopzHyp::BuildCodePanels()
{
    // Builds one hidden sheet and hands the panel back through the reference parameter, so the
    // member is set before the tab is returned.
    auto sheet = [this](const char* tabName, const char* panelName, const char* mask, const char* caption,
                        TWrapperPanel*& panel) {
        QWidget* tab = new QWidget(PageControl1);
        tab->setObjectName(QLatin1String(tabName));
        panel = new TWrapperPanel(tab);
        panel->setObjectName(QLatin1String(panelName));
        panel->SetMask(mask);
        panel->SetMainNXHset(m_book);
        panel->SetDescription(QString::fromUtf8(caption));
        auto* layout = new QVBoxLayout(tab);
        layout->addWidget(panel);
        PageControl1->addTab(tab, QStringLiteral("Html"));
        // The sheet is hidden but its panel stays alive, so FormShow() can load it and BOkClick()
        // can read it.
        PageControl1->setTabVisible(PageControl1->indexOf(tab), false);
        return tab;
    };
    TSjs = sheet("TSjs", "WrapperPanel2", "*.js;",
                 "Script del Carrello della spesa per il corrente sito (per esperti):", WrapperPanel2);
    TScss = sheet("TScss", "WrapperPanelCSS", "*.css_txt;",
                  "This text (if any) will be added on the top of the CSS file:", WrapperPanelCSS);
}

// --- showing ---------------------------------------------------------------------------------

void TFopzHyp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filling once keeps a later show event from overwriting edits. The flag is set before
    // FormShow() because that may switch to the passwords tab, and PageControl1Change() loads the
    // tab only when m_shown is true.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// m_color is the value that OK stores; the frame only displays it.
void TFopzHyp::ShowColor(uint32_t color)
{
    m_color = color;
    QPalette p = SColSfondo->palette();
    p.setColor(QPalette::Window, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    SColSfondo->setPalette(p);
}

// m_pages only borrows the page. A null page shows as "...", and role 4 must skip the label array,
// which has four entries.
void TFopzHyp::SetRolePage(int role, TNXHoggetto* page)
{
    m_pages[role] = page;
    QLabel* labels[] = {LabelC, LabelS, LabelH, LabelF};
    if (role < 4)
        labels[role]->setText(page ? Qs(page->GetName()) : QStringLiteral("..."));
}

void TFopzHyp::SetBackgroundPicture(TNXHoggetto* picture)
{
    // An unregistered picture belongs to the dialog, a registered one to the book. Both tests
    // compare pointers, since resetting m_ownPicture for the picture it already holds would delete
    // the object being set.
    if (m_ownPicture && m_ownPicture.get() != picture)
        m_ownPicture.reset();
    if (picture && !picture->Registered() && m_ownPicture.get() != picture)
        m_ownPicture.reset(picture);
    m_picture = picture;
    DisplaySf->SetPicture(picture ? picture->GetPicture() : nullptr);
}

void TFopzHyp::FormShow()
{
    OkPressed = false;
    if (!m_book)
        return;
    TNXHset& book = *m_book;
    const TBookHeader& h = book.Header();

    // 1, 2: information and the edit password.
    Etitolo->setText(Qs(h.Get(BookHdr::Title)));
    Esocieta->setText(Qs(h.Get(BookHdr::Company)));
    Ecopyright->setText(Qs(h.Get(BookHdr::Copyright)));
    Eautori->setText(Qs(h.Get(BookHdr::Author)));
    Evers->setText(QString::number(h.Get(BookHdr::SaveCounter)));
    Eprefix->setText(Qs(MakeSafeName(book.GetExpPrefix())));
    // Only a digest is available, so the password itself cannot be shown. A digest of "." counts
    // as no password, just like an empty one.
    const std::string digest = book.GetEditPasswordDigest();
    Epass->setEchoMode(QLineEdit::Normal);
    Epass->setText(!digest.empty() && digest != "." ? QString::fromLatin1(kPasswordPlaceholder) : QString());
    cbReadOnly->setChecked(h.Get(BookHdr::EditProtected) != 0);

    // 3: character set, margin, permissions.
    Echarset->setText(Qs(book.GetCharSet()));
    EMargin->setValue(book.GetGlobalMargin());
    // Only bit 0 of DisplayFlags1 belongs to this box. OK keeps the other bits: 7 with the box
    // cleared becomes 6, and 6 with it checked becomes 7.
    CBcopy->setChecked(h.Get(BookHdr::DisplayFlags1) & 1);
    CBprint->setChecked(h.Get(BookHdr::DisplayFlags2) != 0);
    CBimage00->setChecked(h.Get(BookHdr::BoxBackgroundTiling) != 0);

    // 4: the pages of the roles.
    auto pageOr = [&](int32_t id, bool firstWhenMissing) -> TNXHoggetto* {
        // A negative id, an id not found and a freed page all count as missing. If summary and
        // header both name a freed page 12, the summary becomes page 0 and the header none.
        TNXHoggetto* page = id >= 0 ? book.FindObject(0, id) : nullptr;
        if (page && page->IsFree())
            page = nullptr;
        return page || !firstWhenMissing ? page : book.FindObject(0, 0);
    };
    SetRolePage(rSummary, pageOr(h.Get(BookHdr::SummaryPage), true));
    SetRolePage(rCover, pageOr(h.Get(BookHdr::CoverPage), true));
    SetRolePage(rHeader, pageOr(h.Get(BookHdr::HeaderPage), false));
    SetRolePage(rFooter, pageOr(h.Get(BookHdr::FooterPage), false));
    // Kept so that OK can tell whether header or footer differs from what the dialog opened with,
    // which calls for a reload of the view.
    m_shownHeader = m_pages[rHeader];
    m_shownFooter = m_pages[rFooter];
    TNXHoggetto* props = book.GetPropertiesObject();
    const std::string keywordTemplate = props ? props->GetProperty("KeywordTemplatePage") : std::string();
    // An empty property means no template page. Text that is not a number falls back to 0 and so
    // selects page 0.
    m_pages[rKeywordTemplate] = keywordTemplate.empty() ? nullptr : pageOr(DecimalOr(keywordTemplate, 0), false);

    // 5: background.
    const int32_t pictureIndex = h.Get(BookHdr::BackgroundImage);
    SetBackgroundPicture(pictureIndex >= 0 ? book.FindObject(5, pictureIndex) : nullptr);
    // Follows the stored index, not the picture: if the index finds no picture, the box is checked
    // but m_picture is null, and ChosenPictureIndex() will return -1.
    CBsfondo->setChecked(pictureIndex >= 0);
    // Set by hand because toggled is emitted only on a change, so a box that was already in this
    // state would not update the display.
    DisplaySf->setVisible(pictureIndex >= 0);
    ShowColor(static_cast<uint32_t>(h.Get(BookHdr::BackgroundColor)));

    // 6: other information, up to its first zero byte; the field's last
    // byte is always a terminator.
    book.Header().Data()[BookHdr::Description.offset + BookHdr::Description.size - 1] = 0;
    std::string memo = h.Get(BookHdr::Description);
    // If there is no zero byte, find() returns npos and substr() keeps the whole text.
    memo = memo.substr(0, memo.find('\0'));
    Memo1->setPlainText(Qs(memo));

    // 7: the reader's window.
    const int mode = h.Get(BookHdr::ReaderWindowOption);
    CBviewTOC->setChecked(h.Get(BookHdr::ShowChapterTree) != 0);
    // A stored mode above 3 is shown as the last entry, and OK then saves it as 3.
    CBallscreen->SetItemIndex(std::min(mode, 3));
    CBfull->setChecked(h.Get(BookHdr::ReaderWindowFlag) != 0);
    const std::string rdwindow = props ? props->GetProperty("rdwindow") : std::string();
    // These defaults remain for numbers that the rdwindow property lacks.
    EsizeX->setValue(400);
    EsizeY->setValue(400);
    EposX->setValue(0);
    EposY->setValue(0);
    CBpagetitle->setChecked(false);
    if (!rdwindow.empty()) {
        const TRdWindowText w = ParseRdWindowText(rdwindow);
        // n is how many leading fields could be read, and only those override a control. Field 0
        // is the size switch, 1 to 3 the "no" boxes, 4 to 7 the numbers, 8 the title switch. With
        // n = 6 the two sizes are taken from the text and the position stays 0, 0.
        const int n = w.ReadInOrder();
        auto field = [&](int i) { return *w.fields[static_cast<size_t>(i)]; };
        QCheckBox* flags[] = {CBnoMainMenu, CBnoToolbars, CBnoTopBar};
        for (QCheckBox* box : flags)
            box->setChecked(false);
        // In mode 1 the window is full anyway, so the size box is shown unchecked even if the text
        // has it on.
        CBsize->setChecked(n > 0 && field(0) == 1 && mode != 1);
        for (int i = 1; i < 4 && i < n; ++i)
            flags[i - 1]->setChecked(field(i) == 1);
        QSpinBox* numbers[] = {EsizeX, EsizeY, EposX, EposY};
        for (int i = 4; i < 8 && i < n; ++i)
            numbers[i - 4]->setValue(field(i));
        CBpagetitle->setChecked(n > 8 && field(8) == 1);
    } else {
        CBsize->setChecked(false);
        // A book without the property gets its defaults from the mode: full window checks all
        // three boxes, any other mode clears them.
        for (QCheckBox* box : {CBnoMainMenu, CBnoToolbars, CBnoTopBar})
            box->setChecked(mode == 1);
    }

    // 8: the languages with a dictionary, and the book's own.
    std::vector<std::pair<int, std::string>> languages;
    // If listing the dictionaries fails, the dialog still opens, with the book's own language as
    // the only entry.
    try {
        ListSpellingLanguages(languages, 0);
    } catch (const std::exception&) {
        languages.clear();
    }
    std::sort(languages.begin(), languages.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    // The header keeps the language as a signed 16-bit number. The cast restores ids above 32767:
    // 40000 is stored as -25536 and read back as 40000.
    const int language = static_cast<uint16_t>(h.Get(BookHdr::Language));
    CBlang->clear();
    for (const auto& [id, name] : languages)
        CBlang->addItem(QString::fromUtf8(name.c_str()), id);
    // A language without a dictionary is added in parentheses, so the lookup below finds a row and
    // OK does not change the language unasked.
    if (CBlang->findData(language) < 0)
        CBlang->addItem(QStringLiteral("(") + QString::fromUtf8(LocaleLanguageName(language).c_str()) +
                            QStringLiteral(")"),
                        language);
    CBlang->setCurrentIndex(CBlang->findData(language));

    // 9: reading permissions need the password of a protected page.
    for (int i = 0; i < book.ObjectCount(0); ++i) {
        TNXHoggetto* page = book.FindObject(0, i);
        if (!page || page->IsFree())
            continue;
        // Slots 0 and 255 are passed over. The first other page decides for the whole book, and
        // the loop ends there, so at most one warning appears.
        const int slot = page->Rec().Get(RecPage::PasswordSlot);
        if (slot == 0 || slot == 255)
            continue;
        const std::string file = PagePasswordFileName(book);
        bool usable = false;
        if (!file.empty() && QFileInfo::exists(QString::fromStdString(file)))
            usable = DecodifIfNeeded(*page);
        else
            ShowWarning("No se encontr\xC3\xB3 el archivo: " + file);
        // Disabled boxes keep the values loaded above, and OK writes those back. Without a
        // protected page the loop does not touch the boxes.
        for (QCheckBox* box : {CBprint, CBcopy, CBfull})
            box->setEnabled(usable);
        break;
    }

    // 10, 11: character sets and the e-book switches.
    int row = 1;
    // A font character set missing from the table leaves row 1, "Default", and OK then stores 1.
    for (int i = 0; i < 17; ++i)
        if (kCharsets[i].fontCharSet == book.GetFontCharSet())
            row = i;
    CBchar->setCurrentIndex(row);
    CBdeleteNXH->setChecked(props && props->GetProperty("delonex") == "1");
    // The two switches differ when nothing is stored: showlic is on unless it is "0", delonex is
    // off unless it is "1".
    CBshowLic->setChecked(!props || props->GetProperty("showlic") != "0");
    m_upgradeLink = props ? props->GetProperty("upgradelink") : std::string();
    // The text above the generated style sheet, with its references.
    {
        // Loading gives the panel its starting text; BOkClick() writes the property back only if
        // the panel reports a change.
        TMemoryStream css(CodePanel::StreamBytes(props ? props->GetProperty("css-add") : std::string()));
        WrapperPanelCSS->LoadFromStream(&css);
    }

    // 12, 13.
    if (ShowPasswords && m_passwords)
        PageControl1->setCurrentWidget(m_passwords);
    // Runs until done() stops it.
    m_front->Start();
}

void TFopzHyp::PageControl1Change()
{
    // The passwords are loaded on the first visit to the tab, and later visits only refresh the
    // list. A tab never opened stays unloaded, which makes OK skip its Apply().
    if (m_passwords && PageControl1->currentWidget() == m_passwords && m_shown) {
        if (!m_passwords->Loaded())
            m_passwords->Load();
        else
            m_passwords->ShowPagesWithoutPassword();
    }
}

// --- choices while shown -------------------------------------------------------------------

void TFopzHyp::PickPage(int role)
{
    // Create() may return null, in which case the role keeps its page.
    std::unique_ptr<QDialog> link = DialogFactories::Create("TFCollega", this, m_view);
    if (!link)
        return;
    link->setProperty("Mode", 5);
    // The target travels as void*, so both sides must store and read exactly a TNXHoggetto
    // pointer; the static_cast below cannot check it.
    if (m_pages[role])
        link->setProperty("InitialTarget", QVariant::fromValue(static_cast<void*>(m_pages[role])));
    if (link->exec() != QDialog::Accepted)
        return;
    auto* page = static_cast<TNXHoggetto*>(link->property("ResultObject").value<void*>());
    if (!page)
        return;
    SetRolePage(role, page);
    // Header and footer concern the other pages too, so their stamps are raised now, before OK,
    // and stay raised after Cancel.
    if (role == rHeader || role == rFooter)
        MarkPagesChanged();
}

// Called by the passwords tab through OnPreviewPage. It returns null when the resource check stops
// it, when the dialog cannot be made or when the user cancels, and it leaves the choices of this
// dialog alone.
TNXHoggetto* TFopzHyp::PreviewPage(TNXHoggetto* page)
{
    if (CheckResources(false))
        return nullptr;
    std::unique_ptr<QDialog> link = DialogFactories::Create("TFCollega", this, m_view);
    if (!link)
        return nullptr;
    link->setProperty("Mode", 6);
    link->setProperty("InitialTarget", QVariant::fromValue(static_cast<void*>(page)));
    if (link->exec() != QDialog::Accepted)
        return nullptr;
    return static_cast<TNXHoggetto*>(link->property("ResultObject").value<void*>());
}

void TFopzHyp::MarkPagesChanged()
{
    if (!m_book)
        return;
    {
        // The inner block ends the guard before the dialog is brought to the front again.
        TMainPageGuard freeze(m_view);
        const int32_t stamp = m_book->SaveCounter() - 1;
        for (int i = 0; i < m_book->ObjectCount(0); ++i) {
            TNXHoggetto* page = m_book->FindObject(0, i);
            // Stamps are only raised. With a save counter of 20 the limit is 19: a page at 12
            // becomes 19, while pages at 19 or 20 stay as they are.
            if (page && !page->IsFree() && page->GetChangeStamp() < stamp)
                page->SetChangeStamp(stamp);
        }
    }
    raise();
    activateWindow();
}

void TFopzHyp::PickPicture()
{
    std::unique_ptr<QDialog> pictures = DialogFactories::Create("TFimmagini", this, m_view);
    if (!pictures)
        return;
    pictures->setProperty("Mode", 0);
    // Only a registered picture can be preselected by id; one still owned by the dialog is
    // skipped.
    if (m_picture && m_picture->Registered())
        pictures->setProperty("PreselectId", m_picture->GetId());
    if (pictures->exec() != QDialog::Accepted)
        return;
    auto* chosen = static_cast<TNXHoggetto*>(pictures->property("ChosenObject").value<void*>());
    if (!chosen)
        return;
    SetBackgroundPicture(chosen);
    // Turns the background picture on, since ChosenPictureIndex() ignores m_picture while the box
    // is unchecked.
    CBsfondo->setChecked(true);
    DisplaySf->show();
}

// Not a plain getter: a picture still owned by the dialog is registered here and ownership passes
// to the book, because only then does it have an index to store. An unchecked box or a missing
// picture gives -1.
int32_t TFopzHyp::ChosenPictureIndex()
{
    if (!CBsfondo->isChecked() || !m_picture)
        return -1;
    if (!m_picture->Registered()) {
        m_picture->Register();
        if (m_ownPicture.get() == m_picture)
            (void)m_ownPicture.release();
    }
    return m_picture->Index();
}

void TFopzHyp::BAllSfondoClick()
{
    // A missing book ends this before the question is asked.
    if (!m_book || AskYesNo("\xC2\xBF" "Est\xC3\xA1 seguro?\rNo ser\xC3\xA1 posible anular lo hecho.") != idYes)
        return;
    {
        TMainPageGuard freeze(m_view);
        // Fetched once before the loop, so the picture is registered a single time. With the box
        // unchecked the index is -1, and the pages lose their picture.
        const int32_t index = ChosenPictureIndex();
        const int32_t stamp = m_book->SaveCounter() - 1;
        for (int i = 0; i < m_book->ObjectCount(0); ++i) {
            TNXHoggetto* page = m_book->FindObject(0, i);
            if (!page || page->IsFree())
                continue;
            // Only the pages change here; the book's own background in the header waits for OK.
            page->Rec().Set(RecPage::BackgroundColor, static_cast<int32_t>(m_color));
            page->Rec().Set(RecPage::BackgroundImage, index);
            if (page->GetChangeStamp() < stamp)
                page->SetChangeStamp(stamp);
        }
    }
    raise();
    activateWindow();
}

void TFopzHyp::CharsetTimerTick()
{
    // Stopped first, so that the timer cannot tick again while the warning is open.
    m_charsetTimer->Stop();
    const int row = CBchar->currentIndex();
    // The field is overwritten only for a row that has an html name; choosing "Corea Johab", for
    // example, leaves the old text.
    if (row >= 0 && row < 17 && kCharsets[row].html[0])
        Echarset->setText(QString::fromLatin1(kCharsets[row].html));
    ShowWarning("Despu\xC3\xA9s de un cambio de juego de caracteres, para algunos prop\xC3\xB3sitos, o si tiene "
                "errores, puede tener que volver a escribir todo el texto");
}

// --- OK ----------------------------------------------------------------------------------------

void TFopzHyp::StoreLanguage(bool& switched)
{
    TNXHset& book = *m_book;
    const int index = CBlang->currentIndex();
    // With no row selected the header's language is kept, widened as in FormShow().
    const int chosen = index >= 0 ? CBlang->itemData(index).toInt() : static_cast<uint16_t>(book.Header().Get(BookHdr::Language));
    auto* checker = m_view ? dynamic_cast<TKoHunspellChecker*>(m_view->LinkedSpellChecker()) : nullptr;
    // The running checker follows the book only if it is open, the setting does not forbid it and
    // the language really differs. A setting other than "0" counts as permission.
    if (checker && checker->IsOpen() && ReadSetting("orto", "matchfilelang") != "0" && checker->Language() != chosen) {
        const bool wasReadOnly = m_view->ReadOnly();
        // The view is read only while the checker is closed and reopened; its former state is put
        // back on success and on failure.
        m_view->SetReadOnly(true);
        const int old = checker->Language();
        try {
            // Language and code page are set between Close() and Open(), so the dictionary is
            // opened with both in place.
            checker->Close();
            checker->SetLanguage(chosen);
            checker->SetTextCodePage(platform::CodePageOfCharSet(book.GetFontCharSet()));
            checker->Open();
            // No dictionary for the language leaves the checker closed.
            if (!checker->IsOpen())
                throw ESpellError("no dictionary");
            // Reached only after a successful open, so a language that fails does not become the
            // saved setting.
            WriteSetting("orto", "lang", std::to_string(chosen));
        } catch (const std::exception&) {
            // Tries to go back to the former language. A second failure is swallowed, as the error
            // message below covers both cases.
            try {
                checker->Close();
                checker->SetLanguage(old);
                checker->Open();
            } catch (const std::exception&) {
            }
            ShowError("Some problems with spell check");
        }
        m_view->SetReadOnly(wasReadOnly);
        // Set after a failed switch too, since the checker was reopened; BOkClick() then reloads
        // the view.
        switched = true;
    }
    // Stored whether or not a checker follows it.
    book.Header().Set(BookHdr::Language, static_cast<int16_t>(chosen));
}

void TFopzHyp::BOkClick()
{
    if (!m_book)
        return;
    // 1: a password being typed ends first; the dialog stays open.
    if (m_passwords && m_passwords->Editing()) {
        // The first press of OK only closes the password entry, and a second press is needed to
        // store the options.
        m_passwords->EndEditing();
        return;
    }
    TNXHset& book = *m_book;
    TBookHeader& h = book.Header();
    // May be null. Options that exist only as properties are then not saved, while the header
    // fields still are.
    TNXHoggetto* props = book.GetPropertiesObject();

    // 3: properties.
    if (props) {
        props->SetProperty("delonex", CBdeleteNXH->isChecked() ? "1" : "0");
        props->SetProperty("showlic", CBshowLic->isChecked() ? "1" : "0");
        std::string link = m_upgradeLink;
        // An empty link and one holding just the scheme are both stored as empty. Anything else
        // gets a closing slash if it lacks one: "abc" becomes "abc/", and "abc/" stays.
        if (!link.empty() && link != "http://") {
            if (link.back() != '/')
                link += '/';
            props->SetProperty("upgradelink", link);
        } else {
            props->SetProperty("upgradelink", "");
        }
        // Untouched text is not written, so the stored bytes stay exactly as they were.
        if (WrapperPanelCSS->CodeModified())
            props->SetProperty("css-add", WrapperPanelCSS->CodeText());
    }

    // 4: the edit password, kept only as its digest.
    const QString typed = Epass->text();
    // Read before anything is stored, because the last branch below needs the old content to
    // recognise an older password.
    const std::string field = h.Get(BookHdr::EditPassword);
    auto storeDigest = [&](const std::string& password) {
        // The first two letters are dropped and up to 14 from position 2 are kept, so whatever
        // compares passwords has to cut the digest the same way. The header field receives only
        // the marker.
        const std::string letters = DigestLetters(password, 16);
        if (props)
            props->SetProperty("NewPHa_h", letters.substr(2, 14));
        h.Set(BookHdr::EditPassword, EditPasswordMarker());
    };
    if (typed.isEmpty()) {
        // An emptied field removes the password from the header; the untouched placeholder leads
        // to the last branch instead.
        h.Set(BookHdr::EditPassword, std::string());
    } else if (typed != QString::fromLatin1(kPasswordPlaceholder)) {
        storeDigest(Ss(typed));
        // A new password also switches read only on. This must happen before step 11, which saves
        // the box.
        cbReadOnly->setChecked(true);
    } else if (!field.empty() && field != EditPasswordMarker()) {
        // A password of the older form is kept as its digest from now on.
        storeDigest(field);
    }

    // 5, 2: character set (the entity flag follows the new one), margin.
    book.SetCharSet(Ss(Echarset->text()));
    SetKeepUpperChars(!book.GetCharSet().empty());
    book.SetGlobalMargin(EMargin->value());
    // With no row selected the index is -1 and becomes row 0.
    const int charsetRow = std::clamp(CBchar->currentIndex(), 0, 16);
    book.SetFontCharSet(static_cast<uint8_t>(kCharsets[charsetRow].fontCharSet));

    // 6: export prefix.
    book.SetExpPrefix(MakeSafeName(Ss(Eprefix->text())));

    // 7: texts.
    h.Set(BookHdr::Title, Ss(Etitolo->text()).substr(0, kHeaderTexts));
    h.Set(BookHdr::Author, Ss(Eautori->text()).substr(0, kHeaderTexts));
    h.Set(BookHdr::Company, Ss(Esocieta->text()).substr(0, kHeaderTexts));
    h.Set(BookHdr::Copyright, Ss(Ecopyright->text()).substr(0, kHeaderTexts));
    std::string memo = Ss(Memo1->toPlainText()).substr(0, kMemoChars);
    // The text is cut first and then padded with zeros to the full field, so nothing of a longer
    // earlier note remains behind a shorter one.
    memo.resize(BookHdr::Description.size, '\0');
    h.Set(BookHdr::Description, memo);

    // 8: pages.
    h.Set(BookHdr::SummaryPage, m_pages[rSummary] ? m_pages[rSummary]->Index() : 0);
    h.Set(BookHdr::CoverPage, m_pages[rCover] ? m_pages[rCover]->Index() : 0);
    // Header and footer store -1 for none, while cover and summary store 0; this matches how
    // FormShow() reads them back.
    h.Set(BookHdr::HeaderPage, m_pages[rHeader] ? m_pages[rHeader]->Index() : -1);
    h.Set(BookHdr::FooterPage, m_pages[rFooter] ? m_pages[rFooter]->Index() : -1);
    if (props)
        props->SetProperty("KeywordTemplatePage",
                           m_pages[rKeywordTemplate] ? std::to_string(m_pages[rKeywordTemplate]->Index()) : "");

    // 9: background.
    h.Set(BookHdr::BackgroundColor, static_cast<int32_t>(m_color));
    // May register the picture. From then on the book owns it, and done() has nothing left to
    // delete.
    h.Set(BookHdr::BackgroundImage, ChosenPictureIndex());

    // 10: the reader's window.
    h.Set(BookHdr::ReaderWindowOption, static_cast<uint8_t>(std::max(0, CBallscreen->ItemIndex())));
    h.Set(BookHdr::ReaderWindowFlag, CBfull->isChecked() ? 1 : 0);
    h.Set(BookHdr::ShowChapterTree, CBviewTOC->isChecked() ? 1 : 0);
    h.Set(BookHdr::BoxBackgroundTiling, CBimage00->isChecked() ? 1 : 0);
    // The values must stand in the order in which FormShow() reads them. Size on, no boxes, 800 by
    // 600 at 10, 20 gives the fields 1, 0, 0, 0, 800, 600, 10, 20, 0.
    if (props)
        props->SetProperty("rdwindow",
                           FormatRdWindowText({CBsize->isChecked(), CBnoMainMenu->isChecked(), CBnoToolbars->isChecked(),
                                               CBnoTopBar->isChecked(), EsizeX->value(), EsizeY->value(),
                                               EposX->value(), EposY->value(), CBpagetitle->isChecked()}));

    // 11: read only (the publishing-button bytes are carried as they are).
    h.Set(BookHdr::EditProtected, cbReadOnly->isChecked() ? 1 : 0);

    // 12: language.
    bool languageSwitched = false;
    // Runs after step 5, because a switched checker takes its code page from the font character
    // set stored there.
    StoreLanguage(languageSwitched);

    // 13: the cover's own file name.
    const std::string coverFile = props ? props->GetProperty("index") : std::string();
    // Without a file name the switch is cleared, so the check below has nothing to complain about.
    if (coverFile.empty())
        h.Set(BookHdr::CoverAsIndex, 0);
    // This is only a message; the remaining steps still run and the dialog closes.
    if (h.Get(BookHdr::CoverAsIndex) && !EndsWithHtml(coverFile))
        ShowError("El nombre del archivo tiene que terminar en .htm o .html");

    // 14: reading permissions.
    h.Set(BookHdr::DisplayFlags1,
          static_cast<uint8_t>((h.Get(BookHdr::DisplayFlags1) & ~1u) | (CBcopy->isChecked() ? 1u : 0u)));
    // Printing has a field to itself, so no other bits need to be kept as they are for copying.
    h.Set(BookHdr::DisplayFlags2, CBprint->isChecked() ? 1 : 0);

    // 15, 16: the passwords tab.
    if (m_passwords && m_passwords->Loaded()) {
        // Entered only if the tab was opened and loaded; otherwise the page passwords stay as they
        // are.
        TMainPageGuard freeze(m_view);
        m_passwords->Apply();
    }

    // 17, 18.
    if (m_view) {
        // Reloads only when something visible in the view has changed, judged against the pages
        // remembered by FormShow().
        if (m_pages[rHeader] != m_shownHeader || m_pages[rFooter] != m_shownFooter || languageSwitched)
            m_view->PostReload(m_view->MainPageNumber());
        // Set on each completed OK, whether or not a value differs from before.
        m_view->SetModified(true);
    }
    // Set before accept(), so that it is already true when exec() returns to the caller.
    OkPressed = true;
    accept();
}

bool TFopzHyp::eventFilter(QObject* watched, QEvent* event)
{
    // The release of any mouse button counts. Returning true keeps the label from handling the
    // event as well.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QLabel* labels[] = {LabelC, LabelS, LabelH, LabelF};
        for (int role = 0; role < 4; ++role)
            if (watched == labels[role]) {
                PickPage(role);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs for OK and Cancel. The timers stop first, so that no character set warning appears after
// closing, and the display drops its picture before the object behind it may be deleted.
void TFopzHyp::done(int result)
{
    m_front->Stop();
    m_charsetTimer->Stop();
    DisplaySf->SetPicture(nullptr);
    m_ownPicture.reset();
    QDialog::done(result);
}
