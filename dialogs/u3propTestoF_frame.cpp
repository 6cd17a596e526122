// The frame tab of the page properties dialog: the frame of a frame set
// that shows the page, its looks, its size and the page it shows.
#include "dialogs/u3propTestoF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogGuards.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uPagePicker.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Fills, shows and writes back the tab for the frame that hosts the edited page. FillFrame copies
// the frame's record into the controls and hides the tab when the frame has no parent frame. The
// page list and preview are loaded later by ShowFramePage, once the tab is the current one, and
// that also sets m_frameTabShown. StoreFrame and ShowPageInFrame do nothing without that flag, so
// a tab that was not opened changes nothing. The radio group, list and preview all follow one
// another, and m_updating stops a change made by code from being handled as the user's.
enum { kFramePickPage = 0, kFrameMainPage = 1, kFrameNewPage = 2 };

} // namespace

// The order of the radio captions is part of the logic: RGdim's index is stored directly as the
// record's size unit, and RGnuova's index is compared with the kFrame constants. Moving a caption
// means changing those values too.
QWidget* TFpropTesto::MakeFrameTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName("TScornici");
    CBborder = new QCheckBox(QString::fromUtf8("Mostrar borde del rectágulo"), tab);
    CBborder->setObjectName("CBborder");
    CBscroll = new QCheckBox(QStringLiteral("Permitir scrolling"), tab);
    CBscroll->setObjectName("CBscroll");
    CBsize = new QCheckBox(QString::fromUtf8("Permitir cambio de tamaño del marco"), tab);
    CBsize->setObjectName("CBsize");
    EditTitCor = new QLineEdit(tab);
    EditTitCor->setObjectName("EditTitCor");
    EditTitCor->setMaxLength(TFrameRecord::kNameMax);
    RGdim = new TRadioGroup(QString::fromUtf8("Tamaño"),
                            {QStringLiteral("porciento"), QStringLiteral("fijo"), QStringLiteral("libre")}, tab);
    RGdim->setObjectName("RGdim");
    EditPerc = new QLineEdit(tab);
    EditPerc->setObjectName("EditPerc");
    // The upper bound here is only a starting value; FillFrame and FrameUnitChanged move it
    // between 100 and 10000 with the unit.
    m_sizeValidator = new QIntValidator(0, 100, EditPerc);
    EditPerc->setValidator(m_sizeValidator);
    RGnuova = new TRadioGroup(QString::fromUtf8("Página en el marco:"),
                              {QStringLiteral("escoger uno existente"), QStringLiteral("principal"),
                               QStringLiteral("new")},
                              tab);
    RGnuova->setObjectName("RGnuova");
    EditSpaz = new QLineEdit(tab);
    EditSpaz->setObjectName("EditSpaz");
    EditSpaz->setValidator(new QIntValidator(0, 255, EditSpaz));
    NXHListViewPag = new TNXHListView(tab);
    NXHListViewPag->setObjectName("NXHListViewPag");
    NXHListViewPag->SetObjects(T(TOggettiHel::testoHtml));
    Edit1 = new QLineEdit(tab);
    Edit1->setObjectName("Edit1");
    BCerca = DialogButton(tab, "BCerca", QStringLiteral("?"), QStringLiteral("Buscar"));
    BindietroCor = DialogButton(tab, "BindietroCor", QString::fromUtf8("Atrás"));
    icPropCornice = MakePreviewView(tab, "icPropCornice");

    auto* left = new QVBoxLayout;
    left->addWidget(CBborder);
    left->addWidget(CBscroll);
    left->addWidget(CBsize);
    left->addWidget(new QLabel(QString::fromUtf8("Título del marco:"), tab));
    left->addWidget(EditTitCor);
    left->addWidget(RGdim);
    left->addWidget(EditPerc);
    left->addWidget(new QLabel(QStringLiteral("Borde entre marcos:"), tab));
    left->addWidget(EditSpaz);
    left->addWidget(RGnuova);
    left->addStretch();
    auto* search = new QHBoxLayout;
    search->addWidget(Edit1, 1);
    search->addWidget(BCerca);
    search->addWidget(BindietroCor);
    auto* middle = new QVBoxLayout;
    middle->addLayout(search);
    middle->addWidget(NXHListViewPag, 1);
    auto* columns = new QHBoxLayout(tab);
    columns->addLayout(left);
    columns->addLayout(middle, 1);
    columns->addWidget(icPropCornice, 2);

    // Changing the choice toggles two buttons, one off and one on. Reacting only to the one going
    // on runs each handler once per change.
    for (int i = 0; i < 3; ++i) {
        connect(RGdim->Item(i), &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_updating)
                FrameUnitChanged();
        });
        connect(RGnuova->Item(i), &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_updating)
                ShowFramePage();
        });
    }
    // A click is handled even on the row that is already current, where currentItemChanged stays
    // silent; the connection below covers moves by keyboard.
    connect(NXHListViewPag, &QTreeWidget::itemClicked, this, [this] { FrameListSelected(); });
    connect(NXHListViewPag, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_updating)
            FrameListSelected();
    });
    connect(NXHListViewPag, &QTreeWidget::itemDoubleClicked, this, [this] { NXHListViewPag->Reload(); });
    connect(BCerca, &QPushButton::clicked, this, [this] { SearchFramePage(); });
    connect(BindietroCor, &QPushButton::clicked, this, [this] { icPropCornice->GoBack(); });
    // Following a link in the preview acts like picking the target in the list, so the selection,
    // which ShowPageInFrame reads later, stays in step with the page on view. Targets that are not
    // pages are ignored.
    icPropCornice->OnDoLink = [this](QObject*, QObject*, TNXHoggetto* target) {
        if (target && target->IsPage()) {
            NXHListViewPag->SelectObject(target->GetId());
            FrameListSelected();
        }
    };
    return tab;
}

// Null when no frame was given, when it has since been destroyed (m_hostFrame is a QPointer) or
// when the object is of another type, so callers must check the result.
TNXHFrame* TFpropTesto::HostFrame() const { return dynamic_cast<TNXHFrame*>(m_hostFrame.data()); }

bool TFpropTesto::InFrameSet() const
{
    TNXHFrame* frame = HostFrame();
    return frame && frame->ParentFrame();
}

void TFpropTesto::FillFrame()
{
    TNXHFrame* frame = HostFrame();
    const int index = PageControl1->indexOf(TScornici);
    PageControl1->setTabVisible(index, InFrameSet());
    if (!InFrameSet())
        return;
    const TFrameRecord& r = frame->Record();
    m_newPageInFrame = frame->PageSurface() && frame->PageSurface()->NewPage();
    CBborder->setChecked(r.FrameBorder() != 0);
    CBscroll->setChecked(r.Scrolling());
    CBsize->setChecked(r.Resizable());
    RGdim->SetItemIndex(r.SizeUnit() <= 2 ? r.SizeUnit() : 0);
    EditPerc->setText(QString::number(r.SizeUnit() == TFrameRecord::kPercent ? r.Percent() : r.PixelSize()));
    m_sizeValidator->setTop(r.SizeUnit() == TFrameRecord::kPercent ? 100 : 10000);
    EditTitCor->setText(BookQs(Book(), r.Name()));
    // A frame can have a parent frame and still carry parent id -1 in its record. For such a
    // frame, resizing, size and spacing are locked, and StoreFrame later takes the disabled
    // EditSpaz as the sign to leave the parent's spacing alone.
    const bool top = r.ParentId() == -1;
    CBsize->setEnabled(!top);
    EditPerc->setEnabled(!top);
    EditSpaz->setEnabled(!top);
    if (!top)
        EditSpaz->setText(QString::number(frame->ParentFrame()->Record().Spacing()));
    TNXHoggetto* shown = frame->GetPageObject();
    // Kept as the reference for ShowPageInFrame, which compares the final choice with it, and as
    // the page ShowFramePage selects by default.
    m_framePageAtShow = frame->PageSurface() ? frame->PageSurface()->StoredPageIndex() : -1;
    const int32_t mainPage = m_editor ? m_editor->MainPageNumber() : -1;
    if (m_newPageInFrame)
        RGnuova->SetItemIndex(kFrameNewPage);
    else if (shown && m_framePageAtShow == mainPage)
        RGnuova->SetItemIndex(kFrameMainPage);
    else
        RGnuova->SetItemIndex(kFramePickPage);
}

void TFpropTesto::ShowFramePage()
{
    if (PageControl1->currentWidget() != TScornici)
        return;
    m_frameTabShown = true;
    TNXHset* book = Book();
    if (!book)
        return;
    // Override cursors stack, so this needs the restore at the end; an early return added in
    // between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (NXHListViewPag->LinkedNXHset() != book)
        NXHListViewPag->SetLinkedNXHset(book);
    // The list is reloaded only when the count of live pages differs from the last load. The
    // initial -1 makes the first visit load it. The guard keeps selection changes during the
    // reload from reaching FrameListSelected.
    if (m_frameListRows != book->LiveObjectCount(T(TOggettiHel::testoHtml))) {
        TLoadingGuard loading(m_updating);
        NXHListViewPag->Reload();
        m_frameListRows = book->LiveObjectCount(T(TOggettiHel::testoHtml));
    }
    const int choice = RGnuova->ItemIndex();
    NXHListViewPag->setVisible(choice != kFrameNewPage);
    icPropCornice->setVisible(choice != kFrameNewPage);
    if (choice != kFrameNewPage) {
        int32_t page = m_framePageAtShow;
        if (choice == kFrameMainPage && m_editor)
            page = m_editor->MainPageNumber();
        {
            // Moves the list to the page the radio choice stands for. With page 4 in the frame at
            // opening and main page 0, choosing the main page selects 0, and going back to picking
            // selects 4 again. A page of -1 leaves the selection as it is.
            TLoadingGuard loading(m_updating);
            if (TNXHoggetto* selected = NXHListViewPag->SelectedObject(); !selected || choice == kFrameMainPage ||
                                                                          selected->Index() != page)
                if (page >= 0)
                    NXHListViewPag->SelectObject(MakeObjectId(T(TOggettiHel::testoHtml), page));
        }
        // Read again, since the block above may have moved the selection.
        TNXHoggetto* selected = NXHListViewPag->SelectedObject();
        if (selected) {
            if (icPropCornice->LinkedNXHset() != book)
                icPropCornice->SetLinkedNXHset(book);
            icPropCornice->SetMainPageNumber(selected->Index());
        } else {
            icPropCornice->ClearView();
        }
    }
    QApplication::restoreOverrideCursor();
}

void TFpropTesto::FrameListSelected()
{
    TNXHoggetto* selected = NXHListViewPag->SelectedObject();
    if (!selected || !Book())
        return;
    if (icPropCornice->LinkedNXHset() != Book())
        icPropCornice->SetLinkedNXHset(Book());
    icPropCornice->SetMainPageNumber(selected->Index());
    // Without the guard, picking page 7 while the main page is chosen would flip the radio group,
    // run ShowFramePage and throw the list back to the page the frame had at opening.
    TLoadingGuard loading(m_updating);
    const bool main = m_editor && selected->Index() == m_editor->MainPageNumber();
    RGnuova->SetItemIndex(main ? kFrameMainPage : kFramePickPage);
}

// Replaces the number with the record's value for the new unit, since a percentage means nothing
// as pixels; whatever was typed for the old unit is dropped. The free unit keeps both text and
// limit. The record itself is not touched until StoreFrame.
void TFpropTesto::FrameUnitChanged()
{
    TNXHFrame* frame = HostFrame();
    if (!frame)
        return;
    switch (RGdim->ItemIndex()) {
    case TFrameRecord::kPercent:
        m_sizeValidator->setTop(100);
        EditPerc->setText(QString::number(frame->Record().Percent()));
        break;
    case TFrameRecord::kPixels:
        m_sizeValidator->setTop(10000);
        EditPerc->setText(QString::number(frame->Record().PixelSize()));
        break;
    default:
        break;
    }
}

void TFpropTesto::SearchFramePage()
{
    FindNextListItem(NXHListViewPag, Edit1->text());
    // Called directly so that the preview and radio group match the current row even if the search
    // did not move it.
    FrameListSelected();
}

void TFpropTesto::StoreFrame()
{
    TNXHFrame* frame = HostFrame();
    if (!m_frameTabShown || !InFrameSet())
        return;
    TFrameRecord& r = frame->Record();
    r.SetFrameBorder(CBborder->isChecked() ? 1 : 0);
    // Spacing belongs to the parent's record, not to this frame's. An empty field converts to 0,
    // and the clamp keeps the value within the byte it is cast to.
    if (EditSpaz->isEnabled()) {
        TNXHFrame* parent = frame->ParentFrame();
        parent->Record().SetSpacing(static_cast<uint8_t>(std::clamp(EditSpaz->text().toInt(), 0, 255)));
        parent->ApplySettings(true);
    }
    r.SetScrolling(CBscroll->isChecked());
    r.SetResizable(CBsize->isChecked());
    r.SetName(BookSs(Book(), EditTitCor->text()));
    frame->ApplySettings(true);
    // The unit goes into the record before the number, which by itself does not say whether it
    // means percent or pixels.
    r.SetSizeUnit(static_cast<uint8_t>(RGdim->ItemIndex()));
    // The number is limited again here because the validator does not check text set by code. An
    // entry of 250 is stored as 100 in percent and as 250 in the other units.
    const int limit = RGdim->ItemIndex() == TFrameRecord::kPercent ? 100 : 10000;
    frame->SetFrameSize(std::clamp(EditPerc->text().toInt(), 0, limit));
}

void TFpropTesto::ShowPageInFrame()
{
    // Last of all: showing another page lets go of the page edited here.
    TNXHFrame* frame = HostFrame();
    if (!m_frameTabShown || !InFrameSet() || !Book())
        return;
    TNXHoggetto* page = nullptr;
    switch (RGnuova->ItemIndex()) {
    case kFrameNewPage:
        // A frame that already showed a new page at opening keeps it, along with anything written
        // in it.
        if (!m_newPageInFrame)
            frame->ShowPage(nullptr);
        return;
    case kFrameMainPage:
        page = m_editor ? Book()->FindObject(T(TOggettiHel::testoHtml), m_editor->MainPageNumber()) : nullptr;
        break;
    default:
        page = NXHListViewPag->SelectedObject();
        break;
    }
    // With nothing selected, or a page that has been freed, the frame keeps what it shows.
    if (!page || page->IsFree())
        return;
    // Picking the page the frame already had does nothing: with 4 at opening, 4 is skipped and 7
    // is stored and shown. A frame that held a new page is switched whatever the index.
    if (m_newPageInFrame || page->Index() != m_framePageAtShow) {
        // The new page the frame showed goes with it unless it was written
        // in: a frame given a page of the book makes no page of its own.
        if (TNXHpage* surface = frame->PageSurface(); surface && m_newPageInFrame)
            surface->GiveUpUnwrittenNewPage();
        frame->Record().SetPageRef(page->Index());
        frame->ShowPage(page);
    }
}
