/*
 * Shows a multimedia object on a page: a sound or video with its player, or an icon, picture or
 * form control for the other kinds. TMyyMultimedia reads the object's record, builds and sizes the
 * widgets its kind needs, and decides when a medium may run; TMyMediaPlayer owns the device and
 * the buttons and answers through callbacks. An automatic start goes through the event queue:
 * PlayWhenSettled queues PlayOrStop, which opens the device, and Repeat then starts each further
 * round. The status text, the last failure said and the count of plays left are shared by these
 * steps, so their order matters.
 */
#include "pageview/uNXHvisu_media.h"
#include "foundation/uNXHbox_hint.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_sizing.h"
#include "platform/CodePage.h"
#include "platform/AsciiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace {

// The working copy of the plays left, beside the stored number of plays.
constexpr RecInt16 kPlaysLeft{31};

// The modes in which the position label is refreshed and in which PlayOrStop finds something to
// stop and rewind. NotReady and Recording are not among them.
bool ActiveMode(TMediaMode m)
{
    return m == TMediaMode::Playing || m == TMediaMode::Seeking || m == TMediaMode::Paused || m == TMediaMode::Open;
}

std::string Lower(std::string s) { return tome::text::asciiLower(std::move(s)); }

// Tells the control of the left-button releases on its video panel. The
// panel's other mouse events, double clicks included, go on to the control
// by themselves, as those on any other part of it.
class TReleaseForward : public QObject {
public:
    TReleaseForward(QObject* parent, std::function<void()> up) : QObject(parent), m_up(std::move(up)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter only looks on: the callback runs first, and the base class then returns
        // false, so the panel still gets its release.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_up)
            m_up();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_up;
};

// A player button would take the second press of a double click as one
// more press of itself: the double click goes on to the player's control
// instead, as one anywhere else on the control does.
class TDoubleClickPassOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Both steps are needed: the result true keeps the event from the button, and the
            // ignored state makes Qt offer it to the parent widget next.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// --- the player ----------------------------------------------------------------------

TMyMediaPlayer::TMyMediaPlayer(QWidget* parent) : QWidget(parent)
{
    setObjectName("MediaPlayer");
    resize(kWidth, kHeight);
    // The buttons take the focus, one by one; the player itself has no keys.
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    struct Button {
        QStyle::StandardPixmap icon;
        std::function<void()> action;
    } buttons[] = {
        {QStyle::SP_MediaPlay, [this] {
             // Told before the play begins, so that the holder can forget the failure it has
             // already reported and report it again when this try fails too.
             if (OnPlayPressed)
                 OnPlayPressed();
             PlayWithTimer();
         }},
        {QStyle::SP_MediaPause, [this] { Pause(); }},
        {QStyle::SP_MediaStop, [this] { StopAndRewind(); }},
        {QStyle::SP_MediaSkipBackward, [this] { if (m_device) { m_device->Rewind(); UpdateDisplay(); } }},
        {QStyle::SP_MediaSkipForward, [this] { if (m_device) { m_device->Stop(); UpdateDisplay(); } }},
    };
    auto* passOn = new TDoubleClickPassOn(this);
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->installEventFilter(passOn);
        button->setIcon(style()->standardIcon(b.icon));
        // Five buttons fill the strip exactly; another button needs another divisor.
        button->setFixedSize(kWidth / 5, kHeight);
        // The action is copied into the connection because the buttons array ends with the
        // constructor.
        connect(button, &QToolButton::clicked, this, [this, action = b.action] {
            // No exception may leave a slot through Qt's signal code. A device error goes to the
            // holder when it listens, which also puts it on its caption; anything else is only
            // shown in a box.
            try {
                action();
            } catch (const EMediaDeviceError& e) {
                if (OnDeviceError)
                    OnDeviceError(e);
                else
                    BookServices::Messages().ShowError(e.what());
            } catch (const std::exception& e) {
                BookServices::Messages().ShowError(e.what());
            }
        });
        row->addWidget(button);
    }
}

TMyMediaPlayer::~TMyMediaPlayer()
{
    // The device's callbacks hold a bare pointer to this player. They are cut before the members
    // are destroyed, so that a device signalling while it goes away does not call into a
    // half-destroyed object.
    if (m_device) {
        m_device->OnNotify = nullptr;
        m_device->OnError = nullptr;
        m_device->OnSoundUnheard = nullptr;
    }
}

// Callers need no check for a device of their own: without one the player counts as NotReady, the
// mode in which PlayWithTimer opens the file.
TMediaMode TMyMediaPlayer::Mode() const { return m_device ? m_device->Mode() : TMediaMode::NotReady; }

void TMyMediaPlayer::SetDisplayRect(const QRect& rect)
{
    // The rectangle is kept even while there is no device, since OpenDevice hands it on later.
    m_displayRect = rect;
    if (m_device)
        m_device->SetDisplay(m_display, rect);
}

// Makes the device at the first call and uses it again for later files, so its callbacks are wired
// once. They look up the player's own handlers at the moment they run, which lets the holder
// replace or clear OnNotify at any time.
void TMyMediaPlayer::OpenDevice()
{
    if (!m_device) {
        m_device = MakeMediaDevice();
        m_device->OnNotify = [this](bool successful) {
            // Notify is the gate for the end of a round. The holder closes it around its own
            // opening, stopping and rewinding, so that a notice caused by these is not counted as
            // a round played.
            if (Notify && OnNotify)
                OnNotify(successful);
        };
        // Said after the framework's signal has returned.
        m_device->OnError = [this](const std::string& error) {
            // The code is read at once, because the device may be closed or dropped before the
            // delayed call runs. With the player as its context, the call is cancelled when the
            // player is deleted first.
            const int code = m_device->ErrorCode();
            QTimer::singleShot(0, this, [this, code, error] {
                if (OnDeviceError)
                    OnDeviceError(EMediaDeviceError(code, error));
                else
                    BookServices::Messages().ShowError("AFTPLAY: " + error);
            });
        };
        m_device->OnSoundUnheard = [this](const std::string& why) {
            if (OnSoundUnheard)
                OnSoundUnheard(why);
            else
                BookServices::Messages().ShowError(why);
        };
    }
    // The video's panel comes before its file: the framework builds the
    // file's stream with the video output it has.
    if (m_display)
        m_device->SetDisplay(m_display, m_displayRect);
    m_device->Open(m_fileName);
    // The device may open before the page is on screen: a position label
    // that is not on screen yet still gets its clock.
    if (m_timeLabel) {
        if (!m_timer) {
            m_timer = new QTimer(this);
            // Each tick has to start the next one. TimerTick does so only while the medium is
            // under way, so the clock ends by itself without a call to stop it.
            m_timer->setSingleShot(true);
            m_timer->setInterval(200);
            connect(m_timer, &QTimer::timeout, this, [this] { TimerTick(); });
        }
        m_device->Rewind();
    }
    UpdateDisplay();
}

void TMyMediaPlayer::PlayWithTimer()
{
    // A device closed after its file failed tries the file again, and says
    // again why it cannot play it.
    if (!m_device || m_device->Mode() == TMediaMode::NotReady)
        OpenDevice();
    if (m_timer)
        m_timer->start();
    UpdateDisplay();
    // An error known before the play (the file failed while the page was
    // shown) is said here, as one the play meets is said through OnError:
    // by the control that holds the player, which shows it on its caption
    // too.
    const std::string known = m_device->ErrorMessage();
    const int code = m_device->ErrorCode();
    // The earlier error was read before this call, so an error that Play itself meets is not taken
    // for it and said twice, here and through OnError. Play is tried even when an error is known.
    m_device->Play();
    if (known.empty())
        return;
    if (OnDeviceError)
        OnDeviceError(EMediaDeviceError(code, known));
    else
        BookServices::Messages().ShowError("AFTPLAY: " + known);
}

void TMyMediaPlayer::Pause()
{
    if (!m_device)
        return;
    // Gives the label one last tick after the pause: TimerTick writes the position reached and
    // does not start the timer again in the Paused mode.
    if (m_timer)
        m_timer->start();
    UpdateDisplay();
    m_device->Pause();
}

// The rewind comes before the stop because UpdateDisplay writes only in an active mode: this is
// the moment at which the label can go back to the start. A rewind that fails is passed over, so
// that the stop is still reached.
void TMyMediaPlayer::StopAndRewind()
{
    if (m_timer)
        m_timer->stop();
    if (!m_device)
        return;
    try {
        m_device->Rewind();
    } catch (...) {
    }
    UpdateDisplay();
    m_device->Stop();
}

void TMyMediaPlayer::CloseDevice()
{
    if (m_timer)
        m_timer->stop();
    UpdateDisplay();
    // Destructors come through here, so no exception may get out. The device object itself stays
    // and OpenDevice can open a file on it again; DropDevice is the one that gives it up.
    if (m_device)
        try {
            m_device->Close();
        } catch (...) {
        }
}

void TMyMediaPlayer::DropDevice()
{
    CloseDevice();
    // From here on Mode answers NotReady, and the next OpenDevice makes a fresh device and wires
    // it again. This must not run inside a callback of the device, which would then be destroyed
    // under its own feet; the delay in the OnError handler sees to that.
    m_device.reset();
}

void TMyMediaPlayer::TimerTick()
{
    UpdateDisplay();
    const TMediaMode m = Mode();
    if (m == TMediaMode::Playing || m == TMediaMode::Recording || m == TMediaMode::Seeking)
        m_timer->start();
}

void TMyMediaPlayer::UpdateDisplay()
{
    if (!m_timeLabel || !m_device || !ActiveMode(Mode()))
        return;
    // The label is an extra: when the device cannot tell its position, the old text stays and the
    // playing goes on.
    try {
        const int64_t position = m_device->Position();
        const int64_t number = PositionAsNumber(position, TimeFormat());
        // A count such as 1234 is padded on the left to nine characters, which keeps its digits in
        // place as it grows. A time of 3725000 milliseconds shows as 1:02:05.
        if (number >= 0)
            m_timeLabel->setText(QString::number(number).rightJustified(9, ' '));
        else
            m_timeLabel->setText(PositionToTime(static_cast<uint32_t>(position), TimeFormat()).toString("H:mm:ss"));
    } catch (...) {
    }
}

QTime TMyMediaPlayer::PositionToTime(uint32_t p, TMPTimeFormats format)
{
    // Packed formats hold one part per byte, the lowest byte first. In HMS the position 0x00050201
    // gives the bytes 1, 2 and 5, thus 1:02:05.
    auto b = [p](int n) { return int((p >> (8 * n)) & 0xFF); };
    auto fromMs = [](uint32_t ms) {
        // A position of a day or more starts again at zero: 90000000 ms leaves 3600000 and shows
        // 1:00:00. The remainder is also what makes the cast to int fit.
        return QTime(0, 0).addMSecs(static_cast<int>(ms % (24u * 3600u * 1000u)));
    };
    switch (format) {
    case TMPTimeFormats::Milliseconds:
    case TMPTimeFormats::Frames:
    case TMPTimeFormats::Bytes:
    case TMPTimeFormats::Samples: return fromMs(p);
    case TMPTimeFormats::HMS: return QTime(b(0), b(1), b(2));
    // The third byte counts frames, not milliseconds; it lands in the millisecond place, which the
    // label's format does not show.
    case TMPTimeFormats::MSF: return QTime(0, b(0), b(1), b(2));
    case TMPTimeFormats::SMPTE24:
    case TMPTimeFormats::SMPTE25:
    case TMPTimeFormats::SMPTE30:
    case TMPTimeFormats::SMPTE30Drop: return QTime(b(0), b(1), b(2));
    // Byte 0 is the track and is left out, so the time shown is the one within the track.
    case TMPTimeFormats::TMSF: return QTime(0, b(1), b(2), b(3));
    }
    return QTime(0, 0);
}

int64_t TMyMediaPlayer::PositionAsNumber(int64_t position, TMPTimeFormats format)
{
    // These formats count units and have no time of day. For the others the result -1 tells
    // UpdateDisplay to go through PositionToTime instead.
    if (format == TMPTimeFormats::Frames || format == TMPTimeFormats::Bytes || format == TMPTimeFormats::Samples)
        return position;
    return -1;
}

void TMyMediaPlayer::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && OnMouseUp)
        OnMouseUp(event->position().toPoint());
}

// --- the control ---------------------------------------------------------------------

TMyyMultimedia::TMyyMultimedia(QWidget* owner) : TMyyVisual(owner)
{
    setObjectName("Multimedia");
    setFocusPolicy(kFocusGivenByProgram);
    Borders().SetHandleMode(2);
    SetUndoCaption("Modificar multimedia");
}

// OnNotify is cut before the close, so that a last notice cannot reach Repeat while this object is
// being destroyed. The player is a child widget and is deleted by the base class afterwards.
TMyyMultimedia::~TMyyMultimedia()
{
    if (m_player) {
        m_player->OnNotify = nullptr;
        m_player->CloseDevice();
    }
}

TObjectRecord* TMyyMultimedia::Record() const { return Object() ? &Object()->Rec() : nullptr; }

int TMyyMultimedia::MediaKind() const
{
    TObjectRecord* r = Record();
    return r ? r->Get(RecMedia::Subtype) : 0;
}

bool TMyyMultimedia::AutoPlay() const
{
    TObjectRecord* r = Record();
    // Only an object of type 24 starts by itself. Object() can be used here because a record
    // exists only with an object.
    return r && Object()->Type() == 24 && r->Get(RecMedia::Action) == 1;
}

// Finds the file to play, in this order: data held in the book is unpacked to disk, then a known
// external path is taken, then the stored file name, turned from the book's code page into UTF-8.
// An empty result means there is no medium. Whether the file exists is not asked here; ApplyObject
// does that for the player.
std::string TMyyMultimedia::MediaPath()
{
    TNXHoggetto* o = Object();
    if (!o || o->Type() != 24 || !o->Owner() || MediaKind() > 5)
        return {};
    TNXHoggetto* file = o->Owner()->FindObjectById(o->Rec().Get(RecMedia::Media));
    if (!file || file->IsFree())
        return {};
    if (file->DataStream())
        return file->UnpackToDisk();
    if (!file->ExternalPath().empty())
        return file->ExternalPath();
    return platform::CodePageToUtf8(file->GetFileName(), BookServices::Environment().LocaleAnsiCodePage());
}

bool TMyyMultimedia::PlaysHere() const
{
    auto* view = dynamic_cast<TNXHCustomFrameSet*>(const_cast<TMyyMultimedia*>(this)->GetFrameSet());
    // Adds to Playable that the view is no dialog's preview. It is asked again right before a
    // queued start and before each further round, as the page may have changed in between.
    return view && !view->AutoJump() && Playable();
}

bool TMyyMultimedia::Playable() const
{
    // A floating frame's page is only read even on a page being edited:
    // it plays only where every view around it is only read too.
    if (!ReadOnly())
        return false;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* view = dynamic_cast<const TNXHCustomFrameSet*>(w); view && !view->ReadOnly())
            return false;
    return true;
}

void TMyyMultimedia::MakeCaptionLabel(QWidget* parent)
{
    // A label on another parent is deleted and made again, not moved, because its background
    // depends on the parent: filled on the video panel, see-through on the control.
    if (m_captionLabel && m_captionLabel->parentWidget() == parent)
        return;
    delete m_captionLabel;
    m_captionLabel = new QLabel(parent);
    m_captionLabel->setObjectName("CaptionLabel");
    m_captionLabel->setFont(QFont("Arial"));
    if (parent == m_videoPanel) {
        // The video's own window makes the widgets beside it on the panel
        // native windows too, and a see-through native window is drawn
        // black where no compositor blends it: the caption paints the
        // panel's colour under its words itself.
        m_captionLabel->setAutoFillBackground(true);
    } else {
        m_captionLabel->setAttribute(Qt::WA_TranslucentBackground);
    }
    m_captionLabel->setGeometry(56, 8, std::max(1, parent->width() - 56), 48);
    m_captionLabel->hide();
}

// Makes only the parts that are not there yet, so applying the object again keeps the player and
// whatever it is playing. The panel is handed over on each call, before a device can be opened.
void TMyyMultimedia::MakePlayer(bool video)
{
    auto forward = [this] { PlayerMouseUp(); };
    if (video && !m_videoPanel) {
        m_videoPanel = new QFrame(this);
        m_videoPanel->setObjectName("VideoPanel");
        m_videoPanel->setFrameShape(QFrame::NoFrame);
        m_videoPanel->setGeometry(0, 0, width(), height());
        m_videoPanel->installEventFilter(new TReleaseForward(m_videoPanel, forward));
        m_videoPanel->show();
    }
    if (!m_player) {
        m_player = new TMyMediaPlayer(this);
        m_player->hide();
        m_player->OnMouseUp = [this](const QPoint&) { PlayerMouseUp(); };
        m_player->OnNotify = [this](bool ok) { Repeat(ok); };
        m_player->OnDeviceError = [this](const EMediaDeviceError& e) { DeviceFailed(e); };
        m_player->OnSoundUnheard = [this](const std::string& why) { SoundUnheard(why); };
        m_player->OnPlayPressed = [this] { m_errorSaid.clear(); };
    }
    m_player->SetDisplay(m_videoPanel);
    if (video) {
        MakeCaptionLabel(m_videoPanel);
        if (!m_timeLabel) {
            m_timeLabel = new QLabel("0:00:00", this);
            m_timeLabel->setObjectName("TimeLabel");
            m_timeLabel->setFont(QFont("Arial"));
            m_timeLabel->adjustSize();
        }
        m_player->SetTimeLabel(m_timeLabel);
    }
}

void TMyyMultimedia::DropPlayer()
{
    if (m_player) {
        // Closing the device must not start another round through Repeat. The null pointer set
        // below is what the other methods take as the sign that this kind has no player.
        m_player->OnNotify = nullptr;
        m_player->CloseDevice();
        delete m_player;
        m_player = nullptr;
    }
}

void TMyyMultimedia::ObjectChanged()
{
    ApplyObject();
    if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(GetFrameSet()))
        SetOwnPopup(view->Popup(TNXHCustomFrameSet::PopupMultimedia));
}

// Builds the control anew from the record and may run many times for one object. The widgets come
// first, then the file and the caption, then the size, and the start last: PlayOrStop hands the
// player the display rectangle that SizeByKind has worked out.
void TMyyMultimedia::ApplyObject()
{
    TNXHoggetto* o = Object();
    if (!o || !parentWidget())
        return;
    // Both are looked up again below; left as they were, an object whose kind has changed would go
    // on showing its former picture.
    m_icon = nullptr;
    m_picture = nullptr;
    TObjectRecord& r = o->Rec();
    const int kind = MediaKind();
    std::string path;
    if (kind >= 1 && kind <= 4) {
        MakePlayer(kind >= 3);
    } else if (kind == 5) {
        DropPlayer();
        path = MediaPath();
        if (!path.empty()) {
            MakeCaptionLabel(this);
            // The suffix is compared in lower case, so "SWF" counts too. Such a file gets an icon
            // and the standard caption, any other file its path as the caption.
            if (Lower(QFileInfo(QString::fromStdString(path)).suffix().toStdString()) == "swf")
                m_icon = ObjectIcons::Picture("flashlo");
            else
                m_status = path;
        }
    } else if (kind == 6) {
        DropPlayer();
        TNXHoggetto* custom = o->Owner() ? o->Owner()->FindObjectById(r.Get(RecMedia::Media)) : nullptr;
        if (custom && !custom->IsFree() && custom->Type() == 12) {
            // The hosted control is replaced only when the subtype changes, so text typed into it
            // survives a new apply. SizeByKind makes the new one after the old one has been
            // deleted.
            if (custom->Rec().Get(RecPrototype::Subtype) != m_customKind) {
                m_customKind = custom->Rec().Get(RecPrototype::Subtype);
                delete m_hosted;
                m_hosted = nullptr;
            }
        } else {
            delete m_hosted;
            m_hosted = nullptr;
            m_customKind = 0;
        }
    } else if (kind == 7 && o->Type() == 13 && r.Get(RecParam::Kind) == 18 && o->Owner()) {
        m_picture = o->Owner()->FindObject(5, r.Get(RecParam::Image));
    }
    // Step 4: the player's file.
    bool fileThere = false;
    if (m_player) {
        path = MediaPath();
        std::error_code ec;
        fileThere = !path.empty() && std::filesystem::exists(path, ec);
        if (fileThere) {
            // The same file is not set again. For a new one Notify is closed first, so that a late
            // notice of the old file does not count as a round of the new one.
            if (m_player->FileName() != path) {
                m_player->Notify = false;
                m_player->SetFileName(path);
            }
            if (AutoPlay()) {
                m_player->Wait = false;
                // The stored count stays as it is and only the working copy is counted down. The
                // value -1 repeats without end, and with 0 PlayOrStop opens the file but does not
                // start it.
                m_playsLeft = r.Get(RecMedia::Loops);
                r.Set(kPlaysLeft, static_cast<int16_t>(m_playsLeft));
            }
            m_status.clear();
        } else {
            m_player->SetFileName({});
            m_status = kMissingFile + path;
        }
    }
    if (AutoPlay() && IsAudio())
        m_icon = ObjectIcons::Picture("nota");
    if (m_captionLabel)
        m_captionLabel->setText(QString::fromStdString(!m_status.empty() ? m_status
                                                                          : std::string(m_player ? kF11Text : kFlashText)));
    SizeByKind();
    if (m_player) {
        // The two ways differ in time: a start is only queued and checked again when it runs,
        // while a stop takes effect at once.
        if (fileThere && Playable())
            PlayWhenSettled();
        else
            PlayOrStop(false);
        // A status that begins with a dot is a device error, and its caption is shown even where
        // the medium could play.
        if (m_captionLabel)
            m_captionLabel->setVisible(!Playable() || m_status.rfind(".", 0) == 0);
    } else if (m_captionLabel) {
        m_captionLabel->setVisible(true);
    }
    // Descriptions are in the book's code page, names and words alike.
    const QString hint = HintTextFromBook(o->GetDescription());
    setToolTip(hint);
    if (m_player)
        m_player->setToolTip(hint);
}

// Needs an object, as the record is used without a check. With sizes in percent, an unknown base
// gives 100 pixels, and outside a page box the stored number is also the least height in pixels.
// Neither side goes below 1.
QSize TMyyMultimedia::StoredSize()
{
    TObjectRecord& r = *Record();
    int w = r.Get(RecMedia::Width), h = r.Get(RecMedia::Height);
    if (r.Get(RecMedia::SizeInPercent)) {
        const TPercentBase base = PercentBaseOf(*this);
        const int stored = h;
        w = base.referenceWidth ? PercentOf(base.referenceWidth, w) : 100;
        h = base.visibleHeight ? PercentOf(base.visibleHeight, h) : 100;
        if (!base.inPageBox)
            h = std::max(h, stored);
    }
    return {std::max(1, w), std::max(1, h)};
}

// Gives the control the size its kind asks for and shows or hides the player to match. An autoplay
// sound is only an icon of 18 by 18; a video with buttons is higher than its stored size by the
// button strip, which EndSizing takes off again before it stores the height.
void TMyyMultimedia::SizeByKind()
{
    const int kind = MediaKind();
    const bool autoplay = AutoPlay();
    if (IsAudio()) {
        if (autoplay) {
            resize(18, 18);
            m_player->hide();
        } else {
            resize(TMyMediaPlayer::kWidth, TMyMediaPlayer::kHeight);
            m_player->move(0, 0);
            m_player->show();
        }
        Borders().SetHandleMode(0);
    } else if (IsVideo()) {
        const QSize s = StoredSize();
        if (autoplay) {
            m_player->hide();
            m_timeLabel->hide();
            resize(s);
        } else {
            resize(std::max(s.width(), TMyMediaPlayer::kWidth), s.height() + TMyMediaPlayer::kHeight);
            m_player->show();
            m_timeLabel->show();
        }
        // Called directly because a resize to the present size sends no resize event, and a hidden
        // widget gets its event only when it is shown.
        ArrangeDisplay(width(), height(), true);
        Borders().SetHandleMode(2);
    } else if (kind == 5) {
        resize(StoredSize());
        Borders().SetHandleMode(2);
    } else if (kind == 6 || kind == 7) {
        Borders().SetHandleMode(1);
        if (kind == 6 && (m_customKind == 1 || m_customKind == 9)) {
            auto* view = dynamic_cast<TNXHCustomFrameSet*>(GetFrameSet());
            // Subtype 1 shrinks to a width of one pixel in a view in TmpFrameSetMode; subtype 9
            // stays at 18, since NeedsReapply is false for it.
            resize(NeedsReapply(true) && view && view->TmpFrameSetMode() ? 1 : 18, 18);
        } else if (kind == 6 && m_customKind == 2) {
            resize(StoredSize());
            Borders().SetHandleMode(2);
        } else if (kind == 6 && m_customKind >= 3 && m_customKind <= 8) {
            MakeHostedControl(m_customKind);
        } else if (kind == 7) {
            const int icon = Object()->Type() == 13 ? Record()->Get(RecParam::Kind) : 0;
            // The size comes from the picture itself when there is one; otherwise the icon's
            // number decides the width, and the height is 18.
            if (icon == 18 && m_picture && m_picture->GetPicture())
                resize(m_picture->GetPicture()->Width(), m_picture->GetPicture()->Height());
            else
                resize(icon == 9 || icon == 21 ? 36 : icon == 19 ? 27 : 18, 18);
        } else {
            resize(18, 18);
        }
    }
}

void TMyyMultimedia::MakeHostedControl(int customKind)
{
    const TFormLayoutValues& v = TFormLayoutValues::Current();
    if (!m_hosted) {
        switch (customKind) {
        case 3: m_hosted = new QLineEdit(this); break;
        case 4: m_hosted = new QPlainTextEdit(this); break;
        case 5: m_hosted = new QRadioButton(this); break;
        case 6: m_hosted = new QCheckBox(this); break;
        case 7: m_hosted = new QListWidget(this); break;
        // SizeByKind passes subtypes 3 to 8 only, so this branch stands for 8.
        default: {
            auto* combo = new QComboBox(this);
            combo->setEditable(false);
            m_hosted = combo;
        }
        }
        m_hosted->show();
    }
    // Sizes follow the form layout in force, even for a control that already exists. With a
    // charWidth of 8 and a listLineHeight of 16, the single-line field is 160 wide and the text
    // area 320 by 164.
    QSize s;
    switch (customKind) {
    case 3: s = {20 * v.charWidth, v.fieldHeight}; break;
    case 4: s = {40 * v.charWidth, 10 * v.listLineHeight + 4}; break;
    case 5:
    case 6: s = {13, 13}; break;
    case 7: s = {v.listWidth, 10 * v.listLineHeight + 4}; break;
    default: s = {v.listWidth, v.fieldHeight}; break;
    }
    resize(s);
    m_hosted->setGeometry(rect());
}

// Divides the control into the button strip on top and the video panel below it. With a strip of
// 30 and a height of 270, the panel is 240 high and starts at y = 30; an autoplay video has no
// strip and gets all 270. A control lower than the strip leaves a panel of height 0.
void TMyyMultimedia::ArrangeDisplay(int width, int height, bool apply)
{
    if (!m_videoPanel)
        return;
    const int panelHeight = std::max(0, AutoPlay() ? height : height - TMyMediaPlayer::kHeight);
    m_videoPanel->setGeometry(0, height - panelHeight, width, panelHeight);
    // The rectangle is in the panel's own coordinates, so it starts at 0, 0 wherever the panel
    // lies.
    m_displayRect = QRect(0, 0, width, panelHeight);
    if (m_player && !AutoPlay()) {
        m_player->move(0, 0);
        if (m_timeLabel)
            m_timeLabel->move(m_player->x() + m_player->width() + 8, 8);
    }
    if (apply && m_player)
        m_player->SetDisplayRect(m_displayRect);
}

void TMyyMultimedia::resizeEvent(QResizeEvent* event)
{
    TMyyVisual::resizeEvent(event);
    if (m_videoPanel)
        ArrangeDisplay(width(), height(), true);
    if (m_hosted)
        m_hosted->setGeometry(rect());
    // The caption spans its parent (the control, or a video's panel) less
    // the icon's room.
    if (m_captionLabel && m_captionLabel->parentWidget())
        m_captionLabel->resize(std::max(1, m_captionLabel->parentWidget()->width() - 56), 48);
}

// Works out percent sizes again when the width they refer to changes. Sounds and objects with
// fixed sizes keep theirs. Outside a page box the height can grow but does not fall below the
// present one.
void TMyyMultimedia::SetReferenceWidth(int32_t width)
{
    TMyyVisual::SetReferenceWidth(width);
    TObjectRecord* r = Record();
    const int kind = MediaKind();
    if (!r || kind < 3 || !parentWidget() || !r->Get(RecMedia::SizeInPercent))
        return;
    const TPercentBase base = PercentBaseOf(*this);
    int w = PercentOf(base.referenceWidth, r->Get(RecMedia::Width));
    int h = PercentOf(base.visibleHeight, r->Get(RecMedia::Height));
    if (!base.inPageBox)
        h = std::max(h, this->height());
    if (IsVideo() && !AutoPlay())
        w = std::max(w, TMyMediaPlayer::kWidth);
    resize(std::max(1, w), std::max(1, h));
    ArrangeDisplay(this->width(), this->height(), true);
}

// True only for a custom object of subtype 1, or a type 13 object with icon 1 or 9 to 19, and only
// when the flag is on. SizeByKind passes true to ask about the object alone.
bool TMyyMultimedia::NeedsReapply(bool flag)
{
    TNXHoggetto* o = Object();
    if (!o)
        return false;
    const int kind = MediaKind();
    if (kind == 6) {
        TNXHoggetto* custom = o->Owner() ? o->Owner()->FindObjectById(o->Rec().Get(RecMedia::Media)) : nullptr;
        return custom && !custom->IsFree() && custom->Type() == 12 && custom->Rec().Get(RecPrototype::Subtype) == 1
               && flag;
    }
    if (kind == 7 && o->Type() == 13) {
        const int icon = o->Rec().Get(RecParam::Kind);
        return (icon == 1 || (icon >= 9 && icon <= 19)) && flag;
    }
    return false;
}

// Gives the present value of the hosted control as bytes for the form. Radio buttons and check
// boxes answer "checked" or nothing, the same word that SetValue looks for, and a list without a
// current item gives an empty text.
void TMyyMultimedia::GetValue(std::string& text)
{
    text.clear();
    if (!m_hosted)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(m_hosted))
        text = FieldBytes(e->text());
    else if (auto* m = qobject_cast<QPlainTextEdit*>(m_hosted))
        text = FieldBytes(m->toPlainText());
    else if (auto* b = qobject_cast<QAbstractButton*>(m_hosted))
        text = b->isChecked() ? "checked" : "";
    else if (auto* l = qobject_cast<QListWidget*>(m_hosted))
        text = l->currentItem() ? FieldBytes(l->currentItem()->text()) : "";
    else if (auto* c = qobject_cast<QComboBox*>(m_hosted))
        text = FieldBytes(c->currentText());
}

void TMyyMultimedia::SetValue(const std::string& text)
{
    if (!m_hosted)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(m_hosted))
        e->setText(FieldText(text));
    else if (auto* m = qobject_cast<QPlainTextEdit*>(m_hosted))
        m->setPlainText(FieldText(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(m_hosted))
        b->setChecked(Lower(text) == "checked");
}

// --- playing -------------------------------------------------------------------------

void TMyyMultimedia::ShowCaption(bool error, bool stopping)
{
    if (!m_captionLabel)
        return;
    m_captionLabel->setText(QString::fromStdString(m_status));
    // A start that succeeds hides the caption; a stop or an error shows it. After an error it is
    // raised as well, as it would otherwise lie under the video.
    m_captionLabel->setVisible(error || stopping);
    if (error)
        m_captionLabel->raise();
}

// Opens the medium and starts it when it plays by itself, or stops and closes it. Without autoplay
// a start only opens the file, and the buttons do the rest. Errors do not leave at once: they set
// the status, and the end of the method settles the message, the caption and the closing for all
// cases.
void TMyyMultimedia::PlayOrStop(bool play)
{
    auto* view = dynamic_cast<TNXHCustomFrameSet*>(GetFrameSet());
    if (!view || !m_player)
        return;
    if (view->AutoJump()) {
        // a dialog's preview: nothing plays there
        m_status = "Multimedia";
        ShowCaption(false, false);
        return;
    }
    bool error = false;
    if (play && m_player->Mode() == TMediaMode::Playing)
        return; // already under way
    if (play) {
        // Closed while the device is opened, so that no notice from the opening passes for the end
        // of a round. It is opened again just before the medium starts.
        m_player->Notify = false;
        try {
            // A missing name is thrown as a device error, so that it takes the same way to the
            // status, the caption and the message box as an error of the device.
            if (m_player->FileName().empty())
                throw EMediaDeviceError(275, kMissingFile);
            m_player->OpenDevice();
            if (IsVideo())
                m_player->SetDisplayRect(m_displayRect);
        } catch (const EMediaDeviceError& e) {
            error = true;
            m_status = StatusOfDeviceError(e);
            m_playsLeft = 0;
        }
        if (error || !AutoPlay()) {
            // A medium started with the buttons plays once, and one that failed has nothing to
            // repeat.
            m_player->OnNotify = nullptr;
        } else {
            m_player->OnNotify = [this](bool ok) { Repeat(ok); };
            m_playsLeft = Record()->Get(RecMedia::Loops);
            Record()->Set(kPlaysLeft, static_cast<int16_t>(m_playsLeft));
            // Keeps paintEvent from starting the medium again once its count has been played; only
            // a stop clears it.
            m_autoStarted = true;
            if (m_playsLeft != 0 && m_player->Mode() != TMediaMode::Playing) {
                if (IsVideo()) {
                    // The video starts once the control is placed and shown.
                    m_startPending = true;
                    QPointer<TMyyMultimedia> self(this);
                    QMetaObject::invokeMethod(
                        this, [self] { if (self) self->StartQueued(); }, Qt::QueuedConnection);
                } else {
                    m_startPending = false;
                    m_player->Notify = true;
                    m_player->PlayWithTimer();
                }
            }
        }
    } else {
        m_autoStarted = false;
        try {
            // A failure to stop is passed over, because the device has to be closed in any case.
            if (ActiveMode(m_player->Mode()))
                m_player->StopAndRewind();
        } catch (...) {
        }
        m_player->CloseDevice();
        // A missing file keeps saying so.
        if (!m_player->FileName().empty() || m_status.empty())
            m_status = kF11Text;
    }
    // The same failure is said once: the page starts a medium both when
    // it applies the object and when it confirms its read-only state.
    if (error && m_status != m_errorSaid) {
        m_errorSaid = m_status;
        BookServices::Messages().ShowError(m_status);
    } else if (play && !error) {
        m_errorSaid.clear();
    }
    ShowCaption(error, !play);
    // Closing leaves the player in a state from which a press of Play opens the file anew.
    if (error)
        m_player->CloseDevice();
}

// The leading dot marks the text as an error for ApplyObject and HolderModeChanged, which test for
// it. Codes 263 and 265 get an explanation of their own; another one shows its number, as code 300
// with the text "x" gives ".300.x".
std::string TMyyMultimedia::StatusOfDeviceError(const EMediaDeviceError& e)
{
    if (e.Code() == 263)
        return "." + std::string(e.what()) + "\nParece ue el programa de lectura de MS-Windows no funciona.\n";
    if (e.Code() == 265)
        return "." + std::string(e.what()) + "\nEl archivo de multimedia seleccionado ya est\xC3\xA1 en uso "
                                            "para esta p\xC3\xA1gina.\nSe recomienda que escoja otro archivo.";
    return "." + std::to_string(e.Code()) + "." + e.what();
}

void TMyyMultimedia::DeviceFailed(const EMediaDeviceError& e)
{
    if (!m_player)
        return;
    m_status = StatusOfDeviceError(e);
    m_playsLeft = 0;
    // Both the gate and the handler are closed, so a late notice of the failed medium cannot start
    // another round.
    m_player->Notify = false;
    m_player->OnNotify = nullptr;
    // The same failure is said once while the page stays; a press of Play
    // asks anew.
    QPointer<TMyyMultimedia> self(this);
    if (m_status != m_errorSaid) {
        // Noted before the box is shown: should the same failure come again while the box is open,
        // it compares equal and opens no second box.
        m_errorSaid = m_status;
        BookServices::Messages().ShowError(m_status);
        // The control or its player may have gone while the box was open, so nothing of this
        // object is touched before both are checked.
        if (!self || !m_player)
            return;
    }
    ShowCaption(true, false);
    // A sound's device may keep the connection to a sound server that has
    // gone: the next Play starts on a new one, heard once the server is back.
    if (IsVideo())
        m_player->CloseDevice();
    else
        m_player->DropDevice();
}

void TMyyMultimedia::SoundUnheard(const std::string& why)
{
    // The picture plays on: only the box says it, once for each round of
    // a medium that repeats.
    if (why == m_errorSaid)
        return;
    m_errorSaid = why;
    BookServices::Messages().ShowError(why);
}

void TMyyMultimedia::PlayWhenSettled()
{
    // A page may be read-only only on its way to editing (a book opens so
    // in the authoring program): the medium starts once the command that
    // shows the page is over, when it is still only read. Until then no
    // device opens and no error is said.
    if (m_playQueued)
        return;
    // Requests made before the queued call runs melt into one, for instance when a command both
    // applies the object and sets the read-only state.
    m_playQueued = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<TMyyMultimedia>(this)] {
            if (!self)
                return;
            // Cleared before the start, so that a request made while PlayOrStop runs is queued
            // again and not lost.
            self->m_playQueued = false;
            if (self->m_player && self->Playable())
                self->PlayOrStop(true);
        },
        Qt::QueuedConnection);
}

// Second half of a video's automatic start, run from the event queue. The conditions are asked
// again because the page may have gone into editing since. Notify opens only here, so earlier
// notices are dropped, and an error is shown on the spot, as it must not escape into the event
// loop.
void TMyyMultimedia::StartQueued()
{
    if (!m_startPending || !m_player || !PlaysHere())
        return;
    m_startPending = false;
    m_player->Notify = true;
    try {
        m_player->PlayWithTimer();
    } catch (const std::exception& e) {
        BookServices::Messages().ShowError(e.what());
    }
}

// Runs at the end of a round and starts the next one while plays are left. A failed round, or a
// notice that comes while a start is still pending, ends here without counting.
void TMyyMultimedia::Repeat(bool successful)
{
    if (!successful || m_startPending || !m_player || !m_player->Device())
        return;
    // The stop below is the control's own and must not come back here as one more round.
    m_player->Notify = false;
    m_player->Wait = true;
    m_player->StopAndRewind();
    m_player->Wait = false;
    if (m_playsLeft != -1) {
        // The round just ended is still in the count. With 3 plays, the first end leaves 2 and the
        // second leaves 1, each starting a round; the third end finds 1 and returns, after three
        // rounds in all.
        if (m_playsLeft < 2)
            return;
        --m_playsLeft;
        Record()->Set(kPlaysLeft, static_cast<int16_t>(m_playsLeft));
    }
    if (!PlaysHere())
        return;
    // The device is driven directly, which leaves the clock that StopAndRewind has stopped at
    // rest; the position label of an autoplay video is hidden anyway.
    m_player->Device()->Rewind();
    m_player->Notify = true;
    m_player->Device()->Play();
}

int TMyyMultimedia::GetPlayMode()
{
    // A negative value means not read yet. Once read, the mode is kept for the life of the
    // control, so a later change of the book's property is not seen. Text such as " 2 " gives 2; a
    // missing property or one that is no number gives 0.
    if (m_playMode >= 0)
        return m_playMode;
    m_playMode = 0;
    TNXHset* book = Object() ? Object()->Owner() : nullptr;
    if (TNXHoggetto* props = book ? book->GetPropertiesObject() : nullptr) {
        bool ok = false;
        const int mode = QString::fromStdString(props->GetProperty("mmode")).trimmed().toInt(&ok);
        m_playMode = ok ? mode : 0;
    }
    return m_playMode;
}

void TMyyMultimedia::NudgeVideo()
{
    if (!m_videoPanel)
        return;
    // The panel ends where it was. Two real moves are needed, as Qt does nothing when a widget is
    // moved to the place it already has.
    m_videoPanel->move(m_videoPanel->x(), m_videoPanel->y() + 1);
    m_videoPanel->move(m_videoPanel->x(), m_videoPanel->y() - 1);
}

// A click on the player or the video. On a page being edited it gives the control the focus; on a
// read page it starts an autoplay medium that has ended, with its full count, since PlayOrStop
// reads the stored number again.
void TMyyMultimedia::PlayerMouseUp()
{
    if (!ReadOnly() && CanTakeFocus())
        setFocus();
    if (Playable() && AutoPlay() && m_player && m_player->Mode() != TMediaMode::Playing)
        PlayOrStop(true);
}

void TMyyMultimedia::SetReadOnly(bool on)
{
    TMyyVisual::SetReadOnly(on);
    HolderModeChanged();
}

// Brings the medium into line with the mode of the page. Playable looks at every view around the
// control, so its answer can change while the control's own mode does not; this step is therefore
// separate from SetReadOnly.
void TMyyMultimedia::HolderModeChanged()
{
    const bool playable = Playable();
    // Leaving the read state forgets the failure already said, so it is said again when the page
    // is next read.
    if (!playable)
        m_errorSaid.clear();
    if (m_player && playable)
        PlayWhenSettled();
    else if (m_player)
        PlayOrStop(false);
    if (m_captionLabel)
        m_captionLabel->setVisible(m_status.rfind(".", 0) == 0 || !playable || !m_player);
}

// A read page paints only the icon of a medium of kind 5, as the child widgets show the rest. A
// page being edited shows the icon, else the picture stretched over the control, else a framed
// box.
void TMyyMultimedia::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (ReadOnly()) {
        if (m_icon && MediaKind() == 5 && m_captionLabel && m_captionLabel->isVisible())
            p.drawImage(8, 8, *m_icon);
        // An autoplay medium starts when it is first shown; a medium that
        // played its count stays quiet until the page is shown again.
        if (AutoPlay() && m_player && Playable() && !m_autoStarted && m_player->Mode() != TMediaMode::Playing)
            QMetaObject::invokeMethod(this, [self = QPointer<TMyyMultimedia>(this)] {
                // The start is queued because a paint event must not open devices or show boxes.
                // Several paints can queue it before the first call runs, so the flag is checked
                // once more here.
                if (self && !self->m_autoStarted)
                    self->PlayOrStop(true);
            }, Qt::QueuedConnection);
        return;
    }
    if (m_icon) {
        p.drawImage(0, 0, *m_icon);
        return;
    }
    if (m_picture)
        if (TNXHpicture* picture = m_picture->GetPicture()) {
            try {
                p.drawImage(rect(), picture->Image());
                return;
            } catch (...) {
                // A picture that cannot be drawn is given up, and the plain box is painted now and
                // in later paints until ApplyObject looks the picture up again.
                m_picture = nullptr;
            }
        }
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TMyyMultimedia::DblClick()
{
    if (auto* view = dynamic_cast<TNXHCustomFrameSet*>(GetFrameSet()))
        view->DoProperties(this);
    TMyyVisual::DblClick();
}

// --- sizing --------------------------------------------------------------------------

void TMyyMultimedia::BeginSizing()
{
    const std::string own = UndoCaption();
    SetUndoCaption("Cambiar tama\xF1o del multimedia");
    // The undo step has to be taken before the sizing starts, so that it holds the old size. The
    // caption is changed for this one step only and put back afterwards.
    CreateUndoStep();
    SetUndoCaption(own);
    TMyyVisual::BeginSizing();
}

// Writes the size reached by dragging back into the record, undoing what SizeByKind added. Only
// type 24 objects store a size here. The record is complete before the base class ends the sizing
// and the page is marked as modified.
void TMyyMultimedia::EndSizing()
{
    TNXHoggetto* o = Object();
    if (o && o->Type() == 24) {
        TObjectRecord& r = o->Rec();
        int w = width();
        int h = height();
        if (IsAudio() || IsVideo()) {
            if (!AutoPlay()) {
                h -= TMyMediaPlayer::kHeight;
                // The buttons need their full width, so a narrower control is widened again, and
                // the size stored matches the one shown.
                if (w < TMyMediaPlayer::kWidth) {
                    w = TMyMediaPlayer::kWidth;
                    resize(w, height());
                }
            }
        }
        if (r.Get(RecMedia::SizeInPercent)) {
            const TPercentBase base = PercentBaseOf(*this);
            w = ToPercent(w, base.referenceWidth, r.Get(RecMedia::Width));
            if (base.inPageBox)
                h = ToPercent(h, base.visibleHeight, r.Get(RecMedia::Height));
        }
        r.Set(RecMedia::Width, static_cast<int16_t>(w));
        // A control dragged lower than its button strip would give a negative height: 20 less a
        // strip of 30 is -10, stored as 0.
        r.Set(RecMedia::Height, static_cast<int16_t>(std::max(0, h)));
    }
    TMyyVisual::EndSizing();
    MarkModified();
}
