#pragma once
// The multimedia control: audio and video with a small player and a
// position label, a placeholder for Flash movies, and the stand-ins for
// custom objects and other embedded elements. Media play only in
// read-only pages of views that do not jump by themselves (the dialogs'
// previews do), and only where every view around is read-only too: the
// page a floating frame shows on a page being edited plays nothing. In
// edit mode the control shows what it is and can be sized.
#include "pageview/uMediaDevice.h"
#include "pageview/uMyyVisual.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <memory>

class QFrame;
class QImage;
class QLabel;
class QTimer;
class QToolButton;
class TObjectRecord;

// The time formats a device reports positions in.
enum class TMPTimeFormats { Milliseconds, HMS, MSF, Frames, SMPTE24, SMPTE25, SMPTE30, SMPTE30Drop, Bytes, Samples, TMSF };

// The player: five buttons over one device, a 200 ms timer that writes
// the position into a time label while it plays.
class TMyMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMyMediaPlayer(QWidget* parent = nullptr);
    ~TMyMediaPlayer() override;

    static constexpr int kWidth = 198;
    static constexpr int kHeight = 30;

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& path) { m_fileName = path; }
    void SetTimeLabel(QLabel* label) { m_timeLabel = label; }
    QLabel* TimeLabel() const { return m_timeLabel; }
    // Where a video shows; nil for none.
    void SetDisplay(QWidget* panel) { m_display = panel; }
    void SetDisplayRect(const QRect& rect);
    // The end-of-play notification goes to OnNotify only while on.
    bool Notify = false;
    bool Wait = false;
    std::function<void(bool successful)> OnNotify;
    // A device error that a play met, or that a button's action raised:
    // the control says it. Without one the player says it itself.
    std::function<void(const EMediaDeviceError& error)> OnDeviceError;
    // A video plays whose sound track cannot be heard, in words: the
    // control says it. Without one the player says it itself.
    std::function<void(const std::string& why)> OnSoundUnheard;
    // The Play button was pressed: the user asks anew.
    std::function<void()> OnPlayPressed;
    // Left-button releases, for the control. Double clicks, on the
    // buttons too, go on to the control that holds the player.
    std::function<void(const QPoint& pos)> OnMouseUp;

    TMediaDevice* Device() const { return m_device.get(); }
    TMediaMode Mode() const;
    void OpenDevice();
    void PlayWithTimer();
    void StopAndRewind();
    void CloseDevice();
    // Closes the device and lets it go: the next play opens a new one. A
    // device that failed may hold on to a sound server that has gone,
    // and would fail again whether the server came back or not.
    void DropDevice();
    void UpdateDisplay();
    TMPTimeFormats TimeFormat() const { return TMPTimeFormats::Milliseconds; }
    // A packed position as a time of day; 0 for a format without time.
    static QTime PositionToTime(uint32_t position, TMPTimeFormats format);
    // The position itself for frames, bytes and samples; -1 otherwise.
    static int64_t PositionAsNumber(int64_t position, TMPTimeFormats format);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Pause();
    void TimerTick();

    std::unique_ptr<TMediaDevice> m_device;
    std::string m_fileName;
    QPointer<QLabel> m_timeLabel;
    QPointer<QWidget> m_display;
    QRect m_displayRect;
    QTimer* m_timer = nullptr; // child, made on first use
};

class TMyyMultimedia : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyMultimedia(QWidget* owner = nullptr);
    ~TMyyMultimedia() override;

    // The status texts are UTF-8, as the paths and the device's messages
    // they carry: the caption label and the error box show them as they are.
    static constexpr const char* kF11Text =
        "F11 para ver Multimedia.\r\nBot\xC3\xB3n derecho del mouse para propiedades.";
    static constexpr const char* kFlashText =
        "Flash(tm) file se ver\xC3\xA1 aqu\xC3\xAD.\r\nBot\xC3\xB3n derecho del mouse para propiedades.";
    static constexpr const char* kMissingFile = "No se encontr\xC3\xB3 el archivo: ";

    // The object's media kind: 1 or 2 audio, 3 or 4 video, 5 Flash, 6 a
    // custom object, 7 another embedded element.
    int MediaKind() const;
    bool IsAudio() const { return MediaKind() == 1 || MediaKind() == 2; }
    bool IsVideo() const { return MediaKind() == 3 || MediaKind() == 4; }
    bool AutoPlay() const;
    int PlaysLeft() const { return m_playsLeft; }
    TMyMediaPlayer* Player() const { return m_player; }
    QWidget* VideoPanel() const { return m_videoPanel; }
    QLabel* CaptionLabel() const { return m_captionLabel; }
    QLabel* TimeLabel() const { return m_timeLabel; }
    QWidget* HostedControl() const { return m_hosted; }
    const std::string& StatusText() const { return m_status; }
    const QImage* Icon() const { return m_icon; }
    QRect DisplayRect() const { return m_displayRect; }
    bool StartPending() const { return m_startPending; }
    // The disk path of the media file; empty without one.
    std::string MediaPath();

    void ApplyObject() override;
    void ObjectChanged() override;
    void GetValue(std::string& text) override;
    void SetValue(const std::string& text) override;
    void SetReferenceWidth(int32_t width) override;
    bool NeedsReapply(bool flag) override;
    void SetReadOnly(bool on) override;
    void BeginSizing() override;
    void EndSizing() override;

    void PlayOrStop(bool play);
    // A device error met while playing: the status text says it, in a box
    // once, and on the caption in front; the player closes.
    void DeviceFailed(const EMediaDeviceError& error);
    // A video plays without its sound track, which nobody can hear: said
    // in a box once while the page stays; a press of Play asks anew.
    void SoundUnheard(const std::string& why);
    int GetPlayMode();
    void ArrangeDisplay(int width, int height, bool apply);
    // Moves the video a pixel down and back so that it repaints.
    void NudgeVideo();
    // The page around a floating frame that shows this control changed
    // between editing and reading: the medium plays or stops as it may.
    void HolderModeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void DblClick() override;

private:
    TObjectRecord* Record() const;
    void MakePlayer(bool video);
    void DropPlayer();
    void MakeCaptionLabel(QWidget* parent);
    QSize StoredSize();
    void SizeByKind();
    void MakeHostedControl(int customKind);
    void Repeat(bool successful);
    void PlayWhenSettled();
    void StartQueued();
    void ShowCaption(bool error, bool stopping);
    static std::string StatusOfDeviceError(const EMediaDeviceError& error);
    void PlayerMouseUp();
    bool PlaysHere() const;
    bool Playable() const;

    TMyMediaPlayer* m_player = nullptr; // children
    QFrame* m_videoPanel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_captionLabel = nullptr;
    QWidget* m_hosted = nullptr;
    std::string m_status;
    const QImage* m_icon = nullptr;
    TNXHoggetto* m_picture = nullptr;
    int m_customKind = 0;
    bool m_startPending = true;
    bool m_autoStarted = false;
    bool m_playQueued = false;  // a play waits for the events of the moment
    std::string m_errorSaid;    // the failure last shown in an error box
    int m_playMode = -1;
    int m_playsLeft = 0;
    QRect m_displayRect;
};
