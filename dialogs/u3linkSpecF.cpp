/*
 * Runs the dialog that makes or edits a special link: to an anchor, a page in a window or frame,
 * or an action such as closing a window. Each showing loads the form through FormShow, from
 * EditedObject when Kind is 2 and with defaults otherwise. OK goes through BOkClick to Save, which
 * turns the current tab into a link record plus data, and ApplyLink puts the link on the editor's
 * selection. A new link belongs to m_made until a page owns it. Kind and EditedObject have to be
 * set before the dialog is shown, and done clears EditedObject again.
 */
#include "dialogs/u3linkSpecF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogGuards.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHtextPos_select.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <random>
#include <set>

namespace {

using namespace SpecialLink;

QLineEdit* SpecEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QWidget* SpecTab(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    // The layout installs itself on the page. BuildForm fetches it back with layout() and in
    // places casts it to QVBoxLayout to nest another layout, so a different layout type here would
    // break those casts.
    new QVBoxLayout(page);
    // Eight blanks leave room for the tab's icon.
    tabs->addTab(page, QStringLiteral("        ") + caption);
    return page;
}

void SpecTabShown(QTabWidget* tabs, QWidget* page, bool shown) { SetPageTabShown(tabs, page, shown); }

const char* const kSpecIdentifierQuestion =
    "Ha definido un identificador con espacios y/o s\xC3\xADmbolos especiales. Esto podr\xC3\xAD"
    "a causar problemas. \xC2\xBF"
    "Est\xC3\xA1 seguro? ";
const char* const kSpecNameMissing = "Debe facilitar un nombre para el marco o la ventana";

// Counts bytes of the stored text, not characters. A name shorter than kNameLength comes back
// whole, an empty one stays empty.
std::string SpecCut(const std::string& name) { return name.substr(0, static_cast<size_t>(kNameLength)); }

// The lines of a memo as stored: CR LF between lines.
std::string SpecMemoText(TNXHset* book, const QPlainTextEdit* memo)
{
    std::string text = BookSs(book, memo->toPlainText());
    std::string out;
    for (char c : text) {
        // toPlainText parts the lines with a single LF, so the three bytes of "a\nb" leave here as
        // the four bytes of "a\r\nb". No line end is added after the last line.
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Joins stored lines for display in a memo, with LF between them and none at the end: {"a", "b"}
// gives "a\nb" and an empty list gives an empty string. SpecMemoText puts the CR back when the
// memo is saved.
std::string SpecJoin(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

// The close-window combo fills its list when it drops down.
class TSpecComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the base class opens the list, so entries added by the callback are already
    // there when the popup is laid out. It may be left empty.
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

} // namespace

// The order matters: BuildForm links the frame map to m_frameBook, so that book must exist first,
// and the event filter can only be installed once BuildForm has made PageControl1.
TFLinkSpec::TFLinkSpec(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    // The frame map's own book: it holds the blank page that the map's
    // frames stand on, never a page of the open book.
    m_frameBook = std::make_unique<TNXHset>();
    m_frameBook->SetUndoDeep(0);
    m_frameBook->NewBook();
    BuildForm();
    new TFormPlacement(this, "TFLinkSpec");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    // Clears the tab hint that PageControl1TabTrack puts up. The timer stops itself first, so each
    // Start leads to one clearing and not to a repeated one.
    m_hintTimer = std::make_unique<TOwnedTimer>(500, [this] {
        m_hintTimer->Stop();
        setToolTip(QString());
        LabelLAb->clear();
    });
    // Without mouse tracking Qt sends move events only while a button is held down, and the
    // eventFilter would see no plain hovering over the tabs.
    PageControl1->tabBar()->setMouseTracking(true);
    PageControl1->tabBar()->installEventFilter(this);
    // Kept as a replaceable function, which Save calls when a window or frame name is missing or
    // no identifier. The return value tells OK from Cancel; name is overwritten in both cases, so
    // a caller must look at the result first.
    AskWindowName = [this](std::string& name) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, QStringLiteral("Tomescribe"),
                                                     QStringLiteral("Inserte a nombre para la ventana"),
                                                     QLineEdit::Normal, QString(), &ok);
        name = BookSs(Book(), answer);
        return ok;
    };
}

TFLinkSpec::~TFLinkSpec()
{
    // Members such as m_frameBook are destroyed after this body but before QWidget deletes its
    // children. The frame map would thus outlive the book it is linked to, so its view is cleared
    // while the book still exists.
    if (InsiemeCorniciFrame)
        InsiemeCorniciFrame->ClearView();
    // A page that took the made link owns it now.
    if (m_made && m_made->OwnerInstance())
        (void)m_made.release();
}

// Null without an editor. Save and EchiudifDropDown give up in that case, and FormShow tests for
// it before looking up an object.
TNXHset* TFLinkSpec::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// Creates all the widgets once. The signals are connected at the end, so adding tabs and setting
// first values here sets off none of the handlers.
void TFLinkSpec::BuildForm()
{
    setObjectName("FLinkSpec");
    setWindowTitle(QString::fromUtf8("Enlaces especiales:"));
    auto* main = new QVBoxLayout(this);
    LabelLAb = new QLabel(this);
    LabelLAb->setObjectName("LabelLAb");
    main->addWidget(LabelLAb);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName("PageControl2");
    TStipo = new QWidget;
    TStipo->setObjectName("TStipo");
    TShtml1 = new QWidget;
    TShtml1->setObjectName("TShtml1");
    PageControl2->addTab(TStipo, QStringLiteral("Tipo de enlace"));
    PageControl2->addTab(TShtml1, QStringLiteral("Html"));
    auto* htmlLayout = new QVBoxLayout(TShtml1);
    WrapperPanel1 = new TWrapperPanel(TShtml1);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetDescription(QString::fromUtf8(
        "Se puede insertar los Parámetros HTML.Serán insertados en <A> (u otro) marca, sin verificación."));
    htmlLayout->addWidget(WrapperPanel1);
    // The tab is shown by no command: the parameters are kept as stored.
    SetTabShown(PageControl2, 1, false);
    main->addWidget(PageControl2, 1);
    auto* tipo = new QVBoxLayout(TStipo);

    PageControl1 = new QTabWidget(TStipo);
    PageControl1->setObjectName("PageControl1");
    TSancora = SpecTab(PageControl1, "TSancora", QStringLiteral("Ancla"));
    TSnormal = SpecTab(PageControl1, "TSnormal", QStringLiteral("Normal"));
    TSfinestra = SpecTab(PageControl1, "TSfinestra",
                         QStringLiteral("Ventana Independiente o Ventana Emergente (popup)"));
    TScornice = SpecTab(PageControl1, "TScornice", QStringLiteral("en marco o ventana"));
    TSchiudiFinestra = SpecTab(PageControl1, "TSchiudiFinestra", QStringLiteral("Cerrar ventana"));
    TSvarie = SpecTab(PageControl1, "TSvarie", QStringLiteral("Otro"));
    TSht = SpecTab(PageControl1, "TSht", QString::fromUtf8("Auto-importación"));
    TSCarrello = SpecTab(PageControl1, "TSCarrello", QStringLiteral("Carrito"));
    TSplugin = SpecTab(PageControl1, "TSplugin", QStringLiteral("plugin"));
    tipo->addWidget(PageControl1, 1);

    // anchor
    auto* anchor = TSancora->layout();
    LabelAncoraOk = new QLabel(
        QString::fromUtf8("Ancla: se puede insertar aquí un enlace a un ancla en la página corriente."), TSancora);
    LabelAncoraOk->setObjectName("LabelAncoraOk");
    LabelAncoraKO = new QLabel(
        QString::fromUtf8("Ancla: advertencia: para insertar un enlace a un ancla, es necesario primero insertar un "
                          "ancla en la página.\n Esto se hace con usar \"Insertar >Ancla\"."),
        TSancora);
    LabelAncoraKO->setObjectName("LabelAncoraKO");
    LabelA = new QLabel(QStringLiteral("Ancla:"), TSancora);
    LabelA->setObjectName("LabelA");
    Eancora = new TKoSpinEdit(TSancora);
    Eancora->setObjectName("Eancora");
    Eancora->SetMinValue(0);
    Eancora->SetMaxValue(0);
    Eancora->SetValue(0);
    BDefAncora = DialogButton(TSancora, "BDefAncora", QString::fromUtf8("Edición Visual..."));
    LabelAnc = new QLabel(QString::fromUtf8("(oprima OK para la edición visual)"), TSancora);
    LabelAnc->setObjectName("LabelAnc");
    for (QWidget* w : std::initializer_list<QWidget*>{LabelAncoraOk, LabelAncoraKO, LabelA, Eancora, BDefAncora, LabelAnc})
        anchor->addWidget(w);

    // normal
    RGnormal = new TRadioGroup(QString::fromUtf8("La página-destino muestra:"),
                               {QString::fromUtf8("en la ventana corriente (como normal, pero también puede saltar a "
                                                  "un ancla)"),
                                QString::fromUtf8("en la ventana corriente, remplaza la página-origen"),
                                QString::fromUtf8("se abre nueva ventana de navegador")},
                               TSnormal);
    RGnormal->setObjectName("RGnormal");
    TSnormal->layout()->addWidget(RGnormal);

    // window
    DatiFinPanel1 = new TDatiFinPanel(TSfinestra);
    RGpopup = new TRadioGroup(QString::fromUtf8("Página-destino muestra:"),
                              {QStringLiteral("en ventana independiente"), QStringLiteral("en Ventana emergente (popup)"),
                               QStringLiteral("mouseover popup")},
                              TSfinestra);
    RGpopup->setObjectName("RGpopup");
    TSfinestra->layout()->addWidget(DatiFinPanel1);
    TSfinestra->layout()->addWidget(RGpopup);

    // frame
    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(new QLabel(QStringLiteral("Nombre del marco/ventana:"), TScornice));
    EditNome = SpecEdit(TScornice, "EditNome");
    BApplica = DialogButton(TScornice, "BApplica", QStringLiteral("-> &Elegir"));
    frameRow->addWidget(EditNome);
    frameRow->addWidget(BApplica);
    static_cast<QVBoxLayout*>(TScornice->layout())->addLayout(frameRow);
    InsiemeCorniciFrame = new TInsiemeCornici(TScornice);
    InsiemeCorniciFrame->setObjectName("InsiemeCorniciFrame");
    InsiemeCorniciFrame->SetReadOnly(true);
    InsiemeCorniciFrame->SetNoAutoFocus(true);
    InsiemeCorniciFrame->setFocusPolicy(Qt::NoFocus);
    InsiemeCorniciFrame->SetShowNested(true);
    // Frames only: a click on a frame chooses it.
    InsiemeCorniciFrame->SetShowFramesOnly(true);
    InsiemeCorniciFrame->SetLinkedNXHset(m_frameBook.get());
    TScornice->layout()->addWidget(InsiemeCorniciFrame);

    // close a window
    Echiudif = new TSpecComboBox(TSchiudiFinestra);
    Echiudif->setObjectName("Echiudif");
    Echiudif->setEditable(true);
    Echiudif->setInsertPolicy(QComboBox::InsertAlphabetically);
    CBchiudi = new QCheckBox(QStringLiteral("principal"), TSchiudiFinestra);
    CBchiudi->setObjectName("CBchiudi");
    TSchiudiFinestra->layout()->addWidget(Echiudif);
    TSchiudiFinestra->layout()->addWidget(CBchiudi);

    // other
    RGvarie = new TRadioGroup(QStringLiteral("Tipo de Enlace:"),
                              {QString::fromUtf8("mostrar ventana de Búsqueda"), QString::fromUtf8("mostrar página <<"),
                               QString::fromUtf8("mostrar página >>"), QStringLiteral("print current frame"),
                               QStringLiteral("print frame:")},
                              TSvarie);
    // The position of an item is the choice number that SelectTab sets and CurrentPlace hands to
    // LinkSpecKindOf, so the items can't be reordered without changing that mapping. The same
    // holds for RGnormal and RGpopup.
    RGvarie->setObjectName("RGvarie");
    Eframeprint = SpecEdit(TSvarie, "Eframeprint");
    BPrint = DialogButton(TSvarie, "BPrint", BApplica->text());
    TSvarie->layout()->addWidget(RGvarie);
    TSvarie->layout()->addWidget(Eframeprint);
    TSvarie->layout()->addWidget(BPrint);

    // automatic import
    TSht->layout()->addWidget(new QLabel(QStringLiteral("Enlace de Ruta:"), TSht));
    EditHt = SpecEdit(TSht, "EditHt");
    TSht->layout()->addWidget(EditHt);

    // cart
    auto* cart = new QGridLayout;
    Eproductcode = SpecEdit(TSCarrello, "Eproductcode");
    Eproductprice = SpecEdit(TSCarrello, "Eproductprice");
    Eproductprice->setText(QStringLiteral("0"));
    Ecurrency = SpecEdit(TSCarrello, "Ecurrency");
    Ecurrency->setText(QString::fromUtf8("€"));
    Edesc = SpecEdit(TSCarrello, "Edesc");
    const char* cartLabels[] = {"Código (minúscula):", "Precio del producto:", "Moneda o etiqueta:", "Descripción:"};
    QLineEdit* cartEdits[] = {Eproductcode, Eproductprice, Ecurrency, Edesc};
    for (int i = 0; i < 4; ++i) {
        cart->addWidget(new QLabel(QString::fromUtf8(cartLabels[i]), TSCarrello), i, 0);
        cart->addWidget(cartEdits[i], i, 1);
    }
    static_cast<QVBoxLayout*>(TSCarrello->layout())->addLayout(cart);

    // plug-in
    TSplugin->layout()->addWidget(new QLabel(QStringLiteral("Plugin ID:"), TSplugin));
    EpluginID = SpecEdit(TSplugin, "EpluginID");
    EpluginID->setText(QStringLiteral("no-plugin"));
    EmemoPluginLT = new QPlainTextEdit(TSplugin);
    EmemoPluginLT->setObjectName("EmemoPluginLT");
    EmemoPluginHead = new QPlainTextEdit(TSplugin);
    EmemoPluginHead->setObjectName("EmemoPluginHead");
    // Read only until the flat "Head:" button is clicked; its handler at the end of this method
    // unlocks the memo.
    EmemoPluginHead->setReadOnly(true);
    auto* headLabel = new QPushButton(QStringLiteral("Head:"), TSplugin);
    headLabel->setObjectName("Label23");
    headLabel->setFlat(true);
    TSplugin->layout()->addWidget(EpluginID);
    TSplugin->layout()->addWidget(new QLabel(QStringLiteral("Texto del enlace:"), TSplugin));
    TSplugin->layout()->addWidget(EmemoPluginLT);
    TSplugin->layout()->addWidget(headLabel);
    TSplugin->layout()->addWidget(EmemoPluginHead);

    // target panel
    PanelPagDest = new QWidget(TStipo);
    // Stands below the tabs and is shared by them. PageControl1Change decides for each tab whether
    // it is visible.
    PanelPagDest->setObjectName("PanelPagDest");
    auto* dest = new QHBoxLayout(PanelPagDest);
    RGappare = new TRadioGroup(QString::fromUtf8("Ventana ó Marco buscados se ven como:"),
                               {QString::fromUtf8("único"), QStringLiteral("conjunto de marcos")}, PanelPagDest);
    RGappare->setObjectName("RGappare");
    BscegliPag = DialogButton(PanelPagDest, "BscegliPag", QString::fromUtf8("Enlazar la página-destino..."));
    LabelPag = new QLabel(PanelPagDest);
    LabelPag->setObjectName("LabelPag");
    LabelAnc1 = new QLabel(QString::fromUtf8("(oprima OK para seleccionar la página-destino)"), PanelPagDest);
    LabelAnc1->setObjectName("LabelAnc1");
    dest->addWidget(RGappare);
    dest->addWidget(BscegliPag);
    dest->addWidget(LabelPag);
    dest->addWidget(LabelAnc1);
    tipo->addWidget(PanelPagDest);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BOk->setDefault(true);
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    buttons->addWidget(BOk);
    buttons->addWidget(BAnnulla);
    main->addLayout(buttons);

    SpecTabShown(PageControl1, TSCarrello, false);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { BAnnullaClick(); });
    // Muted while m_loading is set: FormShow turns the tabs before all its fields are ready and
    // calls PageControl1Change itself when it has finished.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_loading)
            PageControl1Change();
    });
    // Choice 0 opens the target in the current window, where the single page or frame set question
    // does not apply. The clicked signal comes from the user and not from SetItemIndex alone, so
    // PageControl1Change applies the same rule when the tab is entered.
    for (int i = 0; i < 3; ++i)
        connect(RGnormal->Item(i), &QRadioButton::clicked, this, [this] {
            RGappare->setEnabled(RGnormal->ItemIndex() != 0);
        });
    connect(BscegliPag, &QPushButton::clicked, this, [this] { BscegliPagClick(false); });
    connect(BDefAncora, &QPushButton::clicked, this, [this] { BscegliPagClick(true); });
    connect(BApplica, &QPushButton::clicked, this, [this] { BapplicaClick(); });
    connect(BPrint, &QPushButton::clicked, this, [this] {
        InsiemeCorniciFrame->SelectFrameByName(BookLookupSs(Book(), Eframeprint->text()));
    });
    for (QLineEdit* e : {EditNome, Eproductprice, Ecurrency, Eproductcode, Edesc, EpluginID})
        connect(e, &QLineEdit::returnPressed, this, [this] { BapplicaClick(); });
    // Typing a frame name implies the fifth item, "print frame:", which has index 4. textEdited is
    // not sent for setText, so FormShow can fill this field without changing the chosen item.
    connect(Eframeprint, &QLineEdit::textEdited, this, [this] { RGvarie->SetItemIndex(4); });
    // textChanged, unlike textEdited, is also sent for setText, so a code generated or loaded by
    // FormShow is coloured by the same test as a typed one.
    connect(Eproductcode, &QLineEdit::textChanged, this, [this] {
        Eproductcode->setStyleSheet(IsNotIdentifier(BookLookupSs(Book(), Eproductcode->text()))
                                        ? QStringLiteral("background-color: red;")
                                        : QString());
    });
    connect(headLabel, &QPushButton::clicked, this, [this] { EmemoPluginHead->setReadOnly(false); });
    InsiemeCorniciFrame->OnClickFrame = [this](QObject*) {
        if (TNXHFrame* f = InsiemeCorniciFrame->SelectedFrame()) {
            // A frame with neither children nor parent is the whole page and is named after the
            // main page: page 12 gives "Pag12", the name that CopyEditorFrames gives the root.
            // Other frames pass on their own name.
            std::string name = f->FrameName();
            // The page's own frame: the root of a page that is not split.
            if (!f->HasChildFrames() && !f->ParentFrame() && m_editor)
                name = "Pag" + std::to_string(m_editor->MainPageNumber());
            EditNome->setText(BookQs(Book(), name));
        }
    };
    static_cast<TSpecComboBox*>(Echiudif)->OnDropDown = [this] { EchiudifDropDown(); };
}

// The form is loaded again on each show event, so whatever Kind and EditedObject hold at that
// moment decides what appears.
void TFLinkSpec::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Opens the tab for a place and sets the choice within it. The choice comes before the tab change
// because PageControl1Change, when not muted, reads RGnormal's choice as soon as the tab turns.
void TFLinkSpec::SelectTab(TLinkSpecPlace place)
{
    switch (place.tab) {
    case TLinkSpecTab::Ancora: PageControl1->setCurrentWidget(TSancora); break;
    case TLinkSpecTab::Normal:
        RGnormal->SetItemIndex(place.choice);
        PageControl1->setCurrentWidget(TSnormal);
        break;
    case TLinkSpecTab::Finestra:
        RGpopup->SetItemIndex(place.choice);
        PageControl1->setCurrentWidget(TSfinestra);
        break;
    case TLinkSpecTab::Cornice: PageControl1->setCurrentWidget(TScornice); break;
    case TLinkSpecTab::ChiudiFinestra: PageControl1->setCurrentWidget(TSchiudiFinestra); break;
    case TLinkSpecTab::Varie:
        RGvarie->SetItemIndex(place.choice);
        PageControl1->setCurrentWidget(TSvarie);
        break;
    case TLinkSpecTab::AutoImport:
        // FormShow hides this tab on each showing, so it has to be shown again before it can
        // become the current one.
        SpecTabShown(PageControl1, TSht, true);
        PageControl1->setCurrentWidget(TSht);
        break;
    case TLinkSpecTab::Carrello:
        SpecTabShown(PageControl1, TSCarrello, true);
        PageControl1->setCurrentWidget(TSCarrello);
        break;
    case TLinkSpecTab::Plugin: PageControl1->setCurrentWidget(TSplugin); break;
    }
}

// The inverse of SelectTab: the third item on the Normal tab gives {Normal, 2}. Tabs without a
// choice report 0, and a current widget that matches none of the tests counts as the anchor tab.
TLinkSpecPlace TFLinkSpec::CurrentPlace() const
{
    QWidget* tab = PageControl1->currentWidget();
    if (tab == TSnormal)
        return {TLinkSpecTab::Normal, RGnormal->ItemIndex()};
    if (tab == TSfinestra)
        return {TLinkSpecTab::Finestra, RGpopup->ItemIndex()};
    if (tab == TScornice)
        return {TLinkSpecTab::Cornice, 0};
    if (tab == TSchiudiFinestra)
        return {TLinkSpecTab::ChiudiFinestra, 0};
    if (tab == TSvarie)
        return {TLinkSpecTab::Varie, RGvarie->ItemIndex()};
    if (tab == TSht)
        return {TLinkSpecTab::AutoImport, 0};
    if (tab == TSCarrello)
        return {TLinkSpecTab::Carrello, 0};
    if (tab == TSplugin)
        return {TLinkSpecTab::Plugin, 0};
    return {TLinkSpecTab::Ancora, 0};
}

// Loads the form in a fixed order: the anchor state of the selection's page, the frame map, then
// the fields, and last the tab. The tab comes after the fields because the code that follows it
// relies on their contents.
void TFLinkSpec::FormShow()
{
    TNXHset* book = Book();
    DialogHost().ForgetSelectionPage();
    TNXHpage* surface = DialogHost().GetSelectionPageSurface(m_editor);
    // No page surface counts as a page without anchors. The result also decides in
    // PageControl1Change whether a new anchor link can be confirmed.
    m_hasAnchors = surface && surface->HasAnchors();
    LabelAncoraKO->setVisible(!m_hasAnchors);
    LabelAncoraOk->setVisible(m_hasAnchors);
    SpecTabShown(PageControl1, TSht, false);
    PageControl2->setCurrentWidget(TStipo);
    {
        // The guard lasts to the end of this block, so the tab changes inside it do not reach
        // PageControl1Change. The direct call after the block then sets up the final tab once.
        TLoadingGuard loading(m_loading);
        CopyEditorFrames();
        static std::mt19937 random{std::random_device{}()};
        // Proposes a product code with a number from 0 to 99999, both included and without
        // padding: 42 gives "id42". The generator is seeded once per run of the program. A stored
        // cart link replaces the proposal further down.
        Eproductcode->setText(QStringLiteral("id%1").arg(std::uniform_int_distribution<int>(0, 99999)(random)));
        setWindowTitle(QString::fromUtf8("Enlaces especiales:"));
        SpecTabShown(PageControl1, TSchiudiFinestra, true);
        SpecTabShown(PageControl1, TScornice, true);
        RGpopup->setVisible(true);
        WrapperPanel1->SetMainNXHset(book);
        WrapperPanel1->LoadFromStream(Kind == 2 && EditedObject ? EditedObject->AttrStream() : nullptr);
        if (Kind == 2 && EditedObject) {
            const TSpecialLinkRecord r = TSpecialLinkRecord::Read(EditedObject->Rec());
            for (QWidget* w : std::initializer_list<QWidget*>{PanelPagDest, BDefAncora, LabelA, Eancora})
                w->setVisible(true);
            LabelAnc->setVisible(false);
            LabelAnc1->setVisible(false);
            setWindowTitle(windowTitle() + QStringLiteral(" propiedades"));
            // BscegliPagClick and ApplyLink store in Target the number that IsContainedIn returned
            // for the page, so the page is asked to resolve it. Only without a page is the number
            // looked up in the book directly. An unresolved target leaves empty brackets in the
            // label.
            TNXHoggetto* target = nullptr;
            if (TNXHtesto* page = DialogHost().GetSelectionPageObject(m_editor))
                target = page->ResolveId(r.Target);
            else if (book)
                target = book->FindObjectById(r.Target);
            LabelPag->setText(QStringLiteral("(") + BookQs(book, target ? target->GetName() : std::string()) +
                              QStringLiteral(")"));
            RGappare->SetItemIndex(r.Appear ? 1 : 0);
            // The record has a single name, while four tabs have a field for it. All four are
            // filled, and on saving the current tab decides which of them is read.
            const QString name = BookQs(book, r.Name);
            EditNome->setText(name);
            Echiudif->setEditText(name);
            Eframeprint->setText(name);
            DatiFinPanel1->SetNomeText(name);
            const std::string data = SpecialLinkData(*EditedObject);
            // These three subtypes use the data for contents of their own, a path, a cart item or
            // a plug-in, which must not be read as window settings. For the others, empty data
            // loads the panel from a null stream.
            if (r.Subtype != AutoImport && r.Subtype != CartItem && r.Subtype != Plugin) {
                if (data.empty()) {
                    DatiFinPanel1->LoadFromStream(nullptr);
                } else {
                    TMemoryStream stream(data);
                    DatiFinPanel1->LoadFromStream(&stream);
                }
            }
            Eancora->setText(QString::number(r.Anchor));
            // A close-window link uses Anchor as a flag. The subtype has to be tested too, as in
            // other links the same field holds an anchor number.
            CBchiudi->setChecked(r.Subtype == CloseWindow && r.Anchor == kCloseMainWindow);
            EditHt->setText(BookQs(book, data));
            // With empty data the proposed code set above stays in the field.
            if (r.Subtype == CartItem && !data.empty()) {
                const TCartItem cart = TCartItem::FromData(data);
                Eproductcode->setText(BookQs(book, cart.Code));
                Eproductprice->setText(BookQs(book, cart.Price));
                Ecurrency->setText(BookQs(book, cart.Currency));
                Edesc->setText(BookQs(book, cart.Description));
            }
            if (r.Subtype == Plugin && !data.empty()) {
                const TPluginLinkData plug = TPluginLinkData::Parse(data);
                EpluginID->setText(BookQs(book, plug.PluginId));
                EmemoPluginLT->setPlainText(BookQs(book, SpecJoin(plug.LinkLines)));
                EmemoPluginHead->setPlainText(BookQs(book, SpecJoin(plug.HeadLines)));
            }
            SelectTab(LinkSpecPlaceOf(r.Subtype, r.Display));
            // Marks the named frame in the map. It works from the text in EditNome and the frames
            // read by CopyEditorFrames, so both must be in place by now.
            if (r.Subtype == LinkToTarget && r.Display == NamedTarget)
                BapplicaClick();
        } else {
            // A new link has no target yet; the page or anchor is asked for after OK, so the
            // fields that show or change a stored target are hidden.
            for (QWidget* w : std::initializer_list<QWidget*>{PanelPagDest, BDefAncora, LabelA, Eancora})
                w->setVisible(false);
            LabelAnc->setVisible(m_hasAnchors);
            LabelAnc1->setVisible(m_hasAnchors);
            // Save takes a null EditedObject as the sign to make a new link. An object left set
            // while Kind is not 2 would otherwise be overwritten.
            EditedObject = nullptr;
            SelectTab(Kind == 5 ? TLinkSpecPlace{TLinkSpecTab::Carrello, 0} : TLinkSpecPlace{TLinkSpecTab::Ancora, 0});
            DatiFinPanel1->SetDefaults();
        }
    }
    // The plug-in tab is never offered; its fields are kept.
    SpecTabShown(PageControl1, TSplugin, false);
    PageControl1Change();
    m_front->Start();
}

void TFLinkSpec::CopyEditorFrames()
{
    // The map stands on a blank page of its own book, so that a page that
    // is not split shows its single frame and leaving the map stores
    // nothing; a split page's frames are read over it.
    InsiemeCorniciFrame->SetMainPageNumber(0);
    // Without an editor the map keeps its blank page.
    if (!m_editor)
        return;
    TMemoryStream frames;
    m_editor->SaveFrameTree(frames);
    // Loading has to start at the first byte of the stream, not where the writing ended.
    frames.SetPosition(0);
    InsiemeCorniciFrame->SetFrameMargins(false);
    InsiemeCorniciFrame->LoadFrameTree(frames, false);
    InsiemeCorniciFrame->SetFrameMargins(true);
    // The page's own frame keeps the name it has in the editor.
    if (TNXHFrame* root = InsiemeCorniciFrame->RootFrame())
        root->SetFrameName("Pag" + std::to_string(m_editor->MainPageNumber()));
}

// Adapts the shared controls to the current tab. Both controls are enabled first and then
// restricted, so a limit from the previous tab does not linger. The target panel appears only for
// an edited link, and only on the three tabs whose links lead to a page in a window or frame.
void TFLinkSpec::PageControl1Change()
{
    QWidget* tab = PageControl1->currentWidget();
    BOk->setEnabled(true);
    RGappare->setEnabled(true);
    if (tab == TSnormal) {
        PanelPagDest->setVisible(Kind == 2);
        RGappare->setEnabled(RGnormal->ItemIndex() != 0);
    } else if (tab == TSfinestra) {
        PanelPagDest->setVisible(Kind == 2);
        DatiFinPanel1->update();
    } else if (tab == TScornice) {
        PanelPagDest->setVisible(Kind == 2);
        EditNome->setFocus();
    } else if (tab == TSchiudiFinestra) {
        PanelPagDest->setVisible(false);
        Echiudif->setFocus();
    } else if (tab == TSvarie) {
        PanelPagDest->setVisible(false);
        RGvarie->setFocus();
    } else if (tab == TSancora) {
        PanelPagDest->setVisible(false);
        // A new anchor link needs an anchor on the page; an existing link can be confirmed without
        // one.
        BOk->setEnabled(m_hasAnchors || Kind == 2);
    } else {
        PanelPagDest->setVisible(false);
    }
}

// Selects the frame in the dialog's own map only. Nothing is stored, and Save reads the name from
// EditNome.
void TFLinkSpec::BapplicaClick() { InsiemeCorniciFrame->SelectFrameByName(BookLookupSs(Book(), EditNome->text())); }

// Offers the window names already used by special links in the book. The set sorts them and drops
// duplicates, so two links to the same window give one entry. A list that already has entries is
// left as it is.
void TFLinkSpec::EchiudifDropDown()
{
    if (Echiudif->count() > 0)
        return;
    TNXHset* book = Book();
    if (!book)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::set<std::string> names;
    // Accepts null because the second loop passes on whatever FindObjectById returns. The type is
    // tested here as well, since a reference may lead to an object that is no special link.
    auto take = [&](const TNXHoggetto* link) {
        if (!link || link->Type() != T(TOggettiHel::speclink))
            return;
        const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
        if (r.HasWindowData() && !r.Name.empty())
            names.insert(r.Name);
    };
    for (int i = 0; i < book->ObjectCount(T(TOggettiHel::speclink)); ++i)
        if (TNXHoggetto* o = book->FindObject(T(TOggettiHel::speclink), i); o && !o->IsFree())
            take(o);
    for (int i = 0; i < book->ObjectCount(T(TOggettiHel::shortObj)); ++i)
        if (TNXHoggetto* o = book->FindObject(T(TOggettiHel::shortObj), i); o && !o->IsFree() && o->Subtype() == 13)
            take(book->FindObjectById(o->Rec().Get(RecMarker::Reference)));
    // Qt makes the first item added to an empty combo box the current one, which overwrites the
    // edit text. What the user typed is therefore kept and put back after the filling.
    const QString typed = Echiudif->currentText();
    for (const std::string& n : names)
        Echiudif->addItem(BookQs(book, n));
    Echiudif->setEditText(typed);
    QApplication::restoreOverrideCursor();
}

// Empty names pass, as BOkClick and Save deal with them separately. Any other name that is no
// identifier is left to the user: Yes accepts it, every other answer keeps the dialog open.
bool TFLinkSpec::NameAccepted(const QString& typed, const std::string& safe)
{
    (void)typed;
    if (safe.empty() || !IsNotIdentifier(safe))
        return true;
    return AskYesNo(kSpecIdentifierQuestion) == idYes;
}

void TFLinkSpec::FlashEmpty(QLineEdit* field)
{
    field->setStyleSheet(QStringLiteral("background-color: red;"));
    QPointer<QLineEdit> alive(field);
    // The field is the timer's context object, so Qt drops the call if the field is destroyed
    // within the 600 milliseconds.
    QTimer::singleShot(600, field, [alive] {
        if (alive)
            alive->setStyleSheet(QString());
    });
    ShowError(kSpecNameMissing);
    field->setFocus();
}

// RunLinkDialog, when set, replaces the modal run. Callers take the result 1 as a choice made and
// anything else as a cancel.
int TFLinkSpec::RunTargetDialog(TFCollega& dialog)
{
    if (RunLinkDialog)
        return RunLinkDialog(dialog);
    return dialog.exec();
}

// Runs the checks that can stop the saving, the cheap questions first and then the missing names,
// before Save changes any object.
void TFLinkSpec::BOkClick()
{
    if (CheckResources(false))
        return;
    TNXHset* book = Book();
    QWidget* tab = PageControl1->currentWidget();
    // 1. names that are no identifiers only ask
    const std::string frameName = MakeSafeName(BookLookupSs(book, EditNome->text()));
    // The frame name is tested on every tab, because Save puts it into the record as the default
    // name. The other names matter only on their own tab.
    if (!NameAccepted(EditNome->text(), BookLookupSs(book, EditNome->text())))
        return;
    if (tab == TSfinestra && !NameAccepted({}, DatiFinPanel1->Nome()))
        return;
    if (tab == TSchiudiFinestra && !NameAccepted({}, BookLookupSs(book, Echiudif->currentText())))
        return;
    if (tab == TSCarrello && !NameAccepted({}, BookLookupSs(book, Eproductcode->text())))
        return;
    // 2. a frame or window needs a name
    if (tab == TScornice && EditNome->text().isEmpty()) {
        FlashEmpty(EditNome);
        return;
    }
    if (tab == TSfinestra && DatiFinPanel1->Enome->text().isEmpty()) {
        FlashEmpty(DatiFinPanel1->Enome);
        return;
    }
    (void)frameName;
    try {
        // False means that Save has either left the dialog open or already closed it with result
        // 2, so nothing more is done here. An exception can arrive after Save has hidden the
        // dialog, which is why the handler shows it again.
        if (Save())
            done(1);
    } catch (const std::exception& e) {
        // A failed save is reported and the dialog stays.
        show();
        ShowError(e.what());
    }
}

// Builds the record from the current tab, settles the name, writes the link and then places it.
// All the ways to back out by the name question lie before the first change to an object. True
// tells BOkClick to close with result 1.
bool TFLinkSpec::Save()
{
    TNXHset* book = Book();
    if (!book)
        return false;
    const TLinkSpecPlace place = CurrentPlace();
    const TLinkSpecKind kind = LinkSpecKindOf(place);
    TSpecialLinkRecord r;
    // An edited link starts from its stored record, so fields that the current tab does not set
    // survive, among them the Target that BscegliPagClick may just have written.
    if (EditedObject)
        r = TSpecialLinkRecord::Read(EditedObject->Rec());
    r.Subtype = kind.subtype;
    // Some places have no display of their own; the value from the stored or default record then
    // stays.
    if (kind.display)
        r.Display = *kind.display;
    r.Appear = static_cast<uint8_t>(RGappare->ItemIndex() == 1);
    // The default name for all tabs, which the cases below replace where a tab has its own field.
    // The cut comes after MakeSafeName, so the length limit holds for the text that is really
    // stored.
    r.Name = SpecCut(MakeSafeName(BookSs(book, EditNome->text())));
    std::string data;
    // Set for links that need no target page: they are placed directly, without the target dialog.
    bool applyNow = false;
    switch (place.tab) {
    case TLinkSpecTab::Ancora:
        r.Anchor = Eancora->Value();
        // -1 stands for no target page: the link leads to an anchor and not to another page.
        r.Target = -1;
        break;
    case TLinkSpecTab::Finestra:
        data = DatiFinPanel1->ReadControls().ToBytes();
        r.Name = SpecCut(DatiFinPanel1->Nome());
        break;
    case TLinkSpecTab::ChiudiFinestra:
        r.Name = SpecCut(BookSs(book, Echiudif->currentText()));
        // The tick is stored in Anchor, where FormShow finds it again. kNoAnchor is written when
        // it is off, so an anchor number from an earlier use of the record does not remain.
        r.Anchor = CBchiudi->isChecked() ? kCloseMainWindow : kNoAnchor;
        applyNow = true;
        break;
    case TLinkSpecTab::Varie:
        r.Name = SpecCut(BookSs(book, Eframeprint->text()));
        applyNow = true;
        break;
    case TLinkSpecTab::Carrello:
        // The description is kept as typed; the exports escape it.
        data = TCartItem{MakeSafeName(BookSs(book, Eproductcode->text())), BookSs(book, Eproductprice->text()),
                         BookSs(book, Ecurrency->text()), BookSs(book, Edesc->text())}
                   .ToData();
        applyNow = true;
        break;
    case TLinkSpecTab::Plugin:
        data = TPluginLinkData::Compose(BookSs(book, EpluginID->text()), SpecMemoText(book, EmemoPluginLT),
                                        SpecMemoText(book, EmemoPluginHead));
        applyNow = true;
        break;
    case TLinkSpecTab::AutoImport: data = BookSs(book, EditHt->text()); break;
    case TLinkSpecTab::Normal:
    case TLinkSpecTab::Cornice: break;
    }
    // A window or frame target needs a name that is an identifier; the
    // question can be cancelled: nothing is saved and the dialog stays.
    const bool named = r.Subtype == LinkToTarget &&
                       (r.Display == NamedTarget || r.Display == OwnWindow || r.Display == Popup ||
                        r.Display == MouseOverPopup);
    // Asks again after each empty or unsuitable answer, testing the name as cut. An unset
    // AskWindowName counts as a cancel, so the loop cannot run without a way out.
    while (named && (r.Name.empty() || IsNotIdentifier(r.Name))) {
        std::string answer;
        if (!AskWindowName || !AskWindowName(answer))
            return false;
        r.Name = SpecCut(answer);
    }

    // Only hidden, not closed: done still has to run, from BOkClick after success or further down
    // when the target dialog is cancelled.
    hide();
    TNXHoggetto* link = EditedObject;
    if (!link) {
        // The new link has no owner yet, so m_made keeps it alive until ApplyLink finds that a
        // page has taken it.
        m_made = book->NewLooseObject(TOggettiHel::speclink);
        link = m_made.get();
    }
    r.Write(link->Rec());
    SetSpecialLinkData(*link, data);
    // The HTML parameters only when the code was changed.
    std::unique_ptr<TMemoryStream> code;
    // If the panel returns no code, the attribute stream already on the link stays untouched.
    if (WrapperPanel1->SaveToStream(code) > 0 && code)
        link->SetAttrStream(std::move(code));

    if (applyNow) {
        ApplyLink(nullptr);
    } else if (r.Subtype == LinkToTarget && Kind == 0) {
        TFCollega target(parentWidget(), m_editor);
        target.InitialAnchor = r.Anchor;
        if (r.Display == AnchorOnly) {
            // The anchors of the page that holds the link: in a split
            // page, the page of the link's frame.
            target.Mode = 3;
            const TNXHpage* surface = DialogHost().GetSelectionPageSurface(m_editor);
            target.InitialTarget = surface && surface->StoredPage() ? surface->StoredPage()
                                   : m_editor                       ? m_editor->GetMainPageObject()
                                                                    : nullptr;
        } else {
            target.Mode = 1;
        }
        // The link is placed from within the target dialog, through this callback. ApplyLink can
        // thus change the link's record, and may give up m_made, before RunTargetDialog returns.
        target.OnLink = [this](TFCollega&, TNXHoggetto* chosen) { ApplyLink(chosen); };
        if (RunTargetDialog(target) != 1) {
            DialogHost().ToggleLinkButton();
            // Not placed: the new link goes.
            if (m_made && !m_made->OwnerInstance())
                m_made.reset();
            // The unplaced link is deleted before done runs, so ClosedObject cannot point to it.
            // Returning false afterwards keeps BOkClick from closing a second time with result 1.
            done(2);
            return false;
        }
        // Read afresh and not taken from r: ApplyLink may have written the Target meanwhile, and
        // writing r back would lose it. Only the anchor chosen in the dialog is added.
        TSpecialLinkRecord after = TSpecialLinkRecord::Read(link->Rec());
        after.Anchor = target.AnchorValue();
        if (r.Display == AnchorOnly)
            after.Target = -1;
        after.Write(link->Rec());
    }
    return true;
}

// Puts the new link, or else the edited one, on the editor's selected control: on the selected
// text of a box or on a picture zone. Without a selected control nothing is applied, and only the
// focus goes back to the editor. A null target leaves the stored Target alone.
void TFLinkSpec::ApplyLink(TNXHoggetto* target)
{
    TNXHoggetto* link = m_made ? m_made.get() : EditedObject;
    QWidget* selected = m_editor ? m_editor->SelectedControl() : nullptr;
    if (selected && !link)
        return;
    if (selected) {
        TNXHtesto* page = DialogHost().GetSelectionPageObject(m_editor);
        TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
        // An anchor link stays on its own page, so a target handed in by the dialog is ignored and
        // does not reach the record.
        if (r.Display == AnchorOnly && r.Subtype == LinkToTarget)
            target = nullptr;
        // Stores the number under which the page knows the target, the one that FormShow resolves
        // again through the page. Both branches call it before handing over the link, so the
        // control gets a link whose record is complete.
        auto enter = [&] {
            if (target && page) {
                r.Target = target->IsContainedIn(page);
                r.Write(link->Rec());
            }
        };
        if (auto* box = qobject_cast<TNXHbox*>(selected)) {
            enter();
            // A text box with nothing selected gets no link; a new link then stays in m_made.
            if (box->Selection().hasSelection) {
                // The result is not needed; the call is made for its effect on the page, and
                // before the text attributes refer to the link.
                if (page)
                    link->IsContainedIn(page);
                box->GetTextAttributes()->SetLink(link);
            }
        } else if (auto* zone = qobject_cast<TMyyZona*>(selected)) {
            enter();
            zone->SetLinkObject(link);
            // The zone's link is kept by the page's copy of its picture.
            if (TMyyImage* picture = zone->Picture())
                picture->MarkModified();
        }
        // Once the link has an owner, m_made must let go of it, or the link would be deleted
        // twice. A link that no page took stays with the dialog and is deleted with it.
        if (m_made && m_made->OwnerInstance())
            (void)m_made.release();
        if (target && target->IsPage())
            DialogHost().RebuildPageMenus(target->GetId());
    }
    if (m_editor)
        m_editor->Refocus();
}

// Changes the target or the anchor of an edited link. The choice goes into the stored record at
// once and does not wait for OK; Save later starts from that same record.
void TFLinkSpec::BscegliPagClick(bool anchorOnly)
{
    if (Kind != 2 || !EditedObject || CheckResources(false))
        return;
    TFCollega target(this, m_editor);
    TSpecialLinkRecord r = TSpecialLinkRecord::Read(EditedObject->Rec());
    target.InitialAnchor = r.Anchor;
    TNXHtesto* page = DialogHost().GetSelectionPageObject(m_editor);
    if (anchorOnly) {
        target.Mode = 3;
        target.InitialTarget = m_editor ? m_editor->GetMainPageObject() : nullptr;
    } else {
        target.Mode = 2;
        target.InitialTarget = page ? page->ResolveId(r.Target) : nullptr;
    }
    if (RunTargetDialog(target) != 1)
        return;
    // The anchor button removes the target page, while the page button stores the number given by
    // the page. If no object was chosen, or there is no page, the earlier Target stays.
    if (anchorOnly)
        r.Target = -1;
    else if (target.ResultObject && page)
        r.Target = target.ResultObject->IsContainedIn(page);
    r.Anchor = target.AnchorValue();
    r.Write(EditedObject->Rec());
    // Shows the anchor as it reads back from the record, so the field agrees with what was stored.
    Eancora->setText(QString::number(TSpecialLinkRecord::Read(EditedObject->Rec()).Anchor));
    // Menus are rebuilt only for a number from 0 to 0xFFFFFF; the -1 of an anchor link is skipped.
    if (r.Target >= 0 && r.Target <= 0xFFFFFF)
        DialogHost().RebuildPageMenus(r.Target);
    if (target.ResultObject)
        LabelPag->setText(QStringLiteral("(") + BookQs(Book(), target.ResultObject->GetName()) + QStringLiteral(")"));
}

// Shows the caption of the tab under the pointer as tooltip and label, and starts the timer that
// clears both. The index is -1 when the pointer is over no tab, and a hint already showing is then
// left to its timer.
void TFLinkSpec::PageControl1TabTrack(int index)
{
    if (index < 0)
        return;
    // Removes the eight blanks that SpecTab puts before each caption: the anchor tab gives
    // "Ancla", and the label shows "(Ancla)". The two numbers have to be changed together.
    const QString caption = PageControl1->tabText(index).mid(8);
    setToolTip(caption);
    LabelLAb->setText(QStringLiteral("(") + caption + QStringLiteral(")"));
    m_hintTimer->Start();
}

bool TFLinkSpec::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event goes on to the base class, so the tab bar still handles it. The
    // position is relative to the tab bar, which is what tabAt expects.
    if (event->type() == QEvent::MouseMove && watched == PageControl1->tabBar())
        PageControl1TabTrack(PageControl1->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    return QDialog::eventFilter(watched, event);
}

// Result 2 means cancelled, as it does when the target dialog is given up in Save; 1 means saved.
void TFLinkSpec::BAnnullaClick() { done(2); }

// Every way of closing that uses QDialog's accept, reject or done comes through here, the Escape
// key included, so the timers are stopped in one place.
void TFLinkSpec::done(int result)
{
    m_front->Stop();
    m_hintTimer->Stop();
    // Remembers the link for the caller before EditedObject is cleared: the edited one, or a new
    // one that m_made still holds. It is set ahead of the base call, so handlers of the finished
    // signal can already read it.
    ClosedObject = EditedObject ? EditedObject : m_made.get();
    EditedObject = nullptr;
    QDialog::done(result);
}
