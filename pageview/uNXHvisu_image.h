#pragma once
// The picture control of a picture object and its clickable zones (an
// image map). The picture paints its image scaled to the size stored in
// the object, shows a hover image under the mouse, animates a GIF of many
// frames while it is read, and follows its link when clicked; each zone is
// a rectangle of the picture with a link of its own. While a page is
// edited zones are added, moved, sized, reordered, copied, pasted and
// deleted, each edit under its undo caption.
#include "book/uNXHpicture.h"
#include "book/uNXHrecord.h"
#include "book/uNXHzoneLink.h"
#include "pageview/uMyyVisual.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QMenu;
class QTimer;
class TMyyImage;

// One zone record as the picture object stores it.
struct TZoneRecord {
    int32_t linkId = -1;
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;
    bool operator==(const TZoneRecord&) const = default;
};

namespace ZoneRecords {
constexpr int32_t kNoLink = RecZoneLink::NoLink;

TZoneRecord Read(const TObjectRecord& record, int slot);
void Write(TObjectRecord& record, int slot, const TZoneRecord& zone);
// The used slots, from the last slot to the first: the order in which the
// picture makes its zones (the first made is the bottom-most).
std::vector<int> UsedSlots(const TObjectRecord& record);
// Writes the zones, given bottom-most first, as the picture stores them:
// the top-most takes slot 0, the next slot 1, ...; the slots after the
// last zone become free (link -1, the rest 0).
void Store(TObjectRecord& record, const std::vector<TZoneRecord>& bottomFirst);
// A zone scaled with its picture from one shown size to another (each
// axis by its own factor in thousandths); an old size of 0 keeps the zone.
TZoneRecord Scale(const TZoneRecord& zone, int oldWidth, int oldHeight, int newWidth, int newHeight);
} // namespace ZoneRecords

// One clickable zone: an invisible child of its picture.
class TMyyZona : public TDragCustomControl, public TEditRoutable {
    Q_OBJECT
public:
    explicit TMyyZona(TMyyImage* picture);

    TMyyImage* Picture() const { return m_picture; }
    // The link object (resolved in the zone's page when first asked); nil
    // for none.
    TNXHoggetto* LinkObject() const;
    // A link of the page (its description becomes the hint); nil clears
    // the link and the hint becomes "...".
    void SetLinkObject(TNXHoggetto* link);
    int ZoneNumber() const { return m_number; }
    void SetZoneNumber(int number) { m_number = number; }
    // Takes the record's link (resolved in the zone's page) and bounds.
    void ApplyRecord(const TZoneRecord& zone);
    TZoneRecord Record() const;
    // Posts the link, when there is one, to the page view.
    void FollowLink();
    void BringToForeground();
    void SendToBackground();
    // Puts the zone on the clipboard in the zone format.
    void CopyToClipboard();
    // The menu a right click opens while the page is edited.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);

    bool IsOpaque() const override { return false; }
    void SetSelected(bool on) override;
    void BeginSizing() override;
    void EndSizing() override;
    void Click() override;
    void DblClick() override;

    TSelectedKind RoutingKind() const override { return TSelectedKind::Zone; }
    void RunEditAction(TEditAction action) override;
    bool PopupFromKeyboard() override;

protected:
    bool ReportsItself() const override { return false; }
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The zone's rectangle moved to the place asked for, as far as it stays
    // inside its picture: a zone dragged beyond an edge stops there.
    QRect InsidePicture(const QPoint& place) const;
    // The zone focused and selected, then its menu at the point; false
    // when there is none (a read page has none).
    bool ShowMenu(const QPoint& globalPos);

    TMyyImage* m_picture;
    mutable TNXHoggetto* m_link = nullptr;
    int32_t m_linkId = -1; // the record's id while it is not resolved yet
    int m_number = -1;
    bool m_pressed = false;
    QPoint m_pressPoint;
    bool m_moving = false;
    QPoint m_grip;
    bool m_hintShown = false;
    bool m_ignoreRelease = false;
    QPointer<QMenu> m_popup;
};

class TMyyImage : public TMyyVisual, public TNXHpictureUser {
    Q_OBJECT
public:
    static constexpr int kMaxZones = RecZone::Count;

    explicit TMyyImage(QWidget* owner = nullptr);
    ~TMyyImage() override;

    // The zones, bottom-most first.
    const std::vector<TMyyZona*>& Zones() const { return m_zones; }
    // The zone made from a slot number (searching from the top); nil.
    TMyyZona* FindZone(int number) const;
    int GetSelectedZoneNumber() const;
    TMyyZona* SelectedZone() const;
    // The link of a free-standing picture, or of the text run that holds
    // an embedded one; nil for none.
    TNXHoggetto* LinkObject() const { return m_link; }
    void SetLinkObject(TNXHoggetto* link);
    bool Hovering() const { return m_hover; }
    bool AnimationRunning() const;

    // --- the editing commands
    // Adds a zone at the last mouse place (pulled 10 pixels inside the
    // picture when beyond it); a 31st zone is refused.
    TMyyZona* AddZone();
    void DeleteSelectedZone();
    void DeleteZone(TMyyZona* zone);
    // Posts the deletion of a zone for after the present event.
    void PostDeleteZone(TMyyZona* zone);
    void ScaleToPercent(int percent);
    void FollowLink();
    void MoveZoneToTop(TMyyZona* zone);
    void MoveZoneToBottom(TMyyZona* zone);

    // --- TMyyVisual
    bool IsOpaque() const override;
    void SetReadOnly(bool on) override;
    void SetAnimated(bool on) override;
    void SetSelected(bool on) override;
    void BeginSizing() override;
    void EndSizing() override;
    void ObjectChanged() override;
    void StoreToObject() override;
    void SetReferenceWidth(int32_t width) override;
    void ApplyObject() override;
    void Activate() override;
    void CopyObject() override;
    bool CanPasteFormat(const std::string& clipboardFormat) override;
    void PasteObject() override;
    TSelectedKind RoutingKind() const override { return TSelectedKind::Picture; }
    void RunEditAction(TEditAction action) override;
    void HostBoundsChanged(int width, int height) override;

    // --- TNXHpictureUser
    const TNXHpicture* ShownPicture() const override { return m_lastPainted; }
    void StopAnimation() override;
    void ForgetPicture() override;

    // Records an undo step of the picture under another caption.
    void CreateUndoStepCaption(const std::string& caption);
    // The hint as the object describes it (refreshed with the pointer).
    void UpdateObjectHint();

protected:
    void AfterMove() override;
    void DblClick() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TMyyZona;
    // The place of the pointer is let go, once a menu open over the
    // picture has gone.
    void ForgetMousePlace();
    TMyyZona* MakeZone(const TZoneRecord& zone, int number);
    void FreeZones();
    void OutlineZones(bool on);
    // The pointer by the link and the mode: the arrow without link.
    void ShowLinkPointer();
    void PlaceFreeStanding();
    TNXHpicture* PictureToShow();
    void StartAnimation(const TNXHpicture& picture);
    void NextFrame();
    void DrawFrame(int index);
    void Reflow();

    std::vector<TMyyZona*> m_zones; // children of the picture
    TNXHoggetto* m_link = nullptr;
    bool m_linkResolved = false;
    const TNXHpicture* m_lastPainted = nullptr;
    bool m_hover = false;
    bool m_painting = false;
    bool m_paintStopped = false;
    bool m_registered = false;
    QPoint m_lastMousePlace{-1, -1};
    bool m_keepMousePlace = false; // while a right click's release runs
    // The GIF animation, run by a timer on the GUI thread.
    QTimer* m_timer = nullptr;
    const TNXHpicture* m_animated = nullptr;
    QImage m_frameCanvas;
    int m_frame = 0;
};
