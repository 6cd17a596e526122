/*
 * Shows a picture object on a page, still or animated, with the clickable zones that lie over it.
 * The object's record is the stored form: ObjectChanged turns its zone slots into child controls
 * and StoreToObject writes the controls back, while sizes and floating positions are read and
 * written in the record directly. The zone list runs from the bottom zone to the top one, the
 * reverse of the slot order, and adding, restacking and saving all rely on that. Zones handle
 * their own mouse and keys but ask the picture for undo steps, deletion and restacking. Painting
 * picks the normal or hover picture and starts a GIF's animation, which a single-shot timer then
 * carries from frame to frame.
 */
#include "pageview/uNXHvisu_image.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "foundation/KoClipbrd.h"
#include "foundation/uKoTransCustom_borders.h"
#include "foundation/uNXHbox_hint.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHvisu_popups.h"
#include "platform/GifImage.h"
#include "platform/KeyboardMenu.h"
#include "platform/ScreenCursors.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// The side, in pixels, of a zone added from the menu; AddZone also uses it to keep the zone inside
// the picture.
constexpr int kZoneSize = 30;
// The pointer must go more than this many pixels from the press, on either axis, before a click
// becomes a move.
constexpr int kMoveThreshold = 4;
constexpr const char* kNoLinkHint = "...";

// The slots lie one after another from RecPicture::Zones, so slot 2 begins two record sizes after
// that offset.
int SlotOffset(int slot) { return RecPicture::Zones + RecZone::Size * slot; }

TNXHtesto* PageObjectOf(const QWidget* control) { return GetOwnerPageObject(control); }

// An id as the control's page resolves it; while the control is not on a
// page yet, a book id through the book.
TNXHoggetto* ResolveInPage(const QWidget* control, int32_t id, TNXHset* book)
{
    // Two ids mean that there is nothing to resolve: -1 marks an empty slot or a missing link,
    // kNoLink a zone that exists but has no link.
    if (id == -1 || id == ZoneRecords::kNoLink)
        return nullptr;
    // The page comes first because it can resolve its own local ids as well as those of the book.
    if (TNXHtesto* page = PageObjectOf(control))
        return page->ResolveId(id);
    // Without a page just the ids from 0 to 0x7FFFFFF are looked up in the book. An object marked
    // as free counts as no link, so a caller gets either a live object or null.
    if (book && id >= 0 && id < 0x8000000) {
        TNXHoggetto* o = book->FindObjectById(id);
        return o && !o->IsFree() ? o : nullptr;
    }
    return nullptr;
}

// Null while the control has no object; ResolveInPage accepts that and then finds nothing outside
// a page.
TNXHset* BookOf(const TMyyVisual& control) { return control.Object() ? control.Object()->Owner() : nullptr; }

// The id under which the page keeps a link (registered with it first).
int32_t LinkIdInPage(const QWidget* control, TNXHoggetto* link, int32_t none)
{
    // The caller chooses the value for a missing link: zones pass kNoLink so that their slot still
    // counts as used, the picture's own link passes -1.
    if (!link)
        return none;
    if (TNXHtesto* page = PageObjectOf(control))
        return link->IsContainedIn(page);
    // Off the page an object has an id worth storing just when it is registered; otherwise the
    // link is recorded as missing.
    return link->Registered() ? link->GetId() : none;
}

} // namespace

// --- zone records ----------------------------------------------------------------

TZoneRecord ZoneRecords::Read(const TObjectRecord& r, int slot)
{
    const int at = SlotOffset(slot);
    return {r.Int32At(at + RecZone::LinkId), r.Int16At(at + RecZone::Left), r.Int16At(at + RecZone::Top),
            r.Int16At(at + RecZone::Width), r.Int16At(at + RecZone::Height)};
}

// Writes all the fields of one slot, clearing the reserved one so that no bytes of an earlier zone
// stay behind.
void ZoneRecords::Write(TObjectRecord& r, int slot, const TZoneRecord& zone)
{
    const int at = SlotOffset(slot);
    r.SetInt32At(at + RecZone::LinkId, zone.linkId);
    r.SetInt32At(at + RecZone::Reserved, 0);
    r.SetInt16At(at + RecZone::Left, zone.left);
    r.SetInt16At(at + RecZone::Top, zone.top);
    r.SetInt16At(at + RecZone::Width, zone.width);
    r.SetInt16At(at + RecZone::Height, zone.height);
}

// Goes from the highest slot to the lowest, which gives the zones from bottom to top. With slots
// 0, 1 and 2 in use the result is 2, 1, 0: the control for slot 0 is made last and so stands over
// the others.
std::vector<int> ZoneRecords::UsedSlots(const TObjectRecord& r)
{
    std::vector<int> used;
    for (int slot = RecZone::Count - 1; slot >= 0; --slot)
        if (r.Int32At(SlotOffset(slot) + RecZone::LinkId) != -1)
            used.push_back(slot);
    return used;
}

// Turns the bottom-first list round, so the top zone gets slot 0: A, B, C become C in slot 0, B in
// 1 and A in 2. If there were more zones than slots, the ones at the bottom would be left out.
void ZoneRecords::Store(TObjectRecord& r, const std::vector<TZoneRecord>& bottomFirst)
{
    int slot = 0;
    for (auto it = bottomFirst.rbegin(); it != bottomFirst.rend() && slot < RecZone::Count; ++it)
        Write(r, slot++, *it);
    // The slots left over are zeroed and then given the link id -1. The zeros alone would not do,
    // since UsedSlots takes any id other than -1, 0 included, for a zone.
    for (; slot < RecZone::Count; ++slot) {
        r.FillRange(SlotOffset(slot), RecZone::Size, 0);
        r.SetInt32At(SlotOffset(slot) + RecZone::LinkId, -1);
    }
}

// Scales each axis by a factor in whole thousandths, dropping fractions. From width 300 to 200 the
// factor is 666, so a left of 150 becomes 99. An axis whose old size is zero or less keeps its
// values, which also avoids dividing by zero.
TZoneRecord ZoneRecords::Scale(const TZoneRecord& zone, int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    TZoneRecord scaled = zone;
    if (oldWidth > 0) {
        const int64_t a = int64_t(newWidth) * 1000 / oldWidth;
        scaled.left = static_cast<int16_t>(zone.left * a / 1000);
        scaled.width = static_cast<int16_t>(zone.width * a / 1000);
    }
    if (oldHeight > 0) {
        const int64_t b = int64_t(newHeight) * 1000 / oldHeight;
        scaled.top = static_cast<int16_t>(zone.top * b / 1000);
        scaled.height = static_cast<int16_t>(zone.height * b / 1000);
    }
    return scaled;
}

// --- the zone --------------------------------------------------------------------

TMyyZona::TMyyZona(TMyyImage* picture) : TDragCustomControl(picture), m_picture(picture)
{
    resize(kZoneSize, kZoneSize);
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(kNoLinkHint);
    // Without tracking, moves would arrive just while a button is down, and the late hint in
    // mouseMoveEvent would not appear on a plain hover.
    setMouseTracking(true);
}

// Resolves the link on first need. A zone may be made before its page is known, so a failed lookup
// leaves the id in place and the next call tries again.
TNXHoggetto* TMyyZona::LinkObject() const
{
    if (!m_link && m_linkId != -1 && m_linkId != ZoneRecords::kNoLink) {
        m_link = ResolveInPage(this, m_linkId, BookOf(*m_picture));
        if (m_link)
            const_cast<TMyyZona*>(this)->SetLinkObject(m_link);
    }
    return m_link;
}

// Clearing the link also sets the id to -1, which stops LinkObject from looking the old one up
// again. Setting a link leaves the id as it was, because from then on the object itself is what
// counts and Record asks the page for its id.
void TMyyZona::SetLinkObject(TNXHoggetto* link)
{
    m_link = link;
    m_linkId = link ? m_linkId : -1;
    if (link) {
        LinkIdInPage(this, link, -1); // registers a page-local link with the page
        setToolTip(HintTextFromBook(link->GetDescription()));
    } else {
        setToolTip(kNoLinkHint);
    }
}

void TMyyZona::ApplyRecord(const TZoneRecord& zone)
{
    // The order matters: SetLinkObject resets the id to -1 when the lookup finds nothing, so the
    // id from the record has to be put back after it for LinkObject to retry later.
    m_link = nullptr;
    m_linkId = zone.linkId;
    SetLinkObject(ResolveInPage(this, zone.linkId, BookOf(*m_picture)));
    if (!m_link)
        m_linkId = zone.linkId; // resolved once the zone's page is known
    SetBounds(zone.left, zone.top, zone.width, zone.height);
}

// Takes the place from the control's present geometry. A zone without a resolved link is recorded
// with kNoLink and not -1, because -1 would make its slot look empty and the zone would be gone at
// the next load.
TZoneRecord TMyyZona::Record() const
{
    return {LinkIdInPage(this, LinkObject(), ZoneRecords::kNoLink), static_cast<int16_t>(x()), static_cast<int16_t>(y()),
            static_cast<int16_t>(width()), static_cast<int16_t>(height())};
}

void TMyyZona::FollowLink()
{
    if (!LinkObject())
        return;
    // The call to LinkObject above has filled m_link, so the field can be used directly here.
    if (TPageViewServices* view = m_picture->GetFrameSet())
        view->PostLink(this, m_link);
}

void TMyyZona::BringToForeground()
{
    // The undo step is taken here, before the change, because MoveZoneToTop and MoveZoneToBottom
    // take none themselves.
    m_picture->CreateUndoStepCaption("Traer a primer plano de la zona cliqueable");
    m_picture->MoveZoneToTop(this);
}

void TMyyZona::SendToBackground()
{
    m_picture->CreateUndoStepCaption("Mandar al fondo de la zona cliqueable");
    m_picture->MoveZoneToBottom(this);
}

// An unselected zone hands the command to the picture, whose CopyObject may hand it back to a
// zone. This cannot go round in circles, since the picture picks a zone that is selected and such
// a zone copies itself.
void TMyyZona::CopyToClipboard()
{
    if (!Selected()) {
        m_picture->CopyObject();
        return;
    }
    const TZoneRecord zone = Record();
    TKoZoneRecord clip;
    clip.ObjectId = zone.linkId;
    clip.Left = zone.left;
    clip.Top = zone.top;
    clip.Width = zone.width;
    clip.Height = zone.height;
    TMemoryStream bytes(clip.Encode());
    GetKoClipboard().SetAsStream(CF_KOZONE, bytes);
    if (TPageViewServices* view = m_picture->GetFrameSet())
        view->SelectControl(this);
}

QMenu* TMyyZona::PopupMenu() const { return m_popup.data(); }
void TMyyZona::SetPopupMenu(QMenu* menu) { m_popup = menu; }

void TMyyZona::SetSelected(bool on)
{
    if (on == Selected())
        return;
    // The view is fetched just when the zone is being selected, and whether it already names this
    // zone is read before the state changes. When the zone is deselected both values are empty and
    // the view is left alone.
    TPageViewServices* view = on ? m_picture->GetFrameSet() : nullptr;
    const bool named = view && view->SelectedControl() == this;
    TDragCustomControl::SetSelected(on);
    setCursor(ReadOnly() ? platform::ScreenCursor(2, Qt::PointingHandCursor)
                     : on ? TMyyVisual::MoveCursor() : platform::ScreenCursor(8, Qt::CrossCursor));
    // A zone starts editing without naming itself, which leaves the page
    // view without a selected control: the zone that has the focus back
    // (after a menu, say) is the object of the commands again, and so is
    // the zone the view already named, which a focus loss passes through
    // the selected state again while its menu is open.
    if (on && (hasFocus() || named) && !ReadOnly() && !Inactive() && view)
        view->SelectControl(this);
}

void TMyyZona::BeginSizing()
{
    // A move takes its own undo step before it sets m_moving, so a sizing that begins during a
    // move must not add a second one.
    if (!m_moving)
        m_picture->CreateUndoStepCaption("Cambiar tama\xF1o de zona cliqueable");
}

void TMyyZona::EndSizing()
{
    if (Selected())
        if (TPageViewServices* view = m_picture->GetFrameSet())
            view->SelectControl(this);
    setFocus(Qt::OtherFocusReason);
    m_picture->MarkModified();
}

void TMyyZona::Click()
{
    TDragCustomControl::Click();
    // While reading, or while the page is inactive, one click follows the link; in editing a click
    // selects and the double click follows.
    if (ReadOnly() || Inactive())
        FollowLink();
}

void TMyyZona::DblClick()
{
    TDragCustomControl::DblClick();
    // The button is still down at this point. The flag makes mouseReleaseEvent swallow the release
    // that ends the double click, so that it neither selects the zone again nor opens a menu.
    m_ignoreRelease = true;
    FollowLink();
}

void TMyyZona::mousePressEvent(QMouseEvent* event)
{
    TDragCustomControl::mousePressEvent(event);
    // Just a left press in editing can start a move, so m_pressed stays false in all other cases.
    if (event->button() != Qt::LeftButton || ReadOnly() || Inactive())
        return;
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    // The press point is kept in the zone's own coordinates for the threshold and the grip, while
    // the host box gets its drag origin in screen coordinates.
    m_pressPoint = event->position().toPoint();
    if (TNXHbox* host = m_picture->GetHostBox())
        host->SetDragOrigin(event->globalPosition().toPoint());
}

void TMyyZona::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // An x of 20000 or more drops the press, so it cannot start a move.
    if (at.x() >= 20000) {
        m_pressed = false;
        return;
    }
    // With a press at (10, 10) a pointer at (14, 14) still counts as a click, while (15, 10)
    // starts the move. The m_moving test makes the start, and with it the undo step, happen once
    // for each drag.
    if (m_pressed && !m_moving
        && (std::abs(at.x() - m_pressPoint.x()) > kMoveThreshold || std::abs(at.y() - m_pressPoint.y()) > kMoveThreshold)) {
        m_picture->CreateUndoStepCaption("Mover zona cliqueable");
        m_moving = true;
        // The grip is the point of the zone that was pressed; keeping it under the pointer avoids
        // a jump when the move starts.
        m_grip = m_pressPoint;
        setCursor(TMyyVisual::MoveCursor());
        Borders().SetSizing(true);
        // The zone holds the mouse until the release, over the band too.
        grabMouse();
    }
    if (m_moving) {
        // The pointer's position is relative to the zone, which itself moves, so the new place is
        // worked out from the current one. A zone at x 40, gripped at 10, with the pointer now at
        // 17 goes to 47.
        const QRect place = InsidePicture(pos() + at - m_grip);
        move(place.topLeft());
        Borders().SetBoundsRect(place.x(), place.y(), place.width(), place.height());
        return;
    }
    // The link may not have been resolvable when the zone was made, so the hint is set again at
    // the first hover that finds one, and after that not on each move.
    if (!m_hintShown && LinkObject()) {
        m_hintShown = true;
        setToolTip(HintTextFromBook(m_link->GetDescription()));
    }
}

// Keeps a dragged zone wholly on the picture. On a picture 200 wide a zone 30 wide gets an x from
// 0 to 170; a zone larger than the picture is put at 0, since the upper limit cannot fall below
// the lower one.
QRect TMyyZona::InsidePicture(const QPoint& place) const
{
    const QSize area = m_picture->size();
    return QRect(QPoint(std::clamp(place.x(), 0, std::max(0, area.width() - width())),
                        std::clamp(place.y(), 0, std::max(0, area.height() - height()))),
                 size());
}

void TMyyZona::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointer<TMyyZona> alive(this);
    TDragCustomControl::mouseReleaseEvent(event);
    // The base class may run handlers that delete this zone, so no member may be touched before
    // this test.
    if (!alive)
        return;
    // Any release ends the zone's hold of the mouse.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // This is the release that ends a double click. The press is dropped along with it, so later
    // moves cannot start a drag.
    if (m_ignoreRelease) {
        m_ignoreRelease = false;
        m_pressed = false;
        return;
    }
    // Remembered because m_moving is cleared below, while the last step must still tell a click
    // from a finished move.
    const bool moved = m_moving;
    if (m_moving) {
        m_moving = false;
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        setCursor(TMyyVisual::MoveCursor());
        Borders().SetSizing(false);
        setFocus(Qt::MouseFocusReason);
        m_picture->MarkModified();
    }
    m_pressed = false;
    if (event->button() == Qt::RightButton && !ReadOnly()) {
        ShowMenu(event->globalPosition().toPoint());
        return;
    }
    // After a plain click the zone becomes the object of the view's commands.
    if (Selected() && !moved)
        if (TPageViewServices* view = m_picture->GetFrameSet())
            view->SelectControl(this);
}

// Returns true just when a menu was opened: false means that the zone is read-only, has no menu or
// went away while it was taking the focus.
bool TMyyZona::ShowMenu(const QPoint& globalPos)
{
    if (ReadOnly())
        return false;
    const QPointer<TMyyZona> alive(this);
    // Focused and selected first, so that the zone is the object of the
    // menu's commands: once the menu is open the focus waits for it.
    setFocus(Qt::MouseFocusReason);
    if (alive && !Inactive())
        if (TPageViewServices* view = m_picture->GetFrameSet())
            view->SelectControl(this);
    if (!alive)
        return false;
    QMenu* menu = m_popup.data();
    if (!menu)
        return false;
    // Held weakly: a control that goes while its menu is open reads as none.
    menu->setProperty("PopupComponent", QVariant::fromValue(QPointer<QObject>(this)));
    menu->popup(globalPos);
    return true;
}

bool TMyyZona::PopupFromKeyboard() { return ShowMenu(platform::keyboardMenuPoint(*this, rect().center())); }

void TMyyZona::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (plain && event->key() == Qt::Key_Delete && !ReadOnly() && !Inactive()) {
        // The deletion is posted, not done here, because it would destroy the zone while its own
        // key handler is still running.
        m_picture->PostDeleteZone(this);
        event->accept();
        return;
    }
    TDragCustomControl::keyPressEvent(event);
}

// --- the picture -----------------------------------------------------------------

TMyyImage::TMyyImage(QWidget* owner) : TMyyVisual(owner), m_timer(new QTimer(this))
{
    SetUndoCaption("Modificar im\xE1gen");
    // Each GIF frame has its own delay, so the timer fires once and NextFrame starts it again with
    // the next value.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { NextFrame(); });
    setMouseTracking(true);
}

TMyyImage::~TMyyImage()
{
    m_paintStopped = true;
    // The book holds a pointer to this control from the first animated paint on, so it has to be
    // taken off the book's list before the control is gone.
    if (m_registered && Object() && Object()->Owner())
        Object()->Owner()->RemoveImageControl(this);
    StopAnimation();
}

// Lends the undo step a caption of its own and puts the usual one back. Call it before the change
// it is meant to undo.
void TMyyImage::CreateUndoStepCaption(const std::string& caption)
{
    const std::string own = UndoCaption();
    SetUndoCaption(caption);
    CreateUndoStep();
    SetUndoCaption(own);
}

// The zone is a child of the picture but is not yet in m_zones: the caller adds it at the end that
// fits its stacking. The number is its slot, or -1 for a new zone until StoreToObject numbers the
// list.
TMyyZona* TMyyImage::MakeZone(const TZoneRecord& zone, int number)
{
    auto* made = new TMyyZona(this);
    made->SetZoneNumber(number);
    made->SetReadOnly(ReadOnly() || Inactive());
    made->setCursor(ReadOnly() || Inactive() ? platform::ScreenCursor(2, Qt::PointingHandCursor)
                                             : platform::ScreenCursor(8, Qt::CrossCursor));
    made->ApplyRecord(zone);
    made->SetPopupMenu(ViewPopup(*this, TNXHCustomFrameSet::PopupMapZone));
    made->show();
    return made;
}

void TMyyImage::FreeZones()
{
    for (TMyyZona* zone : m_zones) {
        // The view must let go of the zone before it is deleted, or it would keep a pointer to a
        // control that no longer exists.
        if (TPageViewServices* view = GetFrameSet(); view && view->SelectedControl() == zone)
            view->SelectControl(nullptr);
        delete zone;
    }
    m_zones.clear();
}

void TMyyImage::OutlineZones(bool on)
{
    for (TMyyZona* zone : m_zones)
        zone->SetOutlined(on);
}

// Searches from the top zone down. Several new zones can share the number -1 before they are
// stored, and then the topmost one is found.
TMyyZona* TMyyImage::FindZone(int number) const
{
    for (auto it = m_zones.rbegin(); it != m_zones.rend(); ++it)
        if ((*it)->ZoneNumber() == number)
            return *it;
    return nullptr;
}

TMyyZona* TMyyImage::SelectedZone() const
{
    for (TMyyZona* zone : m_zones)
        if (zone->Selected())
            return zone;
    return nullptr;
}

int TMyyImage::GetSelectedZoneNumber() const
{
    const TMyyZona* zone = SelectedZone();
    return zone ? zone->ZoneNumber() : -1;
}

void TMyyImage::ObjectChanged()
{
    // The old zones go first, even if there is no new object, so none of them stays on show over
    // another object's picture.
    FreeZones();
    TNXHoggetto* object = Object();
    if (!object)
        return;
    // The link is forgotten before ApplyObject, whose hint would otherwise keep using the link of
    // the former object.
    m_linkResolved = false;
    m_link = nullptr;
    ApplyObject();
    // The slots arrive bottom zone first, and a child made later stands over its earlier siblings,
    // so the list and the screen agree without any raising.
    for (int slot : ZoneRecords::UsedSlots(object->Rec()))
        m_zones.push_back(MakeZone(ZoneRecords::Read(object->Rec(), slot), slot));
    SetFreeStanding(object->IsFloating());
    SetPopupMenu(ViewPopup(*this, TNXHCustomFrameSet::PopupImage));
    if (Selected())
        OutlineZones(true);
}

void TMyyImage::ApplyObject()
{
    UpdateObjectHint();
    SetReferenceWidth(0);
}

// The width is passed to the base class and has no other use here: the control's size comes from
// the record, or from the picture if that has changed.
void TMyyImage::SetReferenceWidth(int32_t width)
{
    TMyyVisual::SetReferenceWidth(width);
    TNXHoggetto* object = Object();
    if (!object)
        return;
    TObjectRecord& r = object->Rec();
    TNXHoggetto* image = object->Owner() ? object->Owner()->FindObject(5, r.Get(RecPicture::MainImage)) : nullptr;
    if (image && !image->IsFree()) {
        if (TNXHpicture* picture = image->GetPicture(); picture && !picture->Empty()) {
            // A natural size that differs from the recorded one means a different picture, so any
            // scaling is dropped. If 200 by 100 was recorded, shown at 100 by 50, and the picture
            // is now 300 by 100, it is shown at 300 by 100.
            if (r.Get(RecPicture::UnscaledWidth) != picture->Width()
                || r.Get(RecPicture::UnscaledHeight) != picture->Height()) {
                r.Set(RecPicture::UnscaledWidth, static_cast<int16_t>(picture->Width()));
                r.Set(RecPicture::UnscaledHeight, static_cast<int16_t>(picture->Height()));
                r.Set(RecPicture::Width, static_cast<int16_t>(picture->Width()));
                r.Set(RecPicture::Height, static_cast<int16_t>(picture->Height()));
            }
        }
        resize(r.Get(RecPicture::Width), r.Get(RecPicture::Height));
    } else {
        const int w = r.Get(RecPicture::Width), h = r.Get(RecPicture::Height);
        // Without a usable image the recorded size is kept, and a zero side becomes 100 so that
        // the control can still be seen and clicked.
        resize(w == 0 ? 100 : w, h == 0 ? 100 : h);
    }
    SetFreeStanding(object->IsFloating());
    if (FreeStanding())
        PlaceFreeStanding();
}

// Needs an object. On each axis a percentage other than zero takes precedence over the pixel
// value: 25 percent of a client height of 600 gives a top of 150. With no host or surface to
// measure, a percentage gives a top of 0 and leaves the left where it is.
void TMyyImage::PlaceFreeStanding()
{
    const TObjectRecord& r = Object()->Rec();
    TNXHbox* host = GetHostBox();
    TPageSurfaceServices* surface = PageSurface();
    int top = r.Get(RecPicture::FloatTop);
    int left = x();
    if (r.Get(RecPicture::FloatTopPercent))
        top = host && surface ? surface->ClientHeight() * r.Get(RecPicture::FloatTopPercent) / 100 : 0;
    if (r.Get(RecPicture::FloatLeftPercent)) {
        if (host && surface)
            left = surface->ClientWidth() * r.Get(RecPicture::FloatLeftPercent) / 100;
    } else {
        left = r.Get(RecPicture::FloatLeft);
    }
    move(left, top);
}

void TMyyImage::HostBoundsChanged(int, int)
{
    // A place given in percent depends on the size of the surface, so it has to be worked out
    // again when the host changes.
    if (FreeStanding() && Object())
        PlaceFreeStanding();
}

void TMyyImage::ShowLinkPointer()
{
    if (!m_link)
        SetPointer(QCursor(Qt::ArrowCursor));
    else if (ReadOnly() || Inactive())
        SetPointer(platform::ScreenCursor(2, Qt::PointingHandCursor));
    else
        SetPointer(platform::ScreenCursor(5, Qt::OpenHandCursor));
}

// Finds the link and builds the hint and pointer from it. A floating picture has the link in its
// own record; a picture in the text takes it from the link range around its position. With neither
// a floating object nor a host box the link stays unresolved, and paintEvent tries again later.
void TMyyImage::UpdateObjectHint()
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    if (FreeStanding() || object->IsFloating()) {
        // The record's link is looked up once; after that SetLinkObject may have put another in
        // m_link, which a new lookup would overwrite.
        if (!m_linkResolved) {
            m_link = ResolveInPage(this, object->Rec().Get(RecPicture::WholeLink), object->Owner());
            m_linkResolved = true;
        }
    } else if (TNXHbox* host = GetHostBox()) {
        // A link in the text can change without the picture being told, so it is looked up afresh
        // on each call.
        m_link = nullptr;
        const TNXHtextPos place = host->FindObjectPosition(this, object);
        // The position can lie outside the paragraphs if the object is not found in the text; the
        // picture then has no link.
        if (place.paragraph >= 0 && place.paragraph < host->Model().ParagraphCount()) {
            int s = 0, e = 0;
            const int32_t id = host->Model().Paragraph(place.paragraph).GetLinkRange(place.character, s, e);
            if (id != -1)
                m_link = host->Model().ResolveId(id);
        }
        m_linkResolved = true;
    }
    const bool reading = ReadOnly() || Inactive();
    ShowLinkPointer();
    std::string alt = object->Rec().Get(RecPicture::AltText);
    // A reader sees just the alternative text; the link's description and the attributes are for
    // editing.
    if (reading) {
        setToolTip(HintTextFromBook(alt));
        return;
    }
    const std::string d = m_link ? m_link->GetDescription() : std::string();
    std::string t = alt;
    if (TMemoryStream* attributes = object->AttrStream(); attributes && attributes->Size() > 5) {
        const std::string bytes = attributes->Bytes();
        // The first 8 bytes of the attributes are left out of the hint. A stream of 6 to 8 bytes
        // passes the test above, and the minimum makes it give an empty text, since a start past
        // the end would throw.
        t += "\r\n----------\r\n" + bytes.substr(std::min<size_t>(bytes.size(), 8));
    }
    std::string hint = d;
    // A description may have two parts with a bar between them, and the text is added to both. The
    // description "Home|Go home" with the text "Cat" becomes "Home - Cat|Go home - Cat"; with no
    // bar it is added once, at the end.
    if (!d.empty()) {
        t = " - " + t;
        if (const size_t bar = hint.find('|'); bar != std::string::npos)
            hint.insert(bar, t);
    }
    hint += t;
    setToolTip(HintTextFromBook(hint));
}

void TMyyImage::SetLinkObject(TNXHoggetto* link)
{
    // Just a floating picture has a link of its own to set. One in the text is covered by the
    // text's link range, which is not changed here.
    if (!FreeStanding()) {
        ShowError("Not implemented still...");
        return;
    }
    m_link = link;
    m_linkResolved = true;
    // The id returned is not needed: the call is made so that the page registers a local link. The
    // record gets the id later, in StoreToObject.
    if (link)
        LinkIdInPage(this, link, -1);
    UpdateObjectHint();
}

void TMyyImage::FollowLink()
{
    // Refreshed first, because the text around the picture may have gained or lost its link since
    // the last hint.
    UpdateObjectHint();
    if (!m_link)
        return;
    if (TPageViewServices* view = GetFrameSet())
        view->PostLink(this, m_link);
}

void TMyyImage::Activate() { FollowLink(); }

void TMyyImage::DblClick()
{
    FollowLink();
    TMyyVisual::DblClick();
}

// Brings the record up to date with the controls. It takes no undo step and does not mark the page
// as modified; callers do that.
void TMyyImage::StoreToObject()
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    std::vector<TZoneRecord> zones;
    for (TMyyZona* zone : m_zones)
        zones.push_back(zone->Record());
    ZoneRecords::Store(object->Rec(), zones);
    // The numbers must match the slots just written, where the last zone in the list has slot 0:
    // three zones are numbered 2, 1, 0 from the bottom.
    int slot = static_cast<int>(m_zones.size()) - 1;
    for (TMyyZona* zone : m_zones)
        zone->SetZoneNumber(slot--);
    if (FreeStanding()) {
        TObjectRecord& r = object->Rec();
        // The pixel value is written just for an axis that is not placed by percentage.
        if (!r.Get(RecPicture::FloatLeftPercent))
            r.Set(RecPicture::FloatLeft, x());
        if (!r.Get(RecPicture::FloatTopPercent))
            r.Set(RecPicture::FloatTop, y());
        r.Set(RecPicture::WholeLink, LinkIdInPage(this, m_link, -1));
    }
}

// Looks at the same picture that PictureToShow would choose: the hover picture while the pointer
// is over the control, and the normal one if there is none.
bool TMyyImage::IsOpaque() const
{
    TNXHoggetto* object = Object();
    if (!object)
        return false;
    const TNXHpicture* picture = m_hover ? object->GetHoverPicture() : nullptr;
    if (!picture)
        picture = object->GetPicture();
    return picture && picture->IsOpaque();
}

void TMyyImage::SetReadOnly(bool on)
{
    // With the mode unchanged the zones, pointer and animation are left as they are, and a running
    // animation is not interrupted.
    if (on == ReadOnly()) {
        TMyyVisual::SetReadOnly(on);
        return;
    }
    TMyyVisual::SetReadOnly(on);
    const bool reading = on || Inactive();
    for (TMyyZona* zone : m_zones) {
        zone->SetReadOnly(reading);
        zone->setCursor(reading ? platform::ScreenCursor(2, Qt::PointingHandCursor) : platform::ScreenCursor(8, Qt::CrossCursor));
    }
    // The pointer follows the mode at once, the control shown or not; the
    // hint when it is shown.
    ShowLinkPointer();
    if (isVisible())
        UpdateObjectHint();
    // An animation is started by painting, so entering reading mode needs a repaint, while editing
    // shows the still picture and stops the timer.
    if (on)
        update();
    else
        StopAnimation();
}

void TMyyImage::SetAnimated(bool on)
{
    // Only switching animation off stops the painting: a control made
    // without animation still paints its picture.
    const bool switchedOff = Animated() && !on;
    TMyyVisual::SetAnimated(on);
    if (switchedOff) {
        StopAnimation();
        if (parentWidget())
            m_paintStopped = true;
    }
}

void TMyyImage::SetSelected(bool on)
{
    if (on == Selected())
        return;
    TMyyVisual::SetSelected(on);
    OutlineZones(on);
}

// --- painting and animation ------------------------------------------------------

TNXHpicture* TMyyImage::PictureToShow()
{
    TNXHoggetto* object = Object();
    if (!object)
        return nullptr;
    TNXHpicture* picture = m_hover ? object->GetHoverPicture() : nullptr;
    return picture ? picture : object->GetPicture();
}

void TMyyImage::paintEvent(QPaintEvent*)
{
    // The flag keeps a paint that is triggered from within this one from running, since it would
    // use the animation state half changed.
    if (m_painting || !isVisible() || !parentWidget() || m_paintStopped)
        return;
    m_painting = true;
    try {
        TNXHpicture* picture = PictureToShow();
        if (picture && !picture->Empty()) {
            // The hover and normal pictures can both be animations, so a change of picture ends
            // the running one before its canvas can be drawn for the other.
            if (picture != m_lastPainted)
                StopAnimation();
            m_lastPainted = picture;
            const int w = Object()->Rec().Get(RecPicture::Width);
            const int h = Object()->Rec().Get(RecPicture::Height);
            QPainter p(this);
            const TGIFImage* gif = picture->GetKind() == TPicture::Kind::Gif ? picture->Gif() : nullptr;
            // A GIF moves just with two or more frames, while reading and with animation switched
            // on; in other cases its still image is drawn below.
            if (gif && gif->Frames.size() > 1 && ReadOnly() && Animated()) {
                if (!m_registered && Object()->Owner()) {
                    Object()->Owner()->AddImageControl(this);
                    m_registered = true;
                }
                // NextFrame asks for a repaint after each frame, so starting again for a picture
                // that is already running would hold it at frame 0.
                if (m_animated != picture)
                    StartAnimation(*picture);
                p.drawImage(QRect(0, 0, w, h), m_frameCanvas);
            } else if (picture->GetKind() == TPicture::Kind::Gif || picture->GetKind() == TPicture::Kind::Jpeg) {
                p.drawImage(QRect(0, 0, w, h), picture->Image());
            } else {
                // Kinds other than GIF and JPEG are drawn one pixel wider and higher than the
                // recorded size.
                p.drawImage(QRect(0, 0, w + 1, h + 1), picture->Image());
            }
        }
        // The page or host box may have been unknown when the object was set, so a link still open
        // is looked for again here.
        if (!m_linkResolved)
            UpdateObjectHint();
    } catch (const std::bad_alloc&) {
        // When memory runs out the book's image cache is emptied and this paint is given up
        // without an error; the flag is cleared below as usual.
        if (Object() && Object()->Owner())
            Object()->Owner()->ClearImageCache();
    } catch (...) {
        // The flag must be cleared before the error goes on, or the control would refuse to paint
        // from then on.
        m_painting = false;
        throw;
    }
    m_painting = false;
}

bool TMyyImage::AnimationRunning() const { return m_timer->isActive(); }

// Needs a GIF with at least one frame, which paintEvent has checked. The empty canvas makes
// DrawFrame build a new one of the GIF's size.
void TMyyImage::StartAnimation(const TNXHpicture& picture)
{
    m_animated = &picture;
    m_frameCanvas = QImage();
    DrawFrame(0);
    const TGIFImage* gif = picture.Gif();
    const TGIFExtension* ext = gif->Frames[0].GraphicControl();
    // GIF delays are in hundredths of a second, so 7 gives 70 milliseconds. A frame with no delay
    // stays for 100 milliseconds, which keeps the timer from firing without pause.
    const int delay = ext ? TGIFGraphicControl::Decode(*ext).Delay * 10 : 0;
    m_timer->start(delay > 0 ? delay : 100);
}

void TMyyImage::NextFrame()
{
    const TGIFImage* gif = m_animated ? m_animated->Gif() : nullptr;
    // A tick that arrives after StopAnimation finds no picture and does nothing, and the timer is
    // not started again.
    if (!gif || gif->Frames.empty() || m_paintStopped)
        return;
    // The frames go round: with three of them, 2 is followed by 0. DrawFrame moves m_frame on, so
    // the delay read below belongs to the frame now on show.
    DrawFrame(static_cast<int>((size_t(m_frame) + 1) % gif->Frames.size()));
    update();
    const TGIFExtension* ext = gif->Frames[size_t(m_frame)].GraphicControl();
    const int delay = ext ? TGIFGraphicControl::Decode(*ext).Delay * 10 : 0;
    m_timer->start(delay > 0 ? delay : 100);
}

// A GIF frame may cover just a part of the picture, so each one is drawn over what the earlier
// ones left. The frames therefore have to come in order, and m_frame must still name the previous
// one on entry.
void TMyyImage::DrawFrame(int index)
{
    const TGIFImage* gif = m_animated ? m_animated->Gif() : nullptr;
    if (!gif || size_t(index) >= gif->Frames.size())
        return;
    // Frame 0 begins a new round on a transparent canvas, so nothing of the last frames shows
    // through.
    if (index == 0 || m_frameCanvas.isNull()) {
        m_frameCanvas = QImage(gif->Width, gif->Height, QImage::Format_ARGB32);
        m_frameCanvas.fill(Qt::transparent);
    } else {
        const TGIFFrame& previous = gif->Frames[size_t(m_frame)];
        const TGIFExtension* ext = previous.GraphicControl();
        // Disposal 2 in a GIF means that the frame's area is cleared before the next frame is
        // drawn; after other values the pixels stay.
        if (ext && TGIFGraphicControl::Decode(*ext).Disposal == 2) {
            QPainter p(&m_frameCanvas);
            // Painting with a transparent colour in the normal mode would change nothing; the
            // clear mode really empties the pixels.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(previous.Left, previous.Top, previous.Width, previous.Height, Qt::transparent);
        }
    }
    const TGIFFrame& frame = gif->Frames[size_t(index)];
    QPainter p(&m_frameCanvas);
    p.drawImage(frame.Left, frame.Top, gif->FrameImage(size_t(index)));
    // Set last, because the disposal step above still needs the number of the previous frame.
    m_frame = index;
}

void TMyyImage::StopAnimation()
{
    m_timer->stop();
    // With this null the next animated paint sees a different picture and starts from frame 0
    // again.
    m_animated = nullptr;
    m_frameCanvas = QImage();
}

// The control keeps plain pointers to pictures that belong elsewhere. Both are dropped here, so
// that a picture about to go is neither drawn nor compared with a later one.
void TMyyImage::ForgetPicture()
{
    StopAnimation();
    m_lastPainted = nullptr;
}

// --- hover -----------------------------------------------------------------------

void TMyyImage::enterEvent(QEnterEvent* event)
{
    TMyyVisual::enterEvent(event);
    if (FreeStanding())
        UpdateObjectHint();
    // The hover picture is left out while the picture is selected, so that editing shows the
    // normal one, and while no window of the program is active.
    if (!Selected() && Object() && Object()->GetHoverPicture() && QApplication::activeWindow()) {
        m_hover = true;
        Repaint();
    }
}

void TMyyImage::ForgetMousePlace()
{
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        // A menu opened over the picture takes the pointer away from it;
        // the menu's command (a zone added where the right click was) runs
        // before the picture lets the place go, once the menu is gone.
        connect(
            menu, &QMenu::aboutToHide, this,
            [this] {
                if (!underMouse())
                    m_lastMousePlace = QPoint(-1, -1);
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    } else {
        m_lastMousePlace = QPoint(-1, -1);
    }
}

void TMyyImage::leaveEvent(QEvent* event)
{
    TMyyVisual::leaveEvent(event);
    if (!m_keepMousePlace)
        ForgetMousePlace();
    // Changes back just if the hover picture was in use, which saves a repaint on each passing of
    // the pointer.
    if (!Selected() && m_hover) {
        m_hover = false;
        Repaint();
    }
}

void TMyyImage::mouseMoveEvent(QMouseEvent* event)
{
    m_lastMousePlace = event->position().toPoint();
    TMyyVisual::mouseMoveEvent(event);
}

void TMyyImage::mouseReleaseEvent(QMouseEvent* event)
{
    // The right click's place is the one a zone added from its menu takes,
    // also when the size handles that the click showed stand under the
    // pointer and have taken it off the picture.
    // The handles come while the release selects the picture, before its
    // menu opens: the pointer leaving for them keeps the place.
    const bool right = event->button() == Qt::RightButton;
    if (right) {
        m_lastMousePlace = event->position().toPoint();
        m_keepMousePlace = true;
    }
    const QPointer<TMyyImage> alive(this);
    TMyyVisual::mouseReleaseEvent(event);
    // The release can open a menu or run commands that end in the picture's deletion, so the
    // members may be touched just while it is alive.
    if (!alive || !right)
        return;
    m_keepMousePlace = false;
    if (!underMouse())
        ForgetMousePlace();
}

// --- sizing and moving -----------------------------------------------------------

void TMyyImage::BeginSizing()
{
    // The step is taken before the base class begins, while the record still has the old size.
    CreateUndoStepCaption("Cambiar tama\xF1o de la im\xE1gen");
    TMyyVisual::BeginSizing();
}

void TMyyImage::EndSizing()
{
    if (TNXHoggetto* object = Object()) {
        TObjectRecord& r = object->Rec();
        const int oldW = r.Get(RecPicture::Width), oldH = r.Get(RecPicture::Height);
        // The zones are scaled before the new size is written, because the record is the one place
        // that still has the old size. From width 200 to 300 the factor is 1500, so a zone at 40
        // that is 30 wide moves to 60 and becomes 45 wide.
        for (TMyyZona* zone : m_zones) {
            const TZoneRecord scaled = ZoneRecords::Scale(zone->Record(), oldW, oldH, width(), height());
            zone->SetBounds(scaled.left, scaled.top, scaled.width, scaled.height);
        }
        r.Set(RecPicture::Width, static_cast<int16_t>(width()));
        r.Set(RecPicture::Height, static_cast<int16_t>(height()));
    }
    TMyyVisual::EndSizing();
    MarkModified();
}

void TMyyImage::AfterMove()
{
    TNXHoggetto* object = Object();
    if (!object || !FreeStanding())
        return;
    CreateUndoStepCaption("Cambiar tama\xF1o de la im\xE1gen");
    // During the drag the border band was moved; the picture itself goes to its place now.
    const TRect band = Borders().GetRect();
    move(band.Left, band.Top);
    TObjectRecord& r = object->Rec();
    if (TPageSurfaceServices* surface = PageSurface()) {
        // A place in percent stays in percent: x 150 on a client width of 600 is stored as 25. The
        // lower limit is 1 because 0 means that the pixel value is used, and the upper one is 255
        // because the field is a byte.
        if (r.Get(RecPicture::FloatLeftPercent) && surface->ClientWidth() > 0)
            r.Set(RecPicture::FloatLeftPercent,
                  static_cast<uint8_t>(std::clamp(x() * 100 / surface->ClientWidth(), 1, 255)));
        if (r.Get(RecPicture::FloatTopPercent) && surface->ClientHeight() > 0)
            r.Set(RecPicture::FloatTopPercent,
                  static_cast<uint8_t>(std::clamp(y() * 100 / surface->ClientHeight(), 1, 255)));
    }
    // Called after the percentages are set, since it decides by them which axes get a pixel value.
    StoreToObject();
    if (IsOpaque())
        update();
    MarkModified();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
}

void TMyyImage::Reflow()
{
    // A floating picture takes no room in the lines, so the text need not be laid out again.
    if (FreeStanding())
        return;
    if (TNXHbox* host = GetHostBox()) {
        const TNXHtextPos anchor = host->FindObjectPosition(this, Object());
        if (anchor.paragraph >= 0)
            host->Model().ReflowParagraphs(anchor.paragraph, anchor.paragraph);
    }
}

// Works from the picture's natural size, not the one on show, so repeated calls do not add up: a
// picture 300 wide is 150 wide at 50 percent and 300 again at 100 percent.
void TMyyImage::ScaleToPercent(int percent)
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    if (!FreeStanding()) {
        // A picture that should be in the text but is not found there is left alone, before any
        // undo step is taken.
        TNXHbox* host = GetHostBox();
        if (!host || host->FindObjectPosition(this, object).paragraph < 0)
            return;
    }
    CreateUndoStepCaption("Cambiar tama\xF1o de la im\xE1gen");
    TObjectRecord& r = object->Rec();
    TNXHoggetto* image = object->Owner() ? object->Owner()->FindObject(5, r.Get(RecPicture::MainImage)) : nullptr;
    if (image && !image->IsFree()) {
        if (TNXHpicture* picture = image->GetPicture(); picture && !picture->Empty()
                                                        && r.Get(RecPicture::UnscaledWidth) != picture->Width()) {
            r.Set(RecPicture::UnscaledWidth, static_cast<int16_t>(picture->Width()));
            r.Set(RecPicture::UnscaledHeight, static_cast<int16_t>(picture->Height()));
        }
        r.Set(RecPicture::Width, static_cast<int16_t>(percent * r.Get(RecPicture::UnscaledWidth) / 100));
        r.Set(RecPicture::Height, static_cast<int16_t>(percent * r.Get(RecPicture::UnscaledHeight) / 100));
        resize(r.Get(RecPicture::Width), r.Get(RecPicture::Height));
    } else {
        // With no usable image there is no natural size to scale, so the placeholder gets 100 by
        // 100 whatever the percentage.
        r.Set(RecPicture::Width, 100);
        r.Set(RecPicture::Height, 100);
        resize(100, 100);
    }
    Reflow();
    MarkModified();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
}

// --- zones -----------------------------------------------------------------------

TMyyZona* TMyyImage::AddZone()
{
    // Tested before the undo step, so a refused zone leaves no empty step behind.
    if (static_cast<int>(m_zones.size()) >= kMaxZones) {
        ShowInfo("No hay m0s área para esta imágen.");
        return nullptr;
    }
    CreateUndoStepCaption("Agregar zona cliqueable");
    // The zone stands wholly on the picture, with its size handles, which
    // stand half out of it: a place too near an edge is pulled inside.
    const auto inside = [](int place, int extent) {
        const int room = TDragBorder::kSize / 2;
        const int last = extent - room - kZoneSize;
        // If the range has no room the zone is centred, and put at 0 when the picture is smaller
        // than the zone: an extent of 20 gives -5, raised to 0.
        return last < room ? std::max(0, (extent - kZoneSize) / 2) : std::clamp(place, room, last);
    };
    // A right click on a size handle may lie just outside the picture; a
    // place forgotten, (-1, -1), leads to the top-left corner.
    const QPoint place = m_lastMousePlace;
    const QPoint at(inside(place.x(), width()), inside(place.y(), height()));
    // kNoLink marks a zone with no link yet; with -1 its slot would read as empty after saving.
    // The number stays -1 until the zones are stored.
    TMyyZona* zone = MakeZone({ZoneRecords::kNoLink, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()),
                               kZoneSize, kZoneSize},
                              -1);
    // The new zone stands over the others, in the list as on the screen,
    // so that the book keeps it there.
    m_zones.push_back(zone);
    zone->SetOutlined(true);
    zone->raise();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(zone);
    zone->SetSelected(true);
    MarkModified();
    if (TPageViewServices* view = GetFrameSet())
        view->Refocus();
    return zone;
}

// Does nothing for a zone that is not in the list, so a second request for the same zone has no
// effect if it is still checked against the list before use.
void TMyyImage::DeleteZone(TMyyZona* zone)
{
    const auto it = std::find(m_zones.begin(), m_zones.end(), zone);
    if (it == m_zones.end())
        return;
    CreateUndoStepCaption("Borrar zona cliqueable");
    // The view lets go of the zone and the list loses it before it is deleted, so neither is left
    // with a pointer to it.
    if (TPageViewServices* view = GetFrameSet(); view && view->SelectedControl() == zone)
        view->SelectControl(nullptr);
    m_zones.erase(it);
    zone->SetSelected(false);
    delete zone;
    if (CanTakeFocus())
        setFocus(Qt::OtherFocusReason);
    if (Selected())
        Borders().SetSelected(true);
}

void TMyyImage::DeleteSelectedZone()
{
    if (TMyyZona* zone = SelectedZone())
        DeleteZone(zone);
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
    MarkModified();
    if (TPageViewServices* view = GetFrameSet())
        view->Refocus();
}

// Deletes the zone from the event loop, after the handler that asked for it has returned. The weak
// pointer covers a zone that goes in the meantime, and Qt drops the call if the picture itself
// goes.
void TMyyImage::PostDeleteZone(TMyyZona* zone)
{
    QPointer<TMyyZona> target(zone);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (target)
                DeleteZone(target.data());
        },
        Qt::QueuedConnection);
}

// The list and the screen are changed together: the last in the list is the topmost and gets slot
// 0 when stored. Raising the control alone would be lost at the next load.
void TMyyImage::MoveZoneToTop(TMyyZona* zone)
{
    const auto it = std::find(m_zones.begin(), m_zones.end(), zone);
    if (it == m_zones.end())
        return;
    m_zones.erase(it);
    m_zones.push_back(zone);
    zone->raise();
    zone->Borders().BringToFront();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(zone);
    MarkModified();
}

void TMyyImage::MoveZoneToBottom(TMyyZona* zone)
{
    const auto it = std::find(m_zones.begin(), m_zones.end(), zone);
    if (it == m_zones.end())
        return;
    m_zones.erase(it);
    m_zones.insert(m_zones.begin(), zone);
    zone->lower();
    // The zone goes to the bottom but its borders come to the front, so that the handles of the
    // selected zone can still be reached under the others.
    zone->Borders().BringToFront();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(zone);
    MarkModified();
}

// --- clipboard -------------------------------------------------------------------

void TMyyImage::CopyObject()
{
    // A selected zone takes precedence over the picture that contains it.
    if (TMyyZona* zone = SelectedZone()) {
        zone->CopyToClipboard();
        return;
    }
    // The copy is made from the object, so changes that are still just in the controls are written
    // to it first.
    if (!ReadOnly())
        StoreToObject();
    TMyyVisual::CopyObject();
}

bool TMyyImage::CanPasteFormat(const std::string& format)
{
    return format == CF_KOPICTURE || format == CF_KOZONE || format == CF_KOLIBPICTURE || format == CF_BITMAP
           || format == CF_METAFILEPICT;
}

void TMyyImage::PasteObject()
{
    // The formats are tried in a fixed order and the first one present decides, so a bitmap is
    // used just when the clipboard has neither a picture of the program nor a zone.
    TKoClipboard& clipboard = GetKoClipboard();
    if (clipboard.HasFormat(CF_KOPICTURE))
        return; // the program's own picture changes nothing here
    if (clipboard.HasFormat(CF_KOZONE)) {
        TMemoryStream bytes;
        clipboard.GetAsStream(CF_KOZONE, bytes);
        const std::optional<TKoZoneRecord> clip = TKoZoneRecord::Decode(bytes.Bytes());
        // A record of the wrong size or with a zone that cannot be a
        // rectangle of a picture adds nothing, and records no step.
        if (!clip || bytes.Size() != static_cast<int64_t>(TKoZoneRecord::Size) || clip->Width <= 0
            || clip->Height <= 0 || clip->Left < 0 || clip->Top < 0)
            return;
        if (static_cast<int>(m_zones.size()) >= kMaxZones) {
            ShowInfo("No hay m0s área para esta imágen.");
            return;
        }
        CreateUndoStepCaption("Inserci\xF3n del clipboard ");
        // Shifted by 5 pixels so that a copy does not exactly cover its original: a left of 10
        // becomes 15. The limit keeps the sum within 16 bits, where it would otherwise turn
        // negative.
        const int16_t left = static_cast<int16_t>(std::min(clip->Left + 5, 32767));
        const int16_t top = static_cast<int16_t>(std::min(clip->Top + 5, 32767));
        TMyyZona* zone = MakeZone({clip->ObjectId, left, top, clip->Width, clip->Height}, -1);
        m_zones.push_back(zone);
        zone->raise();
        zone->SetOutlined(Selected());
        if (TPageViewServices* view = GetFrameSet())
            view->SelectControl(zone);
        zone->SetSelected(true);
        MarkModified();
        if (TPageViewServices* view = GetFrameSet())
            view->Refocus();
        return;
    }
    if (clipboard.HasFormat(CF_BITMAP)) {
        CreateUndoStepCaption("Inserci\xF3n del clipboard ");
        TNXHoggetto* object = Object();
        // The view makes the new picture from the clipboard first, while this control and its
        // object still mark the place; then this one is taken off the page, and nothing may use it
        // after that.
        if (TPageViewServices* view = GetFrameSet())
            view->DoImageFromClip(this, object);
        RemoveFromPage(true);
    }
}

void TMyyImage::RunEditAction(TEditAction action)
{
    switch (action) {
    case TEditAction::SelectAnchorAndCopy:
        // Copies the whole picture even when a zone is selected, which is why it does not go
        // through CopyObject.
        if (!ReadOnly())
            StoreToObject();
        TMyyVisual::CopyObject();
        break;
    case TEditAction::CopyObject:
        CopyObject();
        break;
    case TEditAction::PasteObject:
        PasteObject();
        break;
    default:
        TMyyVisual::RunEditAction(action);
        break;
    }
}

// Just copying is the zone's own work; the other commands it knows go to the picture, and unknown
// ones are ignored.
void TMyyZona::RunEditAction(TEditAction action)
{
    switch (action) {
    case TEditAction::ZoneCopy:
        CopyToClipboard();
        break;
    case TEditAction::DeleteSelectedZone:
        // This may delete the very zone that is running the command, so no member may be used
        // after the call.
        m_picture->DeleteSelectedZone();
        break;
    case TEditAction::PasteObject:
        m_picture->PasteObject();
        break;
    case TEditAction::MarkModified:
        m_picture->MarkModified();
        break;
    default:
        break;
    }
}
