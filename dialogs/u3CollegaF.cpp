/*
 * Lets the author pick a link target, or the source of a new page, on a set of tabs and hands the
 * choice to the caller. Showing the dialog runs FormShow, which lays out the tabs for Mode; a
 * timer then runs SelectInitialTarget to point the lists at the target set beforehand. Ok goes
 * through Accept, which fills ResultObject, reports it through DoLink and ends in done; done runs
 * Close before the base class ends the dialog. Both Close and the destructor clear the previews
 * before the private books go. m_closing silences the tab handler while the form is set up or
 * closed.
 */
#include "dialogs/u3CollegaF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/uTreeCaption.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogHost.h"
#include "dialogs/uDialogText.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uAImage.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

namespace {

// The page always gets a QVBoxLayout: BuildForm casts a tab's layout back to that type, and
// MovePanel and the tab builders add their widgets to it.
QWidget* CollegaTab(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    // Eight blanks leave room for the tab's icon.
    tabs->addTab(page, QStringLiteral("        ") + caption);
    return page;
}

// Puts back the same eight blanks as CollegaTab, so that a caption changed by FormShow still
// clears the icon. The page must already be a tab of `tabs`.
void CollegaSetCaption(QTabWidget* tabs, QWidget* page, const QString& caption)
{
    tabs->setTabText(tabs->indexOf(page), QStringLiteral("        ") + caption);
}

} // namespace

TFCollega::TFCollega(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    InstallHelpKey(this);
    // These books belong to the dialog and are separate from the one Book() returns. They live as
    // long as the dialog; Close only empties them, so the dialog can be shown again.
    m_bookAI = std::make_unique<TNXHset>();
    m_bookMod = std::make_unique<TNXHset>();
    m_bookHtml = std::make_unique<TNXHset>();
    m_scratchBook = std::make_unique<TNXHset>();
    for (TNXHset* b : {m_bookAI.get(), m_bookMod.get()})
        b->SetUndoDeep(10);
    m_bookHtml->SetUndoDeep(0);
    m_scratchBook->SetUndoDeep(0);
    OwnPalette = PaletteScreen();
    BuildForm();
    new TFormPlacement(this, "TFCollega");
    // Only created here; FormShow starts it on each show and Close stops it, so the initial
    // selection runs against a form that is already laid out.
    m_startTimer = std::make_unique<TFrontTimer>(*this, 600, [this] { SelectInitialTarget(); });
    m_hintTimer = std::make_unique<TOwnedTimer>(900, [this] {
        m_hintTimer->Stop();
        setToolTip(QString());
        LabelLAb->clear();
    });
    // Without tracking, Qt sends mouse moves only while a button is held, and eventFilter would
    // see no plain hovering over the tabs.
    PageControl1->tabBar()->setMouseTracking(true);
    PageControl1->tabBar()->installEventFilter(this);
    // Tick 1 colours the anchor field, tick 2 restores it, and tick 3 stops the timer and removes
    // both the colour and the dialog's cursor. The count is not reset here: a restart with
    // m_blinkTicks still at 3 would stop on its first tick, so it has to be zeroed before the
    // timer starts.
    m_blinkTimer = std::make_unique<TOwnedTimer>(200, [this] {
        const bool odd = ++m_blinkTicks % 2 == 1;
        EditAncor->setStyleSheet(odd ? QStringLiteral("background-color: palette(button);") : QString());
        if (m_blinkTicks >= 3) {
            m_blinkTimer->Stop();
            EditAncor->setStyleSheet(QString());
            unsetCursor();
        }
    });
}

// Repaints the previews only when this window becomes the active one and the program uses its own
// palette; losing activation also sends ActivationChange, which the isActiveWindow test filters
// out.
void TFCollega::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && OwnPalette)
        for (TInsiemeCornici* view : {Preview, PreviewTmp, PreviewAI, PreviewMod})
            view->InvalidatePages();
}

// Index -1 means the mouse is over no tab, and the last hint then stays until its timer clears it.
// Trimming removes the blanks kept for the icon: "        Del patrón" gives the tooltip "Del
// patrón" and the label "(Del patrón)".
void TFCollega::PageControl1TabTrack(int index)
{
    if (index < 0)
        return;
    const QString caption = PageControl1->tabText(index).trimmed();
    setToolTip(caption);
    LabelLAb->setText(QStringLiteral("(") + caption + QStringLiteral(")"));
    m_hintTimer->Start();
}

// The order matters: this body runs before the members are destroyed, and the child widgets go
// only later, in the base class. The views must therefore drop their pages here, while the private
// books still exist.
TFCollega::~TFCollega()
{
    // A page that took the made link owns it now.
    if (m_ownedResult && m_ownedResult->OwnerInstance())
        (void)m_ownedResult.release();
    for (TInsiemeCornici* view : {Preview, PreviewTmp, PreviewAI, PreviewMod, PreviewHtml})
        if (view)
            view->ClearView();
}

// Null when the dialog has no editor, or when the editor has no book linked; callers test for it
// before making link objects.
TNXHset* TFCollega::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

QString TFCollega::GetSourceBookFile() const { return QString::fromStdString(SourceBookFile); }

void TFCollega::SetSourceBookFile(const QString& file) { SourceBookFile = file.toStdString(); }

// Gives -1, the value for no anchor, when the field is empty or holds no whole number. Parsing in
// 64 bits lets a number that is too long be clamped instead of rejected: "12" gives 12,
// "9999999999" gives 2147483647.
int TFCollega::AnchorValue() const
{
    bool ok = false;
    const qlonglong v = EditAncor->text().trimmed().toLongLong(&ok);
    return ok ? static_cast<int>(std::clamp<qlonglong>(v, INT32_MIN, INT32_MAX)) : -1;
}

// The red for -1 lasts until the user types: setText does not emit textEdited, so the handler that
// resets the style does not run for a value set from code.
void TFCollega::SetAnchorValue(int value)
{
    EditAncor->setText(QString::number(value));
    EditAncor->setStyleSheet(value == -1 ? QStringLiteral("color: red;") : QString());
}

void TFCollega::BuildForm()
{
    setObjectName("FCollega");
    setWindowTitle(QStringLiteral("Enlace a ..."));
    setMinimumSize(560, 420);
    auto* main = new QVBoxLayout(this);

    PanelTopp = new QWidget(this);
    PanelTopp->setObjectName("PanelTopp");
    auto* top = new QHBoxLayout(PanelTopp);
    top->setContentsMargins(0, 0, 0, 0);
    LabelLAb = new QLabel(PanelTopp);
    LabelLAb->setObjectName("LabelLAb");
    CBsfondo = new QCheckBox(QStringLiteral("importar fondo"), PanelTopp);
    CBsfondo->setObjectName("CBsfondo");
    top->addWidget(LabelLAb, 1);
    top->addWidget(CBsfondo);
    main->addWidget(PanelTopp);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSlinkInterno = CollegaTab(PageControl1, "TSlinkInterno", QString::fromUtf8("Página de hipertexto"));
    TSaltroIpertesto = CollegaTab(PageControl1, "TSaltroIpertesto", QString::fromUtf8("Página de otro hipertexto"));
    TSinternet = CollegaTab(PageControl1, "TSinternet", QString::fromUtf8("Dirección del Internet - lanzar programa"));
    TSzip = CollegaTab(PageControl1, "TSzip", QString::fromUtf8("Archivo incluído"));
    TSmodelli = CollegaTab(PageControl1, "TSmodelli", QString::fromUtf8("Del patrón"));
    TSlinkInternoC =
        CollegaTab(PageControl1, "TSlinkInternoC", QString::fromUtf8("Nueva página copiando página existente"));
    TSaltroIpertestoC =
        CollegaTab(PageControl1, "TSaltroIpertestoC", QString::fromUtf8("Nueva página copiando otro hipertexto"));
    TShtml = CollegaTab(PageControl1, "TShtml", QString::fromUtf8("Nueva página que viene del HTML."));
    TSvuota = CollegaTab(PageControl1, "TSvuota", QString::fromUtf8("Nueva página vacía"));
    main->addWidget(PageControl1, 1);

    // The two pickers are built once and moved between tabs, not duplicated, so their lists and
    // previews keep one state. They start on the link tabs, where FormShow also puts them back.
    Panel_LI = BuildPagePicker();
    Panel_AI = BuildOtherBookPicker();
    MovePanel(Panel_LI, TSlinkInterno);
    MovePanel(Panel_AI, TSaltroIpertesto);
    TSinternet->layout()->addWidget(BuildInternetTab());
    TSzip->layout()->addWidget(BuildZipTab());
    TSmodelli->layout()->addWidget(BuildTemplateTab());
    TShtml->layout()->addWidget(BuildHtmlTab());
    TSvuota->layout()->addWidget(new QLabel(QString::fromUtf8("...página vacía."), TSvuota));
    static_cast<QVBoxLayout*>(TSvuota->layout())->addStretch();

    PanelAncor = new QWidget(this);
    PanelAncor->setObjectName("PanelAncor");
    auto* anchor = new QHBoxLayout(PanelAncor);
    anchor->setContentsMargins(0, 0, 0, 0);
    anchor->addWidget(new QLabel(
        QString::fromUtf8("(optativo) # de Ancla. Además se puede hacer click en el ancla de la página):"), PanelAncor));
    EditAncor = new TKoSpinEdit(PanelAncor);
    EditAncor->setObjectName("EditAncor");
    EditAncor->SetMinValue(0);
    EditAncor->SetMaxValue(0);
    anchor->addWidget(EditAncor);
    main->addWidget(PanelAncor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BOk = DialogButton(this, "BOk", QStringLiteral("&Ok"));
    BOk->setDefault(true);
    BokNotChange = DialogButton(this, "BokNotChange", QString::fromUtf8("Ok, pero no se salta &ahora"));
    BAnnulla = DialogButton(this, "BAnnulla", QStringLiteral("&Cancelar"));
    buttons->addWidget(BOk);
    buttons->addWidget(BokNotChange);
    buttons->addWidget(BAnnulla);
    main->addLayout(buttons);

    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BokNotChange, &QPushButton::clicked, this, [this] { BokNotChangeClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { BAnnullaClick(); });
    // Connected after the tabs were added, since adding the first one already emits
    // currentChanged. The m_closing test covers the later changes caused by showing and hiding
    // tabs in FormShow.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_closing)
            PageControl1Change();
    });
    connect(EditAncor, &QLineEdit::textEdited, this, [this] {
        EditAncor->setStyleSheet(QString());
        UpdateOkState();
    });
}

// Setting a new parent takes the panel out of its old tab and hides it, which is why show() must
// follow. Nothing happens when the panel is already in place.
void TFCollega::MovePanel(QWidget* panel, QWidget* tab)
{
    if (panel->parentWidget() == tab)
        return;
    panel->setParent(tab);
    tab->layout()->addWidget(panel);
    panel->show();
}

// Hides the tab without removing it, so the page, its contents and its index all survive a change
// of mode.
void TFCollega::SetTabShown(QWidget* tab, bool shown) { PageControl1->setTabVisible(PageControl1->indexOf(tab), shown); }

// Runs the tab handler in either case: setCurrentWidget emits currentChanged only on a real
// change, so a tab that is already current needs the direct call. The tab is shown first, because
// an initial target may need one that the mode left hidden.
void TFCollega::ActivateTab(QWidget* tab)
{
    SetTabShown(tab, true);
    if (PageControl1->currentWidget() == tab)
        PageControl1Change();
    else
        PageControl1->setCurrentWidget(tab);
}

bool TFCollega::LinkTabActive() const { return PageControl1->currentWidget() == TSlinkInterno; }

void TFCollega::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Resets everything a previous showing may have left behind, then applies the inputs. These must
// be set before the dialog is shown, since the constructor does not look at them.
void TFCollega::FormShow()
{
    ResultObject = nullptr;
    // Keeps its own copy for the delayed SelectInitialTarget, which reads this member and not
    // InitialTarget.
    m_preselected = InitialTarget;
    m_closing = true; // no tab handler runs while the tabs are set up
    for (QWidget* tab : {TSlinkInterno, TSaltroIpertesto, TSinternet, TSzip, TSmodelli, TSlinkInternoC,
                         TSaltroIpertestoC, TShtml, TSvuota})
        SetTabShown(tab, false);
    MovePanel(Panel_LI, TSlinkInterno);
    MovePanel(Panel_AI, TSaltroIpertesto);
    m_htmlSourceBook.clear();
    m_htmlSourcePage = -1;
    setWindowTitle(QStringLiteral("Enlace a ..."));

    // Modes 1, 2 and 3 let an anchor be chosen, unless the caller hides the panel. The same flag
    // drives AnchorPreview below, so the field and the clickable anchors appear together.
    const bool anchorPanel = (Mode == 1 || Mode == 2 || Mode == 3) && !HideAnchorPanel;
    PanelAncor->setVisible(anchorPanel);
    PanelTopp->setVisible(Mode != 3 && Mode != 5 && Mode != 6);
    SetAnchorValue(InitialAnchor);
    const bool nested = ReadOption("previewframes") == "1";
    CBframes->setChecked(nested);
    for (TInsiemeCornici* view : {Preview, PreviewTmp, PreviewAI, PreviewMod})
        view->SetShowNested(nested);
    // The previews show the anchors of their pages, to be clicked, exactly
    // when an anchor can be chosen.
    for (TInsiemeCornici* view : {Preview, PreviewTmp, PreviewAI, PreviewMod})
        view->AnchorPreview = anchorPanel;
    // Here only an anchor on a given page is wanted, so the page list and the navigation buttons
    // are hidden. Accept falls back to InitialTarget in this mode, as the user cannot select a
    // page.
    if (Mode == 3) {
        NXHListViewPag->parentWidget()->setVisible(false);
        for (QPushButton* b : {Bback, Bcover, Bsummary, SpeedButton7})
            b->setVisible(false);
        LabelLAb->setText(QStringLiteral("Escoger el ancla del punto de llegada:"));
    }

    QWidget* first = nullptr;
    // Within this function the name hides QWidget::show; it adds tabs to the visible ones and
    // hides none, relying on the loop above that hid them all.
    auto show = [&](std::initializer_list<QWidget*> tabs) {
        for (QWidget* t : tabs)
            SetTabShown(t, true);
    };
    const std::initializer_list<QWidget*> all = {TSlinkInterno, TSaltroIpertesto, TSinternet, TSzip, TSmodelli,
                                                 TSlinkInternoC, TSaltroIpertestoC, TShtml, TSvuota};
    // Modes 9 to 11 make or paste a page. Their captions are shorter because the window title
    // already says "Nueva ..." or "Pegue ...".
    const bool newPageMode = Mode >= 9 && Mode <= 11;
    CollegaSetCaption(PageControl1, TSaltroIpertesto, QString::fromUtf8(Mode == 2 || Mode == 7 ? "Otra página de hipertexto" : "Página de otro hipertexto"));
    CollegaSetCaption(PageControl1, TSlinkInternoC, QString::fromUtf8(newPageMode ? "De la página existente" : "Nueva página copiando página existente"));
    CollegaSetCaption(PageControl1, TSaltroIpertestoC, QString::fromUtf8(newPageMode ? "Del otro hipertexto" : "Nueva página copiando otro hipertexto"));
    CollegaSetCaption(PageControl1, TShtml, QString::fromUtf8(Mode == 10 || Mode == 11 ? "Del archivo HTML" : "Nueva página que viene del HTML."));
    // Each case shows its tabs and may name the one to open. Where `first` stays null, as in modes
    // 2 and 4, the current tab is kept if the mode shows it.
    switch (Mode) {
    case 0:
    case 1:
        show(all);
        // PreferredTab 1 and 3 open the address tab, 2 the embedded files, and other values the
        // page list. With 3, the second address type is also chosen, and SelectInitialTarget later
        // runs the add handler.
        first = PreferredTab == 1 || PreferredTab == 3 ? TSinternet : PreferredTab == 2 ? TSzip : TSlinkInterno;
        if (PreferredTab == 3)
            RGtipoIndIntern->SetItemIndex(1);
        break;
    case 2: show({TSlinkInterno, TSaltroIpertesto, TSinternet, TSzip}); break;
    case 3:
    case 5: show({TSlinkInterno}); first = TSlinkInterno; break;
    case 6:
        show({TSlinkInterno});
        first = TSlinkInterno;
        setWindowTitle(QStringLiteral("Muestre ..."));
        break;
    case 4: show({TSlinkInterno, TSinternet, TSzip}); break;
    // With a target to preselect no tab is forced here, since SelectInitialTarget opens the one
    // that suits the target's type.
    case 7: show({TSlinkInterno, TSaltroIpertesto, TSinternet}); first = m_preselected ? nullptr : TSlinkInterno; break;
    case 9:
        show({TSmodelli, TShtml, TSvuota, TSlinkInternoC, TSaltroIpertestoC});
        first = TSvuota;
        setWindowTitle(QStringLiteral("Nueva ..."));
        break;
    case 10:
    case 11:
        show({TSmodelli, TShtml, TSlinkInternoC, TSaltroIpertestoC});
        first = Mode == 11 ? TSmodelli : TSlinkInternoC;
        setWindowTitle(QStringLiteral("Pegue ..."));
        break;
    case 12:
        show({TSzip});
        first = TSzip;
        setWindowTitle(QStringLiteral("Escoger archivo..."));
        break;
    default: break;
    }
    BokNotChange->setVisible(Mode == 0 || Mode == 1);
    CBsfondo->setVisible(newPageMode);
    // The page list is filled right away, because SelectInitialTarget returns without a reload in
    // these modes when there is no target.
    if (newPageMode) {
        PanelLinkAI->setVisible(false);
        NXHListViewPag->Reload();
    }
    // Must come before the activation below: ActivateTab may reach PageControl1Change through
    // currentChanged, which is ignored while this flag is set.
    m_closing = false;
    // Three ways to open a tab, in this order: the page to paste from another book in mode 10, the
    // tab the mode named, or, if the current tab is hidden, the first visible one in the order of
    // `all`.
    if (Mode == 10 && !SourceBookFile.empty())
        ShowBookPage(SourceBookFile, SourcePage, true);
    else if (first)
        ActivateTab(first);
    else if (QWidget* current = PageControl1->currentWidget(); current && !PageControl1->isTabVisible(PageControl1->indexOf(current)))
        for (QWidget* t : all)
            if (PageControl1->isTabVisible(PageControl1->indexOf(t))) {
                ActivateTab(t);
                break;
            }
    LabelNum->setText(QStringLiteral("(%1)").arg(NXHListViewPag->topLevelItemCount()));
    UpdateOkState();
    m_startTimer->Start();
}

// Opens the tab that fits the target's type and selects the target there. It runs some time after
// FormShow, so the user may already have acted; the address handler below therefore runs only if
// its tab is still current.
void TFCollega::SelectInitialTarget()
{
    TNXHoggetto* target = m_preselected;
    if ((Mode == 0 || Mode == 1) && PreferredTab == 3 && PageControl1->currentWidget() == TSinternet)
        BaggiungiInternetLinkClick();
    if (!target) {
        if (Mode != 9 && Mode != 10 && Mode != 11 && Mode != 12) {
            // On a slow machine the user may already have chosen a page
            // by the time this runs: the choice outlives the reload.
            const int32_t chosen = NXHListViewPag->SelectedObjectId();
            NXHListViewPag->Reload();
            if (chosen >= 0)
                NXHListViewPag->SelectObject(chosen);
        }
        return;
    }
    // May be null; only the link to another book needs it, and that branch then does nothing.
    TNXHset* book = Book();
    if (target->Type() == T(TOggettiHel::testoHtml)) {
        ActivateTab(TSlinkInterno);
        NXHListViewPag->Reload();
        SelectPageInList(target->GetId());
        PreviewPage(target->GetId());
        // Tested before the plain addresses, since both have the type internetLink and only the
        // "vorta:" prefix tells them apart. A link that cannot be parsed leaves the dialog as it
        // is. A link to the open book itself is shown from that book's own file, and any negative
        // page becomes -1.
        UpdateOkState();
    } else if (target->Type() == T(TOggettiHel::internetLink) && target->GetName().rfind("vorta:", 0) == 0) {
        std::string file;
        bool self = false;
        int32_t page = 0;
        if (book && book->ParseBookLink(target->GetName(), file, self, page)) {
            ActivateTab(TSaltroIpertesto);
            ShowBookPage(self ? book->NXHFileName() : file, page < 0 ? -1 : page, false);
        }
    } else if (target->Type() == T(TOggettiHel::internetLink)) {
        ActivateTab(TSinternet);
        if (NXHListViewInt->topLevelItemCount() == 0)
            ReloadInternet();
        if (target->Registered()) {
            NXHListViewInt->SelectObject(target->GetId());
        } else {
            // A page's own copy: the entry with the same address.
            NXHListViewInt->clearSelection();
            // The old selection and current item are dropped first, so an address missing from the
            // list leaves no unrelated entry chosen.
            NXHListViewInt->setCurrentItem(nullptr);
            const std::string address = target->GetName();
            for (int i = 0; i < NXHListViewInt->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = NXHListViewInt->topLevelItem(i);
                if (NXHListViewInt->Caption(item) == address) {
                    NXHListViewInt->setCurrentItem(item);
                    item->setSelected(true);
                    NXHListViewInt->scrollToItem(item);
                    break;
                }
            }
        }
        UpdateOkState();
    } else if (target->Type() == T(TOggettiHel::genLink)) {
        ActivateTab(TSzip);
        if (NXHListViewZip->topLevelItemCount() == 0)
            ReloadCollection();
        ChooseZipSubTab();
        NXHListViewZip->SelectObject(target->GetId());
        UpdateOkState();
    }
}

// --- accepting ----------------------------------------------------------------------

void TFCollega::BOkClick() { Accept(1); }

void TFCollega::BokNotChangeClick() { Accept(0); }

// Clears the result before closing, so the caller finds no target. The dialog's own codes are 1
// for accepted and 2 for cancelled.
void TFCollega::BAnnullaClick()
{
    ResultObject = nullptr;
    done(2);
}

// Remembers the target before the callback, so that a handler reading LinkedObject already gets
// the new one.
void TFCollega::DoLink(TNXHoggetto* target)
{
    m_linked = target;
    if (OnLink)
        OnLink(*this, target);
}

// Takes ownership of a made link object. The previous one is released if a page has taken it, and
// freed otherwise, so a pointer to an earlier result that no page took must not be used after this
// call.
TNXHoggetto* TFCollega::KeepResult(std::unique_ptr<TNXHoggetto> object)
{
    if (m_ownedResult && m_ownedResult->OwnerInstance())
        (void)m_ownedResult.release();
    m_ownedResult = std::move(object);
    return m_ownedResult.get();
}

// Runs the search that belongs to the field with the focus. True means a search was started,
// whether or not it found something; callers then do nothing more with the key or the Ok.
bool TFCollega::RunFocusedSearch()
{
    const std::pair<QLineEdit*, std::function<void()>> searches[] = {
        {Edit1, [this] { BCercaClick(); }},           {EditFileAI, [this] { CercaFileAIClick(); }},
        {EditAI, [this] { BCercaAIClick(); }},        {EditFileZip, [this] { BCercaFileZipClick(); }},
        {EditZip, [this] { BcercaZipClick(); }},      {EditMod, [this] { CercaModClick(); }},
        {EditHtml, [this] { CercaHtmlClick(); }},     {ECercaUrl, [this] { BCercaUrlClick(); }},
    };
    for (const auto& [edit, search] : searches)
        if (edit->hasFocus()) {
            search();
            return true;
        }
    return false;
}

// Shared by both Ok buttons; `jump` is 1 for BOk and 0 for BokNotChange. A return before done
// leaves the dialog open, which is what happens when nothing is selected or there is no book to
// make a link in.
void TFCollega::Accept(int jump)
{
    // Comes first because Enter in a search field can also press the default button, and this must
    // search instead of accepting the current selection.
    if (RunFocusedSearch())
        return;
    QWidget* tab = PageControl1->currentWidget();
    // These tabs make a page instead of choosing a target: AcceptNewPage does the work and
    // ResultObject stays null. If it returns false, the dialog stays open.
    if (tab == TSvuota || tab == TSmodelli || tab == TSlinkInternoC || tab == TSaltroIpertestoC || tab == TShtml) {
        if (!AcceptNewPage(jump))
            return;
        JumpAfterLink = jump;
        done(1);
        return;
    }
    TNXHset* book = Book();
    if (tab == TSlinkInterno) {
        // Outside modes 0 and 9 a page of this book is never jumped to from here, and
        // JumpAfterLink reports 0 even when the plain Ok was pressed.
        if (Mode != 0 && Mode != 9)
            jump = 0;
        TNXHoggetto* page = NXHListViewPag->SelectedObject();
        if (Mode == 3 && !page && InitialTarget)
            page = InitialTarget;
        if (!page)
            return;
        ResultObject = page;
        DoLink(page);
        if (jump && m_editor && page->IsPage())
            m_editor->SetMainPageNumber(page->Index());
    } else if (tab == TSaltroIpertesto) {
        // A typed link has priority; only an empty field makes the link come from the page
        // selected in the picker. The address is cut to its first 127 bytes.
        if (!book)
            return;
        std::string address = BookSs(book, ElinkAI->text());
        if (address.empty())
            address = BuildBookLink();
        // Kept before the page takes it, so the object has an owner at every moment. Once
        // IsContainedIn has given it to the selected page, KeepResult and the destructor release
        // it instead of freeing it. Without such a page it stays with the dialog.
        ResultObject = KeepResult(book->CreateLinkObject(address.substr(0, 127)));
        if (TNXHtesto* page = DialogHost().GetSelectionPageObject(m_editor))
            ResultObject->IsContainedIn(page);
        DoLink(ResultObject);
    } else if (tab == TSinternet) {
        TNXHoggetto* entry = NXHListViewInt->SelectedObject();
        if (!entry || !book)
            return;
        // The list entry only supplies the address: the result is a new object owned by the
        // dialog, not the entry itself.
        ResultObject = KeepResult(book->CreateLinkObject(entry->GetName()));
        DoLink(ResultObject);
    } else if (tab == TSzip) {
        // The target is read from NXHListViewZip even when the disk sub-tab is open, so the add
        // handler has to run before the selection is looked up.
        if (PageControlZip->currentWidget() == TSdisco)
            BaggiungiZipClick();
        TNXHoggetto* file = NXHListViewZip->SelectedObject();
        if (!file)
            return;
        ResultObject = file;
        DoLink(file);
    } else {
        return;
    }
    JumpAfterLink = jump;
    done(1);
}

// Every normal end passes through here, including Escape, which QDialog turns into done(0).
// Returning early keeps the dialog open, so a caller cannot assume that it has closed after the
// call.
void TFCollega::done(int result)
{
    // A caption being edited in place is cancelled; the next try closes.
    for (TNXHListView* list : {NXHListViewPag, NXHListViewAI, NXHListViewInt, NXHListViewZip})
        if (list && CaptionBeingEdited(list)) {
            list->CancelLabelEdit(result == 1);
            return;
        }
    // Runs before the base class ends the dialog, so the previews and lists are already empty when
    // exec() returns. ResultObject, JumpAfterLink and the anchor field are left alone for the
    // caller to read.
    Close();
    QDialog::done(result);
}

// Puts the dialog into a state from which it can be shown again. Timers stop first, so no delayed
// selection runs on emptied lists, and the initial target and anchor are reset so they do not
// carry over to the next use.
void TFCollega::Close()
{
    m_closing = true;
    m_startTimer->Stop();
    m_blinkTimer->Stop();
    m_hintTimer->Stop();
    InitialTarget = nullptr;
    InitialAnchor = -1;
    // A folder is stored only if its tab was visited; otherwise the view's folder was not the
    // user's choice and the saved option stays.
    if (m_visitedDisk)
        WriteOption("LinkFromDisk", KoFileListViewZip->Directory());
    if (m_visitedAI)
        WriteOption("LinkFromAI", FileListAI->Directory());
    if (m_visitedHtml)
        WriteOption("LinkFromH", HtmlFiles->Directory());
    try {
        for (TInsiemeCornici* view : {Preview, PreviewTmp, PreviewAI, PreviewMod, PreviewHtml})
            view->ClearView();
        ClearScratch();
        m_bookAI->Clear();
        m_bookMod->Clear();
        m_bookHtml->Clear();
        // The loaded names are cleared together with the books, so they do not name a file whose
        // book is now empty.
        m_loadedAI.clear();
        m_loadedMod.clear();
    } catch (...) {
        // The private books are being dropped anyway.
    }
    for (TNXHListView* list : {NXHListViewPag, NXHListViewAI, NXHListViewInt, NXHListViewZip})
        list->clear();
}

// The modifiers must be exactly Ctrl: Ctrl+Shift+C is not taken as a copy.
bool TFCollega::CopyKey(const QKeyEvent& key)
{
    return key.modifiers() == Qt::ControlModifier && (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert);
}

// The tab for linking a page and the one for copying it share a preview, as do the two for another
// book. On the page tabs PreviewTmp wins while it is visible. Null on the address, file and
// empty-page tabs, where copying does nothing.
TInsiemeCornici* TFCollega::ActivePreview() const
{
    QWidget* tab = PageControl1->currentWidget();
    if (tab == TSlinkInterno || tab == TSlinkInternoC)
        return PreviewTmp->isVisible() ? PreviewTmp : Preview;
    if (tab == TSaltroIpertesto || tab == TSaltroIpertestoC)
        return PreviewAI;
    if (tab == TSmodelli)
        return PreviewMod;
    if (tab == TShtml)
        return PreviewHtml;
    return nullptr;
}

void TFCollega::CopyPreviewSelection()
{
    if (TInsiemeCornici* view = ActivePreview()) {
        try {
            // A preview whose page was never clicked has no control of its
            // own yet: the selection is then the one of its page's text.
            if (view->SelectedControl())
                view->CopySelection();
            else if (TNXHbox* box = view->GetMainTextBox())
                box->CopyToClipboard();
        } catch (const std::exception&) {
            // Nothing to copy: the clipboard stays as it was.
        }
    }
}

void TFCollega::keyPressEvent(QKeyEvent* event)
{
    if (CopyKey(*event)) {
        CopyPreviewSelection();
        return;
    }
    // F3 and F5 search in the current tab wherever the focus is, unlike Enter, which needs the
    // focus in a search field. Where a tab has two searches, the focus or the open sub-tab picks
    // one.
    if ((event->key() == Qt::Key_F3 || event->key() == Qt::Key_F5) && event->modifiers() == Qt::NoModifier) {
        QWidget* tab = PageControl1->currentWidget();
        if (tab == TSlinkInterno || tab == TSlinkInternoC)
            BCercaClick();
        else if (tab == TSaltroIpertesto || tab == TSaltroIpertestoC)
            EditFileAI->hasFocus() ? CercaFileAIClick() : BCercaAIClick();
        else if (tab == TSmodelli)
            CercaModClick();
        else if (tab == TSzip)
            PageControlZip->currentWidget() == TSdisco ? BCercaFileZipClick() : BcercaZipClick();
        else if (tab == TShtml)
            CercaHtmlClick();
        else if (tab == TSinternet)
            BCercaUrlClick();
        return;
    }
    // Without a focused search field, Enter goes on to QDialog, which presses the default button
    // and so reaches Accept.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (RunFocusedSearch())
            return;
    }
    QDialog::keyPressEvent(event);
}

// Catches keys before the watched lists and fields handle them, and feeds mouse moves over the tab
// bar to the hint. Returning true swallows an event; the rest goes to the base class.
bool TFCollega::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched == PageControl1->tabBar())
        PageControl1TabTrack(PageControl1->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The lists would copy their own item; a line edit keeps its copy.
        if (!qobject_cast<QLineEdit*>(watched) && CopyKey(*key)) {
            CopyPreviewSelection();
            return true;
        }
        // The link field and the anchor field have no search, so Enter passes through them and can
        // accept the dialog.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched) &&
            watched != ElinkAI && watched != EditAncor) {
            RunFocusedSearch();
            return true; // Enter searches and is swallowed
        }
    } else if (event->type() == QEvent::KeyRelease) {
        if (watched == NXHListViewPag)
            NXHListViewPagClick();
        else if (watched == NXHListViewAI)
            NXHListViewAIClick();
        else if (watched == FileListAI)
            FileListAIClick();
        else if (watched == ModelliList)
            TemplateChanged();
        else if (watched == HtmlFiles)
            HtmlFileChanged();
        else if (watched == NXHListViewInt || watched == NXHListViewZip) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only a plain Delete removes the entry and is swallowed; any other key in these two
            // lists may have changed the selection, so the Ok state is refreshed.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
                watched == NXHListViewInt ? BcestinaInternetClick() : BCestinaFileClick();
                return true;
            }
            UpdateOkState();
        }
    }
    return QDialog::eventFilter(watched, event);
}
