// The tabs of the link target dialog that make page content: a blank page,
// a template's page, a copy of a page of this or another book, a page
// imported from an HTML file.
#include "dialogs/u3CollegaF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The preview is read-only and takes no focus, so the keyboard stays with the list and search
// field beside it. It gets a plain pointer to a book that the dialog holds, so the book must exist
// before the tab is built.
TInsiemeCornici* PagesPreview(QWidget* parent, const char* name, TNXHset* book)
{
    auto* v = new TInsiemeCornici(parent);
    v->setObjectName(name);
    v->SetReadOnly(true);
    v->setFocusPolicy(Qt::NoFocus);
    v->SetNoAutoFocus(true);
    v->SetLinkedNXHset(book);
    return v;
}

// In a Qt tree the current item and the selected item are separate things, so both are tested. An
// empty string means that nothing is chosen, and the callers rely on that.
std::string PagesSelectedPath(TKoFileListView* list)
{
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->GetItemPath(item) : std::string();
}

// Copies what a preview shows: its main box's text and background.
bool PagesCopyPreview(TInsiemeCornici* view, TMemoryStream& content, TMemoryStream& background)
{
    // A negative page number means the view shows no page. The view itself is null when
    // AcceptNewPage runs on a tab that offers no page to copy.
    if (!view || view->MainPageNumber() < 0)
        return false;
    TNXHbox* box = view->GetMainTextBox();
    if (!box)
        return false;
    // WriteSelection copies what is selected, so the whole box is selected first and the mark is
    // taken off again afterwards. Both streams are left at their end, and the caller has to rewind
    // them before reading.
    box->SelectAll();
    box->WriteBackground(background);
    box->GetTextAttributes()->WriteSelection(content, kSelectionCopy);
    box->ClearSelection();
    return true;
}

} // namespace

// The panel becomes a child of the TSmodelli tab. TemplateChanged and UpdateOkState use the
// widgets made here without null checks, so the tab must be built before either of them deals with
// templates.
QWidget* TFCollega::BuildTemplateTab()
{
    auto* panel = new QWidget(TSmodelli);
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    ModelliList = new TKoFileListView(panel);
    ModelliList->setObjectName("ModelliList");
    ModelliList->SetMask("*.nxh;");
    ModelliList->SetOptions({flSeeFiles, flSeeReadOnly});
    left->addWidget(ModelliList, 1);
    left->addWidget(new QLabel(QString::fromUtf8("Buscar patrón:"), panel));
    auto* search = new QHBoxLayout;
    EditMod = new QLineEdit(panel);
    EditMod->setObjectName("EditMod");
    CercaMod = DialogButton(panel, "CercaMod", QStringLiteral("Buscar"));
    QPushButton* reload = DialogButton(panel, "ToolbarButton971", QStringLiteral("Recargar"));
    search->addWidget(EditMod);
    search->addWidget(CercaMod);
    search->addWidget(reload);
    AddViewStyleButtons(search, panel, ModelliList);
    left->addLayout(search);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    PreviewMod = PagesPreview(panel, "PreviewMod", m_bookMod.get());
    right->addWidget(PreviewMod, 1);
    QPushButton* back = DialogButton(panel, "BBackn", QString::fromUtf8("Atrás"));
    right->addWidget(back);
    columns->addLayout(right, 2);

    EditMod->installEventFilter(this);
    ModelliList->installEventFilter(this);
    connect(ModelliList, &QTreeWidget::itemClicked, this, [this] { TemplateChanged(); });
    connect(CercaMod, &QPushButton::clicked, this, [this] { CercaModClick(); });
    connect(reload, &QPushButton::clicked, this, [this] {
        // A reload can lose the selection. TemplateChanged then picks the first entry when none is
        // current and brings preview and OK state into line with the list.
        ModelliList->Reload();
        TemplateChanged();
    });
    connect(back, &QPushButton::clicked, this, [this] { PreviewMod->ShowLastVisited(); });
    // A link clicked in the preview goes to TakeAnchor, which ignores everything but one kind of
    // marker object. Page links therefore leave the choice of template alone.
    PreviewMod->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) { TakeAnchor(target); };
    return panel;
}

QWidget* TFCollega::BuildHtmlTab()
{
    auto* panel = new QWidget(TShtml);
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    HtmlFiles = new TKoFileListView(panel);
    HtmlFiles->setObjectName("HtmlFiles");
    HtmlFiles->SetMask("*.htm;*.html;");
    HtmlFiles->SetOptions({flSeeDir, flSeeFiles, flSeeReadOnly});
    left->addWidget(HtmlFiles, 1);
    left->addWidget(new QLabel(QStringLiteral("Buscar archivo:"), panel));
    auto* search = new QHBoxLayout;
    EditHtml = new QLineEdit(panel);
    EditHtml->setObjectName("EditHtml");
    CercaHtml = DialogButton(panel, "CercaHtml", QStringLiteral("Buscar"));
    QPushButton* up = DialogButton(panel, "BBackHtml", QStringLiteral("Directorio Previo"));
    BTrovaHtml = DialogButton(panel, "BTrovaHtml", QStringLiteral("..."), QStringLiteral("Buscar archivo:"));
    BTrovaHtml->setEnabled(FindFileDialogAvailable());
    search->addWidget(EditHtml);
    search->addWidget(CercaHtml);
    search->addWidget(up);
    search->addWidget(BTrovaHtml);
    AddViewStyleButtons(search, panel, HtmlFiles);
    left->addLayout(search);
    CBpreview = new QCheckBox(QStringLiteral("Vista Previa"), panel);
    CBpreview->setObjectName("CBpreview");
    CBfast = new QCheckBox(QString::fromUtf8("(rápido)"), panel);
    CBfast->setObjectName("CBfast");
    auto* checks = new QHBoxLayout;
    checks->addWidget(CBpreview);
    checks->addWidget(CBfast);
    left->addLayout(checks);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    LabelHtml = new QLabel(panel);
    LabelHtml->setObjectName("LabelHtml");
    LabelHtml->setWordWrap(true);
    // Label and button stay hidden until HtmlFileChanged finds a marker that names the book the
    // HTML page came from.
    LabelHtml->setVisible(false);
    BHyp = DialogButton(panel, "BHyp", QStringLiteral("Del hipertexto..."));
    BHyp->setVisible(false);
    right->addWidget(LabelHtml);
    right->addWidget(BHyp);
    PreviewHtml = PagesPreview(panel, "PreviewHtml", m_bookHtml.get());
    right->addWidget(PreviewHtml, 1);
    columns->addLayout(right, 2);

    EditHtml->installEventFilter(this);
    HtmlFiles->installEventFilter(this);
    connect(HtmlFiles, &QTreeWidget::itemClicked, this, [this] { HtmlFileChanged(); });
    // The folder can also change while the dialog closes or while another tab is in front. Such
    // changes are skipped, because PageControl1Change calls HtmlFileChanged itself when this tab
    // is opened.
    HtmlFiles->OnDirectoryChanged = [this] {
        if (!m_closing && PageControl1->currentWidget() == TShtml)
            HtmlFileChanged();
    };
    connect(CercaHtml, &QPushButton::clicked, this, [this] { CercaHtmlClick(); });
    connect(BTrovaHtml, &QPushButton::clicked, this, [this] { BTrovaHtmlClick(); });
    connect(up, &QPushButton::clicked, this, [this] { HtmlFiles->GoUp(); });
    connect(CBpreview, &QCheckBox::clicked, this, [this] { HtmlFileChanged(); });
    connect(BHyp, &QPushButton::clicked, this, [this] { BHypClick(); });
    return panel;
}

// --- templates ----------------------------------------------------------------------------

void TFCollega::TemplateChanged()
{
    // With no current item the first template is taken, so the tab opens with something to show.
    // It is marked selected as well, because PagesSelectedPath ignores an item that is merely
    // current.
    if (!ModelliList->currentItem() && ModelliList->topLevelItemCount() > 0) {
        ModelliList->setCurrentItem(ModelliList->topLevelItem(0));
        ModelliList->topLevelItem(0)->setSelected(true);
    }
    const std::string path = PagesSelectedPath(ModelliList);
    // When nothing is selected, the search text the user typed is left as it is.
    if (!path.empty())
        EditMod->setText(QString::fromStdString(path));
    const QFileInfo info(QString::fromStdString(path));
    // The suffix is compared in capitals, so "page.nxh" and "PAGE.NXH" both count as templates,
    // while a folder fails isFile().
    const bool usable = !path.empty() && info.isFile() && info.suffix().toUpper() == QLatin1String("NXH");
    // There are three cases: an unusable choice empties the preview, a new path is loaded, and the
    // path already loaded changes nothing, so a page reached through the preview stays in view.
    if (!usable) {
        // The view is cleared before its book is emptied, so that it does not go on showing
        // objects the book no longer holds. The same order is kept wherever a preview book is
        // cleared.
        PreviewMod->ClearView();
        m_bookMod->Clear();
        m_loadedMod.clear();
    } else if (path != m_loadedMod) {
        PreviewMod->ClearView();
        // The name is dropped before loading and set again on success. After a failed load it is
        // empty, so UpdateOkState keeps OK off and the next click on the same file tries again.
        m_loadedMod.clear();
        if (m_bookMod->SetNXHFileName(path)) {
            m_loadedMod = path;
            PreviewMod->ShowCoverPage();
        }
    }
    UpdateOkState();
}

void TFCollega::CercaModClick()
{
    FindNextListItem(ModelliList, EditMod->text());
    TemplateChanged();
}

// --- HTML pages -------------------------------------------------------------------------------

void TFCollega::HtmlFileChanged()
{
    // With nothing selected, the marker, label and preview stay as they were and just the OK state
    // is worked out again.
    const std::string file = PagesSelectedPath(HtmlFiles);
    if (!file.empty()) {
        int32_t page = -1;
        std::string book;
        // The old marker is forgotten first, or a file without one would inherit the book and page
        // of the file before it. BHypClick reads both values later.
        m_htmlSourceBook.clear();
        m_htmlSourcePage = -1;
        if (TNXHtoHtml::ReadPageMarker(file, page, book) && !book.empty()) {
            m_htmlSourceBook = book;
            m_htmlSourcePage = page;
        }
        const bool named = !m_htmlSourceBook.empty();
        if (named)
            LabelHtml->setText(QString::fromUtf8("Esta página HTML viene del hipertexto ") + QChar('"') +
                               QString::fromStdString(m_htmlSourceBook) + QChar('"') + QChar(' ') +
                               QString::fromUtf8("Tomescribe sugiere que copie la página directamente del "
                                                 "hipertexto. Oprima \"Del Hipertexto\"."));
        LabelHtml->setVisible(named);
        BHyp->setVisible(named);
        // The list shows folders too, and a selected folder has a path but is not a file, so it
        // leaves the preview untouched.
        if (QFileInfo(QString::fromStdString(file)).isFile()) {
            PreviewHtml->ClearView();
            m_bookHtml->Clear();
            m_bookHtml->NewBook();
            // Without the preview box the private book stays empty here, and the conversion is put
            // off until AcceptNewPage.
            if (CBpreview->isChecked()) {
                TNXHtoHtml converter;
                converter.SetLinkedNXHset(m_bookHtml.get());
                converter.ImpPreview = CBfast->isChecked();
                try {
                    // A negative id means that no page was made, and the view then stays cleared.
                    // A valid id is turned into an index, which is what SetMainPageNumber takes.
                    const int32_t id = converter.ImportFiles({file}, false);
                    if (id >= 0)
                        PreviewHtml->SetMainPageNumber(IdIndex(id));
                } catch (const std::exception& e) {
                    // The error is shown and goes no further, so the OK state below is still
                    // brought up to date.
                    ShowError(e.what());
                }
            }
        }
    }
    UpdateOkState();
}

void TFCollega::CercaHtmlClick()
{
    SearchFileList(HtmlFiles, EditHtml->text().toStdString());
    HtmlFileChanged();
}

void TFCollega::BTrovaHtmlClick()
{
    const std::string found = FindFileWithDialog(this, 3);
    if (found.empty())
        return;
    // A file found through the dialog takes the same way as a typed name: search the list, then
    // act on what it selected.
    EditHtml->setText(QString::fromStdString(found));
    CercaHtmlClick();
}

void TFCollega::BHypClick()
{
    // A page marker names the book by its file name: it is looked for
    // beside the HTML page, then beside the open book. The other-book
    // picker opens it only when it is an existing book file.
    std::string source = m_htmlSourceBook;
    // A marker that holds a slash is used as it stands; just a bare file name is looked for in the
    // two folders.
    if (source.find('/') == std::string::npos) {
        const std::string page = PagesSelectedPath(HtmlFiles);
        TNXHset* book = Book();
        // For the page "/a/b/p.html" and the source "x.nxh" the first try is "/a/b/x.nxh". A path
        // without a slash gives an empty folder, since npos + 1 is 0, and that folder is skipped.
        for (const std::string& folder :
             {page.substr(0, page.find_last_of('/') + 1),
              book ? book->NXHFileName().substr(0, book->NXHFileName().find_last_of('/') + 1) : std::string()})
            if (!folder.empty() && QFileInfo::exists(QString::fromStdString(folder + source))) {
                source = folder + source;
                break;
            }
    }
    // A book that is not there may be looked for; cancelled, the name stays,
    // beside the page (never a book of that name elsewhere).
    if (!QFileInfo(QString::fromStdString(source)).isFile()) {
        if (source.find('/') == std::string::npos) {
            const std::string page = PagesSelectedPath(HtmlFiles);
            source = page.substr(0, page.find_last_of('/') + 1) + source;
        }
        const std::string name = source.substr(source.find_last_of('/') + 1);
        const std::string found =
            FindFileWithDialog(this, 0, QStringLiteral("No se encontró el archivo. Busque el archivo:"), name);
        if (!found.empty())
            source = found;
    }
    // The last argument asks for the copy tabs, so the user ends up copying the original page and
    // not linking to it.
    ShowBookPage(source, m_htmlSourcePage, true);
}

// --- making the page ------------------------------------------------------------------------

TNXHoggetto* TFCollega::CreateBlankPage()
{
    TNXHset* book = Book();
    if (!book)
        return nullptr;
    TNXHoggetto* page = book->NewObject(TOggettiHel::testoHtml);
    if (!page)
        return nullptr;
    // The link is made while the editor still shows the page it had. After the next step the
    // editor's main page is the new one, so the order matters.
    DoLink(page);
    if (m_editor)
        m_editor->SetMainPageNumber(page->Index());
    return page;
}

// True means the choice was carried out, false keeps the dialog open. In modes 10 and 11 no page
// is made and the content goes into a box of the page already in the editor; in the other modes a
// new linked page receives it.
bool TFCollega::AcceptNewPage(int jump)
{
    (void)jump;
    QWidget* tab = PageControl1->currentWidget();
    const bool paste = Mode == 10 || Mode == 11;
    if (tab == TSvuota) {
        if (!paste)
            CreateBlankPage();
        return true;
    }
    TMemoryStream content, background;
    TInsiemeCornici* source = nullptr;
    if (tab == TSlinkInternoC)
        source = PreviewTmp->isVisible() ? PreviewTmp : Preview;
    else if (tab == TSaltroIpertestoC)
        source = PreviewAI;
    else if (tab == TSmodelli)
        source = PreviewMod;
    else if (tab == TShtml) {
        const std::string file = PagesSelectedPath(HtmlFiles);
        if (file.empty())
            return false;
        // Without a preview nothing has been converted yet, and a fast preview was made with
        // ImpPreview set. Both need a new import here with ImpPreview off; otherwise the page in
        // the preview is used.
        if (!CBpreview->isChecked() || CBfast->isChecked()) {
            // The notice appears once: the option is stored right after it and suppresses it from
            // then on.
            if (ReadOption("impHTML") != "1") {
                ShowInfo("Este program no se dise\xC3\xB1o para la importaci\xC3\xB3n perfect de HTML. Podr\xC3\xAD"
                         "a obtener mejores resultados con \"Copiar & Pegar\" del navegador.");
                WriteOption("impHTML", "1");
            }
            PreviewHtml->ClearView();
            m_bookHtml->Clear();
            m_bookHtml->NewBook();
            TNXHtoHtml converter;
            converter.SetLinkedNXHset(m_bookHtml.get());
            converter.ImpPreview = false;
            const int32_t id = converter.ImportFiles({file}, false);
            // When the import gives no page the view stays cleared, and PagesCopyPreview below
            // returns false.
            if (id >= 0)
                PreviewHtml->SetMainPageNumber(IdIndex(id));
        }
        source = PreviewHtml;
    }
    if (!PagesCopyPreview(source, content, background))
        return false; // nothing shown, nothing to copy: the dialog stays
    content.SetPosition(0);
    background.SetPosition(0);
    // This comes after the copying, so a failed copy leaves no empty page behind in the book.
    // CreateBlankPage also turns the editor to the new page, which is where the insertion below
    // then lands.
    if (!paste)
        CreateBlankPage();
    // An empty copy leaves the target as it is, and its background is not carried over either.
    if (content.Size() > 0 && m_editor) {
        TNXHbox* box = m_editor->GetActiveTextBox();
        if (!box)
            box = m_editor->GetMainTextBox();
        if (box) {
            box->GetTextAttributes()->InsertSelection(content, "Copio pagina da preesistente", true);
            // A new page takes the background of its source in any case; in the paste modes the
            // user decides with the check box.
            if (!paste || CBsfondo->isChecked())
                box->ReadBackground(background);
            if (!paste)
                box->FocusAtStart();
        }
    }
    return true;
}
