/*
 * Small icons stand in the page for objects that have no text of their own, such as notes, anchors
 * and form starts. Pictures come from the program's resources on first use and are kept for later
 * controls. ObjectChanged leads the work: it sets the hint, picks the picture from the object's
 * type and subtype, works out the full size, registers launch and anchor objects with the page,
 * then lets SetReadOnly settle size, pointer and note picture. Reading mode usually shrinks the
 * control to a sliver that paints nothing, so a change of mode may need the host's paragraph laid
 * out again.
 */
#include "pageview/uNXHvisu_icons.h"

#include "book/uNXHoggetto.h"
#include "book/uPageViewServices.h"
#include "foundation/uKoTransCustom_borders.h"
#include "foundation/uNXHbox_hint.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_popups.h"
#include "platform/ScreenCursors.h"
#include "platform/GifImage.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

#include <map>
#include <memory>

namespace ObjectIcons {

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = {
        "notepad", "html",  "binary", "lancia",  "ancora",  "imagelk", "fogliolk", "foglio", "fond",   "xcoord",
        "ycoord",  "par",   "dinlist", "dinhtml", "hidden", "iniziof", "ann",      "nota",   "flashlo"};
    return names;
}

// Picture consults this in the reading program only; there the five names listed here give null
// even though Names holds them.
bool LoadedWhenReading(const std::string& name)
{
    return name != "imagelk" && name != "fond" && name != "xcoord" && name != "ycoord" && name != "par";
}

// Returns a picture owned by the cache, or null. Entries are not removed, so controls may keep the
// pointer. A null result is cached too: an unknown name or an unreadable file is tried once and
// not again.
const QImage* Picture(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<QImage>> loaded;
    if (auto it = loaded.find(name); it != loaded.end())
        return it->second.get();
    std::unique_ptr<QImage> image;
    const bool known = std::find(Names().begin(), Names().end(), name) != Names().end();
    if (known && (!platform::isReadingProgram() || LoadedWhenReading(name))) {
        QFile file(QString::fromStdString(":/gif/" + name + ".gif"));
        if (file.open(QIODevice::ReadOnly)) {
            try {
                TGIFImage gif;
                gif.LoadFromBytes(file.readAll().toStdString());
                image = std::make_unique<QImage>(gif.ToImage());
            } catch (const std::exception&) {
                image.reset();
            }
        }
    }
    // Taken before the move empties the local pointer; the image itself stays at the same address.
    const QImage* result = image.get();
    loaded[name] = std::move(image);
    return result;
}

} // namespace ObjectIcons

namespace {

// Subtypes that count only together with object type 11; the same numbers under another type mean
// something else, as 11 does under type 21.
constexpr uint8_t kNote = 10, kAnchor = 14, kLinkMark = 15, kLaunch = 13, kFilePlaceholder = 28;
// Byte offset in a note's record. A nonzero byte there keeps the note shown at full size in
// reading mode.
constexpr int kNoteVisibleOffset = 17;

// Null when the frame set is absent or of another class, so callers test the result.
TInsiemeCornici* ViewOf(TMyyVisual& control) { return dynamic_cast<TInsiemeCornici*>(control.GetFrameSet()); }

} // namespace

TMyyBelPanel::TMyyBelPanel(QWidget* owner) : TMyyVisual(owner)
{
    SetUndoCaption("Modificar objeto");
    Borders().SetHandleMode(0);
    resize(18, 18);
}

TMyyBelPanel::~TMyyBelPanel() { Unregister(); }

// The page was handed this control's pointer, so the destructor comes here to withdraw it. The two
// flags limit removal to what was really added, and clearing them lets a later ObjectChanged
// register again.
void TMyyBelPanel::Unregister()
{
    auto* page = dynamic_cast<TNXHpage*>(PageSurface());
    if (!page)
        return;
    if (m_registeredAction)
        page->RemoveAutoAction(this);
    if (m_registeredAnchor)
        page->RemoveAnchor(this);
    m_registeredAction = m_registeredAnchor = false;
}

// An empty name means no icon. The mode matters only for type 11, subtype 10, which is "ann" when
// read-only and "notepad" otherwise.
std::string TMyyBelPanel::IconName(uint8_t type, uint8_t subtype, bool readOnly)
{
    switch (type) {
    case 11:
        switch (subtype) {
        case 10: return readOnly ? "ann" : "notepad";
        case 11: return "html";
        case 12: return "binary";
        case 13: return "lancia";
        case 14: return "ancora";
        case 21: return "imagelk";
        case 22: return "fogliolk";
        case 23: return "foglio";
        case 24: case 28: return "fond";
        case 25: return "xcoord";
        case 26: return "ycoord";
        case 27: return "par";
        default: return {};
        }
    case 20: return subtype == 5 ? "hidden" : std::string();
    case 21: return subtype == 11 ? "dinlist" : subtype == 12 ? "dinhtml" : std::string();
    case 23: return "iniziof";
    default: return {};
    }
}

// Zero means the picture's own width. Subtypes 24 and 28 share the "fond" picture but get 36 and
// 90 pixels: the wider one leaves room for the text paintEvent writes beside it.
int TMyyBelPanel::IconWidth(uint8_t type, uint8_t subtype)
{
    if (type != 11)
        return 0;
    if (subtype >= 21 && subtype <= 26)
        return 36;
    if (subtype == 27 || subtype == 28)
        return 90;
    return 0;
}

bool TMyyBelPanel::IsAnchor() const { return Object() && Object()->Type() == 11 && Object()->Subtype() == kAnchor; }
bool TMyyBelPanel::IsNote() const { return Object() && Object()->Type() == 11 && Object()->Subtype() == kNote; }

bool TMyyBelPanel::AnchorPreview() const
{
    TInsiemeCornici* view = ViewOf(const_cast<TMyyBelPanel&>(*this));
    return view && view->AnchorPreview;
}

// The tool tip is also the source of the text painted on wide icons, so it must be set even where
// no tip is looked for. Subtype 28 asks the view for its hint, which stays empty when no handler
// is set.
void TMyyBelPanel::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o || !parentWidget())
        return;
    if (o->Type() == 11 && o->Subtype() == kFilePlaceholder) {
        std::string hint;
        if (TInsiemeCornici* view = ViewOf(*this); view && view->OnGetHint)
            view->OnGetHint(view, o, hint);
        setToolTip(HintTextFromBook(hint));
    } else {
        setToolTip(HintTextFromBook(o->GetDescription()));
    }
}

void TMyyBelPanel::ObjectChanged()
{
    ApplyObject();
    TNXHoggetto* o = Object();
    if (!o)
        return;
    const uint8_t type = o->Type(), subtype = o->Subtype();
    const std::string name = IconName(type, subtype, ReadOnly());
    m_icon = name.empty() ? nullptr : ObjectIcons::Picture(name);
    // IconName has no picture for this subtype, so the size is fixed here and paintEvent draws a
    // framed box instead.
    if (type == 11 && subtype == kLinkMark) {
        m_normal = QSize(18, 18);
    } else if (type == 11 && subtype == 5) {
        // no icon: the size stays
    } else if (m_icon) {
        const int wide = IconWidth(type, subtype);
        m_normal = QSize(wide ? wide : m_icon->width(), m_icon->height());
    }
    if (!ReadOnly())
        resize(m_normal);
    using P = TNXHCustomFrameSet;
    SetPopupMenu(ViewPopup(*this, type == 11 ? P::PopupComment : type == 23 ? P::PopupFormStart : P::PopupInput));
    if (auto* page = dynamic_cast<TNXHpage*>(PageSurface())) {
        // ObjectChanged can run repeatedly for one control; the flags keep it from being added to
        // the page twice.
        if (type == 11 && subtype == kLaunch && !m_registeredAction) {
            page->AddAutoAction(this);
            m_registeredAction = true;
        }
        if (type == 11 && subtype == kAnchor && !m_registeredAnchor) {
            page->AddAnchor(this);
            m_registeredAnchor = true;
        }
    }
    // Passing the current mode makes no mode change, so this applies size, pointer and note
    // picture without laying out the line again. It has to follow the computing of m_normal, which
    // it resizes to.
    SetReadOnly(ReadOnly());
}

void TMyyBelPanel::SetReadOnly(bool on)
{
    // Both values must be read before the base call and the resize overwrite them.
    const bool modeChanges = on != ReadOnly();
    const QSize before = size();
    TMyyVisual::SetReadOnly(on);
    // Anchors in a preview and notes with their visible byte set keep full size. The rest become 1
    // by 12 when read-only: a launch icon shrinks to that and returns to m_normal in editing.
    if (on && !(IsAnchor() && AnchorPreview()) && !(IsNote() && Object()->Rec().ByteAt(kNoteVisibleOffset))) {
        resize(1, 12);
    } else {
        resize(m_normal);
    }
    // An anchor that a preview shows points with the anchor; the reading
    // program keeps the arrow there.
    const bool anchorShown = on && IsAnchor() && AnchorPreview() && !platform::isReadingProgram();
    SetPointer(anchorShown ? platform::ScreenCursor(11, Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor));
    if (IsNote()) {
        const QImage* icon = ObjectIcons::Picture(on ? "ann" : "notepad");
        // If the picture for the new mode is missing, the earlier one stays.
        if (icon)
            m_icon = icon;
    }
    // The line was laid out with the icon's size of the other mode: it is
    // laid out again, so that what follows the icon stands beside it.
    if (modeChanges && size() != before)
        LayOutLineAgain();
    update();
}

// Only the paragraph holding the object is reflowed. A free-standing control has no line to mend,
// and a negative paragraph means the host does not hold the object.
void TMyyBelPanel::LayOutLineAgain()
{
    TNXHbox* host = FreeStanding() ? nullptr : GetHostBox();
    if (!host || !Object())
        return;
    const TNXHtextPos at = host->FindObjectPosition(this, Object());
    if (at.paragraph < 0)
        return;
    host->Model().ReflowParagraphs(at.paragraph, at.paragraph);
    host->update();
}

// A note answers from its visible byte whatever the flag says: with the byte set it has the same
// size in both modes. Objects without a rule of their own hand the flag back.
bool TMyyBelPanel::NeedsReapply(bool flag)
{
    TNXHoggetto* o = Object();
    if (!o || o->Type() != 11)
        return flag;
    if (o->Subtype() == kNote)
        return o->Rec().ByteAt(kNoteVisibleOffset) == 0;
    if (o->Subtype() == kLinkMark)
        return false;
    if (o->Subtype() == kAnchor && AnchorPreview())
        return false;
    return flag;
}

// True for a control without a picture even when read-only; paintEvent's width test then keeps the
// shrunken one blank.
bool TMyyBelPanel::Drawn() const
{
    if (IsNote())
        return !ReadOnly() || Object()->Rec().ByteAt(kNoteVisibleOffset) != 0;
    if (!m_icon)
        return true;
    if (IsAnchor() && AnchorPreview())
        return true;
    return !ReadOnly();
}

void TMyyBelPanel::paintEvent(QPaintEvent*)
{
    if (!Drawn() || width() <= 1)
        return;
    QPainter p(this);
    // Only the 90-pixel icons pass this test. The text is what follows the first ": " of the hint,
    // so "Title: abc" shows "abc"; without that mark just the first character is dropped.
    if (width() > 36) {
        const QString hint = toolTip();
        const int at = hint.indexOf(": ");
        const QString text = at >= 0 ? hint.mid(at + 2) : hint.mid(1);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::blue);
        p.drawLine(0, 0, width() - 1, 0);
        QFont f = font();
        f.setPointSize(8);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    if (m_icon) {
        p.drawImage(0, 0, *m_icon);
    } else {
        p.setPen(Qt::black);
        p.setBrush(palette().window());
        // The outline pen adds a pixel to the right and bottom, hence one less than the control's
        // size.
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
}

// While editing, a click on an active anchor only reaches the base class, so it can be selected
// without following the link.
void TMyyBelPanel::Click()
{
    if (IsAnchor() && (ReadOnly() || Inactive()))
        if (TPageViewServices* view = GetFrameSet())
            view->PostLink(this, Object());
    TMyyVisual::Click();
}

void TMyyBelPanel::DblClick()
{
    if (TInsiemeCornici* view = ViewOf(*this); view && view->OnProperties)
        view->OnProperties(view, this);
    TMyyVisual::DblClick();
}
