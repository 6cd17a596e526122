/*
 * Lets the user redesign how a page of the book is divided into frames, working on a copy of the
 * layout until OK. The working copy lives in InsiemeCorniciFrame, a view bound to the private book
 * m_bookMod; ReadMainLayout fills it from the main view, and CopyTemplate and CopyLayout overwrite
 * it. These replacements end in LayoutReplaced, which drops the selection and returns to the first
 * tab. Choosing a frame leads to FillControls, and the controls write back into that frame's
 * record, with m_filling and m_choosingPage keeping the two directions apart. BOkClick turns the
 * frame tree into a map object and swaps it into the book while the main view is detached from the
 * page.
 */
#include "dialogs/u3propCorn.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uFrameSetRules.h"
#include "foundation/DialogsNew.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpRequest.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {

// The n-tilde is written as its two UTF-8 bytes. A hex escape runs on through any following hex
// digit, so a letter from a to f straight after one would need a split literal; the "o" here ends
// it.
const char* const kFrameLayoutSaveFilter = "Dise\xC3\xB1o del conjunto de marcos (*.frm)|*.frm";
// The file list shows what the first entry of its filter
// "Conjuntos de marcos (*.frm)|*.frm;|Todos los archivos (*.*)|*.*;" names.
const char* const kFrameLayoutListMask = "*.frm;";

QCheckBox* PropCornCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

TInsiemeCornici* PropCornView(QWidget* parent, const char* name, TNXHset* book, bool readOnly)
{
    auto* v = new TInsiemeCornici(parent);
    v->setObjectName(name);
    v->SetReadOnly(readOnly);
    // A view used for display takes no focus by Tab or click, so typing stays with the lists and
    // edit fields beside it.
    if (readOnly) {
        v->SetNoAutoFocus(true);
        v->setFocusPolicy(Qt::NoFocus);
    }
    v->SetLinkedNXHset(book);
    return v;
}

TNXHListView* PropCornPageList(QWidget* parent, const char* name, TNXHset* book)
{
    auto* list = new TNXHListView(parent);
    list->setObjectName(name);
    // Type 0 is the page type, the same number that FindObject and the link handlers test, so an
    // id selected in this list can be used directly as a page number.
    list->SetObjects(0);
    list->SetLinkedNXHset(book);
    return list;
}

} // namespace

TFpropCorn::TFpropCorn(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("FpropCorn");
    setWindowTitle(QStringLiteral("Propiedades del conjunto de marcos"));
    // The layout and template views are bound to this book when their pages are built and later
    // open its page 0, so it has to exist before BuildAdvancedPage runs.
    m_bookMod = std::make_unique<TNXHset>();
    m_bookMod->MaxCacheImg = 60;
    m_bookMod->SetUndoDeep(0);
    m_bookMod->NewBook();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    BuildAdvancedPage();
    BuildTemplatesPage();
    BuildCopyPage();

    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    BOk->setText(QStringLiteral("&Ok"));
    BAnnulla->setText(QStringLiteral("&Cancelar"));
    BOk->setDefault(false);
    // This button is made by BuildCopyPage, so the line must stay below the three page builders.
    BcopiaAncheInt->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // The result tells how the dialog ended: 1 from OK, 2 from this button, and 0 when Escape goes
    // through QDialog::reject.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
    PanelProp->setEnabled(false);
    new TFormPlacement(this, "TFpropCorn");
    // Created here but started in showEvent and stopped in done, so it runs while the dialog is
    // open.
    m_front = std::make_unique<TFrontTimer>(*this, 600);
}

TFpropCorn::~TFpropCorn()
{
    // The timer holds a reference to this dialog, so it goes first, while the widgets are still
    // whole.
    m_front.reset();
    for (TInsiemeCornici* view : {InsiemeCornici1, Preview, InsiemeCorniciMod, InsiemeCorniciFrame})
        view->ClearView();
    // The dialog's own book goes before the views bound to it.
    InsiemeCorniciMod->SetLinkedNXHset(nullptr);
    // Members are destroyed before the QWidget base deletes the child views, so a view still
    // linked at this point would be left pointing at a freed m_bookMod.
    InsiemeCorniciFrame->SetLinkedNXHset(nullptr);
}

void TFpropCorn::BuildAdvancedPage()
{
    TSavanzato = new QWidget;
    TSavanzato->setObjectName("TSavanzato");
    auto* top = new QHBoxLayout(TSavanzato);

    auto* left = new QVBoxLayout;
    // A label with no field to focus shows its text as it is, "&" included.
    left->addWidget(new QLabel(QStringLiteral("Escoger un marco (o drag&drop los bordes para crear uno nuevo):"),
                               TSavanzato));
    InsiemeCorniciFrame = PropCornView(TSavanzato, "InsiemeCorniciFrame", m_bookMod.get(), false);
    InsiemeCorniciFrame->SetShowFramesOnly(true);
    InsiemeCorniciFrame->SetShowBoundaries(true);
    InsiemeCorniciFrame->setMinimumSize(240, 160);
    InsiemeCornici1 = PropCornView(TSavanzato, "InsiemeCornici1", nullptr, true);
    InsiemeCornici1->SetLinkedNXHset(Book());
    auto* split = new QSplitter(Qt::Vertical, TSavanzato);
    split->setObjectName("Splitter1");
    split->addWidget(InsiemeCorniciFrame);
    split->addWidget(InsiemeCornici1);
    // The lower pane gets the remembered height, 64 when there is none, and never asks for less
    // than 16: a stored 0 becomes 16, so the page view cannot come back collapsed.
    split->setSizes({200, std::max(16, ReadOptionNumber("propCornH", 64))});
    // splitterMoved covers dragging the handle; done stores the height again, because resizing the
    // window changes it without this signal.
    connect(split, &QSplitter::splitterMoved, this,
            [this] { WriteOption("propCornH", std::to_string(InsiemeCornici1->height())); });
    left->addWidget(split, 1);
    auto* saves = new QHBoxLayout;
    BSalva = DialogButton(TSavanzato, "BSalva", QStringLiteral("&Guardar..."));
    BriprisOrig = DialogButton(TSavanzato, "BriprisOrig", QStringLiteral("Deshacer"));
    saves->addWidget(BSalva);
    saves->addWidget(BriprisOrig);
    saves->addStretch();
    left->addLayout(saves);
    top->addLayout(left, 3);

    PanelProp = new QGroupBox(QStringLiteral("Propiedades seleccionadas de marcos:"), TSavanzato);
    PanelProp->setObjectName("PanelProp");
    auto* p = new QVBoxLayout(PanelProp);
    EnomeCor = new QLineEdit(PanelProp);
    EnomeCor->setObjectName("EnomeCor");
    EnomeCor->setMaxLength(TFrameRecord::kNameMax);
    p->addWidget(EnomeCor);
    CBscroll = PropCornCheck(PanelProp, "CBscroll", QStringLiteral("Scrolling"));
    CBsize = PropCornCheck(PanelProp, "CBsize", QString::fromUtf8("Permitir cambio de tama\xC3\xB1o del marco"));
    CBborder = PropCornCheck(PanelProp, "CBborder", QStringLiteral("Borde"));
    for (QCheckBox* c : {CBscroll, CBsize, CBborder})
        p->addWidget(c);
    auto* spacing = new QHBoxLayout;
    spacing->addWidget(new QLabel(QStringLiteral("Borde entre marcos:"), PanelProp));
    EditSpaz = DialogSpin(PanelProp, "EditSpaz", 0, 100, 3);
    spacing->addWidget(EditSpaz);
    p->addLayout(spacing);
    // The order of the captions is the record's size unit: index 0 is percent, 1 is
    // TFrameRecord::kPixels, 2 is free. FillControls and WriteFrameProperties use the index as the
    // unit without translation, so captions cannot be reordered alone.
    RGdim = new TRadioGroup(QString::fromUtf8("Tama\xC3\xB1o"),
                            {QStringLiteral("porciento"), QStringLiteral("fijo"), QStringLiteral("libre")}, PanelProp);
    RGdim->setObjectName("RGdim");
    p->addWidget(RGdim);
    EditPerc = DialogSpin(PanelProp, "EditPerc", 0, 100, 100);
    p->addWidget(EditPerc);
    // The handlers test these positions by number: 0 is a page picked from the list, 1 is the page
    // being edited, 2 is a new page, stored in the frame as reference -1.
    RGnuova = new TRadioGroup(QString::fromUtf8("P\xC3\xA1gina el marco:"),
                              {QStringLiteral("elegir de entre los existentes"), QStringLiteral("principal"),
                               QStringLiteral("nuevo")},
                              PanelProp);
    RGnuova->setObjectName("RGnuova");
    p->addWidget(RGnuova);
    PanelPages = new QWidget(PanelProp);
    PanelPages->setObjectName("PanelPages");
    auto* pages = new QVBoxLayout(PanelPages);
    pages->setContentsMargins(0, 0, 0, 0);
    NXHListViewPag = PropCornPageList(PanelPages, "NXHListViewPag", Book());
    // Counts the captions being edited, in this list and in the one of the copy page together;
    // done does not close while it is above zero.
    NXHListViewPag->OnEditStart = [this](TNXHListView*) { ++m_captionEdits; };
    // The floor of 0 matters because done resets the counter itself: a stop reported after that
    // would otherwise give -1, and the next edit would then count as 0 and go unnoticed.
    NXHListViewPag->OnEditStop = [this](TNXHListView*) { m_captionEdits = std::max(0, m_captionEdits - 1); };
    pages->addWidget(NXHListViewPag, 1);
    pages->addWidget(new QLabel(QString::fromUtf8("Buscar por el t\xC3\xADtulo:"), PanelPages));
    auto* search = new QHBoxLayout;
    Edit1 = new QLineEdit(PanelPages);
    Edit1->setObjectName("Edit1");
    SpeedButton1 = DialogButton(PanelPages, "SpeedButton1", QString::fromUtf8("Atr\xC3\xA1s"));
    search->addWidget(Edit1);
    search->addWidget(SpeedButton1);
    pages->addLayout(search);
    p->addWidget(PanelPages, 1);
    top->addWidget(PanelProp, 2);
    PageControl1->addTab(TSavanzato, QStringLiteral("Manejo avanzado de marcos"));

    InsiemeCorniciFrame->OnClickFrame = [this](QObject*) { FillControls(); };
    // clicked comes from the user and not from setChecked, so FillControls can set these boxes
    // without causing a write.
    for (QCheckBox* c : {CBscroll, CBsize, CBborder})
        connect(c, &QCheckBox::clicked, this, [this] { WriteFrameProperties(); });
    for (TKoSpinEdit* spin : {EditSpaz, EditPerc}) {
        spin->OnReturn = [this](TKoSpinEdit*) { WriteFrameProperties(); };
        spin->OnBtnClick = [this](TKoSpinEdit*) { WriteFrameProperties(); };
    }
    for (int i = 0; i < 3; ++i) {
        connect(RGdim->Item(i), &QRadioButton::clicked, this, [this] { SizeUnitClicked(); });
        connect(RGnuova->Item(i), &QRadioButton::clicked, this, [this] { PageChoiceClicked(); });
    }
    connect(EnomeCor, &QLineEdit::textEdited, this, [this] { NameEdited(); });
    connect(NXHListViewPag, &QTreeWidget::itemClicked, this, [this] { PageListClicked(); });
    connect(NXHListViewPag, &QTreeWidget::itemDoubleClicked, this, [this] { NXHListViewPag->Reload(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { SearchPage(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { InsiemeCornici1->ShowLastVisited(); });
    // Following a page link in the preview is the same as picking that page in the list: it
    // becomes the page of the selected frame. Links to other object types, or with no frame
    // selected, are ignored.
    InsiemeCornici1->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* link) {
        if (link && link->Type() == 0 && Selected()) {
            NXHListViewPag->SelectObject(link->GetId());
            PageListClicked();
        }
    };
    connect(BSalva, &QPushButton::clicked, this, [this] { BSalvaClick(); });
    connect(BriprisOrig, &QPushButton::clicked, this, [this] { BriprisOrigClick(); });
}

void TFpropCorn::BuildTemplatesPage()
{
    TSmodello = new QWidget;
    TSmodello->setObjectName("TSmodello");
    auto* columns = new QHBoxLayout(TSmodello);
    auto* left = new QVBoxLayout;
    KoFileComboBoxMod = new TKoFileComboBox(TSmodello);
    KoFileComboBoxMod->setObjectName("KoFileComboBoxMod");
    KoFileListViewMod = new TKoFileListView(TSmodello);
    KoFileListViewMod->setObjectName("KoFileListViewMod");
    KoFileListViewMod->SetOptions({flSeeFiles, flSeeDir, flSeeReadOnly});
    KoFileListViewMod->SetMask(kFrameLayoutListMask);
    KoFileListViewMod->SetReadOnly(true);
    KoFileComboBoxMod->ExtraFolder = FrameTemplates::InstallFolder();
    KoFileComboBoxMod->SetLinkedFileList(KoFileListViewMod);
    auto* row = new QHBoxLayout;
    row->addWidget(KoFileComboBoxMod, 1);
    BdirPrevio = DialogButton(TSmodello, "BdirPrevio", {}, QStringLiteral("Directorio previo"));
    BdirPrevio->setText(QStringLiteral(".."));
    row->addWidget(BdirPrevio);
    BdirModelli = DialogButton(TSmodello, "BdirModelli", QStringLiteral("Patrones"));
    row->addWidget(BdirModelli);
    left->addLayout(row);
    left->addWidget(KoFileListViewMod, 1);
    auto* views = new QHBoxLayout;
    AddViewStyleButtons(views, TSmodello, KoFileListViewMod);
    views->addStretch();
    left->addLayout(views);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    InsiemeCorniciMod = PropCornView(TSmodello, "InsiemeCorniciMod", m_bookMod.get(), true);
    InsiemeCorniciMod->SetShowFramesOnly(true);
    right->addWidget(InsiemeCorniciMod, 1);
    right->addWidget(new QLabel(QString::fromUtf8("Copiar dise\xC3\xB1o de marcos del patr\xC3\xB3n seleccionado."),
                                TSmodello));
    SpeedButton4 = DialogButton(TSmodello, "SpeedButton4", QString::fromUtf8("Copiar dise\xC3\xB1o"));
    right->addWidget(SpeedButton4);
    columns->addLayout(right, 1);
    PageControl1->addTab(TSmodello, QString::fromUtf8("Cargar del patr\xC3\xB3n"));

    connect(KoFileListViewMod, &QTreeWidget::itemClicked, this, [this] { TemplateChosen(); });
    // A change of folder also runs TemplateChosen, so a preview of a file from the folder just
    // left does not stay on screen.
    KoFileListViewMod->OnDirectoryChanged = [this] { TemplateChosen(); };
    connect(BdirModelli, &QPushButton::clicked, this,
            [this] { KoFileListViewMod->SetDirectory(FrameTemplates::BrowseFolder()); });
    connect(BdirPrevio, &QPushButton::clicked, this, [this] { KoFileListViewMod->GoUp(); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { CopyTemplate(); });
}

void TFpropCorn::BuildCopyPage()
{
    TScopia = new QWidget;
    TScopia->setObjectName("TScopia");
    auto* columns = new QHBoxLayout(TScopia);
    auto* left = new QVBoxLayout;
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QString::fromUtf8("P\xC3\xA1ginas disponibles:"), TScopia));
    LabelNum = new QLabel(TScopia);
    LabelNum->setObjectName("LabelNum");
    count->addWidget(LabelNum);
    count->addStretch();
    left->addLayout(count);
    // The list is made empty here; TabChanged loads it on the first visit to this tab, so opening
    // the dialog does not pay for it.
    NXHListViewPa = PropCornPageList(TScopia, "NXHListViewPa", Book());
    NXHListViewPa->OnEditStart = [this](TNXHListView*) { ++m_captionEdits; };
    NXHListViewPa->OnEditStop = [this](TNXHListView*) { m_captionEdits = std::max(0, m_captionEdits - 1); };
    left->addWidget(NXHListViewPa, 1);
    left->addWidget(new QLabel(QString::fromUtf8("Buscar la p\xC3\xA1gina por el t\xC3\xADtulo:"), TScopia));
    auto* search = new QHBoxLayout;
    EditPa = new QLineEdit(TScopia);
    EditPa->setObjectName("EditPa");
    BcercaPa = DialogButton(TScopia, "BcercaPa", QStringLiteral("Buscar"));
    BIndietro = DialogButton(TScopia, "BIndietro", QString::fromUtf8("Atr\xC3\xA1s"));
    search->addWidget(EditPa);
    search->addWidget(BcercaPa);
    search->addWidget(BIndietro);
    left->addLayout(search);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    Preview = PropCornView(TScopia, "Preview", Book(), true);
    right->addWidget(Preview, 1);
    right->addWidget(new QLabel(QString::fromUtf8("Copiar dise\xC3\xB1o de marcos de la p\xC3\xA1gina seleccionada."),
                                TScopia));
    auto* copies = new QHBoxLayout;
    BCopia1 = DialogButton(TScopia, "BCopia1", QString::fromUtf8("Copiar dise\xC3\xB1o"));
    BcopiaAncheInt = new QPushButton(QStringLiteral("Copiar marcos sub-principales"), TScopia);
    BcopiaAncheInt->setObjectName("BcopiaAncheInt");
    copies->addWidget(BCopia1);
    copies->addWidget(BcopiaAncheInt);
    right->addLayout(copies);
    columns->addLayout(right, 2);
    PageControl1->addTab(TScopia, QString::fromUtf8("Copiar de otra p\xC3\xA1gina"));

    connect(NXHListViewPa, &QTreeWidget::itemClicked, this, [this] { CopyPageClicked(); });
    auto search2 = [this] {
        FindNextListItem(NXHListViewPa, EditPa->text());
        CopyPageClicked();
    };
    connect(EditPa, &QLineEdit::returnPressed, this, search2);
    connect(BcercaPa, &QPushButton::clicked, this, search2);
    connect(BIndietro, &QPushButton::clicked, this, [this] { Preview->ShowLastVisited(); });
    // A page link followed in the preview moves the list selection along, so the list and the page
    // that CopyLayout would copy stay the same.
    Preview->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* link) {
        if (link && link->Type() == 0) {
            NXHListViewPa->SelectObject(link->GetId());
            CopyPageClicked();
        }
    };
    connect(BCopia1, &QPushButton::clicked, this, [this] {
        if (Preview->MainPageNumber() >= 0)
            CopyLayout(false);
    });
    connect(BcopiaAncheInt, &QPushButton::clicked, this, [this] {
        if (EditPa->hasFocus()) {
            BcercaPa->click();
            return;
        }
        // With nothing previewed, page 0 is selected and shown first. CopyLayout checks the
        // preview again, so if no page could be shown nothing is copied.
        if (Preview->MainPageNumber() < 0) {
            NXHListViewPa->SelectObject(0);
            CopyPageClicked();
        }
        CopyLayout(true);
    });
}

// Asked from the main view at each call rather than stored; null when there is no view or it has
// no book, so callers check it.
TNXHset* TFpropCorn::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// A negative number means there is no page to edit; BOkClick then closes without writing.
int32_t TFpropCorn::MainPage() const { return m_editor ? m_editor->MainPageNumber() : -1; }

TNXHFrame* TFpropCorn::Selected() const { return InsiemeCorniciFrame->SelectedFrame(); }

void TFpropCorn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Running the rest again would reload the layout and throw away the user's changes,
    // so it is done once.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    NXHListViewPag->Reload();
    NXHListViewPag->SortByColumn(0);
    ReadMainLayout();
    // Has to follow ReadMainLayout, which ends by switching to the first tab. The ActivePage
    // property must therefore be set before the dialog is shown.
    if (property("ActivePage").toString() == QLatin1String("TSmodello"))
        PageControl1->setCurrentWidget(TSmodello);
    m_front->Start();
}

// Loads the main view's layout into the frame editor. It serves both the first show and the
// "Deshacer" button, so undo goes back to the layout of the main view and drops all edits, not
// just the last one.
void TFpropCorn::ReadMainLayout()
{
    // The frame editor keeps a single frame of its own page when the main
    // page is not split.
    InsiemeCorniciFrame->SetMainPageNumber(0);
    if (m_editor) {
        TMemoryStream layout;
        m_editor->SaveFrameTree(layout);
        InsiemeCorniciFrame->SetFrameMargins(false);
        InsiemeCorniciFrame->LoadFrameTree(layout, false);
        InsiemeCorniciFrame->SetFrameMargins(true);
        // The single frame of an unsplit page shows the page itself, and a
        // split hands that page on to the frame that keeps the old place.
        TNXHFrame* root = InsiemeCorniciFrame->RootFrame();
        if (root && !root->HasChildFrames())
            root->Record().SetPageRef(MainPage());
    }
    LayoutReplaced();
}

// Runs on OK, before the map is made, and changes at most one frame. With main page 5 and frames
// showing 7, -1, -1, the result is 7, -1, 5. If the frames all show other existing pages nothing
// is changed, and an unsplit layout is left alone.
void TFpropCorn::KeepMainPageShown()
{
    const int32_t page = MainPage();
    TNXHFrame* root = InsiemeCorniciFrame->RootFrame();
    if (page < 0 || !root || !root->HasChildFrames())
        return;
    std::vector<TNXHFrame*> leaves;
    // A depth-first walk with its own stack. Children are pushed last to first so that leaves come
    // out in layout order: a root holding A (split into B and C) and D gives B, C, D. The search
    // from the end below relies on that order.
    std::vector<TNXHFrame*> open{root};
    while (!open.empty()) {
        TNXHFrame* frame = open.back();
        open.pop_back();
        if (!frame->HasChildFrames()) {
            leaves.push_back(frame);
            continue;
        }
        const auto& children = frame->ChildFrames();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it)
                open.push_back(it->data());
    }
    for (TNXHFrame* leaf : leaves)
        if (leaf->Record().PageRef() == page)
            return;
    // No frame shows the page's own text: the last frame that would show a
    // new blank page shows it instead, so the text stays reachable.
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it)
        if ((*it)->Record().PageRef() < 0) {
            (*it)->Record().SetPageRef(page);
            return;
        }
}

// Clearing the selection makes the frame editor report back, and FillControls then switches the
// property panel off, so the controls do not go on describing a frame of the layout that was
// replaced.
void TFpropCorn::LayoutReplaced()
{
    InsiemeCorniciFrame->SelectFrame(nullptr);
    PageControl1->setCurrentWidget(TSavanzato);
}

// A frame belonging to another view counts as no frame, since the property controls work on the
// layout in InsiemeCorniciFrame.
void TFpropCorn::SelectFrame(TNXHFrame* frame)
{
    // The frame editor reports the choice back (OnClickFrame).
    InsiemeCorniciFrame->SelectFrame(frame && frame->View() == InsiemeCorniciFrame ? frame : nullptr);
}

void TFpropCorn::ShowFramePage(int32_t page)
{
    // A frame can refer to a page the book does not have, so the page is looked up first and the
    // preview left blank if it is missing. Callers pass -1 to blank it on purpose.
    if (page < 0 || !Book() || !Book()->FindObject(0, page))
        InsiemeCornici1->ClearView();
    else
        InsiemeCornici1->SetMainPageNumber(page);
}

// Shows the selected frame in the controls. Three cases differ: no frame, or an undivided root,
// has nothing to set and disables the panel; a divided frame has no page choice; a root has no
// name, size or spacing fields, because those depend on a parent.
void TFpropCorn::FillControls()
{
    m_filling = true;
    TNXHFrame* frame = Selected();
    TNXHFrame* parent = frame ? frame->ParentFrame() : nullptr;
    const bool split = frame && frame->HasChildFrames();
    if (!frame || (!parent && !split)) {
        ShowFramePage(-1);
        PanelProp->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{PanelPages, RGnuova, EditPerc, RGdim, EnomeCor})
            w->setVisible(false);
        m_filling = false;
        return;
    }
    PanelProp->setEnabled(true);
    const TFrameRecord& r = frame->Record();
    for (QWidget* w : std::initializer_list<QWidget*>{PanelPages, RGnuova})
        w->setVisible(!split);
    CBscroll->setEnabled(!split);
    CBborder->setChecked(r.FrameBorder() != 0);
    CBscroll->setChecked(r.Scrolling());
    for (QWidget* w : std::initializer_list<QWidget*>{CBsize, EditPerc, RGdim, EnomeCor, EditSpaz}) {
        w->setVisible(parent != nullptr);
        w->setEnabled(parent != nullptr);
    }
    if (parent) {
        CBsize->setChecked(r.Resizable());
        // Spacing is kept in the parent's record, so frames with the same parent show and change
        // one shared value.
        EditSpaz->SetValue(parent->Record().Spacing());
        EnomeCor->setText(QString::fromStdString(r.Name()));
        // Units above 2 are shown as free, since the radio group has just three choices.
        const int unit = std::min<int>(r.SizeUnit(), 2);
        RGdim->SetItemIndex(unit);
        // The limit is set before the value, so that a size such as 640 pixels is already within
        // range when it arrives after a frame measured in percent.
        EditPerc->SetMaxValue(unit == TFrameRecord::kPixels ? 10000 : 100);
        EditPerc->SetValue(unit == TFrameRecord::kPixels ? r.PixelSize() : r.Percent());
    }
    if (split) {
        ShowFramePage(-1);
    } else {
        const int32_t ref = r.PageRef();
        if (ref >= 0)
            NXHListViewPag->SelectObject(ref);
        m_choosingPage = true;
        // With main page 5, a reference of -1 selects "nuevo", 5 selects "principal" and 9 selects
        // the list of existing pages. m_choosingPage keeps this change from being taken for a
        // user's choice.
        RGnuova->SetItemIndex(ref < 0 ? 2 : ref == MainPage() ? 1 : 0);
        m_choosingPage = false;
        m_filling = false;
        // Goes through the same path as a click, which shows or hides the page list and opens the
        // frame's page in the preview.
        PageChoiceClicked();
    }
    m_filling = false;
}

// Writes the page choice into the frame at once. A divided frame is skipped because its page area
// is taken by its children.
void TFpropCorn::PageChoiceClicked()
{
    TNXHFrame* frame = Selected();
    if (m_choosingPage || !frame || frame->HasChildFrames())
        return;
    if (RGnuova->ItemIndex() == 2) {
        ShowFramePage(-1);
        PanelPages->setVisible(false);
        frame->Record().SetPageRef(-1);
        return;
    }
    PanelPages->setVisible(true);
    // The list is moved to the main page first, because the id stored below is read from the list.
    // For choice 0 the list keeps its current selection.
    if (RGnuova->ItemIndex() == 1)
        NXHListViewPag->SelectObject(MainPage());
    const int32_t page = NXHListViewPag->SelectedObjectId();
    frame->Record().SetPageRef(page);
    ShowFramePage(page);
}

// The opposite direction of PageChoiceClicked: the list decides and the radio buttons follow. With
// main page 5, clicking page 5 marks "principal" and clicking page 9 marks the first choice. No
// selection leaves the frame as it was.
void TFpropCorn::PageListClicked()
{
    TNXHFrame* frame = Selected();
    if (!frame || frame->HasChildFrames())
        return;
    const int32_t page = NXHListViewPag->SelectedObjectId();
    if (page < 0)
        return;
    frame->Record().SetPageRef(page);
    ShowFramePage(page);
    m_choosingPage = true;
    RGnuova->SetItemIndex(page == MainPage() ? 1 : 0);
    m_choosingPage = false;
}

void TFpropCorn::SearchPage()
{
    FindNextListItem(NXHListViewPag, Edit1->text());
    PageListClicked();
}

// Writes the controls into the selected frame and its parent together, whichever control was
// touched. While FillControls or SizeUnitClicked is setting values it does nothing, since the
// controls then hold a mixture of old and new.
void TFpropCorn::WriteFrameProperties()
{
    TNXHFrame* frame = Selected();
    if (m_filling || !frame)
        return;
    TFrameRecord& r = frame->Record();
    r.SetFrameBorder(CBborder->isChecked() ? 1 : 0);
    TNXHFrame* parent = frame->ParentFrame();
    if (parent) {
        // The clamp to 0..100 also guarantees that the narrowing to uint8_t loses nothing.
        parent->Record().SetSpacing(static_cast<uint8_t>(std::clamp(EditSpaz->Value(), 0, 100)));
        parent->ApplySettings(true);
    }
    r.SetScrolling(CBscroll->isChecked());
    r.SetResizable(CBsize->isChecked());
    frame->ApplySettings(true);
    if (parent) {
        const int unit = std::clamp(RGdim->ItemIndex(), 0, 2);
        // The unit is stored before the size, because the same number means different things in
        // percent and pixels. Outside pixels the size is held to 100: switching a 640 pixel frame
        // to free leaves 640 in the field, and 100 is passed on.
        r.SetSizeUnit(static_cast<uint8_t>(unit));
        frame->SetFrameSize(std::clamp(EditPerc->Value(), 0, unit == TFrameRecord::kPixels ? 10000 : 100));
    }
}

// Fills the size field with the record's own figure for the new unit before writing, so that 50
// percent is not carried over as 50 pixels. Choosing free leaves the field alone.
void TFpropCorn::SizeUnitClicked()
{
    TNXHFrame* frame = Selected();
    if (m_filling || !frame)
        return;
    m_filling = true;
    if (RGdim->ItemIndex() == 1) {
        EditPerc->SetMaxValue(10000);
        EditPerc->SetValue(frame->Record().PixelSize());
    } else if (RGdim->ItemIndex() == 0) {
        EditPerc->SetMaxValue(100);
        EditPerc->SetValue(frame->Record().Percent());
    }
    // Must be cleared before the write, which returns at once while it is set.
    m_filling = false;
    WriteFrameProperties();
}

// Runs at each keystroke through textEdited, which setText does not emit, so showing another
// frame's name never renames it. An unchanged name is not set again.
void TFpropCorn::NameEdited()
{
    TNXHFrame* frame = Selected();
    if (m_filling || !frame)
        return;
    const std::string name = EnomeCor->text().toStdString().substr(0, TFrameRecord::kNameMax);
    if (name != frame->Record().Name())
        frame->SetFrameName(name);
}

void TFpropCorn::SaveTemplateAs(const std::string& chosen)
{
    FrameTemplates::Save(*InsiemeCorniciFrame, chosen);
    LayoutReplaced();
}

void TFpropCorn::BSalvaClick()
{
    TKoSaveDialog save(this);
    save.SetFilter(kFrameLayoutSaveFilter);
    save.SetDefaultExt("frm");
    // The folder is created before the save dialog opens, so the dialog has a place to start in
    // even when no template has been saved there yet.
    platform::makeFolderPath(FrameTemplates::UserFolder());
    save.SetInitialDir(FrameTemplates::UserFolder());
    save.OwnerControl = this;
    if (save.Execute())
        SaveTemplateAs(save.FileName());
}

void TFpropCorn::BriprisOrigClick() { ReadMainLayout(); }

// Gives an empty string for no choice. Qt keeps an item current even when it is not selected, so
// both are checked, and a folder in the list does not count as a template.
std::string TFpropCorn::SelectedTemplate() const
{
    QTreeWidgetItem* item = KoFileListViewMod->currentItem();
    if (!item || !item->isSelected())
        return {};
    const std::string path = KoFileListViewMod->GetItemPath(item);
    return QFileInfo(QString::fromStdString(path)).isFile() ? path : std::string();
}

void TFpropCorn::TemplateChosen()
{
    const std::string path = SelectedTemplate();
    // Cleared before the path is checked, so choosing a folder or nothing leaves the preview blank
    // instead of showing the previous template.
    InsiemeCorniciMod->ClearView();
    if (path.empty())
        return;
    // ClearView took the page away; the view needs page 0 of m_bookMod again before a layout is
    // loaded on it.
    InsiemeCorniciMod->SetMainPageNumber(0);
    FrameTemplates::Load(*InsiemeCorniciMod, path, true);
}

void TFpropCorn::CopyTemplate()
{
    const std::string path = SelectedTemplate();
    if (path.empty())
        return;
    // The template is read again from its file into the frame editor, which already has page 0
    // open since ReadMainLayout, so no page has to be set here.
    FrameTemplates::Load(*InsiemeCorniciFrame, path, true);
    LayoutReplaced();
}

void TFpropCorn::CopyPageClicked()
{
    const int32_t page = NXHListViewPa->SelectedObjectId();
    if (page < 0)
        Preview->ClearView();
    else
        Preview->SetMainPageNumber(page);
}

// Replaces the working layout by that of the previewed page. With withPages the frames keep their
// pages, except that the source page itself gives way to the page being edited: copying page 8
// with frames 8 and 3 onto page 5 gives 5 and 3. Without it just the division is copied, and
// KeepMainPageShown places the main page on OK.
void TFpropCorn::CopyLayout(bool withPages)
{
    const int32_t shown = Preview->MainPageNumber();
    if (shown < 0)
        return;
    TMemoryStream layout;
    Preview->SaveFrameTree(layout);
    // An empty stream is how SaveFrameTree reports a page without frames.
    if (layout.Size() == 0) {
        // The page is not split: the frame editor goes back to one frame.
        InsiemeCorniciFrame->ClearView();
        InsiemeCorniciFrame->SetMainPageNumber(0);
    } else {
        InsiemeCorniciFrame->LoadFrameTree(layout, !withPages);
        if (withPages)
            InsiemeCorniciFrame->ReplaceFramePage(shown, MainPage());
    }
    LayoutReplaced();
}

void TFpropCorn::TabChanged()
{
    QWidget* tab = PageControl1->currentWidget();
    if (tab == TSmodello) {
        const QString now = QDir::cleanPath(QString::fromStdString(KoFileListViewMod->Directory()));
        const std::string folder = FrameTemplates::BrowseFolder();
        // The folders are compared in cleaned form, ignoring case, so that mere differences in
        // spelling do not cause the list to be read again.
        if (now.compare(QDir::cleanPath(QString::fromStdString(folder)), Qt::CaseInsensitive) != 0)
            KoFileListViewMod->SetDirectory(folder);
        TemplateChosen();
    } else if (tab == TScopia) {
        // Each visit starts with no page chosen, so a layout is not copied from a page picked
        // earlier; the list itself is filled once and kept.
        NXHListViewPa->clearSelection();
        Preview->ClearView();
        if (!m_copyListFilled) {
            m_copyListFilled = true;
            NXHListViewPa->Reload();
            NXHListViewPa->SortByColumn(0);
            LabelNum->setText(QStringLiteral("(%1)").arg(NXHListViewPa->topLevelItemCount()));
        }
    }
}

// Handles keys pressed without modifiers: F1 opens help, F3 and F5 search in the page list of the
// current tab. On the template tab, which has no title search, F3 and F5 are swallowed; other keys
// keep the usual dialog behaviour.
void TFpropCorn::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_F1) {
            HelpRequest::OpenHelp(this);
            return;
        }
        if (event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5) {
            if (PageControl1->currentWidget() == TSavanzato)
                SearchPage();
            else if (PageControl1->currentWidget() == TScopia)
                BcercaPa->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TFpropCorn::BOkClick()
{
    if (Edit1->hasFocus()) {
        SearchPage();
        return;
    }
    // These views are emptied before the book changes, since Preview and InsiemeCornici1 show
    // pages of the same book and may hold the very page whose map is about to be replaced.
    InsiemeCorniciMod->ClearView();
    Preview->ClearView();
    InsiemeCornici1->ClearView();
    TNXHset* book = Book();
    const int32_t page = MainPage();
    if (book && m_editor && page >= 0) {
        // Must come before CreateFrameMapObject, because the map is built from the page references
        // this call may still change.
        KeepMainPageShown();
        std::unique_ptr<TNXHoggetto> map = InsiemeCorniciFrame->CreateFrameMapObject();
        if (map)
            map->SetOwner(book);
        // Without a new map, an existing one is still replaced, by null, which returns the page to
        // its undivided state. If there is neither a new nor an old map, the book is not touched
        // or marked as modified.
        if (map || book->GetPageFrameMap(page)) {
            // The main view lets go of the page first: what it still held
            // (its pages, its frames) is stored before the map is replaced.
            m_editor->SetMainPageNumber(-1);
            FrameSetRules::ReplacePageFrameMap(*book, page, std::move(map));
            // The frame editor lets go of page 0 before NewBook discards the private book's
            // contents beneath it.
            InsiemeCorniciFrame->ClearView();
            m_bookMod->NewBook();
            // Opening the page again makes the main view build its frames from the new map. The
            // number was read at the start, because MainPage would no longer give it after the
            // detach above.
            m_editor->SetMainPageNumber(page);
            m_editor->SetModified(true);
        }
    }
    m_closedByOk = true;
    done(1);
}

// Common end of OK, Cancel and Escape. While a caption is being edited, the request ends the edit
// and the dialog stays open, so Escape leaves the edit first and closes the dialog the next time.
void TFpropCorn::done(int result)
{
    if (m_captionEdits > 0) {
        NXHListViewPag->CancelLabelEdit(false);
        NXHListViewPa->CancelLabelEdit(false);
        m_captionEdits = 0;
        m_closedByOk = false;
        return;
    }
    m_front->Stop();
    // The preview height is a window preference rather than part of the layout, so it is stored
    // after Cancel as well.
    WriteOption("propCornH", std::to_string(InsiemeCornici1->height()));
    QDialog::done(result);
}
