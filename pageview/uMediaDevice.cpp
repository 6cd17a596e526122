#include "pageview/uMediaDevice.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEvent>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a sound server takes connections at the local socket.
bool SoundSocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// The places where programs look for a sound server: the addresses the
// session names, else the user's and the system's usual sockets.
struct TSoundServerPlaces {
    bool named = false;         // the session names them
    QStringList sockets;        // local sockets
    bool elsewhere = false;     // a named address on the network
};

TSoundServerPlaces SoundServerPlaces()
{
    TSoundServerPlaces places;
    const QString named = qEnvironmentVariable("PULSE_SERVER");
    if (!named.isEmpty()) {
        places.named = true;
        for (const QString& entry : named.split(' ', Qt::SkipEmptyParts)) {
            QString address = entry;
            if (address.startsWith('{'))
                address = address.mid(address.indexOf('}') + 1);
            if (address.startsWith("unix:"))
                address = address.mid(5);
            if (address.startsWith('/'))
                places.sockets << address;
            else
                places.elsewhere = true;
        }
        return places;
    }
    if (const QString runtime = qEnvironmentVariable("PULSE_RUNTIME_PATH"); !runtime.isEmpty())
        places.sockets << runtime + "/native";
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        places.sockets << runtime + "/pulse/native";
    places.sockets << QString("/run/user/%1/pulse/native").arg(::getuid()) << "/run/pulse/native"
                   << "/var/run/pulse/native";
    return places;
}

// Whether a sound server has answered this program: one that does not
// answer now has gone away, rather than never been there.
bool& SoundServerAnswered()
{
    static bool answered = false;
    return answered;
}

// Whether a sound server answers at one of the places. An address on the
// network is taken as answering.
bool SoundServerAnswers(const TSoundServerPlaces& places)
{
    if (places.elsewhere)
        return true;
    for (const QString& path : places.sockets)
        if (SoundSocketAnswers(QFile::encodeName(path).toStdString())) {
            SoundServerAnswered() = true;
            return true;
        }
    return false;
}

// Whether a local sound server has been at one of the places: its folder
// stays when it ends.
bool SoundServerFolderExists(const TSoundServerPlaces& places)
{
    for (const QString& path : places.sockets)
        if (QFileInfo(path).dir().exists())
            return true;
    return false;
}

// Whether the system offers a way to play a sound now: a sound server that
// answers where programs look for one, or a sound card that plays without
// a server. The media framework lists the outputs of the server it found
// when the program started, and keeps listing them after that server went
// away: its list counts only for a server found where this check does not
// look (none is named and no local server has its folder here).
bool SoundOutputExists()
{
    const TSoundServerPlaces places = SoundServerPlaces();
    if (SoundServerAnswers(places))
        return true;
    if (!QDir("/dev/snd").entryList({"pcmC*D*p"}, QDir::System).isEmpty())
        return true;
    return !places.named && !SoundServerFolderExists(places) && !QMediaDevices::audioOutputs().isEmpty();
}

// Whether the framework's failure for a sound is the sound server's: lost,
// or not answering.
bool SoundServerFailure(QMediaPlayer::Error error, const QString& detail)
{
    return error == QMediaPlayer::ResourceError
           && (detail.contains("Connection", Qt::CaseInsensitive) || detail.startsWith("pa_"));
}

// A failure of the media framework in the program's words, by its kind
// and, for a sound, by the cause the framework names: a sound server lost
// while the sound was heard interrupted it; one that does not answer when
// the sound is to start leaves it unheard.
std::string MediaFailureInWords(QMediaPlayer::Error error, const QString& detail, bool sound, bool underWay = false)
{
    switch (error) {
    case QMediaPlayer::ResourceError:
        if (sound && SoundServerFailure(error, detail))
            return underWay ? "El sonido se interrumpi\xC3\xB3: se cort\xC3\xB3 la conexi\xC3\xB3n con el servidor de sonido."
                            : kNoSoundServerAnswersText;
        if (SoundServerFailure(error, detail))
            return underWay ? "El video se interrumpi\xC3\xB3: se cort\xC3\xB3 la conexi\xC3\xB3n con el servidor de sonido."
                            : "No se puede reproducir el video: no responde ning\xC3\xBAn servidor de sonido.";
        return sound ? "No se puede reproducir el sonido: el dispositivo de sonido no est\xC3\xA1 disponible o dej\xC3\xB3 "
                       "de funcionar."
                     : "No se puede reproducir el archivo: el sistema multimedia no pudo leerlo o mostrarlo.";
    case QMediaPlayer::FormatError:
        return "No se puede reproducir el archivo: su formato no es v\xC3\xA1lido o no se admite.";
    case QMediaPlayer::NetworkError: return "No se puede leer el archivo: fall\xC3\xB3 la red.";
    case QMediaPlayer::AccessDeniedError: return "No se puede leer el archivo: falta el permiso para leerlo.";
    default: return "No se puede reproducir el archivo.";
    }
}

// A new video widget with the window it draws its pictures in: a window of
// its own that the widget makes at once, held by a window outside the
// widget's parts until the widget's window shows (no widget holds it).
QVideoWidget* NewVideoWidget(QWidget* panel, QPointer<QWindow>& pictures)
{
    const QList<QWindow*> before = QGuiApplication::allWindows();
    auto* video = new QVideoWidget(panel);
    pictures = nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (!before.contains(w) && w->parent())
            pictures = w;
    return video;
}

// Tells once that a video's picture window was shown on screen, after the
// window has handled that itself, and goes. A child of the video widget.
class TPictureWindowShown : public QObject {
public:
    TPictureWindowShown(QVideoWidget& video, QWindow& window, std::function<void()> shown)
        : QObject(&video), m_shown(std::move(shown))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed() && m_shown) {
            window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    deleteLater();
                    if (auto shown = std::exchange(m_shown, nullptr))
                        shown();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_shown;
};

// Whether the framework's decoder may still be adding the streams of the
// file it was given: its streaming thread then waits for locks that a new
// source, a stop or a play take on this thread, and neither goes on.
bool DecoderBusy(const QMediaPlayer& player)
{
    return player.mediaStatus() == QMediaPlayer::LoadingMedia && player.error() == QMediaPlayer::NoError;
}

// Ends a player, and the video widget it draws in, once its decoder is
// done: at once when it is idle, else from the event loop after the
// framework has told that the file loaded or failed. The player is its
// own owner meanwhile; the video widget, taken out of its panel (which
// goes with its page), waits with it, hidden.
void EndPlayer(std::unique_ptr<QMediaPlayer> owned, QPointer<QVideoWidget> video)
{
    QMediaPlayer* player = owned.release();
    auto end = [player, video] {
        player->setVideoOutput(nullptr);
        player->setSource(QUrl());
        delete video.data();
    };
    if (!DecoderBusy(*player)) {
        end();
        delete player;
        return;
    }
    if (video) {
        video->hide();
        video->setParent(nullptr);
    }
    auto settled = [player, end] {
        if (DecoderBusy(*player))
            return;
        QObject::disconnect(player, &QMediaPlayer::mediaStatusChanged, player, nullptr);
        QObject::disconnect(player, &QMediaPlayer::errorOccurred, player, nullptr);
        QMetaObject::invokeMethod(
            player,
            [player, end] {
                end();
                player->deleteLater();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, settled);
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, settled);
}

// The device over the system's media framework. The player is driven from
// this thread's own calls and from the event loop, never from inside the
// framework's signals (they may come while its decoder thread still adds
// the file's streams), and given no new source, no stop and no play while
// its decoder is busy: those wait for the framework to tell that the file
// loaded or failed.
class TQtMediaDevice : public TMediaDevice {
public:
    TQtMediaDevice() : m_player(std::make_unique<QMediaPlayer>())
    {
        Devices().push_back(this);
        m_player->setAudioOutput(new QAudioOutput(m_player.get()));
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, &m_context,
                         [this](QMediaPlayer::MediaStatus status) { StatusChanged(status); });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, &m_context,
                         [this](QMediaPlayer::Error error, const QString& text) { Failed(error, text); });
        // A video whose sound track nobody can hear plays its picture: that
        // is told once a play has started.
        QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, &m_context, [this] { CheckSoundTrack(); },
                         Qt::QueuedConnection);
        QObject::connect(m_player.get(), &QMediaPlayer::hasAudioChanged, &m_context, [this] { CheckSoundTrack(); },
                         Qt::QueuedConnection);
    }
    ~TQtMediaDevice() override
    {
        std::erase(Devices(), this);
        QObject::disconnect(m_player.get(), nullptr, &m_context, nullptr);
        delete m_watch.data();
        EndPlayer(std::move(m_player), m_video);
    }

    void Open(const std::string& path) override
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            throw EMediaDeviceError(275, "No se puede encontrar el archivo especificado.");
        // An empty file holds no medium: the framework is not given it (it
        // would show whatever its display held last), and a play says why,
        // with the number of a file in no format the framework reads.
        if (std::filesystem::file_size(path, ec) == 0 && !ec) {
            Close();
            m_error = kEmptyMediaFileText;
            m_errorCode = QMediaPlayer::FormatError;
            return;
        }
        // A sound needs somewhere to be heard.
        if (!m_video && !SoundOutputExists())
            throw EMediaDeviceError(QMediaPlayer::ResourceError, kNoSoundOutputText);
        m_error.clear();
        m_errorCode = 0;
        m_restarts = 0;
        m_rewound = false;
        m_letGo = false;
        m_source = QUrl::fromLocalFile(QString::fromStdString(path));
        // The framework sets up how it draws a video when the video's
        // window first shows, and then rebuilds the video output under a
        // stream that already runs, which may break it ("Internal data
        // stream error."), as a page shown on a busy machine met: the file
        // is given to the framework once that window has shown.
        if (!AwaitPictureWindow())
            GiveSource();
        m_open = true;
        if (m_video)
            m_video->show();
    }
    void Close() override
    {
        m_playAsked = false;
        m_playWhenLoaded = false;
        m_source.clear();
        m_restarting = false;
        m_rewound = false;
        m_letGo = false;
        Load(QUrl());
        m_open = false;
        // A closed device shows nothing, and the mouse reaches the panel.
        if (m_video)
            m_video->hide();
    }
    void Play() override
    {
        m_stopped = false;
        m_soundTrackChecked = false;
        // An error met before is said by the one who asked; one met from
        // now on goes to OnError.
        m_playAsked = m_open && m_error.empty();
        if (!m_open)
            return;
        // A file that failed is not read again: the play says so again.
        if (!m_error.empty()) {
            if (Settled())
                m_player->play();
            return;
        }
        // A video's file waits for its window to show: so does the play.
        if (m_video && !m_letGo && !m_source.isEmpty() && m_player->source() != m_source && !m_next) {
            m_playWhenLoaded = true;
            return;
        }
        if (m_video)
            PlayVideo();
        else
            PlaySound();
    }
    void Pause() override
    {
        m_stopped = false;
        m_playWhenLoaded = false;
        PauseIfPlaying();
    }
    // Stops where it is, as a device does; Rewind goes back to the start.
    void Stop() override
    {
        m_stopped = true;
        m_playWhenLoaded = false;
        PauseIfPlaying();
    }
    // Back to the start: the next play starts from there, on a stream of
    // its own. The framework is not told: it reads the file from the event
    // loop, and a seek told now would still move the file under the next
    // stream made from it.
    void Rewind() override
    {
        if (!m_open)
            return;
        m_rewound = true;
        // A play on its way starts again.
        if (m_player->playbackState() == QMediaPlayer::PlayingState && Settled())
            Play();
    }
    int64_t Position() const override { return m_rewound ? 0 : m_player->position(); }
    int64_t Length() const override { return m_player->duration(); }
    TMediaMode Mode() const override
    {
        if (!m_open)
            return TMediaMode::NotReady;
        if (m_playWhenLoaded)
            return TMediaMode::Playing;
        switch (m_player->playbackState()) {
        case QMediaPlayer::PlayingState: return TMediaMode::Playing;
        case QMediaPlayer::PausedState: return m_stopped ? TMediaMode::Stopped : TMediaMode::Paused;
        default: return TMediaMode::Stopped;
        }
    }
    void SetDisplay(QWidget* panel, const QRect& rect) override
    {
        if (!panel) {
            m_player->setVideoOutput(nullptr);
            delete m_video.data();
            return;
        }
        if (!m_video || m_video->parentWidget() != panel) {
            delete m_video.data();
            m_pictureShown = false;
            m_video = NewVideoWidget(panel, m_pictureWindow);
            // The video is drawn in a window of its own. Made a native child
            // before it shows, that window lies inside the native windows of
            // the panel and of every widget that holds the panel, which the
            // window system clips to each other: only the part of the video
            // inside the page view shows, at any scroll position, in frames
            // and floating frames too. Otherwise it would float over the
            // whole main window at the panel's place.
            for (QWidget* part : m_video->findChildren<QWidget*>())
                part->winId();
            m_player->setVideoOutput(m_video.data());
        }
        m_video->setGeometry(rect);
        m_video->setVisible(m_open);
    }
    std::string ErrorMessage() const override { return m_error; }
    int ErrorCode() const override { return m_errorCode; }

private:
    // Whether the player may be driven now: its decoder is idle and no
    // new source waits for it.
    bool Settled() const { return !m_next && !DecoderBusy(*m_player); }

    // A player that plays holds still; one that ended or waits is left as
    // it is (told to hold still at the end of its file, the framework goes
    // back to the start, and a seek would move the file under the next
    // stream made from it).
    void PauseIfPlaying()
    {
        if (Settled() && m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
    }

    void StatusChanged(QMediaPlayer::MediaStatus status)
    {
        if (status == QMediaPlayer::InvalidMedia)
            m_playWhenLoaded = false;
        // The end of a play is told from the event loop: a new round may
        // give the player a new source.
        if (status == QMediaPlayer::EndOfMedia)
            Queue([this] {
                if (OnNotify)
                    OnNotify(true);
            });
        if (m_next || m_playWhenLoaded)
            Queue([this] { Drive(); });
    }
    void Failed(QMediaPlayer::Error error, const QString& text)
    {
        // The framework keeps one connection to the sound server for the
        // whole program while any of its players holds a sound output
        // open, and gives that connection, dead, to each new sound: the
        // other devices let go of it, so that the next play, once the
        // server answers again, connects anew.
        const bool serverLost = SoundServerFailure(error, text);
        if (serverLost)
            Queue([this] {
                for (TQtMediaDevice* device : Devices())
                    if (device != this)
                        device->LetGoOfSoundServer();
            });
        const bool playWanted =
            m_playAsked || m_playWhenLoaded || m_player->playbackState() == QMediaPlayer::PlayingState;
        // A video that waits, at its start or its end, meets the end of its
        // sound server: nobody asked it for anything, and its file is not
        // to blame. It lets go of the server as the others do; its next
        // play gives the file again, its sound to a server that answers
        // then, or to none.
        if (serverLost && m_video && !playWanted && !m_restarting) {
            Queue([this] { LetGoOfSoundServer(); });
            return;
        }
        // A video's stream may still break while the framework rebuilds
        // its video output (its window shown late, or made again, by the
        // window system on a busy machine): the file starts again from
        // its beginning once its window shows, a few times at most;
        // what breaks it past that is said. A sound server that went
        // away is no such break.
        if (m_restarting)
            return;
        if (!serverLost && m_restarts < kMostRestarts && m_video && !m_source.isEmpty()
            && m_player->source() == m_source) {
            m_restarting = true;
            ++m_restarts;
            Queue([this, play = playWanted] { Restart(play); });
            return;
        }
        const bool underWay = m_player->playbackState() == QMediaPlayer::PlayingState && m_player->position() > 0;
        m_error = MediaFailureInWords(error, text, !m_video, underWay);
        m_errorCode = static_cast<int>(error);
        m_playWhenLoaded = false;
        if (m_player->playbackState() != QMediaPlayer::StoppedState)
            Queue([this] {
                if (OnNotify)
                    OnNotify(false);
            });
        if (m_playAsked && OnError) {
            m_playAsked = false;
            OnError(m_error);
        }
        if (m_next)
            Queue([this] { Drive(); });
    }
    // Runs the call from the event loop, while the device lives.
    void Queue(std::function<void()> call) { QMetaObject::invokeMethod(&m_context, std::move(call), Qt::QueuedConnection); }

    // Gives the framework the source (an empty one: none) now, or once its
    // decoder is idle. Raises EMediaDeviceError when the framework refuses
    // the file at once.
    void Load(const QUrl& source)
    {
        m_next = source;
        if (!DecoderBusy(*m_player))
            GiveNext();
    }
    // The framework reads the file through an open file of ours, a child
    // of the player: it then reads it from this thread's event loop, so its
    // decoder adds its streams only once the call that gave the file has
    // returned (given the file's name, it reads it on a thread of its own,
    // and its decoder may add a stream while the framework still sets the
    // file up on this thread, each waiting for the other for good). The
    // file before the last goes when a new one comes: the framework may
    // still ask the last one for bytes from the event loop.
    void GiveNext()
    {
        const QUrl source = *std::exchange(m_next, std::nullopt);
        // No source stops the player too (a stop of its own at the end of
        // a file waits a second for the framework, in vain).
        if (!m_player->source().isEmpty())
            m_player->setSource(QUrl());
        delete std::exchange(m_formerFile, m_file).data();
        if (source.isEmpty())
            return;
        // A video's sound goes to a sound server that answers now; with
        // none, the picture plays alone (that is told once it plays).
        if (m_video)
            KeepSoundOutput(SoundOutputExists());
        auto* file = new QFile(source.toLocalFile(), m_player.get());
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            throw EMediaDeviceError(QMediaPlayer::AccessDeniedError,
                                    MediaFailureInWords(QMediaPlayer::AccessDeniedError, QString(), !m_video));
        }
        m_file = file;
        m_player->setSourceDevice(file, source);
        if (m_player->error() != QMediaPlayer::NoError)
            throw EMediaDeviceError(static_cast<int>(m_player->error()),
                                    MediaFailureInWords(m_player->error(), m_player->errorString(), !m_video));
        // A play asked for starts with the file, before the decoder has read
        // a byte of it (it reads from the event loop) and so before it adds
        // a stream: the framework's sound stream then plays as soon as it is
        // made. Made while the player waits for the whole file to load, and
        // only then played, that stream loses its first moments, as long as
        // the picture took to start, on every sound server.
        if (m_playWhenLoaded && source == m_source) {
            m_playWhenLoaded = false;
            m_player->play();
        }
    }
    // What waited for the decoder: the next source, or a play asked for
    // while the file loaded. That play starts with the file given anew:
    // the streams made as it loaded have waited, and a sound stream that
    // waited loses as much of its start.
    void Drive()
    {
        if (DecoderBusy(*m_player))
            return; // the end of the load drives again
        const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
        if (!m_next && m_playWhenLoaded && !m_source.isEmpty() && m_player->source() == m_source
            && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia))
            m_next = m_source;
        if (m_next) {
            try {
                GiveNext();
            } catch (const EMediaDeviceError& e) {
                m_error = e.what();
                m_errorCode = e.Code();
                m_playWhenLoaded = false;
                if (m_playAsked && OnError) {
                    m_playAsked = false;
                    OnError(m_error);
                }
                return;
            }
        }
    }

    // A sound that was left at its start or its end plays from its start
    // on a stream of its own, made at once: a stream that the framework
    // made when the file loaded, and kept waiting, falls silent for as long
    // as it waited before the play, and one played again from its end is
    // fed nothing, as a sound server plays it. A sound paused on its way
    // goes on where it was. The play starts with the file given anew.
    void PlaySound()
    {
        const bool rewound = std::exchange(m_rewound, false) || std::exchange(m_letGo, false);
        if (!rewound && m_player->playbackState() == QMediaPlayer::PlayingState && Settled())
            return;
        const bool onItsWay = !rewound && m_player->playbackState() == QMediaPlayer::PausedState
                              && m_player->position() > 0 && m_player->mediaStatus() != QMediaPlayer::EndOfMedia;
        // A file still loading makes its first stream now: the play waits
        // for it rather than starting another one under it.
        if (!onItsWay && !m_next && DecoderBusy(*m_player) && m_player->source() == m_source) {
            m_playWhenLoaded = true;
            return;
        }
        if (!onItsWay && !m_source.isEmpty()) {
            m_playWhenLoaded = true;
            try {
                Load(m_source);
            } catch (const EMediaDeviceError& e) {
                m_error = e.what();
                m_errorCode = e.Code();
                m_playAsked = false;
                m_playWhenLoaded = false;
                if (OnError)
                    OnError(m_error);
                return;
            }
            Drive();
            return;
        }
        if (!Settled()) {
            m_playWhenLoaded = true;
            return;
        }
        m_player->play();
    }

    // A video left at its start or its end plays from its start on
    // streams of its own, made at once, as a sound does: a sound track kept
    // waiting since the file loaded falls silent for as long as it waited,
    // and one played on from its end stalls the play, picture and all,
    // from the third play or so. A video paused on its way goes on where
    // it was. Told to play while its decoder adds the file's streams, the
    // framework may never show a picture: the play is asked for with the
    // file, before the decoder reads it, or waits for the load.
    void PlayVideo()
    {
        PlaySound();
    }

    // Tells once for the play asked for when the video that plays has a
    // sound track and the system no way to let it be heard: no sound
    // server answers (the one that answered before went away), or there
    // is none.
    void CheckSoundTrack()
    {
        if (!m_video || m_soundTrackChecked || m_player->playbackState() != QMediaPlayer::PlayingState
            || !m_player->hasAudio())
            return;
        m_soundTrackChecked = true;
        if ((!m_player->audioOutput() || !SoundOutputExists()) && OnSoundUnheard)
            OnSoundUnheard(SoundServerAnswered() ? kNoVideoSoundServerAnswersText : kNoVideoSoundOutputText);
    }

    // Gives the player a sound output, or takes it away, while no file is
    // given: a new output connects to the sound server anew.
    void KeepSoundOutput(bool wanted)
    {
        if (wanted == (m_player->audioOutput() != nullptr))
            return;
        QAudioOutput* former = m_player->audioOutput();
        m_player->setAudioOutput(wanted ? new QAudioOutput(m_player.get()) : nullptr);
        delete former;
    }

    void GiveSource()
    {
        if (m_source.isEmpty() || (m_player->source() == m_source && !m_next))
            return;
        Load(m_source);
    }
    // Whether the file must wait for the video's window to show; watches
    // that window when it must.
    bool AwaitPictureWindow()
    {
        if (!m_video || m_pictureShown)
            return false;
        QWindow* pictures = m_pictureWindow.data();
        if (!pictures || pictures->isExposed()) {
            m_pictureShown = pictures != nullptr;
            return false;
        }
        if (!m_watch)
            m_watch = new TPictureWindowShown(*m_video, *pictures, [this] { PictureWindowShown(); });
        return true;
    }
    void Restart(bool play)
    {
        if (!m_restarting)
            return; // closed meanwhile
        m_restarting = false;
        m_error.clear();
        // A window shown anew (its native window made again) is waited for.
        if (m_pictureWindow && !m_pictureWindow->isExposed())
            m_pictureShown = false;
        try {
            if (AwaitPictureWindow())
                Load(QUrl());
            else
                Load(m_source);
        } catch (const EMediaDeviceError& e) {
            m_error = e.what();
            m_errorCode = e.Code();
        }
        if (play && m_error.empty()) {
            m_stopped = false;
            m_playWhenLoaded = true;
        }
        Drive();
    }
    // A device that does not play now gives its file back to the
    // framework, and with it the sound output that holds the connection to
    // the sound server; its next play gives the file again and starts from
    // the start. One that plays meets the server's end itself.
    void LetGoOfSoundServer()
    {
        if (!m_open || m_source.isEmpty() || m_letGo || m_restarting || m_playWhenLoaded
            || m_player->playbackState() == QMediaPlayer::PlayingState)
            return;
        if (m_player->source().isEmpty() && !m_next)
            return;
        m_letGo = true;
        Load(QUrl());
    }

    // The devices that live, each holding a player of the framework.
    static std::vector<TQtMediaDevice*>& Devices()
    {
        static std::vector<TQtMediaDevice*> devices;
        return devices;
    }

    void PictureWindowShown()
    {
        m_watch = nullptr; // it goes
        m_pictureShown = true;
        if (!m_open || m_source.isEmpty() || (m_player->source() == m_source && !m_next))
            return;
        try {
            GiveSource();
        } catch (const EMediaDeviceError& e) {
            m_error = e.what();
            m_errorCode = e.Code();
            m_playWhenLoaded = false;
            if (m_playAsked && OnError) {
                m_playAsked = false;
                OnError(m_error);
            }
            return;
        }
        // A play asked for meanwhile starts once the file has loaded.
        Drive();
    }

    QObject m_context; // receives the framework's signals and the calls queued to the event loop
    std::unique_ptr<QMediaPlayer> m_player; // its sound output is its child
    QPointer<QVideoWidget> m_video; // a child of the display panel
    QUrl m_source; // the open file; given to the framework once it can draw it
    std::optional<QUrl> m_next; // the source the framework gets once its decoder is idle
    QPointer<QFile> m_file, m_formerFile; // the files given to the framework last, children of the player
    bool m_pictureShown = false; // the video's window has shown
    QPointer<QWindow> m_pictureWindow; // the video widget's own window
    QPointer<TPictureWindowShown> m_watch; // a child of the video widget
    std::string m_error;
    int m_errorCode = 0;
    bool m_open = false;
    bool m_playAsked = false;
    bool m_playWhenLoaded = false; // a play waits for the file to load
    bool m_stopped = false;
    bool m_soundTrackChecked = false; // for the play asked for
    bool m_rewound = false; // back at the start since the last play
    // The starts again after a break since the file was opened.
    static constexpr int kMostRestarts = 3;
    int m_restarts = 0;
    bool m_restarting = false; // a start again waits for the events of the moment
    bool m_letGo = false; // the file was given back for the sound server's sake: the next play gives it again
};

TMediaDeviceMaker& Maker()
{
    static TMediaDeviceMaker maker;
    return maker;
}

} // namespace

void SetMediaDeviceMaker(TMediaDeviceMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<TMediaDevice> MakeMediaDevice()
{
    if (Maker())
        return Maker()();
    return std::make_unique<TQtMediaDevice>();
}
