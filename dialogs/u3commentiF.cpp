/*
 * Creates or edits one inserted object of four kinds: HTML code, a program to launch, an
 * annotation, or a command that opens or closes a window. Before the dialog appears, Fill reads
 * m_object into the matching sheet, or prepares the sheets for a new object. BOkClick writes the
 * current sheet back, first making a loose object if there is none, which the caller then takes
 * over. A window command is stored in two parts: a marker holding a reference, and a special link
 * with the name, the target page and the window's settings. The dialog ends with 1 when the object
 * was stored and 2 when cancelled.
 */
#include "dialogs/u3commentiF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uInputAsk.h"
#include "dialogs/uPagePicker.h"
#include "dialogs/uFloatListBox.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// An author is cut to 47 bytes so that the line end behind it falls inside the 50 bytes
// SplitAnnotation searches: the longest author has its CR at index 47.
constexpr int kCommentiAuthorBytes = 47;
constexpr size_t kCommentiAuthorWindow = 50;

// The display values whose link carries window settings in its data. Any other value is loaded as
// a named target, with nothing but the name.
bool CommentiWindowDisplay(uint8_t display) { return display == 2 || display == 4 || display == 7; }

QLabel* CommentiLabel(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

} // namespace

TFcommenti::TFcommenti(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    InstallHelpKey(this);
    setObjectName("Fcommenti");
    setWindowTitle(QStringLiteral("Insertar objeto"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TShtml = MakeCodeTab();
    TSProgramma = MakeProgramTab();
    TSannotazione = MakeAnnotationTab();
    TSlancia = MakeWindowTab();
    PageControl1->addTab(TShtml, QStringLiteral("Html"));
    PageControl1->addTab(TSProgramma, QStringLiteral("Lanzar programa"));
    PageControl1->addTab(TSannotazione, QString::fromUtf8("Anotación"));
    PageControl1->addTab(TSlancia, QStringLiteral("Mostrar ventana"));
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BOk->setDefault(true);
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    Bedita = DialogButton(this, "Bedita", QStringLiteral("Ok, E&ditar"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Bedita);
    bottom->addWidget(BOk);
    bottom->addWidget(BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    new TFormPlacement(this, "TFcommenti");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    connect(Bedita, &QPushButton::clicked, this, [this] { BeditaClick(); });
    // Connected after the tabs are in, because adding the first tab already emits currentChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_changingTab)
            return;
        // Only a new object may change its kind.
        if (!m_newObject && index != m_lastTab) {
            // Setting the index back emits currentChanged again; the flag makes that nested call
            // return at once.
            m_changingTab = true;
            PageControl1->setCurrentIndex(m_lastTab);
            m_changingTab = false;
            return;
        }
        m_lastTab = index;
        // Moving to another tab is possible only for a new object, which has no use for this
        // button; Fill shows it for an existing window command.
        Bedita->hide();
        if (PageControl1->currentWidget() == TSProgramma)
            MemoProg->setFocus();
        else if (PageControl1->currentWidget() == TSannotazione)
            MemoAnn->setFocus();
    });
}

TFcommenti::~TFcommenti() = default;

TNXHset* TFcommenti::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

// Any link of the chain may be missing, and then the editor's selection decides. Loading and
// storing a window command both go through this page, because the marker's reference is first
// looked up among the ids of the page.
TNXHtesto* TFcommenti::HostPage() const
{
    // The page that holds the object's control, else the page of the
    // editor's selection.
    if (auto* visual = qobject_cast<TMyyVisual*>(m_control.data()))
        if (TPageSurfaceServices* surface = visual->PageSurface())
            if (TNXHpage* page = surface->ControlPage())
                if (TNXHtesto* instance = page->PageInstance())
                    return instance;
    return DialogHost().GetSelectionPageObject(m_editor);
}

QWidget* TFcommenti::MakeCodeTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TShtml");
    WrapperPanel1 = new TWrapperPanel(tab);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetDescription(QString::fromUtf8("El código HTML code no se chequeará. Podrá insertar una "
                                                    "referencia a cualquier objeto interno al hipertexto."));
    // The panel gets the book once, here in construction, so the editor should already be linked
    // to its book by then.
    WrapperPanel1->SetMainNXHset(Book());
    WrapperPanel1->SetCanInsText(true);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(WrapperPanel1, 1);
    return tab;
}

QWidget* TFcommenti::MakeProgramTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSProgramma");
    MemoProg = new QPlainTextEdit(tab);
    MemoProg->setObjectName("MemoProg");
    auto* layout = new QVBoxLayout(tab);
    auto* label = CommentiLabel(tab, "Nombre del program de lanzar en el Servidor (nota: esta función puede "
                                     "estarDeshabilitado en el Servidor):");
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(MemoProg, 1);
    return tab;
}

QWidget* TFcommenti::MakeAnnotationTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSannotazione");
    Eannot = new QLineEdit(tab);
    Eannot->setObjectName("Eannot");
    MemoAnn = new QPlainTextEdit(tab);
    MemoAnn->setObjectName("MemoAnn");
    // Kept in the ExportNote field of the object's record, not in the text of the annotation.
    CBinhtml = new QCheckBox(QStringLiteral("show to reader"), tab);
    CBinhtml->setObjectName("CBinhtml");
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(CommentiLabel(tab, "Autor:"));
    layout->addWidget(Eannot);
    layout->addWidget(CommentiLabel(tab, "Insertar Anotación:"));
    layout->addWidget(MemoAnn, 1);
    layout->addWidget(CBinhtml);
    return tab;
}

// Builds two inner sheets, one that opens or changes a window and one that closes it. The inner
// sheet in front at OK decides which command is stored.
QWidget* TFcommenti::MakeWindowTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TSlancia");
    PageControl2 = new QTabWidget(tab);
    PageControl2->setObjectName("PageControl2");
    TSapri = new QWidget(PageControl2);
    TSapri->setObjectName("TSapri");
    BscegliPag = DialogButton(TSapri, "BscegliPag", QString::fromUtf8("Página que se verá en la ventana/marco..."));
    LabelPag = new QLabel(TSapri);
    LabelPag->setObjectName("LabelPag");
    // Item 0 stands for a window of its own and item 1 for a frame found by name; UpdateSeparate,
    // AskWindowName and StoreWindowCommand depend on this order.
    RGsep = new TRadioGroup(QString::fromUtf8("Página se manifiesta como:"),
                            {QStringLiteral("ventana independiente"),
                             QStringLiteral("remplazar marco con el mismo nombre")},
                            TSapri);
    RGsep->setObjectName("RGsep");
    RGsep->SetItemIndex(0);
    DatiFinPanel1 = new TDatiFinPanel(TSapri);
    DatiFinPanel1->setObjectName("DatiFinPanel1");
    EditN = new QLineEdit(TSapri);
    EditN->setObjectName("EditN");
    auto* open = new QVBoxLayout(TSapri);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(BscegliPag);
    pageRow->addWidget(LabelPag, 1);
    open->addLayout(pageRow);
    open->addWidget(RGsep);
    open->addWidget(DatiFinPanel1);
    open->addWidget(EditN);
    open->addStretch();
    TSchiudi = new QWidget(PageControl2);
    TSchiudi->setObjectName("TSchiudi");
    EfinNome = new QComboBox(TSchiudi);
    EfinNome->setObjectName("EfinNome");
    EfinNome->setEditable(true);
    // Checked, it stores kCloseMainWindow in the link's Anchor field, the place where
    // LoadWindowCommand looks for it.
    CBchiudi = new QCheckBox(QStringLiteral("principal"), TSchiudi);
    CBchiudi->setObjectName("CBchiudi");
    auto* close = new QVBoxLayout(TSchiudi);
    close->addWidget(CommentiLabel(TSchiudi, "Nombre:"));
    close->addWidget(EfinNome);
    close->addWidget(CommentiLabel(TSchiudi, "Cerrar ventana:"));
    close->addWidget(CBchiudi);
    close->addStretch();
    PageControl2->addTab(TSapri, QStringLiteral("Abrir-cambiar ventana"));
    PageControl2->addTab(TSchiudi, QStringLiteral("Cerrar ventana"));
    RGappare = new TRadioGroup(QString(), {QString::fromUtf8("único"), QStringLiteral("como conjunto de marcos")}, tab);
    RGappare->setObjectName("RGappare");
    RGappare->SetItemIndex(0);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(PageControl2, 1);
    layout->addWidget(RGappare);
    // The choice is hidden on the closing sheet, but its value is stored with either command.
    connect(PageControl2, &QTabWidget::currentChanged, this,
            [this] { RGappare->setVisible(PageControl2->currentWidget() != TSchiudi); });
    // One switch makes both buttons emit toggled, so UpdateSeparate runs twice; it only derives
    // visibility from the index, so the repeat changes nothing.
    for (int i = 0; i < 2; ++i)
        connect(RGsep->Item(i), &QRadioButton::toggled, this, [this] { UpdateSeparate(); });
    connect(BscegliPag, &QPushButton::clicked, this, [this] { ChooseWindowPage(); });
    // The filter lets the name list be filled on first use instead of searching the book each time
    // the dialog opens.
    EfinNome->installEventFilter(this);
    return tab;
}

// A window of its own takes its name and settings from DatiFinPanel1, a named frame only its name
// from EditN, so just one of the two is visible.
void TFcommenti::UpdateSeparate()
{
    const bool separate = RGsep->ItemIndex() == 0;
    DatiFinPanel1->setVisible(separate);
    EditN->setVisible(!separate);
}

// Each line gets a CRLF, the last one too: "a\nb" becomes "a\r\nb\r\n". Empty text stays empty, so
// that an untouched memo does not store a blank line.
QString TFcommenti::MemoStored(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString stored;
    for (const QString& line : text.split(QLatin1Char('\n')))
        stored += line + QStringLiteral("\r\n");
    return stored;
}

// Reverses MemoStored by taking off just one final CRLF, so a blank last line typed by the user
// survives: "a\r\n\r\n" is shown as "a\n". Text stored without a final CRLF is accepted as well.
QString TFcommenti::MemoShown(const QString& stored)
{
    QString text = stored;
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The first line counts as the author if its CR lies within the first 50 bytes: "Ana\r\nHi" gives
// "Ana" and "Hi". A CR further on belongs to the text. For "\r\nHi" the author is empty but
// hasAuthor is true. The LF after the CR is optional.
void TFcommenti::SplitAnnotation(const std::string& decoded, std::string& author, std::string& lines, bool& hasAuthor)
{
    const size_t cr = decoded.substr(0, kCommentiAuthorWindow).find('\r');
    hasAuthor = cr != std::string::npos;
    if (!hasAuthor) {
        author.clear();
        lines = decoded;
        return;
    }
    author = decoded.substr(0, cr);
    size_t start = cr + 1;
    if (start < decoded.size() && decoded[start] == '\n')
        ++start;
    lines = decoded.substr(start);
}

// The counterpart of SplitAnnotation. With no author, "Hi" is stored as it is, but "Hi\r\nyou"
// becomes "\r\nHi\r\nyou"; otherwise "Hi" would come back as the author.
std::string TFcommenti::JoinAnnotation(const std::string& author, const std::string& lines)
{
    // Without an author the text goes alone, unless its own first line
    // would read as one: then an empty author line keeps it a text line.
    if (author.empty() && lines.substr(0, kCommentiAuthorWindow).find('\r') == std::string::npos)
        return lines;
    return author + "\r\n" + lines;
}

// The event is only watched and then passed on to the base class, so the click or key still
// reaches the combo box. Any key pressed with Alt counts, and FillWindowNames returns at once when
// the list has entries.
bool TFcommenti::eventFilter(QObject* watched, QEvent* event)
{
    // The names are gathered when the list is first opened.
    if (watched == EfinNome && (event->type() == QEvent::MouseButtonPress ||
                                (event->type() == QEvent::KeyPress &&
                                 static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier)))
        FillWindowNames();
    return QDialog::eventFilter(watched, event);
}

// Only the change from hidden to visible fills the sheets; a repeated show of the open dialog
// would otherwise wipe what the user has typed.
void TFcommenti::setVisible(bool visible)
{
    // Filled before it is laid out and handed to the window system, so that
    // the window shows at once at the size its sheets need.
    if (visible && !isVisible())
        Fill();
    QDialog::setVisible(visible);
}

void TFcommenti::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_front->Start();
}

// Resets the sheets first and then loads m_object over them. Throughout, m_changingTab silences
// the tab handler, which would otherwise react to each tab shown, hidden or selected here.
void TFcommenti::Fill()
{
    TNXHset* book = Book();
    m_changingTab = true;
    Bedita->hide();
    // The current user is the suggested author for a new annotation; loading an existing one
    // replaces this text.
    Eannot->setText(BookQs(book, TtvAPIThing().UserName()));
    MemoProg->clear();
    MemoAnn->clear();
    m_newObject = true;
    setWindowTitle(QStringLiteral("Inserte objeto"));
    LabelPag->clear();
    m_windowLink = nullptr;
    m_windowPage = nullptr;
    PageControl2->setCurrentWidget(TSapri);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, true);
    QWidget* tab = TSannotazione;
    // Only marker objects with a subtype from kAnnotation to kWindow can be edited here; anything
    // else is treated as no object.
    if (m_object && m_object->Type() == T(TOggettiHel::shortObj) && m_object->Subtype() >= kAnnotation &&
        m_object->Subtype() <= kWindow) {
        switch (m_object->Subtype()) {
        case kAnnotation: {
            setWindowTitle(QString::fromUtf8("Modificar anotación"));
            tab = TSannotazione;
            // The stored entities are decoded into a copy: the object
            // changes only at OK.
            std::string author, lines;
            bool hasAuthor = false;
            const std::string stored = m_object->ReadDataBytes();
            // The entities are decoded before the split, so the 50-byte limit applies to the plain
            // text, just as it does when the annotation is joined before encoding.
            SplitAnnotation(DecodeEntitiesRange(stored.data(), stored.data() + stored.size()), author, lines,
                            hasAuthor);
            // An annotation stored without an author shows an empty field, not the current user's
            // name, so that OK does not sign it for someone.
            Eannot->setText(hasAuthor ? BookQs(book, author) : QString());
            MemoAnn->setPlainText(MemoShown(BookQs(book, lines)));
            CBinhtml->setChecked(m_object->Rec().Get(RecMarker::ExportNote) != 0);
            break;
        }
        case kCode:
            setWindowTitle(QStringLiteral("Modificar HTML/script"));
            tab = TShtml;
            // Code lives in the attribute stream, while the program and annotation texts live in
            // the object's data.
            WrapperPanel1->LoadFromStream(m_object->AttrStream());
            break;
        case kProgram:
            setWindowTitle(QStringLiteral("Modificar programa"));
            tab = TSProgramma;
            MemoProg->setPlainText(MemoShown(BookQs(book, m_object->ReadDataBytes())));
            break;
        default:
            setWindowTitle(QStringLiteral("Modificar ventana vista"));
            tab = TSlancia;
            Bedita->show();
            LoadWindowCommand();
            break;
        }
        m_newObject = false;
        // An existing object keeps its kind, so only its own sheet stays visible.
        for (int i = 0; i < PageControl1->count(); ++i)
            PageControl1->setTabVisible(i, PageControl1->widget(i) == tab);
    } else {
        // An object that does not fit is let go, so that OK makes a new one instead of overwriting
        // it.
        m_object = nullptr;
        WrapperPanel1->LoadFromStream(nullptr);
        // 0 opens the code sheet and 2 the window sheet; any other value opens the annotation.
        tab = StartTab == 0 ? TShtml : StartTab == 2 ? TSlancia : TSannotazione;
        // The code and program sheets show only when the dialog opens on them.
        PageControl1->setTabVisible(PageControl1->indexOf(TShtml), tab == TShtml);
        // No value of StartTab leads to the program sheet, so it stays hidden for a new object.
        PageControl1->setTabVisible(PageControl1->indexOf(TSProgramma), false);
        RGsep->SetItemIndex(0);
    }
    // Called directly, because the radio buttons emit no signal when the item set above was
    // already the current one.
    UpdateSeparate();
    PageControl1->setCurrentWidget(tab);
    // Taken while the handler is still silenced; this is the tab an existing object is held to.
    m_lastTab = PageControl1->currentIndex();
    RGappare->setVisible(PageControl2->currentWidget() != TSchiudi);
    Bedita->setVisible(!m_newObject && m_object->Subtype() == kWindow);
    m_changingTab = false;
}

// Follows the marker's reference to its special link and fills the window sheet from it. If no
// link is found, m_windowLink stays null and StoreWindowCommand makes a new one at OK.
void TFcommenti::LoadWindowCommand()
{
    TNXHset* book = Book();
    TNXHtesto* page = HostPage();
    const int32_t reference = m_object->Rec().Get(RecMarker::Reference);
    // The reference is tried as an id within the page first and as a book id second, since
    // StoreWindowCommand writes the one or the other depending on whether there is a host page.
    m_windowLink = page ? page->ResolveId(reference) : nullptr;
    if (!m_windowLink && book && reference >= 0)
        m_windowLink = book->FindObjectById(reference);
    // An object of another type under that id is not taken for the link, as its record would be
    // read with the wrong layout.
    if (m_windowLink && m_windowLink->Type() != T(TOggettiHel::speclink))
        m_windowLink = nullptr;
    if (!m_windowLink)
        return;
    const TSpecialLinkRecord r = TSpecialLinkRecord::Read(m_windowLink->Rec());
    RGappare->SetItemIndex(r.Appear ? 1 : 0);
    EfinNome->setEditText(BookQs(book, r.Name));
    if (CommentiWindowDisplay(r.Display)) {
        DatiFinPanel1->LoadFromStream(m_windowLink->DataStream());
        DatiFinPanel1->SetNome(r.Name);
        RGsep->SetItemIndex(0);
    } else {
        RGsep->SetItemIndex(1);
        EditN->setText(BookQs(book, r.Name));
    }
    // A target of -1 means that no page was chosen. Other values are looked up first through the
    // page that owns the link, then in the whole book.
    if (r.Target != -1) {
        TNXHtesto* owner = m_windowLink->OwnerInstance();
        m_windowPage = owner ? owner->ResolveId(r.Target) : nullptr;
        if (!m_windowPage && book)
            m_windowPage = book->FindObjectById(r.Target);
    }
    ShowWindowPageName();
    if (r.Subtype == SpecialLink::CloseWindow) {
        PageControl2->setCurrentWidget(TSchiudi);
        CBchiudi->setChecked(r.Anchor == SpecialLink::kCloseMainWindow);
    } else {
        PageControl2->setCurrentWidget(TSapri);
    }
}

// The button is enabled only for a real page, because BeditaClick goes to that page after storing.
void TFcommenti::ShowWindowPageName()
{
    LabelPag->setText(m_windowPage ? QStringLiteral("(") + BookQs(Book(), m_windowPage->GetName()) + QStringLiteral(")")
                                   : QString());
    Bedita->setEnabled(m_windowPage && m_windowPage->IsPage());
}

void TFcommenti::ChooseWindowPage()
{
    // Without a choice the picker returns null and the earlier page stays.
    if (TNXHoggetto* chosen = PickTargetObject(this, m_editor, 7, m_windowPage)) {
        m_windowPage = chosen;
        ShowWindowPageName();
    }
}

// Offers the names of windows that the book's links already open. The list is built once; if
// nothing was found it stays empty and the next opening searches again. The set sorts the names
// and drops duplicates.
void TFcommenti::FillWindowNames()
{
    TNXHset* book = Book();
    if (!book || EfinNome->count() > 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::set<std::string> names;
    auto take = [&names](const TNXHoggetto* link) {
        if (!link || link->IsFree() || link->Type() != T(TOggettiHel::speclink))
            return;
        const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
        // Links that close a window, aim at a named frame or have no name are left out.
        if (r.Subtype == SpecialLink::LinkToTarget && CommentiWindowDisplay(r.Display) && !r.Name.empty())
            names.insert(r.Name);
    };
    for (int i = 0; i < book->ObjectCount(T(TOggettiHel::speclink)); ++i)
        take(book->FindObject(T(TOggettiHel::speclink), i));
    // Links are also reached through the window markers that refer to them; a link met both ways
    // still gives one name.
    for (int i = 0; i < book->ObjectCount(T(TOggettiHel::shortObj)); ++i) {
        const TNXHoggetto* marker = book->FindObject(T(TOggettiHel::shortObj), i);
        if (marker && !marker->IsFree() && marker->Subtype() == kWindow)
            take(book->FindObjectById(marker->Rec().Get(RecMarker::Reference)));
    }
    // Adding the first item to an empty combo box selects it and overwrites the edit field, so the
    // typed name is saved and put back.
    const QString typed = EfinNome->currentText();
    for (const std::string& name : names)
        EfinNome->addItem(BookQs(book, name));
    EfinNome->setEditText(typed);
    QApplication::restoreOverrideCursor();
}

// Reads the name from the field that is visible for the current choice and asks until it is more
// than blanks. False means the user gave up. The blanks are ignored only in the test; the name
// itself is not trimmed.
bool TFcommenti::AskWindowName(std::string& name)
{
    TNXHset* book = Book();
    QString typed;
    if (PageControl2->currentWidget() == TSchiudi)
        typed = EfinNome->currentText();
    else if (RGsep->ItemIndex() == 1)
        typed = EditN->text();
    else
        typed = DatiFinPanel1->NomeText();
    // The author may give up instead of naming the window.
    while (typed.trimmed().isEmpty())
        if (!AskText(this, QStringLiteral("Vorta"), QStringLiteral("Inserte a nombre para la ventana"), typed))
            return false;
    name = BookSs(book, typed);
    return true;
}

// Writes the sheet into the special link, reusing the loaded one or making a new one, and then
// points the marker at it. The caller must have a book and have set m_object.
void TFcommenti::StoreWindowCommand(const std::string& name)
{
    TNXHset* book = Book();
    TNXHtesto* page = HostPage();
    std::unique_ptr<TNXHoggetto> made;
    TNXHoggetto* link = m_windowLink;
    if (!link) {
        made = book->NewLooseObject(TOggettiHel::speclink);
        made->SetSubtype(SpecialLink::LinkToTarget);
        link = made.get();
    }
    // The record is read, changed and written back, so fields this dialog does not show keep their
    // values.
    TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
    r.Display = RGsep->ItemIndex() == 1 ? SpecialLink::NamedTarget : SpecialLink::OwnWindow;
    r.Appear = static_cast<uint8_t>(RGappare->ItemIndex() == 1 ? 1 : 0);
    if (PageControl2->currentWidget() == TSchiudi) {
        r.Subtype = SpecialLink::CloseWindow;
        r.Anchor = CBchiudi->isChecked() ? SpecialLink::kCloseMainWindow : SpecialLink::kNoAnchor;
    } else {
        r.Subtype = SpecialLink::LinkToTarget;
        // A former closing command leaves its main-window code in Anchor; it is cleared when the
        // command now opens a window, while a genuine anchor is kept.
        if (r.Anchor == SpecialLink::kCloseMainWindow)
            r.Anchor = SpecialLink::kNoAnchor;
        if (CommentiWindowDisplay(r.Display)) {
            std::unique_ptr<TMemoryStream> data;
            DatiFinPanel1->SaveToStream(data);
            link->SetMemoryData(std::move(data));
        } else {
            // A named target has no window settings, so those of an earlier choice must not stay
            // behind.
            link->DropData();
        }
    }
    r.Name = name;
    // With a host page the target is the number that page gives the object, otherwise the book id;
    // -1 means no page was chosen.
    r.Target = m_windowPage ? (page ? m_windowPage->IsContainedIn(page) : m_windowPage->GetId()) : -1;
    r.Write(link->Rec());
    // Without a host page the marker refers to the link by its book id, or by -1 if the link is
    // not registered.
    int32_t reference = link->Registered() ? link->GetId() : -1;
    if (page)
        reference = link->IsContainedIn(page);
    if (made && made->LocalId() != -1)
        made.release(); // the page keeps its links
    m_windowLink = link;
    m_object->Rec().Set(RecMarker::Reference, reference);
    // The marker itself carries only the reference; data left from before is dropped.
    m_object->DropData();
}

// Stores the current sheet and ends the dialog. The window name is asked for before anything is
// made or changed, so giving up there leaves the object and the undo history as they were and the
// dialog open.
void TFcommenti::BOkClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    QWidget* tab = PageControl1->currentWidget();
    std::string windowName;
    if (tab == TSlancia && !AskWindowName(windowName))
        return;
    std::unique_ptr<TNXHoggetto> made;
    if (!m_object) {
        made = book->NewLooseObject(TOggettiHel::shortObj);
        // m_object is how the caller reaches the new object afterwards; until the release at the
        // end, made still owns it.
        m_object = made.get();
    } else if (auto* visual = qobject_cast<TMyyVisual*>(m_control.data())) {
        try {
            // The undo step has to be taken before the first change, or it would record the new
            // state.
            visual->CreateUndoStep();
        } catch (const std::exception&) {
            // the change goes on without its undo step
        }
    }
    if (tab == TShtml) {
        m_object->SetSubtype(kCode);
        m_object->DropData();
        // The panel writes its stream only when the code was changed.
        if (TMemoryStream* code = m_object->AttrStream()) {
            WrapperPanel1->SaveToStream(*code);
        } else {
            // A new stream is attached only if the panel wrote something, so an object without
            // code gets no empty stream.
            std::unique_ptr<TMemoryStream> made;
            if (WrapperPanel1->SaveToStream(made) > 0)
                m_object->SetAttrStream(std::move(made));
        }
    } else if (tab == TSProgramma) {
        m_object->SetSubtype(kProgram);
        m_object->SetMemoryData(std::make_unique<TMemoryStream>(BookSs(book, MemoStored(MemoProg->toPlainText()))));
    } else if (tab == TSannotazione) {
        m_object->SetSubtype(kAnnotation);
        std::string author = BookSs(book, Eannot->text());
        // A name of 60 bytes is cut to 47, so that its line end stays where SplitAnnotation can
        // find it.
        if (author.size() > static_cast<size_t>(kCommentiAuthorBytes))
            author.resize(kCommentiAuthorBytes);
        std::string lines = BookSs(book, MemoStored(MemoAnn->toPlainText()));
        // Without an author the text ends as it was typed.
        if (author.empty() && lines.size() >= 2)
            lines.resize(lines.size() - 2);
        auto data = std::make_unique<TMemoryStream>(JoinAnnotation(author, lines));
        // Encoding comes after joining, the reverse of the order in Fill.
        EncodeEntitiesInStream(*data);
        m_object->SetMemoryData(std::move(data));
        m_object->Rec().Set(RecMarker::ExportNote, static_cast<uint8_t>(CBinhtml->isChecked() ? 1 : 0));
    } else {
        m_object->SetSubtype(kWindow);
        StoreWindowCommand(windowName);
    }
    // Only an object that already stood in the page has a control to refresh.
    if (!made)
        if (auto* visual = qobject_cast<TMyyVisual*>(m_control.data()))
            visual->ApplyObject();
    made.release(); // a new object is the caller's now
    done(1);
}

// Stores like OK and then turns the editor to the target page. The result is checked because
// BOkClick also returns without storing when the user gives no window name.
void TFcommenti::BeditaClick()
{
    BOkClick();
    if (result() == 1 && m_editor && m_windowPage && m_windowPage->IsPage())
        m_editor->SetMainPageNumber(m_windowPage->Index());
}

// OK and Cancel both end here, so the timer started by showEvent is stopped in one place.
void TFcommenti::done(int result)
{
    m_front->Stop();
    QDialog::done(result);
}
