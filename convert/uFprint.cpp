/*
 * Runs the print dialog, with one tab for picking and printing pages, one for arranging the book's
 * page order as a tree, and one for print options. The constructor builds and connects the
 * controls; FormShow then fills them from the editor's book and the stored options, and m_mode
 * decides which tabs and which confirming button are seen. Page ids gathered in the list travel
 * through BOkClick to one print job a page, after the tree's order has been stored. Selections in
 * the tree reach the order preview through a timer, so that mouse, keyboard and deletion share one
 * path. Accepting and cancelling both end in done(), which writes the remaining options and can
 * keep the dialog open.
 */
#include "convert/uFprint.h"

#include "convert/uPrintDevice.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/PageSetup.h"
#include "convert/uFscegliPag.h"
#include "convert/uNXHpageP.h"
#include "convert/uPrintDevice.h"
#include "convert/uPrintLang.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uKoLangs.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "convert/uTreeCaption.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>

namespace {

// A caption of the list or tree is being edited (its editor is open).

constexpr int32_t kPageIdLimit = 0x1000000;

// The caption of a chapter the order tab adds, in the Latin code page.
constexpr const char* kNewChapter = "Cap\xEDtulo nuevo";

// Said after printing, with the names of the pages left out, one a line.
constexpr const char* kPrintLeftOutLocked = "No se conoce la contraseña de estas páginas; no se imprimieron:";

// A page's name as the lists show it: the book's bytes read in its code page.
QString PageCaption(const TNXHoggetto& page)
{
    // fromStdString expects UTF-8, so the name is converted first; the code page is asked of the
    // book that owns the page.
    return QString::fromStdString(platform::CodePageToUtf8(page.GetName(), BookCodePage(page.Owner())));
}

QPushButton* Button(QWidget* parent, QLayout* layout, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog an auto-default button takes over the Enter key when it has the focus. With
    // this off, Enter stays with BOk or Bokey, whichever FormShow makes the default.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    layout->addWidget(b);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QAction* Item(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

QCheckBox* Check(QWidget* parent, QLayout* layout, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    layout->addWidget(c);
    return c;
}

// Gives a page view without a layout or a book: the caller places it, and FormShow links the book.
TInsiemeCornici* MakePreview(QWidget* parent, const char* name)
{
    auto* p = new TInsiemeCornici(parent);
    p->setObjectName(name);
    p->SetReadOnly(true);
    p->setFocusPolicy(Qt::NoFocus);
    // A preview never takes the keyboard from the dialog's controls.
    p->SetNoAutoFocus(true);
    return p;
}

// Restores the dialog's printing state on every path.
class TPrintingState {
public:
    // The print button is disabled for the whole run so that a second click cannot start another
    // one before this one is over.
    TPrintingState(QPushButton* button, QProgressBar* bar) : m_button(button), m_bar(bar)
    {
        m_button->setEnabled(false);
        m_bar->setValue(0);
        m_bar->show();
    }
    ~TPrintingState()
    {
        m_bar->hide();
        m_button->setEnabled(true);
    }
    // A copy would hide the bar and enable the button when it was destroyed, while the first
    // object was still printing.
    TPrintingState(const TPrintingState&) = delete;
    TPrintingState& operator=(const TPrintingState&) = delete;

private:
    // Both widgets belong to the dialog, which must outlive this object; nothing is deleted here.
    QPushButton* m_button;
    QProgressBar* m_bar;
};

} // namespace

// The editor is where the dialog finds its book and its current page. It is kept as a plain
// pointer and may be null, which Book() and EditorPageIndex() allow for.
TFprint::TFprint(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    // Designed in Italian; the localisation text gives the texts shown.
    setObjectName("Fprint");
    setWindowTitle(QStringLiteral("Stampa"));
    // Keeps the address of the setup object, not a copy, so printing uses whatever that object
    // holds when the button is clicked.
    m_setup = &ProgramPrintSetup();
    Tabs = new QTabWidget(this);
    Tabs->setObjectName("PageControl1");

    // --- "Imprimir páginas"
    TSstampa = new QWidget;
    TSstampa->setObjectName("TSstampa");
    Tabs->addTab(TSstampa, QStringLiteral("Stampa pagine"));
    auto* left = new QVBoxLayout;
    left->addWidget(Label(TSstampa, "Label1", QStringLiteral("Pagine da stampare:")));
    PagScelte = new QTreeWidget(TSstampa);
    PagScelte->setObjectName("PagScelte");
    PagScelte->setHeaderLabels({QStringLiteral("Nome")});
    PagScelte->setColumnWidth(0, 300);
    PagScelte->setRootIsDecorated(false);
    // Several rows can be selected for deletion, while moving up and down works on the current row
    // alone.
    PagScelte->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PagScelte->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(PagScelte);
    auto* listButtons = new QGridLayout;
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    BAggiungiPagina = Button(TSstampa, row1, "BAggiungiPagina", QStringLiteral("Aggiungi pagina di destra"));
    Btutte = Button(TSstampa, row1, "Btutte", QStringLiteral("Tutte, nell'ordine default"));
    BCorrente = Button(TSstampa, row2, "BCorrente", QStringLiteral("Corrente"));
    SpeedButton2 = Button(TSstampa, row2, "SpeedButton2", QStringLiteral("Tutte"));
    Bup = Button(TSstampa, row2, "Bup", QStringLiteral("▲"), QStringLiteral("Su"));
    Bdown = Button(TSstampa, row2, "Bdown", QStringLiteral("▼"), QStringLiteral("Giù"));
    Bdelpage = Button(TSstampa, row2, "Bdelpage", QStringLiteral("✕"), QStringLiteral("Cancella il selezionato"));
    listButtons->addLayout(row1, 0, 0);
    listButtons->addLayout(row2, 1, 0);
    left->addLayout(listButtons);
    auto* right = new QVBoxLayout;
    Preview = MakePreview(TSstampa, "Preview");
    right->addWidget(Preview, 1);
    auto* nav = new QHBoxLayout;
    QPushButton* back = Button(TSstampa, nav, "BIndietro", QStringLiteral("Indietro"));
    QPushButton* cur = Button(TSstampa, nav, "BCurPag", QStringLiteral("Corrente"));
    QPushButton* summary = Button(TSstampa, nav, "BSummary", QStringLiteral("Sommario"));
    QPushButton* cover = Button(TSstampa, nav, "BCover", QStringLiteral("Copertina"));
    right->addLayout(nav);
    CBsegna = Check(TSstampa, right, "CBsegna", QStringLiteral("Aggiungi pagine alla lista quando si naviga"));
    // Neither FormShow nor WriteCloseOptions touches this box, so a new dialog starts with it
    // ticked and links followed in the preview add their pages until the user clears it.
    CBsegna->setChecked(true);
    CBprev = Check(TSstampa, right, "CBprev", QStringLiteral("anteprima se si fa click"));
    auto* printColumns = new QHBoxLayout(TSstampa);
    printColumns->addLayout(left, 1);
    printColumns->addLayout(right, 1);

    // --- "Poner hipertexto en orden"
    TSordine = new QWidget;
    TSordine->setObjectName("TSordine");
    Tabs->addTab(TSordine, QStringLiteral("Metti l'ipertesto in ordine"));
    auto* orderLeft = new QVBoxLayout;
    QLabel* explain = Label(TSordine, "Label2",
                            QStringLiteral("Si può definire l'ordine in cui si stampano le pagine. Quest'ordine "
                                           "si salva, e i lettori lo useranno per stampare l'opera."));
    explain->setWordWrap(true);
    orderLeft->addWidget(explain);
    NXHorderedTree1 = new TNXHorderedTree(TSordine);
    NXHorderedTree1->setObjectName("NXHorderedTree1");
    orderLeft->addWidget(NXHorderedTree1);
    auto* treeButtons = new QHBoxLayout;
    BaddCapitolo = Button(TSordine, treeButtons, "BaddCapitolo", QStringLiteral("Aggiungi capitolo"));
    BupN = Button(TSordine, treeButtons, "BupN", QStringLiteral("▲"), QStringLiteral("Su"));
    BdownN = Button(TSordine, treeButtons, "BdownN", QStringLiteral("▼"), QStringLiteral("Giù"));
    BFullExpand = Button(TSordine, treeButtons, "BFullExpand", QStringLiteral("+"), QStringLiteral("Espandi"));
    BCancella = Button(TSordine, treeButtons, "BCancella", QStringLiteral("↺"),
                       QStringLiteral("Cancella e fai la lista di tutte le pagine"));
    BdelTOC = Button(TSordine, treeButtons, "BdelTOC", QStringLiteral("✕"));
    // Lets a tree node be dropped on the delete button; eventFilter decides which drags are taken.
    BdelTOC->setAcceptDrops(true);
    orderLeft->addLayout(treeButtons);
    auto* orderRight = new QVBoxLayout;
    PreviewOrd = MakePreview(TSordine, "PreviewOrd");
    orderRight->addWidget(PreviewOrd, 1);
    auto* navOrd = new QHBoxLayout;
    QPushButton* backO = Button(TSordine, navOrd, "BindietroOrd", QStringLiteral("Indietro"));
    QPushButton* curO = Button(TSordine, navOrd, "BCurPageO", QStringLiteral("Corrente"));
    QPushButton* summaryO = Button(TSordine, navOrd, "BsummaryO", QStringLiteral("Sommario"));
    QPushButton* coverO = Button(TSordine, navOrd, "BcoverO", QStringLiteral("Copertina"));
    orderRight->addLayout(navOrd);
    auto* pageButtons = new QHBoxLayout;
    BaddPagina = Button(TSordine, pageButtons, "BaddPagina", QStringLiteral("Aggiungi pagina"));
    BScegli = Button(TSordine, pageButtons, "BScegli", QStringLiteral("Scegli..."));
    orderRight->addLayout(pageButtons);
    CBante = Check(TSordine, orderRight, "CBante", QStringLiteral("Anteprima"));
    auto* orderColumns = new QHBoxLayout(TSordine);
    orderColumns->addLayout(orderLeft, 1);
    orderColumns->addLayout(orderRight, 1);

    // --- "Opciones"
    TSOpzioni = new QWidget;
    TSOpzioni->setObjectName("TSOpzioni");
    Tabs->addTab(TSOpzioni, QStringLiteral("Opzioni"));
    auto* options = new QVBoxLayout(TSOpzioni);
    CBsfondo = Check(TSOpzioni, options, "CBsfondo", QStringLiteral("sfondo"));
    CBsfondoTab = Check(TSOpzioni, options, "CBsfondoTab", QStringLiteral("sfondo delle tabelle"));
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(Label(TSOpzioni, "Label3", QStringLiteral("Scala delle immagini:")));
    Escale = new QSpinBox(TSOpzioni);
    Escale->setObjectName("Escale");
    Escale->setRange(20, 20000);
    Escale->setValue(2500);
    scaleRow->addWidget(Escale);
    scaleRow->addStretch();
    options->addLayout(scaleRow);
    CBprintcolorasblack =
        Check(TSOpzioni, options, "CBprintcolorasblack", QStringLiteral("per i testi, colore come nero"));
    CBallinone = Check(TSOpzioni, options, "CBallinone",
                       QStringLiteral("tutte le pagine insieme (un lavoro di stampa)"));
    options->addStretch();

    // --- bottom bar
    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    bottom->addWidget(ProgressBar1, 1);
    BAnnulla = Button(this, bottom, "BAnnulla", QStringLiteral("&Annulla"));
    BOk = Button(this, bottom, "BOk", QStringLiteral("&Stampa"));
    BOk->setDefault(true);
    // BOk prints, Bokey only stores and closes. FormShow shows one of the two and makes it the
    // default button.
    Bokey = Button(this, bottom, "Bokey", QStringLiteral("&Ok"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(Tabs);
    main->addLayout(bottom);
    // Has to follow the making of the tree and of both previews, since the menus are attached to
    // them.
    BuildMenus();

    KoLanguager1 = new TKoLanguager(this);
    KoLanguager1->setObjectName("KoLanguager1");
    KoLanguager1->SetLocalizationString(FprintLocalization());
    FormPlacement1 = new TFormPlacement(this, "TFprint");
    m_startupTimer = std::make_unique<TFrontTimer>(*this, 600);
    // SelectionTimerTick stops this timer itself, so a start leads to one update and not to a
    // repeating one.
    m_selectionTimer = std::make_unique<TOwnedTimer>(500, [this] { SelectionTimerTick(); });

    if (platform::isReadingProgram()) {
        // removeTab takes the tab away but does not delete its widgets. The tree goes on serving
        // BtutteClick and StoreOrder, and from here on indexOf(TSordine) gives -1, which FormShow
        // tests.
        Tabs->removeTab(Tabs->indexOf(TSordine));
        BScegli->hide();
        SpeedButton2->hide();
    }

    // A printer that cannot print is reported here: no error leaves the
    // button's click.
    connect(BOk, &QPushButton::clicked, this, [this] {
        try {
            BOkClick();
        } catch (const EFileKept&) {
            // The user kept the file: the dialog stays for another choice.
        } catch (const EPrinterError& e) {
            // The reading program's commands say that no printer is
            // available; the authoring program's give the error's words.
            ShowError(PrintCommandErrorText(
                e, platform::isReadingProgram() ? std::string(TPageSetupDialog::kNoPrinterText) : e.what()));
        }
    });
    connect(Bokey, &QPushButton::clicked, this, [this] { BokeyClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(BAggiungiPagina, &QPushButton::clicked, this, [this] { BAggiungiPaginaClick(); });
    connect(Btutte, &QPushButton::clicked, this, [this] { BtutteClick(); });
    connect(BCorrente, &QPushButton::clicked, this, [this] { BCorrenteClick(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(Bup, &QPushButton::clicked, this, [this] { BupClick(); });
    connect(Bdown, &QPushButton::clicked, this, [this] { BdownClick(); });
    connect(Bdelpage, &QPushButton::clicked, this, [this] { BdelpageClick(); });
    connect(PagScelte, &QTreeWidget::itemClicked, this, [this] { PagScelteClick(); });
    connect(back, &QPushButton::clicked, this, [this] { Preview->GoBack(); });
    connect(cur, &QPushButton::clicked, this, [this] {
        if (EditorPageIndex() >= 0)
            Preview->SetMainPageNumber(EditorPageIndex());
    });
    connect(summary, &QPushButton::clicked, this, [this] { Preview->ShowSummaryPage(); });
    connect(cover, &QPushButton::clicked, this, [this] { Preview->ShowCoverPage(); });
    connect(backO, &QPushButton::clicked, this, [this] { PreviewOrd->GoBack(); });
    connect(curO, &QPushButton::clicked, this, [this] {
        if (EditorPageIndex() >= 0)
            PreviewOrd->SetMainPageNumber(EditorPageIndex());
    });
    connect(summaryO, &QPushButton::clicked, this, [this] { PreviewOrd->ShowSummaryPage(); });
    connect(coverO, &QPushButton::clicked, this, [this] { PreviewOrd->ShowCoverPage(); });
    connect(BaddCapitolo, &QPushButton::clicked, this, [this] { BaddCapitoloClick(); });
    connect(BupN, &QPushButton::clicked, this, [this] { NXHorderedTree1->MoveSelectedUp(); });
    connect(BdownN, &QPushButton::clicked, this, [this] { NXHorderedTree1->MoveSelectedDown(); });
    connect(BFullExpand, &QPushButton::clicked, this, [this] { BFullExpandClick(); });
    connect(BCancella, &QPushButton::clicked, this, [this] { BCancellaClick(); });
    connect(BdelTOC, &QPushButton::clicked, this, [this] { BdelTOCClick(); });
    connect(BaddPagina, &QPushButton::clicked, this, [this] { BaddPaginaClick(); });
    connect(BScegli, &QPushButton::clicked, this, [this] { BScegliClick(); });
    // The clicked signal, unlike toggled, is not sent by setChecked, so FormShow can restore the
    // box without setting off a preview.
    connect(CBante, &QCheckBox::clicked, this, [this] { ShowSelectedInOrderPreview(); });
    connect(NXHorderedTree1, &QTreeWidget::itemClicked, this, [this] { NXHorderedTree1Click(); });
    // Once a node is gone another one may be current, so the preview is brought in line with it.
    // NXHorderedTree1KeyUp leaves the Delete key out because this handler covers it.
    NXHorderedTree1->OnAfterDel = [this](TNXHorderedTree*) { ShowSelectedInOrderPreview(); };
    // Two filters are needed: key events go to the tree itself, mouse events to its viewport.
    NXHorderedTree1->installEventFilter(this);
    NXHorderedTree1->viewport()->installEventFilter(this);
    BdelTOC->installEventFilter(this);
    // Only this preview feeds the print list; links followed in PreviewOrd add nothing to it.
    Preview->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* object) {
        if (object && object->IsPage())
            PreviewDoLink(object);
    };
    PagScelte->installEventFilter(this);
}

// Defined here because destroying the timers through unique_ptr needs their complete types.
TFprint::~TFprint() = default;

// Makes the tree's menu and the one both previews share. The chapter and page commands call the
// same handlers as the buttons wherever there is a button for them, so a change to a handler acts
// on both.
void TFprint::BuildMenus()
{
    PopOrdina = new QMenu(this);
    PopOrdina->setObjectName("PopOrdina");
    Aggiungicapitolo1 = Item(PopOrdina, "Aggiungicapitolo1", QStringLiteral("Aggiungi &capitolo"));
    Aggiungicapitoloincoda1 = Item(PopOrdina, "Aggiungicapitoloincoda1", QStringLiteral("Aggiungi capitolo in coda"));
    Aggiungipagina1 = Item(PopOrdina, "Aggiungipagina1", QStringLiteral("Aggiungi &pagina"));
    Aggiungipaginaincoda1 = Item(PopOrdina, "Aggiungipaginaincoda1", QStringLiteral("Aggiungi pagina in coda"));
    Aggiornatitolo1 = Item(PopOrdina, "Aggiornatitolo1", QStringLiteral("Aggiorna titolo"));
    PopOrdina->addSeparator();
    MenuItem1 = Item(PopOrdina, "MenuItem1", QStringLiteral("&Annulla"));
    connect(Aggiungicapitolo1, &QAction::triggered, this, [this] { BaddCapitoloClick(); });
    connect(Aggiungicapitoloincoda1, &QAction::triggered, this, [this] { Aggiungicapitoloincoda1Click(); });
    connect(Aggiungipagina1, &QAction::triggered, this, [this] { BaddPaginaClick(); });
    connect(Aggiungipaginaincoda1, &QAction::triggered, this, [this] { Aggiungipaginaincoda1Click(); });
    connect(Aggiornatitolo1, &QAction::triggered, this, [this] { Aggiornatitolo1Click(); });
    // "&Cancelar" only closes the menu.
    NXHorderedTree1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the tree, Qt gives this position in viewport coordinates, so it is
    // mapped through the viewport and not through the tree.
    connect(NXHorderedTree1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopOrdina->popup(NXHorderedTree1->viewport()->mapToGlobal(at)); });

    // One menu serves two previews, so m_popupPreview remembers the one it was opened over, and
    // the slide command then acts on that view.
    PopPreview = new QMenu(this);
    PopPreview->setObjectName("PopPreview");
    Prossimaslide1 = Item(PopPreview, "Prossimaslide1", QStringLiteral("Prossima diapositiva..."));
    connect(Prossimaslide1, &QAction::triggered, this, [this] {
        if (m_popupPreview)
            Prossimaslide1Click(m_popupPreview);
    });
    // Shown by the page's text inside a preview, it names its text box.
    connect(PopPreview, &QMenu::aboutToShow, this, [this] {
        // Empty when the menu was opened by PopupPreviewMenu. The loop below then does not run,
        // and the preview set by that method stays in force.
        auto* source = PopPreview->property("PopupComponent").value<QObject*>();
        // The source may lie deep inside a preview, so its parents are climbed until one of the
        // two previews turns up. If none does, m_popupPreview keeps its value.
        for (QObject* o = source; o; o = o->parent())
            if (o == Preview || o == PreviewOrd) {
                // The cast holds because the object has just been found equal to one of the two
                // previews.
                m_popupPreview = static_cast<TInsiemeCornici*>(o);
                break;
            }
        // Cleared after use, or the next opening through PopupPreviewMenu would be attributed to
        // this old source.
        PopPreview->setProperty("PopupComponent", QVariant());
    });
    for (TInsiemeCornici* preview : {Preview, PreviewOrd}) {
        // The view's own menu, and the menu its page gives the page's text.
        preview->SetPopup(TInsiemeCornici::PopupMenu, PopPreview);
        preview->SetPopup(TInsiemeCornici::PopupTable, PopPreview);
        preview->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(preview, &QWidget::customContextMenuRequested, this,
                [this, preview](const QPoint& at) { PopupPreviewMenu(preview, at); });
    }
}

// The preview must be recorded before popup(), which sends aboutToShow.
void TFprint::PopupPreviewMenu(TInsiemeCornici* preview, const QPoint& at)
{
    m_popupPreview = preview;
    PopPreview->popup(preview->mapToGlobal(at));
}

// Asks the editor on each call. The answer is null without an editor, so a handler must test it
// before using the book.
TNXHset* TFprint::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// Gives -1 when there is no editor or it shows no page; callers test for that before they pass the
// number to a preview.
int32_t TFprint::EditorPageIndex() const
{
    TNXHoggetto* p = m_editor ? m_editor->GetMainPageObject() : nullptr;
    return p ? p->Index() : -1;
}

// Each show event runs FormShow again, so a dialog that is shown a second time takes its book and
// options afresh.
void TFprint::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The caller's mode must be set before the dialog is shown, since it is read here. The order of
// steps matters: link the book, load the tree, then set up tabs, options and buttons.
void TFprint::FormShow()
{
    CBprintcolorasblack->setChecked(ReadOption("printasblack") == "1");
    CBallinone->setChecked(ReadOption("allinone") == "1");
    if (TNXHset* book = Book()) {
        // The tree needs its book before Reload below can build the nodes from it.
        NXHorderedTree1->SetLinkedNXHset(book);
        Preview->SetLinkedNXHset(book);
        PreviewOrd->SetLinkedNXHset(book);
    }
    NXHorderedTree1->SetEditable(true);
    NXHorderedTree1->Reload();
    // An empty tree has no first item. Otherwise the first node becomes current, so that
    // UpdateOrderButtons at the end has a node to judge by.
    if (QTreeWidgetItem* first = NXHorderedTree1->topLevelItem(0)) {
        first->setExpanded(true);
        NXHorderedTree1->setCurrentItem(first);
    }
    const int32_t page = EditorPageIndex();
    // False in the reading program, where the constructor took this tab out; its preview is then
    // not loaded.
    const bool orderVisible = Tabs->indexOf(TSordine) >= 0;
    // Mode 1 leaves the order tab alone on view, mode 2 hides only the page list and opens on the
    // options, and any other value keeps the tabs there are and offers printing.
    switch (m_mode) {
    case 1:
        Tabs->setTabVisible(Tabs->indexOf(TSstampa), false);
        Tabs->setTabVisible(Tabs->indexOf(TSOpzioni), false);
        Bokey->show();
        Bokey->setDefault(true);
        BOk->hide();
        if (page >= 0)
            PreviewOrd->SetMainPageNumber(page);
        Tabs->setCurrentWidget(TSordine);
        setWindowTitle(QStringLiteral("Orden de páginas pre-establecido; Capítulos; TOC"));
        break;
    case 2:
        if (page >= 0 && orderVisible)
            PreviewOrd->SetMainPageNumber(page);
        Tabs->setTabVisible(Tabs->indexOf(TSstampa), false);
        Tabs->setCurrentWidget(TSOpzioni);
        Bokey->show();
        Bokey->setDefault(true);
        BOk->hide();
        break;
    default:
        if (page >= 0) {
            Preview->SetMainPageNumber(page);
            if (orderVisible)
                PreviewOrd->SetMainPageNumber(page);
        }
        Tabs->setCurrentWidget(TSstampa);
        BOk->show();
        BOk->setDefault(true);
        Bokey->hide();
        break;
    }
    // The two backgrounds and the scale are read here but written only by BokeyClick in mode 2, so
    // changing them for one printing leaves the stored values as they were.
    CBsfondo->setChecked(ReadOption("printsf") == "1");
    CBsfondoTab->setChecked(ReadOption("printsft") == "1");
    bool ok = false;
    const int scale = QString::fromStdString(ReadOption("printscale")).trimmed().toInt(&ok);
    // Text that is not a whole number, empty text included, gives 2500. A number outside the spin
    // box's range is pulled to its nearest end: a stored 5 shows as 20.
    Escale->setValue(ok ? scale : 2500);
    // These two boxes are ticked unless "0" is stored, so an empty option leaves them on; the
    // boxes compared with "1" work the other way round.
    CBprev->setChecked(ReadOption("clicprintprev") != "0");
    CBante->setChecked(ReadOption("anteprintprev") != "0");
    UpdateOrderButtons();
    m_startupTimer->Start();
}

// Adds a page at the end of the print list. Ids that are negative, unknown, not a page, or of a
// freed page are passed over in silence, and so is a page already listed, which keeps every id in
// the list unique.
void TFprint::AddPage(int32_t id)
{
    TNXHset* book = Book();
    if (!book || id < 0)
        return;
    TNXHoggetto* page = book->FindObjectById(id);
    if (!page || !page->IsPage() || page->IsFree())
        return;
    for (int i = 0; i < PagScelte->topLevelItemCount(); ++i)
        if (PagScelte->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            return;
    auto* item = new QTreeWidgetItem(PagScelte);
    item->setText(0, PageCaption(*page));
    // The id kept with the row is what gets printed and previewed; the text beside it is only for
    // reading.
    item->setData(0, Qt::UserRole, id);
}

// Returns the ids from the top row down, which is the order of printing.
std::vector<int32_t> TFprint::ChosenIds() const
{
    std::vector<int32_t> ids;
    for (int i = 0; i < PagScelte->topLevelItemCount(); ++i)
        ids.push_back(PagScelte->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
}

void TFprint::BAggiungiPaginaClick()
{
    if (TNXHoggetto* p = Preview->GetMainPageObject())
        AddPage(p->GetId());
}

// Takes the page open in the editor, where BAggiungiPaginaClick takes the one shown in the
// dialog's own preview.
void TFprint::BCorrenteClick()
{
    if (TNXHoggetto* p = m_editor ? m_editor->GetMainPageObject() : nullptr)
        AddPage(p->GetId());
}

// Refills the list in the order the tree has now, including changes not stored yet. AddPage drops
// repeats, so pages 3, 7, 3 would be listed as 3, 7.
void TFprint::BtutteClick()
{
    PagScelte->clear();
    std::vector<TNXHoggetto*> pages;
    NXHorderedTree1->GetPagesInOrder(pages);
    for (TNXHoggetto* p : pages)
        if (p)
            AddPage(p->GetId());
}

// Refills the list in the book's own page numbering, whatever the tree says. Free slots are
// skipped, so the list can be shorter than the object count.
void TFprint::SpeedButton2Click()
{
    PagScelte->clear();
    TNXHset* book = Book();
    if (!book)
        return;
    const int32_t n = book->ObjectCount(0);
    for (int32_t i = 0; i < n; ++i)
        if (TNXHoggetto* p = book->FindObject(0, i); p && !p->IsFree())
            AddPage(p->GetId());
}

// Moves the current row by exchanging caption and id with its neighbour; the row items themselves
// stay in place. With rows A, B, C and C current, a delta of -1 gives i = 2, j = 1 and the list A,
// C, B. At either end j falls outside the list and nothing happens.
void TFprint::SwapWith(int delta)
{
    QTreeWidgetItem* item = PagScelte->currentItem();
    if (!item)
        return;
    const int i = PagScelte->indexOfTopLevelItem(item);
    const int j = i + delta;
    if (j < 0 || j >= PagScelte->topLevelItemCount())
        return;
    QTreeWidgetItem* other = PagScelte->topLevelItem(j);
    const QString text = item->text(0);
    const QVariant data = item->data(0, Qt::UserRole);
    item->setText(0, other->text(0));
    item->setData(0, Qt::UserRole, other->data(0, Qt::UserRole));
    other->setText(0, text);
    other->setData(0, Qt::UserRole, data);
    // The selection follows the moved page, so pressing the button again moves the same page on,
    // and rows selected earlier are not caught by a later delete.
    PagScelte->clearSelection();
    PagScelte->setCurrentItem(other);
    PagScelte->scrollToItem(other);
}

void TFprint::BupClick() { SwapWith(-1); }
void TFprint::BdownClick() { SwapWith(1); }

void TFprint::BdelpageClick()
{
    // selectedItems returns a list of its own, so deleting rows does not disturb the loop.
    // Deleting an item also takes it out of the tree widget.
    for (QTreeWidgetItem* item : PagScelte->selectedItems())
        delete item;
}

// Serves clicks and, through eventFilter, key releases, so moving with the arrow keys previews
// pages as well.
void TFprint::PagScelteClick()
{
    if (!CBprev->isChecked())
        return;
    QTreeWidgetItem* item = PagScelte->currentItem();
    TNXHset* book = Book();
    if (!item || !book)
        return;
    const int32_t id = item->data(0, Qt::UserRole).toInt();
    // The page id serves directly as the index among the pages, which is why it must lie from 0 to
    // kPageIdLimit - 1 before it is looked up.
    const TNXHoggetto* page = id >= 0 && id < kPageIdLimit ? book->FindObject(0, id) : nullptr;
    if (page && !page->IsFree())
        Preview->SetMainPageNumber(id);
}

// The object the link names is not used: what is added is the page the preview shows when the
// handler runs.
void TFprint::PreviewDoLink(TNXHoggetto*)
{
    if (CBsegna->isChecked())
        if (TNXHoggetto* p = Preview->GetMainPageObject())
            AddPage(p->GetId());
}

void TFprint::StoreOrder()
{
    NXHorderedTree1->StoreTree();
    // The reading program stores the tree too, but does not mark the book as changed.
    if (platform::isReadingProgram())
        return;
    // The stored order is a change of the book, so that closing it asks to
    // save. The book's own flag holds it when the caller gives no handler:
    // the page view's flag goes as soon as another page is shown.
    if (OnMarkModified)
        OnMarkModified();
    else if (TNXHset* book = Book())
        book->SetModified(true);
}

// Prints the listed pages in order and closes the dialog when done. An exception leaves before
// accept(), so the dialog stays open and the user can choose again.
void TFprint::BOkClick()
{
    m_startupTimer->Stop();
    TNXHset* book = Book();
    if (!book)
        return;
    // With nothing listed, the page in the preview is printed.
    if (PagScelte->topLevelItemCount() == 0)
        if (TNXHoggetto* p = Preview->GetMainPageObject())
            AddPage(p->GetId());
    // Comes before printing, so the new order is kept even when the printing then fails.
    StoreOrder();
    std::vector<std::string> leftOut;
    {
        // The enclosing block ends the printing state before the message about locked pages and
        // before accept().
        TPrintingState printing(BOk, ProgressBar1);
        // A copy of the ids is printed, so the run does not depend on the list widget once it has
        // begun.
        const std::vector<int32_t> ids = ChosenIds();
        // Pages printed into one file cannot be documents of their own.
        const bool allInOne =
            CBallinone->isChecked() || (m_setup && m_setup->Printer && m_setup->Printer->WritesOneFile());
        // The one document of "all in one" ends here whatever the loop did.
        TPrintRun& run = TPrintRun::Current();
        if (allInOne)
            run.Start(m_setup ? m_setup->Printer : nullptr);
        TPrintRunGuard document(run, allInOne);
        // Declared outside the try block because the handler needs to know at which page the run
        // stopped.
        size_t current = 0;
        try {
            for (size_t i = 0; i < ids.size(); ++i) {
                current = i;
                const int32_t id = ids[i];
                if (id < 0 || id >= kPageIdLimit)
                    continue;
                // Each page moves the bar twice, at its start and at its end. With 4 pages the
                // second one (i = 1) sets 3 * 100 / 8 = 37 and then 4 * 100 / 8 = 50. The divisor
                // cannot be zero inside the loop.
                ProgressBar1->setValue(static_cast<int>((2 * i + 1) * 100 / (2 * ids.size())));
                TNXHoggetto* page = book->FindObject(0, id);
                if (!page)
                    continue;
                // A new job for each page takes its settings from the boxes on screen, so they
                // count for this printing even though they may never be stored.
                TNXHpageP job;
                job.ColourAsBlack = CBprintcolorasblack->isChecked();
                job.PageBackgrounds = CBsfondo->isChecked();
                job.TableBackgrounds = CBsfondoTab->isChecked();
                job.ImageScale = Escale->value();
                // Separate documents are first and last at once. In one document of three pages
                // the pairs are true/false, false/false and false/true.
                const bool first = allInOne ? i == 0 : true;
                const bool last = allInOne ? i + 1 == ids.size() : true;
                job.Riempi(page, m_setup, first, last);
                if (job.LeftOutLocked())
                    leftOut.push_back(PageCaption(*page).toStdString());
                ProgressBar1->setValue(static_cast<int>((2 * i + 2) * 100 / (2 * ids.size())));
            }
            // Inside the try block, so that a refusal that comes only when the joined document is
            // closed is reported with page names too.
            document.Finish();
        } catch (const EPrintRefused& refused) {
            // Printing stops at the document the server did not take: the
            // user hears which pages did not come out, the one document of
            // "all in one" holding them all.
            std::vector<std::string> notPrinted = allInOne ? std::vector<std::string>() : leftOut;
            // Counts the ids that still have a page, not the length of the list. Of 5 separate
            // documents refused at i = 2, with the page at i = 0 locked, the names given are those
            // of pages 0, 2, 3 and 4, and the count is 5. For one joined document the name list
            // starts empty, since the loop adds all pages and locked ones would appear twice.
            size_t chosen = 0;
            for (size_t i = 0; i < ids.size(); ++i) {
                TNXHoggetto* page = ids[i] >= 0 && ids[i] < kPageIdLimit ? book->FindObject(0, ids[i]) : nullptr;
                if (!page)
                    continue;
                ++chosen;
                if (allInOne || i >= current)
                    notPrinted.push_back(PageCaption(*page).toStdString());
            }
            // Thrown anew with the names and the count, so that whoever reports the refusal can
            // say what did not come out.
            throw EPrintRefused(refused, notPrinted, chosen);
        }
    }
    // Pages whose password is not known are not printed: the user hears
    // which, as after an export.
    if (!leftOut.empty()) {
        std::string text = kPrintLeftOutLocked;
        for (const std::string& name : leftOut)
            text += "\r\n" + name;
        ShowInfo(text);
    }
    accept();
}

void TFprint::BokeyClick()
{
    // Mode 2 stores the three options that FormShow reads back and printing leaves alone; in the
    // other case the order is what gets stored.
    if (m_mode == 2) {
        WriteOption("printsf", CBsfondo->isChecked() ? "1" : "0");
        WriteOption("printsft", CBsfondoTab->isChecked() ? "1" : "0");
        WriteOption("printscale", std::to_string(Escale->value()));
    } else {
        StoreOrder();
    }
    accept();
}

// Called by done() whatever the result, so these four choices are remembered after Cancel as well.
void TFprint::WriteCloseOptions()
{
    WriteOption("printasblack", CBprintcolorasblack->isChecked() ? "1" : "0");
    WriteOption("allinone", CBallinone->isChecked() ? "1" : "0");
    WriteOption("clicprintprev", CBprev->isChecked() ? "1" : "0");
    WriteOption("anteprintprev", CBante->isChecked() ? "1" : "0");
}

// The accept and reject paths meet here. Returning early keeps the dialog open, so callers of
// accept() cannot take it for granted that it has closed.
void TFprint::done(int result)
{
    // Not while a caption of the tree is being edited.
    if (CaptionBeingEdited(NXHorderedTree1))
        return;
    // Stopped before closing so that no tick works on a dialog that is already finished.
    m_startupTimer->Stop();
    m_selectionTimer->Stop();
    WriteCloseOptions();
    QDialog::done(result);
}

// Watches the tree, its viewport, the delete button and the page list. Mouse and key events are
// only noted and then go on to their widget; drags over the delete button are answered here and go
// no further.
bool TFprint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NXHorderedTree1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_mouseDown = true;
        else if (event->type() == QEvent::MouseButtonRelease) {
            m_mouseDown = false;
            NXHorderedTree1MouseUp();
        }
    } else if (watched == NXHorderedTree1 && event->type() == QEvent::KeyRelease) {
        NXHorderedTree1KeyUp(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == BdelTOC) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast suits both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (BdelTOCDragOver(drag->source()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // True stops the button's own handling, which must not change the answer just given.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!BdelTOCDragOver(drop->source())) {
                drop->ignore();
                return true;
            }
            // The node is deleted here; the tree must not move it as well.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            BdelTOCDragDrop(drop->source());
            return true;
        }
        default: break;
        }
    }
    // Handled on release, when the current row has already moved, so the preview shows the row the
    // key led to. Delete counts only without modifiers; any other key refreshes the preview.
    if (watched == PagScelte && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
            BdelpageClick();
        else
            PagScelteClick();
    }
    return QDialog::eventFilter(watched, event);
}

// --- page order ------------------------------------------------------------------------

// The new chapter's caption is book text: the program's words in the
// book's code page, as a caption the user types.
void TFprint::BaddCapitoloClick() { NXHorderedTree1->AddChapter(ProgramTextIn(Book(), kNewChapter), true); }
// The commands named "in coda" pass false where the plain ones pass true.
void TFprint::Aggiungicapitoloincoda1Click() { NXHorderedTree1->AddChapter(ProgramTextIn(Book(), kNewChapter), false); }

// The page added is the one shown in the order preview, so the user navigates there first and then
// adds it.
void TFprint::BaddPaginaClick()
{
    if (TNXHoggetto* p = PreviewOrd->GetMainPageObject())
        NXHorderedTree1->AddPage(p->GetId(), true);
}

void TFprint::Aggiungipaginaincoda1Click()
{
    if (TNXHoggetto* p = PreviewOrd->GetMainPageObject())
        NXHorderedTree1->AddPage(p->GetId(), false);
}

void TFprint::BFullExpandClick() { NXHorderedTree1->expandAll(); }

void TFprint::BCancellaClick()
{
    if (AskYesNo("Se va a borrar todo, luego se presentará una lista de las páginas, ordenadas por número. ¿Quiere "
                 "esto?") != idYes)
        return;
    // The stored order has to go before Reload, which would otherwise build the same tree again.
    NXHorderedTree1->DiscardStoredTree();
    NXHorderedTree1->Reload();
}

void TFprint::BdelTOCClick()
{
    // A node must not be deleted while the editor of a caption is still open on the tree.
    if (CaptionBeingEdited(NXHorderedTree1))
        return;
    if (QTreeWidgetItem* node = NXHorderedTree1->currentItem())
        NXHorderedTree1->DeleteNode(node);
}

bool TFprint::BdelTOCDragOver(QObject* source) const
{
    // The source is null when the drag comes from another program, and such a drag is turned down.
    // The test goes by the Qt class name.
    return source && source->inherits("TNXHorderedTree");
}

// Nothing is read from the drop itself: the tree's current node is deleted, which is the one the
// press that began the drag made current.
void TFprint::BdelTOCDragDrop(QObject* source)
{
    if (BdelTOCDragOver(source))
        BdelTOCClick();
}

void TFprint::Aggiornatitolo1Click()
{
    // A page node takes the page's present name as its caption.
    QTreeWidgetItem* node = NXHorderedTree1->currentItem();
    TNXHset* book = Book();
    // Chapters have no page to take a name from, and a caption with its editor open is left to the
    // user.
    if (!book || TNXHorderedTree::KindOf(node) != TNXHnodeKind::Page || CaptionBeingEdited(NXHorderedTree1))
        return;
    if (TNXHoggetto* page = book->FindObjectById(TNXHorderedTree::NodeId(node)); page && !page->IsFree())
        node->setText(0, PageCaption(*page));
}

void TFprint::Prossimaslide1Click(TInsiemeCornici* preview)
{
    TNXHset* book = Book();
    TNXHoggetto* shown = preview ? preview->GetMainPageObject() : nullptr;
    if (!book || !shown)
        return;
    // The page record names its successor by id, with a negative value for none. A target that has
    // been freed or is not a page is ignored, so the preview stays where it is.
    const int32_t next = shown->Rec().Get(RecPage::NextSlide);
    TNXHoggetto* page = next >= 0 ? book->FindObjectById(next) : nullptr;
    if (page && page->IsPage() && !page->IsFree())
        preview->SetMainPageNumber(page->Index());
}

void TFprint::NXHorderedTree1Click()
{
    // The filter sees the mouse release before the tree does, so in an ordinary click the flag is
    // already cleared when this signal arrives. While a button is held down the update waits for
    // NXHorderedTree1MouseUp.
    if (!m_mouseDown)
        m_selectionTimer->Start();
}

void TFprint::NXHorderedTree1MouseUp() { m_selectionTimer->Start(); }

void TFprint::NXHorderedTree1KeyUp(int key)
{
    if (key != Qt::Key_Delete)
        m_selectionTimer->Start();
}

// Brings the preview and the buttons in line with the current node after a click or a key.
void TFprint::SelectionTimerTick()
{
    m_selectionTimer->Stop();
    ShowSelectedInOrderPreview();
    // While the startup timer is still pending the buttons keep the state FormShow gave them.
    if (!m_startupTimer->Pending())
        UpdateOrderButtons();
}

void TFprint::BScegliClick()
{
    if (platform::isReadingProgram())
        return;
    TFscegliPag chooser(this, m_editor);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // Picked pages are added one at a time in the chooser's order, with the same flag as the "in
    // coda" commands.
    for (int32_t id : chooser.PickedIds())
        NXHorderedTree1->AddPage(id, false);
}

void TFprint::ShowSelectedInOrderPreview()
{
    if (!CBante->isChecked())
        return;
    QTreeWidgetItem* node = NXHorderedTree1->currentItem();
    // On a chapter or the root the preview keeps the page it had.
    if (TNXHorderedTree::KindOf(node) != TNXHnodeKind::Page)
        return;
    // A node left over from a deleted page previews nothing: showing its
    // index would make a new empty page in the free slot.
    const int32_t id = TNXHorderedTree::NodeId(node);
    const TNXHoggetto* page = Book() && id >= 0 ? Book()->FindObject(0, id) : nullptr;
    PreviewOrd->SetMainPageNumber(page && !page->IsFree() ? id : -1);
}

// On a chapter or the root all the commands are available. On a page node chapter is false and
// page is true, so only the page commands are, and on anything else none.
void TFprint::UpdateOrderButtons()
{
    const TNXHnodeKind k = TNXHorderedTree::KindOf(NXHorderedTree1->currentItem());
    const bool chapter = k == TNXHnodeKind::Chapter || k == TNXHnodeKind::Root;
    const bool page = chapter || k == TNXHnodeKind::Page;
    // The lists mix buttons and menu actions, whose only common base is QObject, so the state is
    // set through the "enabled" property both classes have.
    for (QObject* o : std::initializer_list<QObject*>{BaddCapitolo, Aggiungicapitolo1, Aggiungicapitoloincoda1})
        o->setProperty("enabled", chapter);
    for (QObject* o :
         std::initializer_list<QObject*>{BaddPagina, Aggiungipagina1, Aggiungipaginaincoda1, BScegli})
        o->setProperty("enabled", page);
}
