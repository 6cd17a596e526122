// The page picker of the open book, the other-book picker and the OK rule
// of every tab of the link target dialog.
#include "dialogs/u3CollegaF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* PickerLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    return l;
}

// Unlike PagesPreview this links no book, because the book of the page picker may be missing when
// the view is built. The callers link it themselves.
TInsiemeCornici* PickerPreview(QWidget* parent, const char* name)
{
    auto* v = new TInsiemeCornici(parent);
    v->setObjectName(name);
    v->SetReadOnly(true);
    v->setFocusPolicy(Qt::NoFocus);
    v->SetNoAutoFocus(true);
    return v;
}

// Just the letters A to Z are changed. The bytes of accented UTF-8 letters pass through, so two
// names that differ in the case of such a letter stay different.
std::string PickerLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Both kinds of slash separate folders and empty parts are dropped, so "/a//b/" and "a\b" both
// give a and b.
std::vector<std::string> PickerFolders(const std::string& folder)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : folder) {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The closing slash is kept, so "/a/b/x.nxh" gives "/a/b/" and a file name can be appended
// directly. A path without any slash gives an empty string.
std::string PickerFolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A book that was never saved has no file yet.
bool PickerUntitled(const std::string& file)
{
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole string is the name.
    // The title is tested in two spellings because its accented letter has different bytes in
    // UTF-8 and in Latin-1.
    const std::string name = file.substr(file.find_last_of('/') + 1);
    return name.empty() || name == "Sin T\xC3\xADtulo" || name == "Sin T\xEDtulo";
}

} // namespace

std::string BuildBookLink(const std::string& openBookFile, const std::string& file, int32_t page)
{
    const std::string name = file.substr(file.find_last_of("/\\") + 1);
    const std::vector<std::string> own = PickerFolders(PickerFolderOf(openBookFile));
    const std::vector<std::string> their = PickerFolders(PickerFolderOf(file));
    size_t shared = 0;
    // Counting stops at the first folder that differs, so an equal name further down does not
    // count as shared. Case is ignored for A to Z.
    while (shared < own.size() && shared < their.size() && PickerLower(own[shared]) == PickerLower(their[shared]))
        ++shared;
    std::string relative;
    // Each folder of the open book below the shared part costs one step up. The link is written
    // with backslashes whatever slashes the paths had.
    for (size_t i = shared; i < own.size(); ++i)
        relative += "..\\";
    for (size_t i = shared; i < their.size(); ++i)
        relative += their[i] + "\\";
    return "vorta://" + relative + name + "|" + std::to_string(page < 0 ? 0 : page);
}

// --- building the two pickers ----------------------------------------------------------

QWidget* TFCollega::BuildPagePicker()
{
    // One panel serves both the link tab and the copy tab. PageControl1Change and ShowBookPage
    // move it to the tab in front, so its widgets and selection are shared between the two.
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel_LI");
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* listPanel = new QWidget(panel);
    auto* left = new QVBoxLayout(listPanel);
    left->setContentsMargins(0, 0, 0, 0);
    LabelNuova = PickerLabel(listPanel, "LabelNuova",
                             QString::fromUtf8("...página copiada de la seleccionada de la lista de abajo"));
    left->addWidget(PickerLabel(listPanel, "LabelLI", QString::fromUtf8("...página seleccionada en la lista de abajo")));
    left->addWidget(LabelNuova);
    NXHListViewPag = new TNXHListView(listPanel);
    NXHListViewPag->setObjectName("NXHListViewPag");
    NXHListViewPag->SetObjects(0);
    left->addWidget(NXHListViewPag, 1);
    left->addWidget(PickerLabel(listPanel, nullptr, QString::fromUtf8("Buscar página:")));
    auto* search = new QHBoxLayout;
    Edit1 = new QLineEdit(listPanel);
    Edit1->setObjectName("Edit1");
    BCerca = DialogButton(listPanel, "BCerca", QStringLiteral("Buscar"));
    LabelNum = PickerLabel(listPanel, "LabelNum", QStringLiteral("(...)"));
    search->addWidget(Edit1);
    search->addWidget(BCerca);
    search->addWidget(LabelNum);
    AddViewStyleButtons(search, listPanel, NXHListViewPag);
    left->addLayout(search);
    columns->addWidget(listPanel, 1);

    auto* right = new QVBoxLayout;
    LabelSame = PickerLabel(panel, "LabelSame", QStringLiteral("Vista previa actualizada del editor"));
    LabelSame->setVisible(false);
    right->addWidget(LabelSame);
    // Two views share this place and PreviewPage shows one of them at a time: Preview for the page
    // as the book stores it, PreviewTmp for a copy of the page as the editor holds it.
    Preview = PickerPreview(panel, "Preview");
    PreviewTmp = PickerPreview(panel, "PreviewTmp");
    PreviewTmp->setVisible(false);
    right->addWidget(Preview, 1);
    right->addWidget(PreviewTmp, 1);
    auto* nav = new QHBoxLayout;
    Bback = DialogButton(panel, "Bback", QString::fromUtf8("Atrás"));
    Bcover = DialogButton(panel, "Bcover", QStringLiteral("Tapa"));
    Bsummary = DialogButton(panel, "Bsummary", QStringLiteral("Contenidos"));
    SpeedButton7 = DialogButton(panel, "SpeedButton7", QStringLiteral("Editor"));
    CBframes = new QCheckBox(QStringLiteral("frames"), panel);
    CBframes->setObjectName("CBframes");
    for (QWidget* w : std::initializer_list<QWidget*>{Bback, Bcover, Bsummary, SpeedButton7, CBframes})
        nav->addWidget(w);
    right->addLayout(nav);
    columns->addLayout(right, 2);

    // Without an open book the list and Preview stay unlinked. PreviewTmp does not depend on it,
    // since it works on the dialog's private scratch book.
    if (TNXHset* book = Book()) {
        NXHListViewPag->SetLinkedNXHset(book);
        Preview->SetLinkedNXHset(book);
    }
    PreviewTmp->SetLinkedNXHset(m_scratchBook.get());
    Edit1->installEventFilter(this);
    NXHListViewPag->installEventFilter(this);
    connect(NXHListViewPag, &QTreeWidget::itemClicked, this, [this] { NXHListViewPagClick(); });
    // A double click counts as OK. Qt has reported the first click by then, so the page is already
    // chosen and the state of the button belongs to it.
    connect(NXHListViewPag, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    connect(BCerca, &QPushButton::clicked, this, [this] { BCercaClick(); });
    // Text being typed no longer matches the selected page, so both buttons go off until a search
    // or a click decides again. The signal comes from typing and not from setText.
    connect(Edit1, &QLineEdit::textEdited, this, [this] {
        BOk->setEnabled(false);
        BokNotChange->setEnabled(false);
    });
    connect(Bback, &QPushButton::clicked, this, [this] { BIndietroClick(); });
    connect(Bcover, &QPushButton::clicked, this, [this] { BCoperClick(); });
    connect(Bsummary, &QPushButton::clicked, this, [this] { BsummClick(); });
    connect(SpeedButton7, &QPushButton::clicked, this, [this] { CurPageClick(); });
    connect(CBframes, &QCheckBox::clicked, this, [this] { CBframesClick(); });
    for (TInsiemeCornici* view : {Preview, PreviewTmp})
        view->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { PreviewDoLink(target); };
    // "Próxima diapositiva...": the live copy's menu acts as it pops up.
    for (TInsiemeCornici* view : {Preview, PreviewTmp}) {
        auto* menu = new QMenu(view);
        menu->setObjectName(view == Preview ? "PopPreview" : "PopPreviewTmp");
        QAction* next = menu->addAction(QString::fromUtf8("Próxima diapositiva..."));
        next->setObjectName(view == Preview ? "Prossimaslide1" : "Prossimaslide2");
        connect(next, &QAction::triggered, this, [this, view] { NextSlideClick(view); });
        if (view == PreviewTmp)
            connect(menu, &QMenu::aboutToShow, this, [this, view] { NextSlideClick(view); });
        view->SetPopup(TInsiemeCornici::PopupMenu, menu);
        // With this policy Qt sends a signal for a right click, and the handler below opens the
        // menu. The point arrives in the view's coordinates and is mapped, because popup takes a
        // screen position.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, menu,
                [menu, view](const QPoint& at) { menu->popup(view->mapToGlobal(at)); });
    }
    return panel;
}

void TFCollega::NextSlideClick(TInsiemeCornici* view)
{
    TNXHset* book = Book();
    if (!book)
        return;
    // The live copy stands for the open book's page it was made from.
    TNXHoggetto* shown = nullptr;
    if (view == PreviewTmp)
        shown = m_lastPreviewed >= 0 ? book->FindObjectById(m_lastPreviewed) : nullptr;
    else
        shown = Preview->GetMainPageObject();
    if (!shown || !shown->IsPage())
        return;
    // A negative value means that the page has no next slide. The id is also looked up, since the
    // page it names may be gone, freed or not a page at all, and then nothing happens.
    const int32_t next = shown->Rec().Get(RecPage::NextSlide);
    TNXHoggetto* page = next >= 0 ? book->FindObjectById(next) : nullptr;
    if (!page || !page->IsPage() || page->IsFree())
        return;
    // The live copy goes through PreviewPage, which decides afresh whether the next page is open
    // in the editor too. The plain preview can simply turn its page.
    if (view == PreviewTmp)
        PreviewPage(next);
    else
        Preview->SetMainPageNumber(page->Index());
}

QWidget* TFCollega::BuildOtherBookPicker()
{
    // Like the page picker, this panel is built once and moved between the link tab and the copy
    // tab. Its page list and its preview are both linked to m_bookAI, so loading another file
    // there changes what both work on.
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel_AI");
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* columns = new QHBoxLayout;
    auto* files = new QVBoxLayout;
    LabelNuovaI = PickerLabel(panel, "LabelNuovaI",
                              QString::fromUtf8("...página copiada de la seleccionada de la lista de abajo"));
    files->addWidget(LabelNuovaI);
    FileListAI = new TKoFileListView(panel);
    FileListAI->setObjectName("FileListAI");
    FileListAI->SetMask("*.nxh;");
    FileListAI->SetOptions({flSeeDir, flSeeFiles, flSeeReadOnly});
    FileListAI->SetFileSortType(fsType);
    files->addWidget(FileListAI, 1);
    files->addWidget(PickerLabel(panel, nullptr, QStringLiteral("Buscar hipertexto:")));
    auto* fileSearch = new QHBoxLayout;
    EditFileAI = new QLineEdit(panel);
    EditFileAI->setObjectName("EditFileAI");
    CercaFileAI = DialogButton(panel, "CercaFileAI", QStringLiteral("Buscar"));
    BFileGoBack = DialogButton(panel, "BFileGoBack", QStringLiteral("Directorio Previo"));
    BTrovaFile = DialogButton(panel, "BTrovaFile", QStringLiteral("..."), QStringLiteral("Buscar archivo..."));
    BTrovaFile->setEnabled(FindFileDialogAvailable());
    for (QWidget* w : std::initializer_list<QWidget*>{EditFileAI, CercaFileAI, BFileGoBack, BTrovaFile})
        fileSearch->addWidget(w);
    AddViewStyleButtons(fileSearch, panel, FileListAI);
    files->addLayout(fileSearch);
    columns->addLayout(files, 1);

    PanelPagineAI = new QWidget(panel);
    PanelPagineAI->setObjectName("PanelPagineAI");
    auto* pages = new QVBoxLayout(PanelPagineAI);
    pages->setContentsMargins(0, 0, 0, 0);
    NXHListViewAI = new TNXHListView(PanelPagineAI);
    NXHListViewAI->setObjectName("NXHListViewAI");
    NXHListViewAI->SetObjects(0);
    NXHListViewAI->SetLinkedNXHset(m_bookAI.get());
    pages->addWidget(NXHListViewAI, 1);
    pages->addWidget(PickerLabel(PanelPagineAI, nullptr, QString::fromUtf8("Buscar página por título:")));
    auto* pageSearch = new QHBoxLayout;
    EditAI = new QLineEdit(PanelPagineAI);
    EditAI->setObjectName("EditAI");
    BCercaAI = DialogButton(PanelPagineAI, "BCercaAI", QStringLiteral("Buscar"));
    pageSearch->addWidget(EditAI);
    pageSearch->addWidget(BCercaAI);
    AddViewStyleButtons(pageSearch, PanelPagineAI, NXHListViewAI);
    pages->addLayout(pageSearch);
    columns->addWidget(PanelPagineAI, 1);

    auto* previewColumn = new QVBoxLayout;
    PreviewAI = PickerPreview(panel, "PreviewAI");
    PreviewAI->SetLinkedNXHset(m_bookAI.get());
    previewColumn->addWidget(PreviewAI, 1);
    auto* nav = new QHBoxLayout;
    BindAI = DialogButton(panel, "BindAI", QString::fromUtf8("Atrás"));
    BCopAI = DialogButton(panel, "BCopAI", QStringLiteral("Tapa"));
    BSumAI = DialogButton(panel, "BSumAI", QStringLiteral("Contenidos"));
    for (QPushButton* b : {BindAI, BCopAI, BSumAI})
        nav->addWidget(b);
    previewColumn->addLayout(nav);
    columns->addLayout(previewColumn, 2);
    outer->addLayout(columns, 1);

    // The link stands in a panel of its own so that ShowBookPage can hide it together with its
    // label.
    PanelLinkAI = new QWidget(panel);
    PanelLinkAI->setObjectName("PanelLinkAI");
    auto* link = new QVBoxLayout(PanelLinkAI);
    link->setContentsMargins(0, 0, 0, 0);
    link->addWidget(PickerLabel(
        PanelLinkAI, nullptr,
        QString::fromUtf8("Enlace automático (mantiene la ruta relativa, funciona también en  el internet):")));
    ElinkAI = new QLineEdit(PanelLinkAI);
    ElinkAI->setObjectName("ElinkAI");
    link->addWidget(ElinkAI);
    outer->addWidget(PanelLinkAI);

    EditFileAI->installEventFilter(this);
    EditAI->installEventFilter(this);
    FileListAI->installEventFilter(this);
    NXHListViewAI->installEventFilter(this);
    connect(FileListAI, &QTreeWidget::itemClicked, this, [this] { FileListAIClick(); });
    // A change of folder can drop the chosen book, so everything that depends on it is worked out
    // again, except while the dialog closes. The argument -1 asks for no particular page.
    FileListAI->OnDirectoryChanged = [this] {
        if (!m_closing)
            OtherBookFileChanged(-1);
    };
    connect(CercaFileAI, &QPushButton::clicked, this, [this] { CercaFileAIClick(); });
    connect(BFileGoBack, &QPushButton::clicked, this, [this] { BFileGoBackClick(); });
    connect(BTrovaFile, &QPushButton::clicked, this, [this] { BTrovaFileClick(); });
    connect(NXHListViewAI, &QTreeWidget::itemClicked, this, [this] { NXHListViewAIClick(); });
    connect(NXHListViewAI, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BOk->isEnabled())
            BOkClick();
    });
    connect(BCercaAI, &QPushButton::clicked, this, [this] { BCercaAIClick(); });
    // OtherBookFileChanged fills this field with setText, which does not send textEdited. So just
    // the user's own typing reaches ElinkAIChange and marks the link as edited.
    connect(ElinkAI, &QLineEdit::textEdited, this, [this] { ElinkAIChange(); });
    connect(BindAI, &QPushButton::clicked, this, [this] {
        PreviewAI->ShowLastVisited();
        OtherBookFileChanged(-1);
    });
    connect(BCopAI, &QPushButton::clicked, this, [this] {
        PreviewAI->ShowCoverPage();
        OtherBookFileChanged(-1);
    });
    connect(BSumAI, &QPushButton::clicked, this, [this] {
        PreviewAI->ShowSummaryPage();
        OtherBookFileChanged(-1);
    });
    PreviewAI->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { PreviewAIDoLink(target); };
    return panel;
}

// --- the page picker ------------------------------------------------------------------

void TFCollega::SelectPageInList(int32_t id)
{
    // The list is filled on first need, and an id cannot be selected in a list that is still
    // empty.
    if (NXHListViewPag->topLevelItemCount() == 0)
        NXHListViewPag->Reload();
    NXHListViewPag->SelectObject(id);
}

void TFCollega::NXHListViewPagClick()
{
    const int32_t id = NXHListViewPag->SelectedObjectId();
    // A second click on the same page keeps the preview, which saves copying the editor's content
    // again. With no selection the stored id goes to -1, so the next click on a page shows it even
    // if it is the same one.
    if (id != m_lastPreviewed) {
        if (id < 0)
            m_lastPreviewed = -1;
        else
            PreviewPage(id);
    }
    UpdateOkState();
}

void TFCollega::BCercaClick()
{
    FindNextListItem(NXHListViewPag, Edit1->text());
    NXHListViewPagClick();
    // The focus moves to OK after a successful search, so the found page can be accepted from the
    // keyboard at once.
    if (BOk->isEnabled())
        BOk->setFocus();
}

void TFCollega::ClearScratch()
{
    // The view lets go of the page before its book is emptied. The page pointer belongs to that
    // book's content and would dangle if it were kept.
    PreviewTmp->ClearView();
    m_scratchBook->Clear();
    m_scratchPage = nullptr;
}

void TFCollega::PreviewPage(int32_t id)
{
    // The id is stored before anything can return, because NXHListViewPagClick and NextSlideClick
    // take it as the page last asked for.
    m_lastPreviewed = id;
    TNXHset* book = Book();
    if (!book)
        return;
    TNXHpage* shown = nullptr;
    // The id is compared with the stored page behind each page surface of the editor. A match
    // means that the editor may hold newer content than the book.
    if (m_editor)
        for (TNXHpage* surface : m_editor->GetPageList())
            if (surface && surface->StoredPage() && surface->StoredPage()->GetId() == id)
                shown = surface;
    // This shows the page from the book and drops any live copy. It serves pages that are not open
    // in the editor and is also the way back when making the copy fails.
    auto plain = [&] {
        LabelSame->setVisible(false);
        Preview->setVisible(true);
        PreviewTmp->setVisible(false);
        ClearScratch();
        // The id must be of the text page type and the page must still exist; otherwise Preview
        // keeps the page it had.
        if (IdType(id) == T(TOggettiHel::testoHtml) && book->FindObject(0, IdIndex(id)))
            Preview->SetMainPageNumber(IdIndex(id));
    };
    TNXHbox* box = shown ? shown->TextBox() : nullptr;
    if (!box) {
        plain();
        return;
    }
    // The page is open in the editor, maybe with unsaved changes: the
    // preview shows a copy of what the editor holds, made in a private
    // book that the author's book never sees.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Copying selects the whole text in the author's own editor box, so the selection is saved
    // first and put back at the end, whether the copy worked or not.
    TMemoryStream selectionState;
    box->SaveSelectionState(selectionState);
    try {
        LabelSame->setVisible(true);
        ClearScratch();
        m_scratchBook->NewBook();
        m_scratchBook->SetUndoDeep(0);
        m_scratchPage = m_scratchBook->NewObject(TOggettiHel::testoHtml);
        TMemoryStream content, background;
        box->SelectAll();
        box->WriteBackground(background);
        box->GetTextAttributes()->WriteSelection(content, kSelectionCopy);
        box->ClearSelection();
        // The view is linked to the scratch book before the page number is set, because the index
        // has a meaning just within the linked book.
        PreviewTmp->SetLinkedNXHset(m_scratchBook.get());
        PreviewTmp->SetMainPageNumber(m_scratchPage->Index());
        if (content.Size() > 0) {
            // The view must accept changes while the copy is inserted, so the read-only state is
            // lifted for that and set again right after.
            PreviewTmp->SetReadOnly(false);
            content.SetPosition(0);
            if (TNXHbox* target = PreviewTmp->GetMainTextBox()) {
                target->GetTextAttributes()->InsertSelection(content, "Copio pagina per corretta preview", true);
                background.SetPosition(0);
                target->ReadBackground(background);
                target->ClearSelection();
            }
            PreviewTmp->SetReadOnly(true);
        }
        // The views are swapped once the copy is complete, so the user does not see it being
        // filled.
        Preview->setVisible(false);
        PreviewTmp->setVisible(true);
    } catch (...) {
        plain();
    }
    selectionState.SetPosition(0);
    // This has a try of its own so that a failure to restore the selection cannot skip the line
    // that takes the wait cursor away.
    try {
        box->RestoreSelectionState(selectionState);
    } catch (...) {
    }
    QApplication::restoreOverrideCursor();
}

void TFCollega::BIndietroClick()
{
    // The preview goes back by its own history. The page it lands on is then passed to
    // PreviewPage, which shows the live copy if that page is open in the editor, and the list
    // follows. Selecting from code sends no itemClicked, so nothing runs twice.
    Preview->ShowLastVisited();
    if (TNXHoggetto* p = Preview->GetMainPageObject()) {
        PreviewPage(p->GetId());
        SelectPageInList(p->GetId());
    }
    UpdateOkState();
}

void TFCollega::BCoperClick()
{
    if (TNXHset* book = Book()) {
        const int32_t id = book->GetCoverPageId();
        // The page is selected in the list before the OK state is worked out below, because
        // UpdateOkState reads the selected id from the list and not from the preview.
        SelectPageInList(id);
        PreviewPage(id);
    }
    UpdateOkState();
}

void TFCollega::BsummClick()
{
    if (TNXHset* book = Book()) {
        const int32_t id = book->GetSummaryPageId();
        SelectPageInList(id);
        PreviewPage(id);
    }
    UpdateOkState();
}

void TFCollega::CurPageClick()
{
    // Both the editor and its main page can be missing; then the choice stays as it was.
    if (TNXHoggetto* p = m_editor ? m_editor->GetMainPageObject() : nullptr) {
        SelectPageInList(p->GetId());
        PreviewPage(p->GetId());
    }
    UpdateOkState();
}

void TFCollega::CBframesClick()
{
    // The choice is applied to the preview at once and stored as an option.
    Preview->SetShowNested(CBframes->isChecked());
    WriteOption("previewframes", CBframes->isChecked() ? "1" : "0");
}

void TFCollega::PreviewDoLink(TNXHoggetto* target)
{
    if (!target)
        return;
    // In mode 3 the dialog waits for an anchor, so a link to a page does not change the chosen
    // page. In the other modes list, preview and OK state follow the link.
    if (Mode != 3 && target->IsPage()) {
        SelectPageInList(target->GetId());
        PreviewPage(target->GetId());
        UpdateOkState();
    }
    TakeAnchor(target);
}

void TFCollega::TakeAnchor(TNXHoggetto* object)
{
    // Just a short object of subtype 14 can be an anchor; the other targets the previews pass in
    // are dropped here without a message.
    if (!object || object->Type() != T(TOggettiHel::shortObj) || object->Subtype() != 14)
        return;
    // The reference number in the marker's record becomes the anchor value. In mode 3 that value
    // decides about OK on the page picker, which is why the state is worked out again below.
    SetAnchorValue(object->Rec().Get(RecMarker::Reference));
    // The count starts from zero, so a second anchor picked while the timer is still running gets
    // its full time.
    m_blinkTicks = 0;
    setCursor(Qt::PointingHandCursor);
    m_blinkTimer->Start();
    UpdateOkState();
}

// --- the other-book picker -----------------------------------------------------------------

void TFCollega::FileListAIClick() { OtherBookFileChanged(-1); }

void TFCollega::CercaFileAIClick()
{
    SearchFileList(FileListAI, EditFileAI->text().toStdString());
    OtherBookFileChanged(-1);
}

// Nothing else is refreshed here, because that is the task of the OnDirectoryChanged handler set
// in BuildOtherBookPicker.
void TFCollega::BFileGoBackClick() { FileListAI->GoUp(); }

void TFCollega::BTrovaFileClick()
{
    // A book found anywhere: the browser goes to its folder and selects it.
    const std::string found = FindFileWithDialog(this, 0);
    if (found.empty())
        return;
    EditFileAI->setText(QString::fromStdString(found));
    CercaFileAIClick();
}

void TFCollega::NXHListViewAIClick()
{
    const int32_t id = NXHListViewAI->SelectedObjectId();
    // The list can hold other objects than text pages; selecting one of those leaves the preview
    // as it is.
    if (id >= 0 && IdType(id) == T(TOggettiHel::testoHtml))
        PreviewAI->SetMainPageNumber(IdIndex(id));
    // The book is already loaded, so -1 does not jump back to the cover. The call rebuilds the
    // link for the newly selected page and sets the OK buttons.
    OtherBookFileChanged(-1);
}

void TFCollega::BCercaAIClick()
{
    FindNextListItem(NXHListViewAI, EditAI->text());
    NXHListViewAIClick();
}

void TFCollega::ElinkAIChange()
{
    // A link typed by hand may be accepted even without a loaded book or a selected page. The flag
    // carries this into the next run of OtherBookFileChanged, which uses it once and resets it.
    m_linkEdited = true;
    BOk->setEnabled(true);
    BokNotChange->setEnabled(true);
}

void TFCollega::PreviewAIDoLink(TNXHoggetto* target)
{
    if (!target)
        return;
    if (Mode != 3 && target->IsPage()) {
        NXHListViewAI->SelectObject(target->GetId());
        OtherBookFileChanged(-1);
    }
    TakeAnchor(target);
}

void TFCollega::OtherBookFileChanged(int32_t page)
{
    QTreeWidgetItem* item = FileListAI->currentItem();
    std::string file;
    if (item && item->isSelected())
        file = FileListAI->GetItemPath(item);
    TNXHset* book = Book();
    if (!file.empty())
        EditFileAI->setText(QString::fromStdString(file));
    const std::string own = book ? book->NXHFileName() : std::string();
    // The open book is refused as "another" book, first by name without regard to the case of A to
    // Z, then through SameFile. So "/a/Own.nxh" does not pass while "/a/own.nxh" is open.
    const bool usable = !file.empty() && IsBookFile(file) && PickerLower(file) != PickerLower(own) &&
                        !SameFile(file, own);
    if (usable) {
        // The file is read when it differs from the loaded one. This lets page clicks and the
        // navigation buttons call this method freely without losing the selected page.
        if (file != m_loadedAI) {
            PreviewAI->ClearView();
            // The name is emptied before loading, so a failed load leaves it empty and the page
            // panel below stays disabled.
            m_loadedAI.clear();
            if (m_bookAI->SetNXHFileName(file)) {
                m_loadedAI = file;
                NXHListViewAI->Reload();
                // The cover is chosen for a newly loaded book when the caller asked for no page. A
                // requested page is handled below, for a book that was loaded before as well.
                if (page == -1) {
                    const int32_t cover = m_bookAI->GetCoverPageId();
                    PreviewAI->ShowCoverPage();
                    NXHListViewAI->SelectObject(cover);
                }
            }
        }
        if (page >= 0 && !m_loadedAI.empty()) {
            NXHListViewAI->SelectObject(page);
            // The list may select any object, but the preview takes just a text page that exists
            // in the loaded book.
            if (IdType(page) == T(TOggettiHel::testoHtml) && m_bookAI->FindObject(0, IdIndex(page)))
                PreviewAI->SetMainPageNumber(IdIndex(page));
        }
        // This comes after the page is selected, because the link is built from the loaded file
        // and the selected id. It replaces what stood in the field.
        ElinkAI->setText(BookQs(book, BuildBookLink()));
    } else {
        PreviewAI->ClearView();
        m_bookAI->Clear();
        m_loadedAI.clear();
        NXHListViewAI->clear();
    }
    // A usable file can still fail to load, so the test is made after the attempt and includes the
    // loaded name.
    const bool loaded = usable && !m_loadedAI.empty();
    PanelPagineAI->setEnabled(loaded);
    const bool ok = (loaded && NXHListViewAI->SelectedObjectId() >= 0) || m_linkEdited;
    BOk->setEnabled(ok);
    BokNotChange->setEnabled(ok);
    // The edit counts for one pass, so the next choice of file or page is judged by the list
    // again.
    m_linkEdited = false;
}

std::string TFCollega::BuildBookLink() const
{
    TNXHset* book = Book();
    const int32_t page = NXHListViewAI->SelectedObjectId();
    // The leading :: is needed because the member function hides the free function of the same
    // name. With no page selected the link points to page 0.
    return ::BuildBookLink(book ? book->NXHFileName() : std::string(), m_loadedAI, page < 0 ? 0 : page);
}

void TFCollega::ShowBookPage(const std::string& file, int32_t page, bool copyRequest)
{
    TNXHset* book = Book();
    // Just the exact name of the open book leads to the page picker. Any other name, or no open
    // book at all, leads to the other-book picker.
    if (!book || file != book->NXHFileName()) {
        PanelLinkAI->setVisible(false);
        QTabWidget* tabs = PageControl1;
        tabs->setTabText(tabs->indexOf(TSaltroIpertesto), QString::fromUtf8("        Página de otro hipertexto"));
        tabs->setTabText(tabs->indexOf(TSaltroIpertestoC),
                         QString::fromUtf8("        Nueva página copiando otro hipertexto"));
        QWidget* tab = copyRequest ? TSaltroIpertestoC : TSaltroIpertesto;
        ActivateTab(tab);
        // The full path is shown: the book opened is the one named.
        EditFileAI->setText(QString::fromStdString(file));
        const std::string folder = PickerFolderOf(file);
        // The folder is set when it differs from the one shown, which avoids reading the same
        // folder again.
        if (!folder.empty() && folder != FileListAI->Directory())
            FileListAI->SetDirectory(folder);
        // The old choice is dropped first. If the name is not found in the list, nothing is
        // selected, and OtherBookFileChanged treats that as no book instead of using the file
        // chosen before.
        FileListAI->clearSelection();
        FileListAI->setCurrentItem(nullptr);
        // The list already shows the folder, so the bare name is searched: "/a/b/x.nxh" becomes
        // "x.nxh".
        FindNextListItem(FileListAI, QString::fromStdString(file.substr(file.find_last_of('/') + 1)));
        // This reads the file from the list's selection, so it has to follow the search. The page
        // is passed on so that the named page opens and not the cover.
        OtherBookFileChanged(page);
        return;
    }
    QWidget* tab = copyRequest ? TSlinkInternoC : TSlinkInterno;
    ActivateTab(tab);
    MovePanel(Panel_LI, tab);
    SelectPageInList(page);
    PreviewPage(page);
    UpdateOkState();
}

void TFCollega::PageControl1Change()
{
    if (m_closing)
        return;
    QWidget* tab = PageControl1->currentWidget();
    CBsfondo->setEnabled(true);
    // Both buttons start disabled, and the branch of the tab in front decides whether they come
    // on.
    BOk->setEnabled(false);
    BokNotChange->setEnabled(false);
    if (tab == TSlinkInterno || tab == TSlinkInternoC) {
        LabelNuova->setVisible(tab == TSlinkInternoC);
        MovePanel(Panel_LI, tab);
        if (NXHListViewPag->topLevelItemCount() == 0)
            NXHListViewPag->Reload();
        Edit1->setFocus();
        UpdateOkState();
    } else if (tab == TSaltroIpertesto || tab == TSaltroIpertestoC) {
        LabelNuovaI->setVisible(tab == TSaltroIpertestoC);
        MovePanel(Panel_AI, tab);
        // The remembered folder is used on the first visit. Later visits do not go back to it, so
        // a folder the user has browsed to is not overridden by the option.
        if (!m_visitedAI) {
            m_visitedAI = true;
            const std::string folder = ReadOption("LinkFromAI");
            if (!folder.empty())
                FileListAI->SetDirectory(folder);
        }
        EditFileAI->setFocus();
        TNXHset* book = Book();
        if (tab == TSaltroIpertesto && book) {
            // A relative link needs the folder of the open book, which an unsaved book does not
            // have. If the user agrees to save, the dialog is cancelled and the method returns at
            // once, before it touches the tab again.
            if (PickerUntitled(book->NXHFileName())) {
                if (AskYesNo("Para establecer las referencias correctas debe guardar el hipertexto.") == idYes) {
                    DialogHost().FileSaveAs();
                    BAnnullaClick();
                    return;
                }
            } else {
                // For a link the browser goes to the folder of the open book on each visit; the
                // copy tab needs no relative path and keeps its own folder.
                const std::string folder = PickerFolderOf(book->NXHFileName());
                if (folder != FileListAI->Directory())
                    FileListAI->SetDirectory(folder);
            }
        }
        OtherBookFileChanged(-1);
    } else if (tab == TSinternet) {
        if (NXHListViewInt->topLevelItemCount() == 0)
            ReloadInternet();
        UpdateOkState();
        // An empty list has nothing to choose from, so the action for adding a link starts at
        // once, unless PreferredTab is 3.
        if (PreferredTab != 3 && NXHListViewInt->topLevelItemCount() == 0)
            BaggiungiInternetLinkClick();
        else
            NXHListViewInt->setFocus();
    } else if (tab == TSzip) {
        if (!m_visitedDisk) {
            m_visitedDisk = true;
            const std::string folder = ReadOption("LinkFromDisk");
            if (!folder.empty())
                KoFileListViewZip->SetDirectory(folder);
        }
        if (NXHListViewZip->topLevelItemCount() == 0)
            ReloadCollection();
        ChooseZipSubTab();
        UpdateOkState();
    } else if (tab == TSmodelli) {
        // The templates are looked for beside the program first and, when that folder does not
        // exist, under the folder UpThreeFolders gives. The slash is added because
        // applicationDirPath returns none at its end.
        const std::string program = QCoreApplication::applicationDirPath().toStdString() + "/";
        std::string folder = program + "Templates/";
        if (!QFileInfo(QString::fromStdString(folder)).isDir())
            folder = UpThreeFolders(program) + "Templates/";
        if (folder != ModelliList->Directory())
            ModelliList->SetDirectory(folder);
        TemplateChanged();
        EditMod->setFocus();
        UpdateOkState();
    } else if (tab == TShtml) {
        if (!m_visitedHtml) {
            m_visitedHtml = true;
            const std::string folder = ReadOption("LinkFromH");
            if (!folder.empty())
                HtmlFiles->SetDirectory(folder);
        }
        // HtmlFileChanged ends with UpdateOkState, so this branch does not call it again.
        HtmlFileChanged();
        EditHtml->setFocus();
    } else if (tab == TSvuota) {
        // A blank page needs no choice, so OK is on at once, and there is no source whose
        // background could be copied.
        BOk->setEnabled(true);
        BokNotChange->setEnabled(true);
        CBsfondo->setEnabled(false);
    }
    // The second button belongs to modes 0 and 1 on the tab for linking within the book; elsewhere
    // it is hidden, although its enabled state is still kept equal to that of OK.
    BokNotChange->setVisible((Mode == 0 || Mode == 1) && tab == TSlinkInterno);
}

void TFCollega::UpdateOkState()
{
    if (m_okFirstCall) {
        m_okFirstCall = false;
        PageControl1->update();
    }
    QWidget* tab = PageControl1->currentWidget();
    bool ok = false;
    if (tab == TSlinkInterno || tab == TSlinkInternoC) {
        // In mode 3 the result is an anchor, so a selected page is not enough; in the other modes
        // the selected page decides.
        if (Mode == 3)
            ok = AnchorValue() >= 0;
        else
            ok = NXHListViewPag->SelectedObjectId() >= 0;
        // With no page selected the preview is emptied, so it does not show a page that OK would
        // not take.
        if (Mode != 3 && !ok)
            Preview->ClearView();
    } else if (tab == TSaltroIpertesto || tab == TSaltroIpertestoC) {
        ok = NXHListViewAI->SelectedObjectId() >= 0;
    } else if (tab == TSinternet) {
        ok = NXHListViewInt->SelectedObject() != nullptr;
    } else if (tab == TSzip) {
        ok = ZipOk();
    } else if (tab == TShtml) {
        // As in PagesSelectedPath, the item must be both current and selected. Without the preview
        // box a chosen entry is enough, because AcceptNewPage converts it later; with the box
        // ticked a page must actually be showing.
        const bool selected = HtmlFiles->currentItem() && HtmlFiles->currentItem()->isSelected() &&
                              !HtmlFiles->GetItemPath(HtmlFiles->currentItem()).empty();
        ok = selected && (!CBpreview->isChecked() || PreviewHtml->MainPageNumber() >= 0);
    } else if (tab == TSmodelli) {
        // Both are needed: the template must have loaded, and the view must show one of its pages,
        // since that page is what AcceptNewPage copies.
        ok = !m_loadedMod.empty() && PreviewMod->MainPageNumber() >= 0;
    } else if (tab == TSvuota) {
        ok = true;
    }
    BOk->setEnabled(ok);
    BokNotChange->setEnabled(ok);
}
