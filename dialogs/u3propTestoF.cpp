/*
 * Edits the properties of one page: title, background, head code, header and footer, slide change,
 * frame and keywords. Showing the dialog copies the page's record into the controls once. The
 * handlers then gather choices in members such as m_picture, m_colour, m_ownHeader and
 * m_slideTarget, and BOkClick writes them to the record and passes the result to the editor.
 * PageObject must be set before the dialog is shown, because filling and OK both give up without
 * it. While m_updating is set, controls changed by code do not run the handlers meant for the
 * user's choices.
 */
#include "dialogs/u3propTestoF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3keywordsF.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogGuards.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uKeywordSlots.h"
#include "dialogs/uPagePicker.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cstdint>

namespace {

// Counts bytes of the title after BookSs has converted it, not characters typed in the field.
constexpr int kPropTestoTitleBytes = 71;

// Windows colour values keep red in the low byte.
QColor PropTestoQColor(uint32_t colour)
{
    // For example 0xFF8000 gives red 0, green 128 and blue 255. Bits above the low 24 are ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The inverse of PropTestoQColor: red 0, green 128, blue 255 gives 0xFF8000 again. The alpha of
// the QColor is dropped.
uint32_t PropTestoColour(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// Turns a radio choice and the page chosen for it into the value stored in the record. The choice
// of an own page without a page, for instance after a cancelled picker, falls through to the
// book's page, so the record still gets a defined value.
int32_t SideSlot(int choice, TNXHoggetto* own)
{
    if (choice == TFpropTesto::kNone)
        return TFpropTesto::kNoSidePage;
    if (choice == TFpropTesto::kOwn && own)
        return own->GetId();
    return TFpropTesto::kBookSidePage;
}

// Adding the widgets to the layout also makes them children of the row, whatever parent they were
// created with. The stretch at the end keeps them together at the left.
QWidget* PropTestoRow(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return row;
}

} // namespace

// The book of the editor serves only until FillFromRecord, which sets the panel's book again from
// Book(), where the page's own book comes first.
TFpropTesto::TFpropTesto(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("FpropTesto");
    setWindowTitle(QString::fromUtf8("Propiedades de la Página, fondo"));
    setMinimumSize(500, 350);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSprop = MakePageTab();
    TScornici = MakeFrameTab();
    TShead = MakeHeaderTab();
    TSaltro = MakeSlidesTab();
    PageControl1->addTab(TSprop, QStringLiteral("Propiedades del Texto"));
    PageControl1->addTab(TScornici, QStringLiteral("Propiedades del marco"));
    PageControl1->addTab(TShead, QStringLiteral("Cabeza y Pie"));
    PageControl1->addTab(TSaltro, QString::fromUtf8("Más funciones, diapositivas"));
    // The page's head code: its sheet is never shown, so the code passes
    // through the dialog unchanged.
    TSjavaScript = new QWidget;
    TSjavaScript->setObjectName("TSjavaScript");
    WrapperPanel1 = new TWrapperPanel(TSjavaScript);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetMask("*.hd_txt;");
    WrapperPanel1->SetConfirm(true);
    WrapperPanel1->SetMainNXHset(m_editor ? m_editor->LinkedNXHset() : nullptr);
    WrapperPanel1->SetDescription(QString::fromUtf8("Puede insertar un script, o código HTML text que se insertará "
                                                    "entre <HEAD> y </HEAD> marca, sin verificación."));
    auto* codeLayout = new QVBoxLayout(TSjavaScript);
    codeLayout->addWidget(WrapperPanel1);
    // The sheet was created without a parent; adding it as a tab gives it one, so it is destroyed
    // with the dialog.
    PageControl1->addTab(TSjavaScript, QStringLiteral("Html"));
    PageControl1->setTabVisible(PageControl1->indexOf(TSjavaScript), false);
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BOk->setDefault(true);
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BOk);
    bottom->addWidget(BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    new TFormPlacement(this, "TFpropTesto");
    // Repeats the choice of the header sheet that FillFromRecord makes for StartTab 2. showEvent
    // starts the timer and done stops it.
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] {
        if (StartTab == 2)
            PageControl1->setCurrentWidget(TShead);
    });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // Cancel ends with 2, which is neither QDialog::Rejected (0) nor the 1 that OK gives. A caller
    // must compare with 1; a test for a nonzero result would take a cancel for an OK.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged and TabChanged would run while the dialog is still being built.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
}

TFpropTesto::~TFpropTesto() = default;

// The book that owns the page wins over the one linked to the editor. The answer can be null, so
// callers check it before they use it.
TNXHset* TFpropTesto::Book() const
{
    if (PageObject && PageObject->Owner())
        return PageObject->Owner();
    return m_editor ? m_editor->LinkedNXHset() : nullptr;
}

QWidget* TFpropTesto::MakePageTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSprop");
    EditTit = new QLineEdit(tab);
    EditTit->setObjectName("EditTit");
    EhypVer = new QLineEdit(tab);
    EhypVer->setObjectName("EhypVer");
    // Shows the record's change stamp for information; BOkClick does not write this field back.
    EhypVer->setReadOnly(true);
    CBsfondo = new QCheckBox(QString::fromUtf8("Usar imágen como fondo"), tab);
    CBsfondo->setObjectName("CBsfondo");
    DisplaySf = new QLabel(tab);
    DisplaySf->setObjectName("DisplaySf");
    DisplaySf->setMinimumSize(64, 48);
    DisplaySf->setFrameShape(QFrame::Box);
    DisplaySf->setAlignment(Qt::AlignCenter);
    BVisImmagine = DialogButton(tab, "BVisImmagine", QStringLiteral("..."), QString::fromUtf8("Imágen de fondo"));
    // The button is of use only when a picture dialog is registered with the factories, since
    // ChooseBackgroundPicture creates it by this name.
    BVisImmagine->setEnabled(DialogFactories::Registered("TFimmagini"));
    BcoloreSfondo = DialogButton(tab, "BcoloreSfondo", QStringLiteral("..."));
    SColSfondo = new QFrame(tab);
    SColSfondo->setObjectName("SColSfondo");
    SColSfondo->setFixedSize(40, 20);
    SColSfondo->setFrameShape(QFrame::Box);
    // Without this the frame would not paint the Window colour that ShowColour puts in its
    // palette.
    SColSfondo->setAutoFillBackground(true);
    FromHypSf = DialogButton(tab, "FromHypSf", QStringLiteral("G"), QStringLiteral("Global"));
    CBfixed = new QCheckBox(QStringLiteral("fondo fijo"), tab);
    CBfixed->setObjectName("CBfixed");
    CBnotile = new QCheckBox(QStringLiteral("do not tile"), tab);
    CBnotile->setObjectName("CBnotile");
    MemoK = new QPlainTextEdit(tab);
    MemoK->setObjectName("MemoK");
    MemoK->setMaximumHeight(60);
    Bpass = DialogButton(tab, "Bpass", QStringLiteral("Pass: [ninguna]"),
                         QString::fromUtf8("Contraseña para la página corriente"));
    Bpass->setEnabled(DialogFactories::Registered("TFopzHyp"));

    auto* grid = new QGridLayout(tab);
    grid->addWidget(new QLabel(QString::fromUtf8("Título:"), tab), 0, 0);
    grid->addWidget(EditTit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("Revisión:"), tab), 1, 0);
    grid->addWidget(EhypVer, 1, 1);
    grid->addWidget(Bpass, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Color de fondo:"), tab), 2, 0);
    grid->addWidget(PropTestoRow(tab, {SColSfondo, BcoloreSfondo, FromHypSf}), 2, 1, 1, 3);
    grid->addWidget(CBsfondo, 3, 0, 1, 2);
    grid->addWidget(PropTestoRow(tab, {DisplaySf, BVisImmagine, CBfixed, CBnotile}), 4, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Keywords:"), tab), 5, 0);
    grid->addWidget(MemoK, 5, 1, 1, 3);
    grid->setRowStretch(6, 1);

    connect(BVisImmagine, &QPushButton::clicked, this, [this] { ChooseBackgroundPicture(); });
    connect(BcoloreSfondo, &QPushButton::clicked, this, [this] { ChooseBackgroundColour(); });
    connect(FromHypSf, &QPushButton::clicked, this, [this] { TakeBookBackground(); });
    connect(CBsfondo, &QCheckBox::toggled, this, [this] { UpdatePictureControls(); });
    connect(Bpass, &QPushButton::clicked, this, [this] { OpenPasswords(); });
    return tab;
}

QWidget* TFpropTesto::MakeHeaderTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TShead");
    // The order must match kNone, kGlobal and kOwn, because the item index is compared with these
    // constants when filling, previewing and storing.
    const std::vector<QString> items = {QStringLiteral("ninguno"), QStringLiteral("global"),
                                        QString::fromUtf8("definido aquí")};
    RGhead = new TRadioGroup(QStringLiteral("Cabeza:"), items, tab);
    RGhead->setObjectName("RGhead");
    RGfoot = new TRadioGroup(QStringLiteral("Pie:"), items, tab);
    RGfoot->setObjectName("RGfoot");
    Bhead = DialogButton(tab, "Bhead", QString::fromUtf8("navegar la página..."));
    Bfoot = DialogButton(tab, "Bfoot", QString::fromUtf8("navegar la página..."));
    BindietroH = DialogButton(tab, "BindietroH", QString::fromUtf8("Atrás"));
    BindietroF = DialogButton(tab, "BindietroF", QString::fromUtf8("Atrás"));
    icHead = MakePreviewView(tab, "icHead");
    icFoot = MakePreviewView(tab, "icFoot");
    auto* layout = new QGridLayout(tab);
    layout->addWidget(RGhead, 0, 0);
    layout->addWidget(PropTestoRow(tab, {Bhead, BindietroH}), 1, 0);
    layout->addWidget(icHead, 0, 1, 2, 1);
    layout->addWidget(RGfoot, 2, 0);
    layout->addWidget(PropTestoRow(tab, {Bfoot, BindietroF}), 3, 0);
    layout->addWidget(icFoot, 2, 1, 2, 1);
    layout->setColumnStretch(1, 1);
    for (TRadioGroup* group : {RGhead, RGfoot})
        for (int i = 0; i < 3; ++i)
            connect(group->Item(i), &QRadioButton::toggled, this, [this](bool on) {
                // One change of choice toggles two buttons, one off and one on; reacting only to
                // the one going on refreshes the previews once. During loading the index is set by
                // code and FillFromRecord refreshes them itself.
                if (on && !m_updating)
                    ShowHeaderFooter();
            });
    connect(Bhead, &QPushButton::clicked, this, [this] { ChooseHeader(false); });
    connect(Bfoot, &QPushButton::clicked, this, [this] { ChooseHeader(true); });
    connect(BindietroH, &QPushButton::clicked, this, [this] { icHead->GoBack(); });
    connect(BindietroF, &QPushButton::clicked, this, [this] { icFoot->GoBack(); });
    icHead->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { PreviewLink(icHead, target); };
    icFoot->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { PreviewLink(icFoot, target); };
    return tab;
}

QWidget* TFpropTesto::MakeSlidesTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSaltro");
    CBchangepage = new QCheckBox(QString::fromUtf8("Cambiar lal página dentro"), tab);
    CBchangepage->setObjectName("CBchangepage");
    Ecambia = new QLineEdit(tab);
    Ecambia->setObjectName("Ecambia");
    // The range is that of the 16-bit delay in the record. The validator alone does not guarantee
    // it: 32768 can still be typed as an intermediate value, which is why BOkClick clamps the
    // number.
    Ecambia->setValidator(new QIntValidator(-32768, 32767, Ecambia));
    BscegliPagC = DialogButton(tab, "BscegliPagC", QString::fromUtf8("navegar página..."));
    BindietroC = DialogButton(tab, "BindietroC", QString::fromUtf8("Atrás"));
    PanelCambiaPag = new QWidget(tab);
    PanelCambiaPag->setObjectName("PanelCambiaPag");
    Label8 = new QLabel(PanelCambiaPag);
    Label8->setObjectName("Label8");
    icCambia = MakePreviewView(PanelCambiaPag, "icCambia");
    auto* panel = new QVBoxLayout(PanelCambiaPag);
    panel->addWidget(Label8);
    panel->addWidget(icCambia, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(PropTestoRow(tab, {CBchangepage, Ecambia, new QLabel(QStringLiteral("segundos"), tab)}));
    layout->addWidget(PropTestoRow(tab, {BscegliPagC, BindietroC}));
    layout->addWidget(PanelCambiaPag, 1);
    // Clearing the box forgets the target, so OK then stores none. Setting it only enables the
    // buttons; a target still has to be chosen.
    connect(CBchangepage, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        if (!on)
            m_slideTarget = nullptr;
        ShowSlideTarget();
    });
    connect(BscegliPagC, &QPushButton::clicked, this, [this] { ChooseSlideTarget(); });
    connect(BindietroC, &QPushButton::clicked, this, [this] { icCambia->GoBack(); });
    icCambia->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { PreviewLink(icCambia, target); };
    return tab;
}

// Slots 0 and 255 mean no password. A slot above 127 stands for the same password as the slot 128
// lower: 130 gives 2 and the caption "Pass: #2 (****)". If the book's password with that number is
// empty, the caption says there is none.
QString TFpropTesto::PasswordCaption(TNXHset& book, uint8_t slot)
{
    if (slot != 0 && slot != 255) {
        const int n = slot > 127 ? slot - 128 : slot;
        if (!GetPagePassword(n, book).empty())
            return QStringLiteral("Pass: #") + QString::number(n) + QStringLiteral(" (****)");
    }
    return QStringLiteral("Pass: [ninguna]");
}

// The record is read at the first showing only, so hiding and showing the dialog again keeps what
// the user has entered. The timer starts at each showing.
void TFpropTesto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filled) {
        m_filled = true;
        FillFromRecord();
    }
    m_front->Start();
}

// Loads the controls and members from the record without changing the record. The values of header
// and footer are also remembered as they were, for the comparison at OK.
void TFpropTesto::FillFromRecord()
{
    TNXHset* book = Book();
    if (!PageObject || !book) {
        ShowError("OggettoTesto NIL");
        return;
    }
    // Lasts to the end of the function, so it also covers the calls to ShowHeaderFooter and
    // TabChanged below.
    TLoadingGuard loading(m_updating);
    const TObjectRecord& r = PageObject->Rec();
    Bpass->setText(PasswordCaption(*book, r.Get(RecPage::PasswordSlot)));
    EhypVer->setText(QString::number(r.Get(RecPage::ChangeStamp)));
    EditTit->setText(BookQs(book, r.Get(RecPage::Title)));
    WrapperPanel1->SetMainNXHset(book);
    WrapperPanel1->LoadFromObject(PageObject);
    m_colour = static_cast<uint32_t>(r.Get(RecPage::BackgroundColor)) & 0xFFFFFFu;
    ShowColour();
    // A mode outside 0..3 reads as 0; the record changes only at OK.
    int32_t mode = r.Get(RecPage::BackgroundMode);
    if (mode < 0 || mode > 3)
        mode = 0;
    // The mode is a pair of bits: 1 for a fixed background, 2 for one that is not tiled. Mode 3
    // therefore checks both boxes.
    CBfixed->setChecked(mode & 1);
    CBnotile->setChecked(mode & 2);
    // Must be set before CBsfondo is checked, since the toggled signal runs UpdatePictureControls,
    // which reads m_picture even during loading.
    m_picture = r.Get(RecPage::BackgroundImage) >= 0 ? PageObject->GetAuxObject() : nullptr;
    CBsfondo->setChecked(m_picture != nullptr);

    m_headerAtShow = r.Get(RecPage::HeaderPage);
    m_footerAtShow = r.Get(RecPage::FooterPage);
    // Two reserved values stand for no page and for the book's page; any other value is taken as
    // the id of the page's own header or footer.
    auto side = [book](TRadioGroup* group, int32_t value, TNXHoggetto*& own) {
        if (value == kNoSidePage) {
            group->SetItemIndex(kNone);
        } else if (value == kBookSidePage) {
            group->SetItemIndex(kGlobal);
        } else {
            group->SetItemIndex(kOwn);
            own = book->FindObjectById(value);
        }
    };
    side(RGhead, m_headerAtShow, m_ownHeader);
    side(RGfoot, m_footerAtShow, m_ownFooter);
    ShowHeaderFooter();

    const int32_t target = r.Get(RecPage::NextSlide);
    m_slideTarget = target == -1 ? nullptr : book->FindObjectById(target);
    CBchangepage->setChecked(m_slideTarget != nullptr);
    // Without a target the delay shows as 0 (and is stored so at OK).
    Ecambia->setText(QString::number(target == -1 ? 0 : r.Get(RecPage::SlideDelay)));

    MemoK->setPlainText(BookQs(book, KeywordSlots::MemoText(*book, *PageObject)));
    // BOkClick stores the keywords only if the document is modified, so the text loaded here must
    // not count as an edit.
    MemoK->document()->setModified(false);
    UpdatePictureControls();
    FillFrame();

    // The frame sheet opens only for a page in a frame set; StartTab 1 without one, like any
    // number not listed here, leads to the first sheet.
    QWidget* start = TSprop;
    if (StartTab == 1 && InFrameSet())
        start = TScornici;
    else if (StartTab == 2)
        start = TShead;
    else if (StartTab == 4)
        start = TSaltro;
    // setCurrentWidget emits currentChanged only if the sheet really changes. When the wanted
    // sheet is already current, TabChanged is called directly so that focus and preview are still
    // set.
    if (PageControl1->currentWidget() == start)
        TabChanged(PageControl1->currentIndex());
    else
        PageControl1->setCurrentWidget(start);
}

// Ignores the index and asks for the current widget, so it also works when called directly. The
// slide and frame previews are brought up to date here, when their sheet comes to the front.
void TFpropTesto::TabChanged(int)
{
    QWidget* tab = PageControl1->currentWidget();
    if (tab == TSaltro) {
        CBchangepage->setFocus();
        ShowSlideTarget();
    } else if (tab == TScornici) {
        EditTitCor->setFocus();
        ShowFramePage();
    } else if (tab == TSprop) {
        EditTit->setFocus();
    }
}

// Shows a page in one of the small views. No page, an object that is not a page, a freed page or a
// missing book empties the view instead of leaving the previous page in it.
void TFpropTesto::ShowPreview(TInsiemeCornici* view, TNXHoggetto* page)
{
    if (!page || !page->IsPage() || page->IsFree() || !Book()) {
        view->ClearView();
        return;
    }
    // The page is passed on as an index, which has a meaning only within its book, so the view
    // must be linked to that book first.
    if (view->LinkedNXHset() != Book())
        view->SetLinkedNXHset(Book());
    view->SetMainPageNumber(page->Index());
}

// Refreshes both previews from the radio choices. The own field refers to m_ownHeader or
// m_ownFooter itself, so assigning to it changes the member.
void TFpropTesto::ShowHeaderFooter()
{
    TNXHset* book = Book();
    if (!book)
        return;
    struct TSide {
        TRadioGroup* group;
        TNXHoggetto*& own;
        TInsiemeCornici* view;
        RecInt32 bookField;
        bool footer;
    };
    const TSide sides[] = {{RGhead, m_ownHeader, icHead, BookHdr::HeaderPage, false},
                           {RGfoot, m_ownFooter, icFoot, BookHdr::FooterPage, true}};
    for (const TSide& side : sides) {
        switch (side.group->ItemIndex()) {
        case kGlobal: {
            // The book's page also replaces the own page in the member. Switching from global to
            // own afterwards therefore starts from the book's page and opens the picker only if
            // the book has none.
            const int32_t id = book->Header().Get(side.bookField);
            side.own = id >= 0 ? book->FindObject(T(TOggettiHel::testoHtml), id) : nullptr;
            ShowPreview(side.view, side.own);
            break;
        }
        case kOwn:
            // An own page not yet chosen is asked for at once, but not during loading, when
            // filling the dialog would otherwise open a picker.
            if (!side.own && !m_updating)
                ChooseHeader(side.footer);
            else
                ShowPreview(side.view, side.own);
            break;
        default:
            side.view->ClearView();
            break;
        }
    }
}

// Cancelling the picker changes nothing. The member is set before ShowHeaderFooter runs, so that
// call finds a page for this side and previews it instead of opening the picker again.
void TFpropTesto::ChooseHeader(bool footer)
{
    TNXHoggetto*& own = footer ? m_ownFooter : m_ownHeader;
    TNXHoggetto* chosen = PickTargetObject(this, m_editor, 5, PageObject);
    if (!chosen)
        return;
    own = chosen;
    {
        // Keeps the toggled handler from refreshing the previews as well; ShowHeaderFooter is
        // called once, after the guard has ended.
        TLoadingGuard loading(m_updating);
        (footer ? RGfoot : RGhead)->SetItemIndex(kOwn);
    }
    ShowHeaderFooter();
}

// A link followed inside a preview becomes the new choice for that view, if it leads to a page.
// For header and footer the choice counts at OK only while the radio group stands on the own page,
// as SideSlot looks at both.
void TFpropTesto::PreviewLink(TInsiemeCornici* view, TNXHoggetto* target)
{
    if (!target || !target->IsPage())
        return;
    if (view == icHead)
        m_ownHeader = target;
    else if (view == icFoot)
        m_ownFooter = target;
    else
        m_slideTarget = target;
    ShowPreview(view, target);
    if (view == icCambia)
        ShowSlideTarget();
}

// Does nothing unless the slides sheet is the current one, so handlers may call it at any time.
void TFpropTesto::ShowSlideTarget()
{
    if (PageControl1->currentWidget() != TSaltro)
        return;
    // Tells BOkClick that the user has seen this sheet. Until then the target in the record is
    // left as it is.
    m_slidesShown = true;
    const bool on = CBchangepage->isChecked();
    BscegliPagC->setEnabled(on);
    BindietroC->setEnabled(on);
    if (!m_slideTarget) {
        PanelCambiaPag->hide();
        icCambia->ClearView();
        return;
    }
    PanelCambiaPag->show();
    const std::string description = m_slideTarget->GetDescription();
    // Only the part before the first '|' is shown. Without a '|' find returns npos and substr
    // takes the whole description.
    Label8->setText(BookQs(Book(), description.substr(0, description.find('|'))));
    // A target may be something other than a page; then the label names it and the view stays
    // hidden.
    if (m_slideTarget->IsPage()) {
        icCambia->show();
        ShowPreview(icCambia, m_slideTarget);
    } else {
        icCambia->hide();
    }
}

void TFpropTesto::ChooseSlideTarget()
{
    if (TNXHoggetto* chosen = PickTargetObject(this, m_editor, 5, m_slideTarget)) {
        m_slideTarget = chosen;
        ShowSlideTarget();
    }
}

// The second argument is filled only for a picture the book does not hold yet. Assigning it frees
// an unregistered picture chosen earlier, so m_picture must be replaced before
// UpdatePictureControls asks for its name.
void TFpropTesto::SetPicture(TNXHoggetto* picture, std::unique_ptr<TNXHoggetto> owned)
{
    m_ownedPicture = std::move(owned);
    m_picture = picture;
    UpdatePictureControls();
}

// Clearing CBsfondo hides the picture but keeps m_picture, so checking the box again brings the
// same picture back. BOkClick tests both for that reason.
void TFpropTesto::UpdatePictureControls()
{
    const bool picture = m_picture && CBsfondo->isChecked();
    CBfixed->setEnabled(picture);
    CBnotile->setEnabled(picture);
    DisplaySf->setVisible(CBsfondo->isChecked());
    DisplaySf->setText(m_picture ? BookQs(Book(), m_picture->GetName()) : QString());
}

void TFpropTesto::ShowColour()
{
    QPalette palette = SColSfondo->palette();
    palette.setColor(QPalette::Window, PropTestoQColor(m_colour));
    SColSfondo->setPalette(palette);
}

void TFpropTesto::ChooseBackgroundPicture()
{
    std::unique_ptr<QDialog> pictures = DialogFactories::Create("TFimmagini", this, m_editor);
    if (!pictures)
        return;
    pictures->setProperty("Mode", 0);
    pictures->setProperty("PreselectId", m_picture ? m_picture->GetId() : -1);
    if (pictures->exec() != QDialog::Accepted)
        return;
    auto* chosen = static_cast<TNXHoggetto*>(pictures->property("ChosenObject").value<void*>());
    if (!chosen)
        return;
    // A registered picture belongs to the book and is only pointed to. An unregistered one is
    // owned by this dialog until BOkClick registers it, and is freed if that never happens.
    if (chosen->Registered())
        SetPicture(chosen, nullptr);
    else
        SetPicture(chosen, std::unique_ptr<TNXHoggetto>(chosen));
    CBsfondo->setChecked(true);
}

void TFpropTesto::ChooseBackgroundColour()
{
    const QColor chosen = QColorDialog::getColor(PropTestoQColor(m_colour), this);
    // The colour dialog answers an invalid colour when it is cancelled.
    if (!chosen.isValid())
        return;
    m_colour = PropTestoColour(chosen) & 0xFFFFFFu;
    ShowColour();
}

// Takes the colour in any case, but the picture only if the book has one and it is found;
// otherwise the page's present picture choice stays.
void TFpropTesto::TakeBookBackground()
{
    TNXHset* book = Book();
    if (!book)
        return;
    m_colour = static_cast<uint32_t>(book->Header().Get(BookHdr::BackgroundColor)) & 0xFFFFFFu;
    ShowColour();
    const int32_t image = book->Header().Get(BookHdr::BackgroundImage);
    if (image != -1)
        if (TNXHoggetto* picture = book->FindObject(T(TOggettiHel::immagine), image)) {
            SetPicture(picture, nullptr);
            CBsfondo->setChecked(true);
        }
}

void TFpropTesto::OpenPasswords()
{
    // The book options dialog, opened on its passwords tab.
    std::unique_ptr<QDialog> options = DialogFactories::Create("TFopzHyp", this, m_editor);
    if (!options)
        return;
    options->setProperty("ShowPasswords", true);
    options->exec();
}

// Reads the record, not the controls, so BOkClick must have stored the new values first. Surfaces
// that show other pages are skipped.
void TFpropTesto::ApplyToShownBox()
{
    if (!m_editor)
        return;
    for (TNXHpage* surface : m_editor->GetPageList()) {
        if (!surface || surface->PageInstance() != PageObject)
            continue;
        if (TNXHbox* box = surface->TextBox()) {
            const TObjectRecord& r = PageObject->Rec();
            box->SetBackPicture(PageObject->GetAuxObject());
            box->SetBackColor(static_cast<TColor>(r.Get(RecPage::BackgroundColor)));
            box->SetBackPictureMode(static_cast<uint8_t>(r.Get(RecPage::BackgroundMode)));
        }
    }
}

// Writes the choices to the record, then updates what depends on it: the shown box, the keyword
// window and the editor. Without a page or book it ends like Cancel.
void TFpropTesto::BOkClick()
{
    TNXHset* book = Book();
    if (!PageObject || !book) {
        done(2);
        return;
    }
    // OK while the page search field has the focus searches.
    if (focusWidget() == Edit1 && PageControl1->currentWidget() == TScornici) {
        SearchFramePage();
        return;
    }
    TObjectRecord& r = PageObject->Rec();
    // The length is checked after the conversion, since that can change the number of bytes. A
    // title of 80 bytes keeps its first 71.
    std::string title = BookSs(book, EditTit->text());
    if (title.size() > static_cast<size_t>(kPropTestoTitleBytes))
        title.resize(kPropTestoTitleBytes);
    r.Set(RecPage::Title, title);
    r.Set(RecPage::BackgroundColor, static_cast<int32_t>(m_colour));
    // Puts together the bits that FillFromRecord takes apart: fixed and not tiled give 1 + 2 = 3.
    r.Set(RecPage::BackgroundMode, (CBfixed->isChecked() ? 1 : 0) + (CBnotile->isChecked() ? 2 : 0));

    // Stays -1, meaning no picture, when the box is clear, no picture is chosen or the picture is
    // still unregistered after the attempt below.
    int32_t image = -1;
    if (CBsfondo->isChecked() && m_picture) {
        if (!m_picture->Registered() && m_ownedPicture.get() == m_picture) {
            // The dialog gives up ownership only after a successful registration. Without the
            // release the picture would be freed together with the dialog while the book still
            // holds it; after a failure the dialog goes on owning it.
            if (RegisterObject(book, T(TOggettiHel::immagine), -1, m_picture) != -1)
                m_ownedPicture.release(); // the book holds it now
        }
        if (m_picture->Registered())
            image = m_picture->Index();
    }
    r.Set(RecPage::BackgroundImage, image);
    WrapperPanel1->SaveToObject(*PageObject);

    // Read before the field may be overwritten. If the slides sheet was never shown, the record
    // keeps its target and delay, except that a delay without a target becomes 0.
    const int32_t targetAtShow = r.Get(RecPage::NextSlide);
    if (m_slidesShown) {
        // The stored delay is 16 bits: a larger number is kept at the
        // nearest value the field holds instead of wrapping round.
        const qlonglong delay = std::clamp<qlonglong>(Ecambia->text().toLongLong(), INT16_MIN, INT16_MAX);
        // A typed 40000 is stored as 32767. An empty field converts to 0.
        r.Set(RecPage::SlideDelay, static_cast<int16_t>(delay));
        r.Set(RecPage::NextSlide, m_slideTarget ? m_slideTarget->GetId() : -1);
    } else if (targetAtShow == -1) {
        r.Set(RecPage::SlideDelay, static_cast<int16_t>(0));
    }

    const int32_t header = SideSlot(RGhead->ItemIndex(), m_ownHeader);
    const int32_t footer = SideSlot(RGfoot->ItemIndex(), m_ownFooter);
    // Compared with the values read at filling, so that the editor reloads its page only when
    // header or footer really changed.
    const bool sidesChanged = header != m_headerAtShow || footer != m_footerAtShow;
    r.Set(RecPage::HeaderPage, header);
    r.Set(RecPage::FooterPage, footer);

    StoreFrame();
    if (MemoK->document()->isModified()) {
        KeywordSlots::Store(*book, *PageObject, KeywordSlots::Terms(BookQs(book, BookSs(book, MemoK->toPlainText()))));
        // A keyword window that already exists would go on showing the old terms; none is created
        // here.
        if (TFKeywords* keywords = TFKeywords::Existing())
            keywords->Reload();
    }
    ApplyToShownBox();
    if (m_editor) {
        if (sidesChanged)
            m_editor->PostReload(m_editor->MainPageNumber());
        // Set after every OK that gets this far, even if no value differs from before.
        m_editor->SetModified(true);
    }
    ShowPageInFrame();
    m_okPressed = true;
    done(1);
}

// OK, Cancel, Escape and closing the window all end here, so the timer is stopped and the views
// are emptied whichever way the dialog is left.
void TFpropTesto::done(int result)
{
    m_front->Stop();
    for (TInsiemeCornici* view : {icHead, icFoot, icCambia, icPropCornice})
        view->ClearView();
    QDialog::done(result);
}
