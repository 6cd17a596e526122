#include "pageview/uNXHvisu_floating.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_media.h"
#include "pageview/uNXHvisu_sizing.h"
#include "foundation/uKoTransCustom_borders.h"
#include "platform/Controls.h"

#include <QResizeEvent>

#include <algorithm>

TMyyFloating::TMyyFloating(QWidget* owner) : TMyyVisual(owner), m_inner(new TNXHCustomFrameSet(this))
{
    setObjectName("Floating");
    SetUndoCaption("Modificar marco independiente");
    Borders().SetHandleMode(2);
    // The inner view fills the frame: a click on the page it shows, and the
    // focus that the click gives that page, select the frame itself.
    SetReactsToFocus(false);
    // The inner view keeps the view's own focus rule: no Tab stop, as it
    // shows no focus; Tab reaches the text of the page it shows.
    m_inner->SetEmbedded(true);
    m_inner->SetReadOnly(true);
    m_inner->SetSaveOnExit(false);
    m_inner->setGeometry(rect());
    m_inner->OnRootFrameMade = [this](TNXHFrame& root) { GiveRootFrameLooks(root); };
    if (auto* page = qobject_cast<TNXHpage*>(owner)) {
        page->AddEmbeddedView(m_inner);
        m_registeredOn = page;
    }
}

TMyyFloating::~TMyyFloating()
{
    if (m_registeredOn)
        m_registeredOn->RemoveEmbeddedView(m_inner);
    m_inner->OnRootFrameMade = nullptr;
    m_inner->OnDoLink = nullptr;
    // The inner view lets go of its page before the book can go.
    m_inner->ClearView();
}

TNXHCustomFrameSet* TMyyFloating::OuterView() { return dynamic_cast<TNXHCustomFrameSet*>(GetFrameSet()); }

uint32_t TMyyFloating::GetDlgCode() const
{
    const uint32_t code = TMyyVisual::GetDlgCode();
    return ReadOnly() ? code & ~uint32_t(DLGC_WANTTAB) : code;
}

void TMyyFloating::SetReadOnly(bool on)
{
    const bool changed = on != ReadOnly();
    TMyyVisual::SetReadOnly(on);
    if (!changed)
        return;
    // Every medium of the page shown, in frames within frames too, may
    // go away while another stops or starts.
    QList<QPointer<TMyyMultimedia>> media;
    for (TMyyMultimedia* m : m_inner->findChildren<TMyyMultimedia*>())
        media.append(m);
    for (const QPointer<TMyyMultimedia>& m : media)
        if (m)
            m->HolderModeChanged();
}

void TMyyFloating::resizeEvent(QResizeEvent* event)
{
    TMyyVisual::resizeEvent(event);
    m_inner->setGeometry(rect());
}

void TMyyFloating::ObjectChanged()
{
    TNXHCustomFrameSet* outer = OuterView();
    QMenu* menu = outer ? outer->Popup(TNXHCustomFrameSet::PopupFloating) : nullptr;
    SetPopupMenu(menu);
    using V = TNXHCustomFrameSet;
    // Only the menus the inner view's own controls show: the frame's menu
    // never pops up by itself there.
    for (V::TPopupSlot slot : {V::PopupImage, V::PopupTable, V::PopupTableChild, V::PopupFrameChild, V::PopupFrame})
        m_inner->SetPopup(slot, menu);
    ApplyModes();
    // A changed object is shown afresh.
    m_shownRecord.reset();
    QPointer<TNXHCustomFrameSet> guarded(outer);
    m_inner->OnDoLink = [guarded](QObject*, QObject* source, TNXHoggetto* object) {
        if (guarded)
            guarded->PostLink(source, object);
    };
    ApplyObject();
}

void TMyyFloating::ApplyModes()
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    const TObjectRecord& r = object->Rec();
    TNXHCustomFrameSet* outer = OuterView();
    m_inner->SetAutoJump(r.Get(RecFloatingFrame::LinksInside) == 1);
    m_inner->SetShowNested(r.Get(RecFloatingFrame::NestedFrames) != 0);
    m_inner->SetSaveOnExit(false);
    m_inner->SetActivePreview(outer && outer->ActivePreview() && outer->ReadOnly());
    TNXHset* book = outer ? outer->LinkedNXHset() : object->Owner();
    if (m_inner->LinkedNXHset() != book)
        m_inner->SetLinkedNXHset(book);
}

void TMyyFloating::ApplyObject()
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    const TObjectRecord& r = object->Rec();
    if (!r.Get(RecFloatingFrame::SizeInPercent)) {
        resize(std::max<int>(1, r.Get(RecFloatingFrame::Width)), std::max<int>(1, r.Get(RecFloatingFrame::Height)));
    } else if (!PercentBaseOf(*this).inPageBox && height() < r.Get(RecFloatingFrame::Height)) {
        resize(width(), r.Get(RecFloatingFrame::Height));
    }
    ApplyModes();
    if (!parentWidget())
        return;
    const int32_t page = r.Get(RecFloatingFrame::Page);
    const bool holder = PageHoldsThis(page);
    // The page that holds the frame places it again at each new layout (a
    // resize of the window, a save): the page the frame shows stays as it
    // is, its media playing on and their errors said once. Only a changed
    // object is shown afresh.
    if (m_shownRecord && *m_shownRecord == r && holder == m_showsHolder)
        return;
    m_inner->SetMainPageNumber(-1);
    m_showsHolder = holder;
    if (!m_showsHolder)
        m_inner->SetMainPageNumber(page);
    m_shownRecord = std::make_unique<TObjectRecord>(r);
}

bool TMyyFloating::PageHoldsThis(int32_t page) const
{
    if (page < 0)
        return false;
    // Every page surface and every page view above this control shows a
    // page that holds it.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* surface = qobject_cast<const TNXHpage*>(w)) {
            const TNXHtesto* shown = surface->PageBeingLoaded() ? surface->PageBeingLoaded() : surface->StoredPage();
            if (shown && shown->Index() == page)
                return true;
        }
        if (auto* view = dynamic_cast<const TNXHCustomFrameSet*>(w))
            if (view->MainPageNumber() == page)
                return true;
    }
    return false;
}

void TMyyFloating::GiveRootFrameLooks(TNXHFrame& root)
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    const TObjectRecord& r = object->Rec();
    root.SetHolderLook(r.Get(RecFloatingFrame::MarginWidth), r.Get(RecFloatingFrame::MarginHeight),
                       static_cast<uint32_t>(r.Get(RecFloatingFrame::BorderColor)),
                       r.Get(RecFloatingFrame::ScrollBars) == 1);
}

void TMyyFloating::SetReferenceWidth(int32_t width)
{
    TMyyVisual::SetReferenceWidth(width);
    TNXHoggetto* object = Object();
    if (!object || !parentWidget() || !object->Rec().Get(RecFloatingFrame::SizeInPercent))
        return;
    const TObjectRecord& r = object->Rec();
    const TPercentBase base = PercentBaseOf(*this);
    const int w = std::max(1, PercentOf(base.referenceWidth, r.Get(RecFloatingFrame::Width)));
    const int h = PercentOf(base.visibleHeight, r.Get(RecFloatingFrame::Height));
    if (base.inPageBox)
        resize(w, std::max(1, h));
    else
        resize(w, std::max(height(), h));
}

bool TMyyFloating::FollowsPageHeight() const
{
    // In a page's text box the height in percent is a share of the page's
    // visible height; in a text object's box it only grows with its host.
    const TNXHoggetto* object = Object();
    return object && parentWidget() && object->Rec().Get(RecFloatingFrame::SizeInPercent)
           && PercentBaseOf(*this).inPageBox;
}

void TMyyFloating::BeginSizing()
{
    const std::string own = UndoCaption();
    SetUndoCaption("Cambiar tama\xF1o del marco independiente");
    CreateUndoStep();
    SetUndoCaption(own);
    TMyyVisual::BeginSizing();
}

void TMyyFloating::EndSizing()
{
    if (TNXHoggetto* object = Object()) {
        TObjectRecord& r = object->Rec();
        if (r.Get(RecFloatingFrame::SizeInPercent)) {
            const TPercentBase base = PercentBaseOf(*this);
            r.Set(RecFloatingFrame::Width,
                  static_cast<int16_t>(ToPercent(width(), base.referenceWidth, r.Get(RecFloatingFrame::Width))));
            r.Set(RecFloatingFrame::Height,
                  static_cast<int16_t>(base.inPageBox
                                           ? ToPercent(height(), base.visibleHeight, r.Get(RecFloatingFrame::Height))
                                           : height()));
        } else {
            r.Set(RecFloatingFrame::Width, static_cast<int16_t>(width()));
            r.Set(RecFloatingFrame::Height, static_cast<int16_t>(height()));
        }
    }
    TMyyVisual::EndSizing();
    MarkModified();
}
