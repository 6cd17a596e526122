// The surface of the HTML code panel: its components, menus and the
// commands they start.
#include "dialogs/uWrapperPanel.h"
#include "platform/DialogKeyboard.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uFloatListBox.h"
#include "foundation/DialogsNew.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button is appended at the right end of what `row` holds so far, so the order of calls is the
// order on screen. The captions are UTF-8 bytes written as escapes, hence fromUtf8; the object
// names are plain ASCII.
QPushButton* WrapperButton(QWidget* parent, QHBoxLayout* row, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Inside a QDialog a push button is auto-default from the start, so Enter in a field such as
    // EditX could press an insert button instead of the dialog's own default button.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The hint serves as both caption and tooltip, since no icon is set here.
QToolButton* WrapperToolButton(QWidget* parent, QHBoxLayout* row, const char* name, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(hint));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
}

// Makes a panel with its own layout and hands that layout back through `row`, overwriting the
// caller's pointer. The panel itself is not placed anywhere yet: the caller still has to add it to
// a layout.
QWidget* WrapperRow(QWidget* parent, const char* name, QHBoxLayout*& row)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    return panel;
}

// The menu owns the action. Nothing happens when it is chosen until ConnectCommands connects it.
QAction* WrapperItem(QMenu* menu, const char* name, const char* text)
{
    QAction* item = menu->addAction(QString::fromUtf8(text));
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

} // namespace

// The order of the steps matters: the editor made in BuildSurface links to the private book,
// BuildMenus registers its menus with that editor, and ConnectCommands uses the buttons, the menu
// items and the editor. The panel is kept by reference; it owns this form through m_form, so it
// outlives it.
TFwrapper::TFwrapper(TWrapperPanel& panel) : QWidget(nullptr), m_panel(panel), m_book(std::make_unique<TNXHset>())
{
    setObjectName(QStringLiteral("Fwrapper"));
    m_book->setObjectName(QStringLiteral("NXHset1"));
    m_book->NewBook();
    OpenDialog = new TKoOpenDialog(this);
    OpenDialog->SetTitle("Cargar Patr\xC3\xB3n");
    SaveDialog = new TKoSaveDialog(this);
    SaveDialog->SetTitle("Guardar Patr\xC3\xB3n");
    BuildSurface();
    BuildMenus();
    ConnectCommands();
}

// The body runs before the members are destroyed, so m_book still exists while the editor is being
// unlinked and deleted. The dialogs and menus are children of the form itself and go last, in the
// QWidget destructor.
TFwrapper::~TFwrapper()
{
    // The code editor lets go of the private book before the book goes.
    if (EditHtml) {
        EditHtml->ClearView();
        EditHtml->SetLinkedNXHset(nullptr);
    }
    // The code panel takes PanelWrapper into itself, so the form may no longer be its parent and
    // would not delete it. Deleting it here also deletes EditHtml and the buttons while the book
    // is still alive; a deleted widget removes itself from whichever parent it has.
    delete PanelWrapper;
    PanelWrapper = nullptr;
}

// Fills one column from top to bottom: description, reference buttons, parameter buttons, edit
// buttons, editor, templates. Qt takes the default Tab order from the order of construction, so
// moving a `new` can change how focus travels even when the layout looks the same.
void TFwrapper::BuildSurface()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // All visible controls hang below this one widget, so the code panel can take over the whole
    // surface by moving a single child.
    PanelWrapper = new QWidget(this);
    PanelWrapper->setObjectName(QStringLiteral("PanelWrapper"));
    outer->addWidget(PanelWrapper);
    auto* column = new QVBoxLayout(PanelWrapper);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    // `row` is reused for one row after another. Each WrapperRow call or new layout redirects it,
    // so a row has to be completed, including its stretch, before the next one is started.
    QHBoxLayout* row = nullptr;
    PanelTop = WrapperRow(PanelWrapper, "PanelTop", row);
    Label1 = new QLabel(PanelTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    row->addWidget(Label1, 1);
    BScerca = WrapperToolButton(PanelTop, row, "BScerca", "Buscar");
    // Stays hidden until a search handler is assigned through SetOnSearchButton, as there is
    // nothing to run before that.
    BScerca->hide();
    column->addWidget(PanelTop);

    // The reference buttons, the page and main object buttons and the
    // sizes go in three rows, so that the panel fits a small screen.
    PanelNormal1 = new QWidget(PanelWrapper);
    PanelNormal1->setObjectName(QStringLiteral("PanelNormal1"));
    auto* rows = new QVBoxLayout(PanelNormal1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // A layout made without a parent is adopted by addLayout. The buttons are children of
    // PanelNormal1, not of the row, so hiding that panel hides all three rows.
    row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    BInsImgR = WrapperButton(PanelNormal1, row, "BInsImgR", "insertar refer. de im\xC3\xA1gen...");
    BInsImgG = WrapperButton(PanelNormal1, row, "BInsImgG", "s\xC3\xB3lo referencia gen\xC3\xA9rica");
    BInsLkR = WrapperButton(PanelNormal1, row, "BInsLkR", "insertar refer. de p\xC3\xA1gina/archivo...");
    BinsLkG = WrapperButton(PanelNormal1, row, "BinsLkG", "s\xC3\xB3lo referencia gen\xC3\xA9rica");
    row->addStretch();
    row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    BInsPag = WrapperButton(PanelNormal1, row, "BInsPag", "insertar p\xC3\xA1gina de texto...");
    Bfondamentale = WrapperButton(PanelNormal1, row, "Bfondamentale", "objeto principal...");
    BinsOggFond = WrapperButton(PanelNormal1, row, "BinsOggFond", "insertar");
    // The sizes need a pointer of their own because `row` still means the second row, which gets
    // its stretch only after this panel is filled.
    QHBoxLayout* sizes = nullptr;
    PanelSiz = WrapperRow(PanelNormal1, "PanelSiz", sizes);
    EditX = new QLineEdit(PanelSiz);
    EditX->setObjectName(QStringLiteral("EditX"));
    EditY = new QLineEdit(PanelSiz);
    EditY->setObjectName(QStringLiteral("EditY"));
    CBpercent = new QCheckBox(QStringLiteral("%"), PanelSiz);
    CBpercent->setObjectName(QStringLiteral("CBpercent"));
    // The place on screen comes from the addWidget calls, not from construction: X, EditX, size X,
    // Y, EditY, size Y, then the percent box, although the fields were made before the buttons.
    BInsX = WrapperButton(PanelSiz, sizes, "BInsX", "X");
    sizes->addWidget(EditX);
    BinseX = WrapperButton(PanelSiz, sizes, "BinseX", "tama\xC3\xB1o X");
    BinsY = WrapperButton(PanelSiz, sizes, "BinsY", "Y");
    sizes->addWidget(EditY);
    BINseY = WrapperButton(PanelSiz, sizes, "BINseY", "tama\xC3\xB1o Y");
    sizes->addWidget(CBpercent);
    row->addStretch();
    row = new QHBoxLayout;
    rows->addLayout(row);
    row->addWidget(PanelSiz);
    row->addStretch();
    column->addWidget(PanelNormal1);

    PanelProt = WrapperRow(PanelWrapper, "PanelProt", row);
    BinsPC = WrapperButton(PanelProt, row, "BinsPC", "Insertar par\xC3\xA1metro");
    BinsFC = WrapperButton(PanelProt, row, "BinsFC", "Insertar archivo");
    row->addStretch();
    // The panel starts as wkNormal, and this row starts hidden.
    PanelProt->hide();
    column->addWidget(PanelProt);

    PanelEdit = WrapperRow(PanelWrapper, "PanelEdit", row);
    CutButton = WrapperToolButton(PanelEdit, row, "CutButton", "Cortar");
    CopyButton = WrapperToolButton(PanelEdit, row, "CopyButton", "Copiar");
    PasteButton = WrapperToolButton(PanelEdit, row, "PasteButton", "Pegar");
    UndoButton = WrapperToolButton(PanelEdit, row, "UndoButton", "Deshacer");
    row->addStretch();
    column->addWidget(PanelEdit);

    EditHtml = new TNXHframeSet(PanelWrapper);
    // Code is typed without Tab: Tab moves on in the dialog, and Escape
    // cancels it.
    EditHtml->setProperty(platform::kTypesNoTab, true);
    EditHtml->setObjectName(QStringLiteral("EditHtml"));
    EditHtml->SetWrapper(true);
    EditHtml->SetShowNested(false);
    EditHtml->SetAutoJump(false);
    EditHtml->AutoSpellCheck = false;
    // The editor gets a bare pointer and the form keeps ownership, which is why the destructor has
    // to unlink it again.
    EditHtml->SetLinkedNXHset(m_book.get());
    EditHtml->setMinimumHeight(80);
    // With stretch 1 in a column where the other rows have none, the editor takes the spare
    // height; the minimum of 80 keeps it from collapsing in a low dialog.
    column->addWidget(EditHtml, 1);

    PanelNormal2 = WrapperRow(PanelWrapper, "PanelNormal2", row);
    auto* choose = new QLabel(QStringLiteral("Escoger un patr\u00F3n:"), PanelNormal2);
    choose->setObjectName(QStringLiteral("Label2"));
    row->addWidget(choose);
    CBmodelli = new QComboBox(PanelNormal2);
    CBmodelli->setObjectName(QStringLiteral("CBmodelli"));
    CBmodelli->setMinimumContentsLength(14);
    row->addWidget(CBmodelli);
    Bcarica = WrapperButton(PanelNormal2, row, "Bcarica", "&Cargar...");
    Bsalva = WrapperButton(PanelNormal2, row, "Bsalva", "&Guardar...");
    BSave = WrapperButton(PanelNormal2, row, "BSave", "Guardar");
    BSave->hide();
    // Looks like a label because it is flat, but it is a button: a click runs OpenTemplateAsText.
    Lfile = new QPushButton(PanelNormal2);
    Lfile->setObjectName(QStringLiteral("Lfile"));
    Lfile->setFlat(true);
    Lfile->setAutoDefault(false);
    // It shows a description or a file's whole path: a long one is cut at
    // the panel's edge instead of widening the dialog past the screen.
    Lfile->setSizePolicy(QSizePolicy::Ignored, Lfile->sizePolicy().verticalPolicy());
    // The Ignored policy also drops the minimum that the text would ask for, so the layout could
    // squeeze the button to nothing. This sets a floor of eight average characters, for example 56
    // pixels when the average is 7.
    Lfile->setMinimumWidth(Lfile->fontMetrics().averageCharWidth() * 8);
    row->addWidget(Lfile, 1);
    column->addWidget(PanelNormal2);
}

// Needs EditHtml, so it runs after BuildSurface. The menus are children of the form rather than of
// PanelWrapper, and so outlive the editor they are registered with.
void TFwrapper::BuildMenus()
{
    PopupMenuCommenti = new QMenu(this);
    PopupMenuCommenti->setObjectName(QStringLiteral("PopupMenuCommenti"));
    PropCommento = WrapperItem(PopupMenuCommenti, "PropCommento", "&Propiedades...");
    Taglia7 = WrapperItem(PopupMenuCommenti, "Taglia7", "Cortar");
    Copia7 = WrapperItem(PopupMenuCommenti, "Copia7", "Copiar");

    PopupMenuCorniceFiglia = new QMenu(this);
    PopupMenuCorniceFiglia->setObjectName(QStringLiteral("PopupMenuCorniceFiglia"));
    Taglia1 = WrapperItem(PopupMenuCorniceFiglia, "Taglia1", "Cortar");
    Copia1 = WrapperItem(PopupMenuCorniceFiglia, "Copia1", "Copiar");
    Incolla1 = WrapperItem(PopupMenuCorniceFiglia, "Incolla1", "Pegar");
    Selezionatutto1 = WrapperItem(PopupMenuCorniceFiglia, "Selezionatutto1", "S&eleccionar todo");
    Undo1 = WrapperItem(PopupMenuCorniceFiglia, "Undo1", "Deshacer");
    PopupMenuCorniceFiglia->addSeparator();
    // The submenu belongs to the frame menu, and its items repeat the reference buttons of
    // PanelNormal1 for use at the caret.
    Inserisci1 = PopupMenuCorniceFiglia->addMenu(QStringLiteral("Insertar"));
    Inserisci1->setObjectName(QStringLiteral("Inserisci1"));
    Riferimentoadimmagine1 = WrapperItem(Inserisci1, "Riferimentoadimmagine1", "&Referencia a im\xC3\xA1gen");
    Riferimentogenericoadimmagine1 = WrapperItem(Inserisci1, "Riferimentogenericoadimmagine1",
                                                 "Referencia gen\xC3\xA9rica a im\xC3\xA1gen");
    Riferimentoapaginaofile1 =
        WrapperItem(Inserisci1, "Riferimentoapaginaofile1", "Referencia a p\xC3\xA1gina/archivo...");
    Riferimentogenericoapaginaofile1 = WrapperItem(Inserisci1, "Riferimentogenericoapaginaofile1",
                                                   "Referencia gen\xC3\xA9rica a p\xC3\xA1gina/archivo");
    Paginaditesto1 = WrapperItem(Inserisci1, "Paginaditesto1", "&P\xC3\xA1gina de Texto...");
    Oggettofondamentale1 = WrapperItem(Inserisci1, "Oggettofondamentale1", "Objeto principal...");
    Riferimentogenericoadoggettofondamentale1 = WrapperItem(
        Inserisci1, "Riferimentogenericoadoggettofondamentale1", "Referencia gen\xC3\xA9rica al objeto principal");
    DimensioneX1 = WrapperItem(Inserisci1, "DimensioneX1", "tama\xC3\xB1o &X");
    DimensioneY1 = WrapperItem(Inserisci1, "DimensioneY1", "tama\xC3\xB1o &Y");
    Carica1 = WrapperItem(PopupMenuCorniceFiglia, "Carica1", "&Cargar...");
    Salva1 = WrapperItem(PopupMenuCorniceFiglia, "Salva1", "&Guardar...");

    EditHtml->SetPopup(TNXHCustomFrameSet::PopupComment, PopupMenuCommenti);
    // One menu serves both the frame and the child frame, so a change to its items shows up in
    // both places.
    EditHtml->SetPopup(TNXHCustomFrameSet::PopupFrame, PopupMenuCorniceFiglia);
    EditHtml->SetPopup(TNXHCustomFrameSet::PopupFrameChild, PopupMenuCorniceFiglia);
}

// Ties each button and its menu twin to the same command, so both ways behave alike. Most commands
// go to the panel; cut, copy, paste and select all work directly on the editor.
void TFwrapper::ConnectCommands()
{
    TWrapperPanel& p = m_panel;
    // Takes any source and signal and drops the signal's arguments, such as the checked flag of
    // clicked. Passing `this` as context makes Qt cut the connection when the form is destroyed.
    auto on = [this](auto* source, auto signal, std::function<void()> run) {
        QObject::connect(source, signal, this, [run] { run(); });
    };
    // Both helpers return a handler that runs long after the helper has ended, so `kind` is
    // captured by value. The captured reference is to the panel itself and stays valid.
    auto refer = [&p](int kind) { return [&p, kind] { p.ChooseAndInsert(kind); }; };
    // -1 stands for no particular object: generic(kRefPicture) ends in InsertReference(-1, 21),
    // and no chooser is opened.
    auto generic = [&p](int kind) { return [&p, kind] { p.InsertReference(-1, kind); }; };
    for (QPushButton* b : {BInsImgR})
        on(b, &QPushButton::clicked, refer(kRefPicture));
    on(Riferimentoadimmagine1, &QAction::triggered, refer(kRefPicture));
    on(BInsImgG, &QPushButton::clicked, generic(kRefPicture));
    on(Riferimentogenericoadimmagine1, &QAction::triggered, generic(kRefPicture));
    on(BInsLkR, &QPushButton::clicked, refer(kRefLink));
    on(Riferimentoapaginaofile1, &QAction::triggered, refer(kRefLink));
    on(BinsLkG, &QPushButton::clicked, generic(kRefLink));
    on(Riferimentogenericoapaginaofile1, &QAction::triggered, generic(kRefLink));
    on(BInsPag, &QPushButton::clicked, refer(kRefTextPage));
    on(Paginaditesto1, &QAction::triggered, refer(kRefTextPage));
    on(Bfondamentale, &QPushButton::clicked, [&p] { p.ChooseMainObject(); });
    on(Oggettofondamentale1, &QAction::triggered, [&p] { p.ChooseMainObject(); });
    on(BinsOggFond, &QPushButton::clicked, generic(kRefMainObject));
    on(Riferimentogenericoadoggettofondamentale1, &QAction::triggered, generic(kRefMainObject));
    // Both buttons insert the same placeholder, InsertReference(-1, 25); the number typed in EditX
    // is not passed along.
    for (QPushButton* b : {BInsX, BinseX})
        on(b, &QPushButton::clicked, generic(kRefSizeX));
    on(DimensioneX1, &QAction::triggered, generic(kRefSizeX));
    for (QPushButton* b : {BinsY, BINseY})
        on(b, &QPushButton::clicked, generic(kRefSizeY));
    on(DimensioneY1, &QAction::triggered, generic(kRefSizeY));
    // The button is passed so that the list can open under it. The call does not deliver the
    // choice; that is inserted later, when the list reports it.
    on(BinsPC, &QPushButton::clicked, [this, &p] { p.PickAndInsert(kRefParameter, BinsPC); });
    on(BinsFC, &QPushButton::clicked, [this, &p] { p.PickAndInsert(kRefFile, BinsFC); });

    auto cut = [this] { EditHtml->CutSelection(); };
    auto copy = [this] {
        EditHtml->CopySelection();
        EditHtml->Refocus();
    };
    on(CutButton, &QToolButton::clicked, cut);
    on(Taglia1, &QAction::triggered, cut);
    on(Taglia7, &QAction::triggered, cut);
    on(CopyButton, &QToolButton::clicked, copy);
    on(Copia1, &QAction::triggered, copy);
    on(Copia7, &QAction::triggered, copy);
    auto paste = [this] {
        EditHtml->PasteClipboard();
        EditHtml->Refocus();
    };
    on(PasteButton, &QToolButton::clicked, paste);
    on(Incolla1, &QAction::triggered, paste);
    // Without an active text box there is nothing to select, and the command does nothing.
    on(Selezionatutto1, &QAction::triggered, [this] {
        if (TNXHbox* box = EditHtml->GetActiveTextBox()) {
            box->SelectAll();
            box->ShowSelection();
        }
    });
    on(UndoButton, &QToolButton::clicked, [&p] { p.Undo(); });
    on(Undo1, &QAction::triggered, [&p] { p.Undo(); });
    on(PropCommento, &QAction::triggered, [this, &p] {
        if (p.Destroying())
            return;
        // PopupComponent is a dynamic property holding the control the menu was opened on. If it
        // is unset or not a TMyyVisual, the cast gives null and ReferenceProperties is called with
        // null.
        auto* control = qobject_cast<TMyyVisual*>(PopupMenuCommenti->property("PopupComponent").value<QObject*>());
        p.ReferenceProperties(control ? control->Object() : nullptr);
    });
    // Runs just before the menu appears, so PopupComponent has to be set by then; without it the
    // caret is left as it is.
    QObject::connect(PopupMenuCommenti, &QMenu::aboutToShow, this, [this] {
        auto* control = qobject_cast<QWidget*>(PopupMenuCommenti->property("PopupComponent").value<QObject*>());
        if (!control)
            return;
        if (auto* view = qobject_cast<TInsiemeCornici*>(EditHtml))
            if (TNXHbox* box = view->GetActiveTextBox(); box && box->window() == control->window())
                box->Caret().SetCaretVisible(false);
    });
    on(Bcarica, &QPushButton::clicked, [&p] { p.LoadTemplateDialog(); });
    on(Carica1, &QAction::triggered, [&p] { p.LoadTemplateDialog(); });
    on(Bsalva, &QPushButton::clicked, [&p] { p.SaveTemplateDialog(); });
    on(Salva1, &QAction::triggered, [&p] { p.SaveTemplateDialog(); });
    on(BSave, &QPushButton::clicked, [&p] { p.SaveCurrentTemplate(); });
    // `activated` fires only when the user picks an entry, not when code fills the box or sets its
    // index, so refilling the template list does not load a template. Picking the current entry
    // again does fire it.
    QObject::connect(CBmodelli, qOverload<int>(&QComboBox::activated), this, [&p] { p.ChooseTemplate(); });
    on(Lfile, &QPushButton::clicked, [&p] { p.OpenTemplateAsText(); });

    // These are plain callbacks stored in the editor, not Qt signals, so there is no context
    // object to disconnect them; they last until the editor is deleted or they are replaced.
    EditHtml->OnSelectionChange = [&p](QObject*, QObject*) { p.UpdateEditButtonsFromSelection(); };
    EditHtml->OnEditStart = [&p](QObject*, QObject*) { p.UpdateEditButtonsFromSelection(); };
    EditHtml->OnProperties = [&p](QObject*, QObject* control) {
        auto* visual = qobject_cast<TMyyVisual*>(control);
        p.ReferenceProperties(visual ? visual->Object() : nullptr);
    };
    // Supplies a hint only for file references; for other objects the hint text is left as it came
    // in.
    EditHtml->OnGetHint = [&p](QObject*, TNXHoggetto* object, std::string& hint) {
        if (!object || object->Type() != T(TOggettiHel::shortObj) || object->Subtype() != kRefFile)
            return;
        // For a file reference the record's Reference field is a position in FileList, not an
        // object id. With three files, 0 to 2 give a hint; -1, the generic value, and 3 or more,
        // as after the list was shortened, leave it unchanged.
        const int32_t index = object->Rec().Get(RecMarker::Reference);
        if (index >= 0 && index < p.FileList().size())
            hint = "Archivo: " + BookLookupSs(&p.Form()->NXHset1(), p.FileList().at(index));
    };
}
