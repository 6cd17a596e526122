/*
 * Builds and runs the dialog that edits the paragraph styles of an open book. Data moves in a
 * loop: ShowStyle or NewStyle loads the preview's working copy, FillControls copies it into the
 * controls, the Write methods and the small handlers put changes back into it, and Edited marks
 * the change and redraws the preview. The book's own style, m_edited, receives the copy through
 * CommitEdited or BOkClick. m_loading silences the edit handlers while code fills the controls,
 * and m_listBusy does the same for list selection. The dialog's properties must be set before the
 * first show, because Prepare runs once.
 */
#include "dialogs/u3stiliF.h"
#include "dialogs/uButtonGroupArrows.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "book/uNXHundo.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3impStiliF.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogGuards.h"
#include "dialogs/uDialogText.h"
#include "foundation/DialogsNew.h"
#include "foundation/Fontcomb.h"
#include "foundation/KoSpin.h"
#include "foundation/uConvert.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHstyleView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QVariant>

#include <cmath>
#include <set>

namespace {

// \xED is the single byte for í in Windows-1252, not UTF-8, so the caption goes through
// ProgramTextIn before a style name is appended. The escape ends there because q is not a hex
// digit.
const char* const kStyleCommitCaption = "Modif\xEDque estilo: ";
constexpr int kStyleNameSize = 32;

// The limit counts bytes of the converted string, not typed characters, so callers convert from
// UTF-8 first and cut afterwards. A 40-byte name loses its last 8 bytes; one of 32 stays whole.
// Font names are cut by the same rule.
std::string StyleNameCut(std::string name)
{
    if (name.size() > static_cast<size_t>(kStyleNameSize))
        name.resize(static_cast<size_t>(kStyleNameSize));
    return name;
}

QToolButton* StyleToggle(QWidget* parent, const char* name, const QString& hint, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QDoubleSpinBox* StyleLength(QWidget* parent, const char* name)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(name);
    e->setDecimals(2);
    // In pixels this covers every length StyleLengthInPixels can return, and also kAutoLineHeight
    // (-32000), which FillLengths puts into the disabled line height field.
    e->setRange(-40000, 40000);
    return e;
}

// Packs the toggles into one byte: bold 1, italic 2, underline 4, so bold with underline gives 5.
// ShowStyleBits is the inverse and must keep the same values.
uint8_t StyleBits(const QToolButton* bold, const QToolButton* italic, const QToolButton* underline)
{
    return static_cast<uint8_t>((bold->isChecked() ? 1 : 0) | (italic->isChecked() ? 2 : 0)
                                | (underline->isChecked() ? 4 : 0));
}

// Bits above 4 are not shown, and the next write drops them because StyleBits builds the byte from
// the three buttons alone. setChecked does not emit clicked, so filling the buttons here does not
// start a write.
void ShowStyleBits(uint8_t bits, QToolButton* bold, QToolButton* italic, QToolButton* underline)
{
    bold->setChecked(bits & 1);
    italic->setChecked(bits & 2);
    underline->setChecked(bits & 4);
}

// The space between the caption and the list, the name field or the pages.
constexpr int kStyleColumnSpacing = 4;

// A stored unit above umPixel is treated as pixels, so it still selects a radio button in RGmis
// and converts lengths.
int StyleUnitOf(const TNXHoggetto& style) { return std::min<int>(style.Rec().Get(RecStyle::Unit), umPixel); }

} // namespace

// The unit is clamped to 0..5 before the cast, so a number outside the six choices of RGmis cannot
// reach ConvertUnits.
double StyleLengthInUnit(int unit, int pixels)
{
    return ConvertUnits(umPixel, static_cast<TUnitOfMeasure>(std::clamp(unit, 0, 5)), static_cast<float>(pixels));
}

// The result is limited to the 16-bit range because callers store it as int16_t: a converted 40000
// becomes 32767 instead of wrapping to a negative length. A converted 2.5 gives 2, and 3.5 gives
// 4.
int StyleLengthInPixels(int unit, double value)
{
    const float px = ConvertUnits(static_cast<TUnitOfMeasure>(std::clamp(unit, 0, 5)), umPixel, static_cast<float>(value));
    // nearbyint rounds a half to the even neighbour in the default mode.
    return static_cast<int>(std::clamp(std::nearbyint(static_cast<double>(px)), -32768.0, 32767.0));
}

TFstili::TFstili(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("Fstili");
    // A replaceable function rather than a direct call, so that ReplacementIndex can run without
    // opening the prompt box.
    AskReplacement = [](std::string& answer, const std::vector<std::string>& names) {
        return InputChoice("Estilos del texto", "Replace con estilo (inserte nombre):", "", answer, names);
    };
    BuildForm();
    new TFormPlacement(this, "TFstili");
    // Only created here; it starts at the end of Prepare and stops in done.
    m_front = std::make_unique<TFrontTimer>(*this, 600);
}

// Defaulted here and not in the header, because unique_ptr needs the complete TFrontTimer to
// delete it and the header only declares that class.
TFstili::~TFstili() = default;

// Null when there is no editor, so methods that change the book test the result first.
TNXHset* TFstili::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// The preview's own copy, which the controls read and write. Changing it leaves the book's style
// untouched until CommitEdited or BOkClick stores it.
TNXHoggetto* TFstili::WorkingStyle() const { return NXHstyleView1->WorkingStyle(); }

// An unset property converts to 0, so the style list is the default mode.
int TFstili::Mode() const { return property("EditMode").toInt(); }

// --- the form -----------------------------------------------------------------------------

QWidget* TFstili::BuildTextPage()
{
    auto* page = new QWidget;
    FontName = new TFFontComboBox(page);
    FontName->setObjectName("FontName");
    FontName->setToolTip(QStringLiteral("Cambiar font"));
    FontSize = new TKoSpinEdit(page);
    FontSize->setObjectName("FontSize");
    // The same limits as the clamp in WriteCharacter; change both together.
    FontSize->SetMinValue(1);
    FontSize->SetMaxValue(1000);
    FontColor = new TFColorComboBox(page);
    FontColor->setObjectName("FontColor");
    BcustomFC = DialogButton(page, "BcustomFC", QStringLiteral("..."), QStringLiteral("Color Personalizado"));
    BoldButton = StyleToggle(page, "BoldButton", QStringLiteral("Negrilla"), QStringLiteral("N"));
    ItalicButton = StyleToggle(page, "ItalicButton", QStringLiteral("Cursiva"), QStringLiteral("C"));
    UndButton = StyleToggle(page, "UndButton", QStringLiteral("Subrayar"), QStringLiteral("S"));
    auto* g = new QGridLayout(page);
    g->addWidget(FontName, 0, 0, 1, 3);
    g->addWidget(FontSize, 0, 3);
    g->addWidget(FontColor, 1, 0, 1, 2);
    g->addWidget(BcustomFC, 1, 2);
    auto* bits = new QHBoxLayout;
    bits->addWidget(BoldButton);
    bits->addWidget(ItalicButton);
    bits->addWidget(UndButton);
    bits->addStretch();
    g->addLayout(bits, 2, 0, 1, 4);
    return page;
}

QWidget* TFstili::BuildParagraphPage()
{
    auto* page = new QWidget;
    LeftAlign = StyleToggle(page, "LeftAlign", QStringLiteral("Izquierda"), QStringLiteral("|<"));
    RightAlign = StyleToggle(page, "RightAlign", QStringLiteral("Derecha"), QStringLiteral(">|"));
    CenterAlign = StyleToggle(page, "CenterAlign", QStringLiteral("Centrado"), QStringLiteral("><"));
    JustifyAlign = StyleToggle(page, "JustifyAlign", QStringLiteral("Justificado"), QStringLiteral("<>"));
    m_alignGroup = new QButtonGroup(this);
    // Exclusivity is handled by hand in the idClicked handler. A non-exclusive group can also show
    // no button at all, which FillControls needs when the stored alignment is not one of the ids 0
    // to 3.
    m_alignGroup->setExclusive(false);
    // The ids are the values stored in RecStyle::Alignment: 0 left, 1 right, 2 centred, 3
    // justified. Renumbering them would change the meaning of saved styles.
    m_alignGroup->addButton(LeftAlign, 0);
    m_alignGroup->addButton(RightAlign, 1);
    m_alignGroup->addButton(CenterAlign, 2);
    m_alignGroup->addButton(JustifyAlign, 3);
    new TButtonGroupArrows(m_alignGroup);
    SEindent = StyleLength(page, "SEindent");
    SEsx = StyleLength(page, "SEsx");
    SEdx = StyleLength(page, "SEdx");
    auto* g = new QGridLayout(page);
    auto* aligns = new QHBoxLayout;
    for (QToolButton* b : {LeftAlign, RightAlign, CenterAlign, JustifyAlign})
        aligns->addWidget(b);
    aligns->addStretch();
    g->addLayout(aligns, 0, 0, 1, 2);
    g->addWidget(new QLabel(QString::fromUtf8("Primera línea:"), page), 1, 0);
    g->addWidget(SEindent, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Margen izquierdo:"), page), 2, 0);
    g->addWidget(SEsx, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Margen derecho:"), page), 3, 0);
    g->addWidget(SEdx, 3, 1);
    return page;
}

QWidget* TFstili::BuildLinesPage()
{
    auto* page = new QWidget;
    SEmargtop = StyleLength(page, "SEmargtop");
    SEmargb = StyleLength(page, "SEmargb");
    SElineh = StyleLength(page, "SElineh");
    CBint = new QCheckBox(QStringLiteral("Entrelinear"), page);
    CBint->setObjectName("CBint");
    auto* g = new QGridLayout(page);
    g->addWidget(new QLabel(QString::fromUtf8("Antes del párrafo:"), page), 0, 0);
    g->addWidget(SEmargtop, 0, 1);
    g->addWidget(new QLabel(QString::fromUtf8("Después del párrafo:"), page), 1, 0);
    g->addWidget(SEmargb, 1, 1);
    g->addWidget(CBint, 2, 0);
    g->addWidget(SElineh, 2, 1);
    return page;
}

QWidget* TFstili::BuildLinkPage()
{
    auto* page = new QWidget;
    ELinkSize = new TKoSpinEdit(page);
    ELinkSize->setObjectName("ELinkSize");
    // -1 must be allowed because it is the stored value that FillControls shows as an unticked
    // cbLkSiz. Although the field is hidden, WriteLink reads it back, so a higher minimum would
    // alter the link size on any link edit.
    ELinkSize->SetMinValue(-1);
    ELinkSize->SetMaxValue(1000);
    cbLkSiz = new QCheckBox(QStringLiteral("Aplicar"), page);
    cbLkSiz->setObjectName("cbLkSiz");
    // The link size is carried, not edited.
    ELinkSize->hide();
    cbLkSiz->hide();
    LinkColor = new TFColorComboBox(page);
    LinkColor->setObjectName("LinkColor");
    BcustomLC = DialogButton(page, "BcustomLC", QStringLiteral("..."), QStringLiteral("Colo Personalizado"));
    BoldLink = StyleToggle(page, "BoldLink", QStringLiteral("Negrilla"), QStringLiteral("N"));
    ItalicLink = StyleToggle(page, "ItalicLink", QStringLiteral("Cursiva"), QStringLiteral("C"));
    UndLink = StyleToggle(page, "UndLink", QStringLiteral("Subrayar"), QStringLiteral("S"));
    auto* g = new QGridLayout(page);
    g->addWidget(LinkColor, 0, 0);
    g->addWidget(BcustomLC, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Invertir:"), page), 1, 0);
    auto* bits = new QHBoxLayout;
    bits->addWidget(BoldLink);
    bits->addWidget(ItalicLink);
    bits->addWidget(UndLink);
    bits->addStretch();
    g->addLayout(bits, 2, 0, 1, 2);
    return page;
}

void TFstili::BuildForm()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(BuildTextPage(), QStringLiteral("Texto"));
    PageControl1->addTab(BuildParagraphPage(), QString::fromUtf8("Párrafo"));
    PageControl1->addTab(BuildLinesPage(), QString::fromUtf8("Líneas"));
    auto* lists = new QWidget;
    RGnumb = new TRadioGroup(QString(), {QStringLiteral("no punto"), QStringLiteral("bala")}, lists);
    RGnumb->setObjectName("RGnumb");
    (new QVBoxLayout(lists))->addWidget(RGnumb);
    PageControl1->addTab(lists, QStringLiteral("Listas"));
    auto* units = new QWidget;
    // The position of each entry is the number stored in RecStyle::Unit and later cast to
    // TUnitOfMeasure, so the order of these texts must follow that enum.
    RGmis = new TRadioGroup(QString(),
                            {QString::fromUtf8("Centímetros"), QString::fromUtf8("Milímetros"),
                             QStringLiteral("Pulgadas"), QStringLiteral("Puntos"), QStringLiteral("Medida Pica"),
                             QStringLiteral("Pixel")},
                            units);
    RGmis->setObjectName("RGmis");
    (new QVBoxLayout(units))->addWidget(RGmis);
    PageControl1->addTab(units, QStringLiteral("Medir la unidad"));
    PageControl1->addTab(BuildLinkPage(), QStringLiteral("Enlace"));

    PanelStili = new QWidget(this);
    PanelStili->setObjectName("PanelStili");
    auto* left = new QVBoxLayout(PanelStili);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(kStyleColumnSpacing);
    auto* stylesCaption = new QLabel(QStringLiteral("Estilos:"), PanelStili);
    left->addWidget(stylesCaption);
    NXHstili = new TNXHListView(PanelStili);
    NXHstili->setObjectName("NXHstili");
    NXHstili->SetObjects(T(TOggettiHel::stileParagrafo));
    // Several rows can be selected at once; BCancClick and DeleteKeyInList then delete them as one
    // group with a single replacement.
    NXHstili->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(NXHstili, 1);
    BnuovoStile = DialogButton(PanelStili, "BnuovoStile", QStringLiteral("+"), QStringLiteral("New Style"));
    BCanc = DialogButton(PanelStili, "BCanc", QStringLiteral("X"));
    BImportaSt = DialogButton(PanelStili, "BImportaSt", QStringLiteral("Importar estilos..."));
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(BnuovoStile);
    listButtons->addWidget(BCanc);
    listButtons->addWidget(BImportaSt);
    left->addLayout(listButtons);

    PanelStile = new QWidget(this);
    PanelStile->setObjectName("PanelStile");
    auto* one = new QVBoxLayout(PanelStile);
    one->setContentsMargins(0, 0, 0, 0);
    one->setSpacing(kStyleColumnSpacing);
    one->addWidget(new QLabel(QStringLiteral("Nombre del estilo:"), PanelStile));
    Enome = new QLineEdit(PanelStile);
    Enome->setObjectName("Enome");
    one->addWidget(Enome);
    LabelHint = new QLabel(QStringLiteral("Oprimir OK para crear un estiloto como el ejemplo."), PanelStile);
    LabelHint->setWordWrap(true);
    one->addWidget(LabelHint);
    one->addStretch();

    NXHstyleView1 = new TNXHstyleView(this);
    NXHstyleView1->setObjectName("NXHstyleView1");
    NXHstyleView1->SetNoAutoFocus(true);
    // Keeps the keyboard in the list and the controls; the preview is there to look at, not to
    // type in.
    NXHstyleView1->setFocusPolicy(Qt::NoFocus);
    NXHstyleView1->setMinimumSize(300, 140);

    auto* top = new QHBoxLayout;
    top->addWidget(PanelStili);
    top->addWidget(PanelStile);
    // The pages start level with the style list (or the name field), under
    // no caption of their own: the list and the name read first, so Tab
    // goes from them through the pages to Ok and Cancelar.
    // A layout puts no spacing next to a spacer: the spacer holds it.
    auto* pagesColumn = new QVBoxLayout;
    pagesColumn->addSpacing(stylesCaption->sizeHint().height() + kStyleColumnSpacing);
    pagesColumn->addWidget(PageControl1, 1);
    top->addLayout(pagesColumn, 1);
    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Ejemplo:"), this));
    layout->addWidget(NXHstyleView1, 1);
    layout->addLayout(buttons);

    // Edits write into the working copy.
    FontName->OnClick = [this](TFFontComboBox*) {
        if (m_loading)
            return;
        WorkingStyle()->Rec().Set(RecStyle::FontName, StyleNameCut(BookSs(Book(), FontName->FontName())));
        Edited();
    };
    FontSize->OnChange = [this](TKoSpinEdit*) { WriteCharacter(); };
    FontSize->OnBtnClick = [this](TKoSpinEdit*) { WriteCharacter(); };
    FontColor->OnClick = [this](TFColorComboBox*) { WriteCharacter(); };
    LinkColor->OnClick = [this](TFColorComboBox*) { WriteLink(); };
    for (QToolButton* b : {BoldButton, ItalicButton, UndButton})
        connect(b, &QToolButton::clicked, this, [this] { WriteCharacter(); });
    for (QToolButton* b : {BoldLink, ItalicLink, UndLink})
        connect(b, &QToolButton::clicked, this, [this] { WriteLink(); });
    // Shared by the "..." buttons and the custom entries of both colour combos. The write runs
    // whatever the answer: after a cancel it stores the colour the combo already holds.
    auto customColor = [this](TFColorComboBox* combo, bool link) {
        uint32_t color = combo->ColorValue();
        if (ChooseBookColor(this, color)) {
            // The guard covers only this block. It has to be gone before WriteLink or
            // WriteCharacter runs, since both return at once while m_loading is set and the new
            // colour would not be stored.
            TLoadingGuard guard(m_loading);
            combo->SetColorValue(color);
        }
        link ? WriteLink() : WriteCharacter();
    };
    // customColor is local to BuildForm, so each handler keeps its own copy instead of a reference
    // that would dangle once this method returns.
    connect(BcustomFC, &QPushButton::clicked, this, [this, customColor] { customColor(FontColor, false); });
    connect(BcustomLC, &QPushButton::clicked, this, [this, customColor] { customColor(LinkColor, true); });
    FontColor->OnCustomColor = [this, customColor](TFColorComboBox*) { customColor(FontColor, false); };
    LinkColor->OnCustomColor = [this, customColor](TFColorComboBox*) { customColor(LinkColor, true); };
    // Makes the alignment buttons behave as one choice. A click on the button already down would
    // release it, so each button is set again from the clicked id, and that id is stored.
    connect(m_alignGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_loading)
            return;
        {
            TLoadingGuard guard(m_loading);
            for (QAbstractButton* b : m_alignGroup->buttons())
                b->setChecked(m_alignGroup->id(b) == id);
        }
        WorkingStyle()->Rec().Set(RecStyle::Alignment, static_cast<uint8_t>(id));
        Edited();
    });
    for (int i = 0; i < 2; ++i)
        connect(RGnumb->Item(i), &QRadioButton::clicked, this, [this, i] {
            if (m_loading)
                return;
            // The radio index is not the stored value: the first entry stores 0 and the second
            // stores 10. In the other direction FillControls shows any nonzero number as the
            // second entry.
            WorkingStyle()->Rec().Set(RecStyle::Numbering, static_cast<uint8_t>(i == 0 ? 0 : 10));
            Edited();
        });
    // toggled fires twice per change, for the button going off and the one going on, and also when
    // code sets the index. Only the button going on outside loading counts.
    for (int i = 0; i < 6; ++i)
        connect(RGmis->Item(i), &QRadioButton::toggled, this, [this, i](bool on) {
            if (m_loading || !on)
                return;
            WorkingStyle()->Rec().Set(RecStyle::Unit, static_cast<uint8_t>(i));
            // Comes after the new unit is stored, because FillLengths reads the unit from the
            // working copy. The stored pixels stay the same; only the numbers shown change.
            FillLengths();
            Edited();
        });
    // valueChanged also fires when code calls setValue, so WriteLengths relies on m_loading to
    // ignore the values that FillLengths puts in.
    for (QDoubleSpinBox* e : {SEindent, SEsx, SEdx, SEmargtop, SEmargb, SElineh})
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { WriteLengths(); });
    // Ticking gives a fixed line height to start from, the font size taken as points; abs makes a
    // stored size of -12 count as 12. Unticking stores kAutoLineHeight. FillLengths then shows the
    // result without running this handler again.
    connect(CBint, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        SElineh->setEnabled(on);
        TNXHoggetto* w = WorkingStyle();
        const int height =
            on ? StyleLengthInPixels(umPoints, std::abs(w->Rec().Get(RecStyle::FontSize))) : kAutoLineHeight;
        w->Rec().Set(RecStyle::LineHeight, static_cast<int16_t>(height));
        FillLengths();
        Edited();
    });
    connect(cbLkSiz, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        ELinkSize->setEnabled(on);
        {
            TLoadingGuard guard(m_loading);
            // Ticked, the link size starts from the text size; unticked, it becomes -1. WriteLink
            // below then stores whichever was set.
            ELinkSize->SetValue(on ? FontSize->Value() : -1);
        }
        WriteLink();
    });
    // textEdited reports typing only, so the setText in FillControls does not come here. Just the
    // flag is raised, with no rebuild of the preview pages for a name. BOkClick reads the field
    // again and settles the final name.
    connect(Enome, &QLineEdit::textEdited, this, [this] {
        if (m_loading)
            return;
        WorkingStyle()->SetName(StyleNameCut(StyleNameFromUtf8(Book(), Enome->text().toStdString())));
        m_changed = true;
    });

    // Selections made by code run with m_listBusy set. Without this test, a reload could make
    // ListChoice commit edits or switch styles halfway through.
    connect(NXHstili, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_listBusy && !m_loading)
            ListChoice();
    });
    NXHstili->OnDel = [this](TNXHListView*, QTreeWidgetItem*, bool& accept) {
        accept = false; // the list itself removes nothing
        DeleteKeyInList();
    };
    connect(BnuovoStile, &QPushButton::clicked, this, [this] { BnuovoStileClick(); });
    connect(BCanc, &QPushButton::clicked, this, [this] { BCancClick(); });
    connect(BImportaSt, &QPushButton::clicked, this, [this] { BImportaStClick(); });
    BImportaSt->setEnabled(true);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // Cancel drops the working copy only; styles already committed by choosing another one in the
    // list stay changed. OK ends with 1, this with 2, and Qt's own reject, as on Escape, with 0.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
}

// --- showing and filling ---------------------------------------------------------------

void TFstili::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimized window.
    // Preparing again would reload the style and throw away edits in progress.
    if (event->spontaneous() || m_prepared)
        return;
    m_prepared = true;
    Prepare();
}

// Loads the dialog for its mode, then fills the controls from the working copy. The guard lasts
// for the whole method, so setting up does not count as an edit.
void TFstili::Prepare()
{
    TLoadingGuard guard(m_loading);
    m_changed = false;
    PageControl1->setCurrentIndex(0);
    NXHstili->SetLinkedNXHset(Book());
    // The property holds a bare void*, so the caller must store exactly a TNXHoggetto* that
    // outlives the dialog's use of it.
    m_edited = static_cast<TNXHoggetto*>(property("EditedStyle").value<void*>());
    auto* sample = static_cast<TNXHoggetto*>(property("SampleStyle").value<void*>());
    switch (Mode()) {
    case 1:
        if (!m_edited) {
            // Nothing to modify: the dialog says so and goes.
            ShowError("StileDaMod must not be undef");
            // Closing waits for the event loop, so that the show event now running can finish
            // first. The return also skips starting the front timer.
            QTimer::singleShot(0, this, [this] { done(2); });
            return;
        }
        LabelHint->hide();
        setWindowTitle(QString::fromUtf8("Modifíque estilo"));
        // A sample replaces only what is shown and edited; m_edited remains the style that OK
        // writes to.
        NXHstyleView1->ShowStyle(sample ? sample : m_edited);
        PanelStili->hide();
        PanelStile->show();
        break;
    case 2:
        // A null m_edited is what makes BOkClick create a new style instead of changing one.
        m_edited = nullptr;
        LabelHint->show();
        PanelStili->hide();
        PanelStile->show();
        setWindowTitle(QString::fromUtf8("Crée estilo"));
        if (sample)
            NXHstyleView1->ShowStyle(sample);
        else
            NXHstyleView1->NewStyle();
        break;
    default:
        setWindowTitle(QStringLiteral("Propiedades de Estilos"));
        PanelStili->show();
        PanelStile->hide();
        setProperty("SampleStyle", QVariant::fromValue(static_cast<void*>(nullptr)));
        ReloadList();
        // Without a given style, the first row of the sorted list is taken. If the list is empty,
        // m_edited stays null and the controls show the fresh style from NewStyle.
        if (!m_edited) {
            NXHstyleView1->NewStyle();
            if (NXHstili->topLevelItemCount() > 0)
                m_edited = NXHstili->ItemObject(NXHstili->topLevelItem(0));
        }
        if (m_edited) {
            NXHstyleView1->ShowStyle(m_edited);
            ShowInList(m_edited);
        }
        break;
    }
    FillControls();
    if (Mode() == 0)
        NXHstili->setFocus();
    else
        Enome->setFocus();
    m_front->Start();
}

// The opposite direction of the Write methods: each control is set from the working copy. Call it
// after ShowStyle or NewStyle, otherwise the controls still show the previous style and the next
// edit writes those old values into the new copy.
void TFstili::FillControls()
{
    TLoadingGuard guard(m_loading);
    const TObjectRecord& r = WorkingStyle()->Rec();
    Enome->setText(QString::fromStdString(StyleNameToUtf8(Book(), WorkingStyle()->GetName())));
    FontName->SetFontName(BookQs(Book(), r.Get(RecStyle::FontName)));
    FontSize->SetValue(r.Get(RecStyle::FontSize));
    FontColor->SetColorValue(static_cast<uint32_t>(r.Get(RecStyle::TextColor)));
    ShowStyleBits(r.Get(RecStyle::FontStyle), BoldButton, ItalicButton, UndButton);
    for (QAbstractButton* b : m_alignGroup->buttons())
        b->setChecked(m_alignGroup->id(b) == r.Get(RecStyle::Alignment));
    RGnumb->SetItemIndex(r.Get(RecStyle::Numbering) == 0 ? 0 : 1);
    RGmis->SetItemIndex(StyleUnitOf(*WorkingStyle()));
    FillLengths();
    ELinkSize->SetValue(r.Get(RecStyle::LinkSize));
    ELinkSize->setEnabled(r.Get(RecStyle::LinkSize) != -1);
    cbLkSiz->setChecked(r.Get(RecStyle::LinkSize) != -1);
    ShowStyleBits(r.Get(RecStyle::LinkStyle), BoldLink, ItalicLink, UndLink);
    LinkColor->SetColorValue(static_cast<uint32_t>(r.Get(RecStyle::LinkColor)));
}

// Shows the six stored pixel lengths in the style's unit. The field list must match the one in
// WriteLengths, or a value would be read from one field and written to another.
void TFstili::FillLengths()
{
    TLoadingGuard guard(m_loading);
    const TObjectRecord& r = WorkingStyle()->Rec();
    const int unit = StyleUnitOf(*WorkingStyle());
    const std::pair<QDoubleSpinBox*, RecInt16> lengths[] = {
        {SEindent, RecStyle::FirstIndent}, {SEsx, RecStyle::LeftMargin},    {SEdx, RecStyle::RightMargin},
        {SEmargtop, RecStyle::SpaceAbove}, {SEmargb, RecStyle::SpaceBelow}, {SElineh, RecStyle::LineHeight},
    };
    for (const auto& [edit, field] : lengths)
        edit->setValue(StyleLengthInUnit(unit, r.Get(field)));
    // kAutoLineHeight is a marker, not a length. It unticks CBint and disables the field, whose
    // number then means nothing to the user.
    const bool fixed = r.Get(RecStyle::LineHeight) != kAutoLineHeight;
    CBint->setChecked(fixed);
    SElineh->setEnabled(fixed);
}

// --- edits --------------------------------------------------------------------------------

void TFstili::Edited(bool rebuild)
{
    m_changed = true;
    // A negative page number means the preview shows no page, as after SetMainPageNumber(-1) in
    // BnuovoStileClick, so there is nothing to rebuild.
    if (rebuild && NXHstyleView1->MainPageNumber() >= 0)
        NXHstyleView1->RebuildAllPages();
}

// Writes size, style bits and colour together, whichever control changed. This is correct only
// while the controls mirror the working copy, hence the return during loading.
void TFstili::WriteCharacter()
{
    if (m_loading)
        return;
    TObjectRecord& r = WorkingStyle()->Rec();
    r.Set(RecStyle::FontSize, static_cast<int16_t>(std::clamp(FontSize->Value(), 1, 1000)));
    r.Set(RecStyle::FontStyle, StyleBits(BoldButton, ItalicButton, UndButton));
    r.Set(RecStyle::TextColor, static_cast<int32_t>(FontColor->ColorValue()));
    Edited();
}

void TFstili::WriteLink()
{
    if (m_loading)
        return;
    TObjectRecord& r = WorkingStyle()->Rec();
    // Passes the hidden size field back unchanged, so editing the link colour or style keeps the
    // stored link size, -1 included.
    r.Set(RecStyle::LinkSize, static_cast<int16_t>(ELinkSize->Value()));
    r.Set(RecStyle::LinkStyle, StyleBits(BoldLink, ItalicLink, UndLink));
    r.Set(RecStyle::LinkColor, static_cast<int32_t>(LinkColor->ColorValue()));
    Edited();
}

void TFstili::WriteLengths()
{
    if (m_loading)
        return;
    TObjectRecord& r = WorkingStyle()->Rec();
    const int unit = StyleUnitOf(*WorkingStyle());
    const std::pair<QDoubleSpinBox*, RecInt16> lengths[] = {
        {SEindent, RecStyle::FirstIndent}, {SEsx, RecStyle::LeftMargin},    {SEdx, RecStyle::RightMargin},
        {SEmargtop, RecStyle::SpaceAbove}, {SEmargb, RecStyle::SpaceBelow}, {SElineh, RecStyle::LineHeight},
    };
    for (const auto& [edit, field] : lengths) {
        // With CBint unticked the marker is written directly. Reading it back from the field would
        // send -32000 through two unit conversions and rounding, and it might no longer equal
        // kAutoLineHeight.
        if (edit == SElineh && !CBint->isChecked())
            r.Set(field, static_cast<int16_t>(kAutoLineHeight));
        else
            r.Set(field, static_cast<int16_t>(StyleLengthInPixels(unit, edit->value())));
    }
    Edited();
}

// --- the list -----------------------------------------------------------------------------

void TFstili::ReloadList()
{
    // A plain flag, not a counter: ReloadList and ShowInList both clear it at the end, so neither
    // may be called inside another busy section.
    m_listBusy = true;
    NXHstili->Reload();
    NXHstili->sortItems(0, Qt::AscendingOrder);
    m_listBusy = false;
}

void TFstili::ShowInList(TNXHoggetto* style)
{
    m_listBusy = true;
    if (style)
        NXHstili->SelectObject(style->GetId());
    m_listBusy = false;
}

void TFstili::CommitEdited(bool withUndo)
{
    if (!m_edited)
        return;
    // Recorded before StoreStyle overwrites the style, so the undo step holds the old state.
    if (withUndo)
        TogBackup::Record(*m_edited, kUndoStep, ProgramTextIn(Book(), kStyleCommitCaption) + m_edited->GetName());
    // A rename in the list is the style's; the copy carries the rest.
    const std::string name = m_edited->GetName();
    NXHstyleView1->StoreStyle(m_edited);
    m_edited->SetName(name);
    if (TNXHset* book = Book())
        book->SetModified(true);
}

void TFstili::ListChoice()
{
    // m_edited is still the style left behind, so its edits must be stored before it is replaced
    // and before ShowStyle loads another working copy over them.
    if (m_edited && m_changed) {
        m_changed = false;
        CommitEdited(true);
    }
    // When nothing is selected, the current style simply stays the edited one.
    if (TNXHoggetto* selected = NXHstili->SelectedObject())
        m_edited = selected;
    NXHstyleView1->ShowStyle(m_edited);
    FillControls();
}

void TFstili::BnuovoStileClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    // The names in use, once, without regard to case (as FindStyle).
    std::set<std::string> taken;
    for (const std::string& used : book->StyleNames())
        taken.insert(BookText::Upper(used));
    std::string name;
    // Takes the lowest free number. If "nuevo estilo0" and "NUEVO ESTILO1" exist, the new style
    // becomes "Nuevo estilo2". The loop stops as soon as name is filled.
    for (int n = 0; n <= 99999 && name.empty(); ++n)
        if (!taken.count(BookText::Upper("Nuevo estilo" + std::to_string(n))))
            name = "Nuevo estilo" + std::to_string(n);
    if (name.empty()) {
        // Every number is taken: nothing is made.
        ShowError("No hay nombre libre para un estilo nuevo: \"Nuevo estilo\" 0 a 99999 ya existen.");
        return;
    }
    NXHstyleView1->SetMainPageNumber(-1);
    m_changed = true;
    auto style = book->NewLooseObject(TOggettiHel::stileParagrafo);
    style->SetName(name);
    style->Register(-1);
    // Until registration succeeds the unique_ptr owns the style and deletes it on this return.
    // Once registered, release below hands it over.
    if (!style->Registered())
        return;
    TNXHoggetto* made = style.release();
    // Runs while m_edited is still the previous style, so that style receives the working copy.
    // After the next line the same call would write it into the new style.
    CommitEdited(false);
    m_edited = made;
    ReloadList();
    NXHstyleView1->ShowStyle(m_edited);
    ShowInList(m_edited);
    // Makes ListChoice treat the new style as changed: it records an undo step, stores the working
    // copy and refills the controls.
    m_changed = true;
    ListChoice();
    // Opens the new row for renaming a moment later, once the list has settled. Passing this as
    // context drops the call if the dialog is destroyed first.
    QTimer::singleShot(300, this, [this] {
        NXHstili->setFocus();
        if (QTreeWidgetItem* item = NXHstili->currentItem())
            NXHstili->editItem(item, 0);
    });
}

// Asks for confirmation, then for a name, and turns that name into a style index. False means the
// deletion must not go on; index is valid only when the result is true.
bool TFstili::ReplacementIndex(bool emptyMeansFirst, int32_t& index)
{
    TNXHset* book = Book();
    if (!book)
        return false;
    // The literal is split after \xBF because E is a hex digit and would otherwise be read as part
    // of the escape.
    if (AskYesNo("\xC2\xBF" "Est\xC3\xA1 seguro?\nNo ser\xC3\xA1 posible anular lo hecho.") != idYes)
        return false;
    std::string answer;
    if (!AskReplacement(answer, book->StyleNames()))
        return false;
    // An empty answer is accepted only when the caller allows it, and then stands for the style at
    // index 0. Otherwise it cancels the deletion.
    if (answer.empty()) {
        if (!emptyMeansFirst)
            return false;
        TNXHoggetto* first = book->FindObject(T(TOggettiHel::stileParagrafo), 0);
        answer = first ? first->GetName() : std::string();
    }
    index = book->FindStyleIndex(answer);
    if (index < 0) {
        ShowError("Este nombre de estilo no existe");
        return false;
    }
    return true;
}

// Replaces each given style by the chosen one in the pages. The replacement is kept by name, since
// its index may shift as styles go.
void TFstili::DeleteStyles(const std::vector<TNXHoggetto*>& styles, int32_t replacement)
{
    TNXHset* book = Book();
    const TNXHoggetto* chosen = book->FindObject(T(TOggettiHel::stileParagrafo), replacement);
    const std::string replacementName = chosen ? chosen->GetName() : std::string();
    TMainPageGuard page(m_editor);
    // Takes the doomed style out of the preview; clearing m_changed next keeps its pending edits
    // from being committed later.
    NXHstyleView1->NewStyle();
    m_changed = false;
    for (TNXHoggetto* style : styles) {
        // Looked up again in each round. If the replacement was at 4 and removing style 3 moves it
        // down, this finds it at 3.
        const int32_t to = book->FindStyleIndex(replacementName);
        // Styles at index 0 and 1 are kept even when selected, and so is the replacement itself.
        // With 1, 3 and 4 selected and 4 as replacement, only 3 is replaced.
        if (style->Index() < 2 || to < 0 || style->Index() == to)
            continue;
        // Cleared before the replacement, so that no later commit writes through a pointer to a
        // freed style.
        if (style == m_edited)
            m_edited = nullptr;
        book->ReplaceStyleInPages(style->Index(), to);
        book->SetModified(true);
    }
}

// Brings list, preview and controls back in step after DeleteStyles. The style at index 0 becomes
// the edited one because DeleteStyles skips it; it need not be the first row, as the list is
// sorted by name.
void TFstili::AfterDeletion()
{
    // The list never keeps a row for a freed style.
    ReloadList();
    TNXHset* book = Book();
    m_edited = book ? book->FindObject(T(TOggettiHel::stileParagrafo), 0) : nullptr;
    ShowInList(m_edited);
    NXHstyleView1->ShowStyle(m_edited);
    FillControls();
}

void TFstili::BCancClick()
{
    std::vector<TNXHoggetto*> selected;
    NXHstili->GetSelectedObjects(selected);
    int32_t replacement = -1;
    // The button insists on a name: false makes an empty answer cancel.
    if (selected.empty() || !ReplacementIndex(false, replacement))
        return;
    DeleteStyles(selected, replacement);
    AfterDeletion();
}

void TFstili::DeleteKeyInList()
{
    std::vector<TNXHoggetto*> selected;
    NXHstili->GetSelectedObjects(selected);
    if (selected.empty())
        return;
    int32_t replacement = -1;
    // The Delete key accepts an empty answer for a single style, which then falls back to the
    // first style of the book. For several styles a name is required.
    if (!ReplacementIndex(selected.size() == 1, replacement))
        return;
    DeleteStyles(selected, replacement);
    AfterDeletion();
    QApplication::processEvents();
}

void TFstili::BImportaStClick()
{
    TFimpStili import(this, m_editor);
    if (import.exec() != QDialog::Accepted)
        return;
    ReloadList();
    if (NXHstili->topLevelItemCount() > 0) {
        // Selecting the first row here does not run ListChoice, so the working copy and m_edited
        // stay as they were before the import.
        m_listBusy = true;
        NXHstili->setCurrentItem(NXHstili->topLevelItem(0));
        m_listBusy = false;
    }
    Edited();
}

// --- closing -------------------------------------------------------------------------------

void TFstili::BOkClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    // Null in mode 2, and in mode 0 when the list had no style: a new one is then made. It stays
    // in the unique_ptr until the book has registered it.
    TNXHoggetto* style = m_edited;
    std::unique_ptr<TNXHoggetto> made;
    if (!style) {
        made = book->NewLooseObject(TOggettiHel::stileParagrafo);
        style = made.get();
    } else {
        // Taken before StoreStyle, as in CommitEdited, so that undo returns to the style as it
        // was. A new style has no earlier state to record.
        TogBackup::Record(*style, kUndoStep, ProgramTextIn(Book(), kStyleCommitCaption) + style->GetName());
    }
    std::string name = style->GetName();
    // In mode 0 the name field is hidden and the style keeps its own name. Otherwise the typed
    // name counts: a change of case only, such as "titulo" to "Titulo", is kept as typed, while a
    // different name goes through UniqueStyleName first.
    if (Mode() != 0) {
        const std::string typed = StyleNameCut(StyleNameFromUtf8(book, Enome->text().toStdString()));
        name = BookText::EqualNoCase(typed, style->GetName()) ? typed : StyleNameCut(book->UniqueStyleName(typed));
    }
    NXHstyleView1->StoreStyle(style);
    // Set after StoreStyle, which also copies the working copy's name and would overwrite this
    // one.
    style->SetName(name);
    style->InitAsNew();
    if (made) {
        made->Register(-1);
        if (made->Registered())
            (void)made.release();
    }
    book->SetModified(true);
    m_edited = style;
    // Hands the result to the caller, who for a new style has no other pointer to it.
    setProperty("EditedStyle", QVariant::fromValue(static_cast<void*>(style)));
    done(1);
}

void TFstili::done(int result)
{
    // Stopped here because OK, Cancel and Qt's own reject all end in done.
    m_front->Stop();
    m_loading = false;
    QDialog::done(result);
}
