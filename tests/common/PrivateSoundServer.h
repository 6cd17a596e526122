#pragma once
// A sound server of the test's own, as a desktop runs one: PulseAudio, or
// PipeWire with its PulseAudio service and its session manager (on a bus
// of its own), with one sink that plays into nothing, started in a
// temporary folder of its own (its sockets, its settings, its state), for
// this test process only: PULSE_SERVER points the process at it while the
// object lives. It runs as root and as a user alike. What reaches the sink
// is recorded from the sink's monitor (parec), so that a test hears what
// the program played. A test that needs it skips without the server's
// programs and parec (WhyNone).
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace tometest {

// While it lives, the threads of this process run ahead of other
// programs that only compute (each thread's nice value lowered to -10,
// where the system allows it; a thread made meanwhile takes it from its
// maker); then they are set back. A test that hears the program's sound
// at a sink measures what the program plays, not how much of the
// processor a busy machine leaves it: the sound server's own threads run
// ahead of such programs too.
class TThreadsAhead {
public:
    TThreadsAhead() : m_before(getpriority(PRIO_PROCESS, 0)) { SetAll(kAhead); }
    ~TThreadsAhead() { SetAll(m_before); }
    TThreadsAhead(const TThreadsAhead&) = delete;
    TThreadsAhead& operator=(const TThreadsAhead&) = delete;

private:
    static constexpr int kAhead = -10;
    static void SetAll(int nice)
    {
        for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            setpriority(PRIO_PROCESS, static_cast<id_t>(task.toInt()), nice);
    }
    int m_before;
};

enum class TSoundServerKind { PulseAudio, PipeWire };

inline const char* SoundServerName(TSoundServerKind kind)
{
    return kind == TSoundServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}

class TPrivateSoundServer {
public:
    explicit TPrivateSoundServer(TSoundServerKind kind = TSoundServerKind::PulseAudio)
        : m_kind(kind), m_dir(QDir::tempPath() + "/tome-sound-XXXXXX")
    {
        m_oldServer = qgetenv("PULSE_SERVER");
        m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
        m_clock.start();
    }
    ~TPrivateSoundServer()
    {
        End(m_recorder);
        Stop();
        if (m_hadServer)
            qputenv("PULSE_SERVER", m_oldServer);
        else
            qunsetenv("PULSE_SERVER");
    }
    TPrivateSoundServer(const TPrivateSoundServer&) = delete;
    TPrivateSoundServer& operator=(const TPrivateSoundServer&) = delete;

    // Why no server of the kind can run here; empty when one can.
    static QString WhyNone(TSoundServerKind kind = TSoundServerKind::PulseAudio)
    {
        for (const char* program : {"parec", "pactl"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                return QString("%1 is not installed (pulseaudio-utils): the sound is not heard").arg(program);
        if (kind == TSoundServerKind::PulseAudio) {
            if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
                return "pulseaudio is not installed: the sound is not heard on PulseAudio";
            return {};
        }
        for (const char* program : {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                return QString("%1 is not installed (pipewire, pipewire-pulse, wireplumber, dbus-daemon): the sound is "
                               "not heard on PipeWire")
                    .arg(program);
        return {};
    }

    TSoundServerKind Kind() const { return m_kind; }

    // The address of the server's socket, "unix:<path>".
    QString Address() const
    {
        return "unix:" + m_dir.path() + (m_kind == TSoundServerKind::PipeWire ? "/run/pulse/native" : "/native");
    }

    // Points this process at an address where no server answers.
    void PointAtNone() { qputenv("PULSE_SERVER", ("unix:" + m_dir.path() + "/none").toLocal8Bit()); }

    // Starts the server and points this process at it. False, with what
    // the server said, when it did not answer within the limit.
    bool Start(QString& why, int limitMs = 60000)
    {
        if (!m_dir.isValid()) {
            why = "no temporary folder";
            return false;
        }
        const QString home = m_dir.path();
        for (const char* sub : {"run", "config", "state"})
            QDir(home).mkpath(sub);
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("PULSE_RUNTIME_PATH", home + "/run");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("PULSE_STATE_PATH", home + "/state");
        // No bus and no display: the server starts nothing beside itself.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
        env.remove("DISPLAY");
        env.remove("PULSE_SERVER");
        if (m_kind == TSoundServerKind::PipeWire)
            return StartPipeWire(env, why, limitMs);
        m_server = Launch(env, "pulseaudio",
                          // Without a configuration of its own (-n), with the
                          // modules a desktop's server has for one output: a
                          // sink, its socket, and the suspension of a sink
                          // nobody plays to.
                          {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes", "--use-pid-file=no",
                           "--log-target=stderr", "-L", "module-null-sink sink_name=tome", "-L",
                           "module-suspend-on-idle", "-L",
                           "module-native-protocol-unix auth-anonymous=1 socket=" + home + "/native"});
        if (Await(limitMs, {m_server.get()}, {}))
            return true;
        why = "the sound server did not answer: " + Said();
        Stop();
        return false;
    }

    // Ends the server, as a sound server ends while a sound plays.
    void Stop()
    {
        End(m_pulse);
        End(m_session);
        End(m_server);
        End(m_bus);
    }

    // Records what reaches the sink from now on, this process's threads
    // ahead of busy programs while the server lives. False, with what the
    // recorder said, when nothing came within the limit.
    bool Listen(QString& why, int limitMs = 30000)
    {
        if (!m_ahead)
            m_ahead = std::make_unique<TThreadsAhead>();
        m_recorder = std::make_unique<QProcess>();
        QObject::connect(m_recorder.get(), &QProcess::readyReadStandardOutput, [this] { Take(); });
        m_recorder->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_recorder->start("parec", {"--server=" + Address(), "-d", "tome.monitor", "--raw", "--format=s16le",
                                    "--channels=1", "--rate=8000", "--latency-msec=100"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs && m_samples == 0 && m_recorder->state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (m_samples > 0)
            return true;
        why = "the sink's monitor gave nothing: " + QString::fromLocal8Bit(m_recorder->readAllStandardError());
        return false;
    }

    // Milliseconds on the recorder's clock.
    qint64 Now() const { return m_clock.elapsed(); }
    // Milliseconds of sound (samples well above silence) that reached the
    // sink between the two times.
    int LoudMs(qint64 from, qint64 to = -1)
    {
        if (m_recorder)
            Take();
        int64_t loud = 0;
        for (const TChunk& c : m_chunks)
            if (c.at >= from && (to < 0 || c.at < to))
                loud += c.loud;
        return static_cast<int>(loud / 8);
    }
    // The stretches without sound (ms), longer than `atLeastMs`, between
    // the first and the last sound that reached the sink between the two
    // times, in their order. (A tone is silent only for a sample or two
    // where its wave crosses zero.)
    std::vector<int> QuietStretchesMs(qint64 from, qint64 to, int atLeastMs)
    {
        if (m_recorder)
            Take();
        int64_t first = -1, last = -1;
        for (const TChunk& c : m_chunks)
            if (c.at >= from && c.at < to) {
                if (first < 0)
                    first = c.sample;
                last = c.sample + c.samples;
            }
        std::vector<int> stretches;
        int64_t sound = -1; // the last sample with sound
        for (int64_t i = std::max<int64_t>(first, 0); i < last; ++i) {
            if (!m_loud[static_cast<size_t>(i)])
                continue;
            if (sound >= 0 && (i - sound - 1) * 1000 / 8000 > atLeastMs)
                stretches.push_back(static_cast<int>((i - sound - 1) * 1000 / 8000));
            sound = i;
        }
        return stretches;
    }

    // A stretch of sound: its first sound and the end of its last (ms
    // since the recording began, on the sink's own samples).
    struct TSpan {
        int from, to;
        int Ms() const { return to - from; }
    };
    // The stretches of sound that reached the sink between the two times,
    // each apart from the next by a silence longer than `quietMs`; in
    // their order.
    std::vector<TSpan> SoundSpansMs(qint64 from, qint64 to, int quietMs)
    {
        if (m_recorder)
            Take();
        int64_t first = -1, last = -1;
        for (const TChunk& c : m_chunks)
            if (c.at >= from && c.at < to) {
                if (first < 0)
                    first = c.sample;
                last = c.sample + c.samples;
            }
        auto ms = [](int64_t sample) { return static_cast<int>(sample * 1000 / 8000); };
        std::vector<TSpan> spans;
        int64_t begin = -1, sound = -1; // the stretch's first sample with sound, and its last so far
        for (int64_t i = std::max<int64_t>(first, 0); i < last; ++i) {
            if (!m_loud[static_cast<size_t>(i)])
                continue;
            if (sound >= 0 && (i - sound - 1) * 1000 / 8000 > quietMs) {
                spans.push_back({ms(begin), ms(sound + 1)});
                begin = -1;
            }
            if (begin < 0)
                begin = i;
            sound = i;
        }
        if (begin >= 0)
            spans.push_back({ms(begin), ms(sound + 1)});
        return spans;
    }
    // The lengths of those stretches (ms).
    std::vector<int> SoundStretchesMs(qint64 from, qint64 to, int quietMs)
    {
        std::vector<int> stretches;
        for (const TSpan& span : SoundSpansMs(from, to, quietMs))
            stretches.push_back(span.Ms());
        return stretches;
    }

private:
    struct TChunk {
        qint64 at;
        int loud;
        int64_t sample;  // its first sample's place in the recording
        int64_t samples;
    };
    void Take()
    {
        m_pending += m_recorder->readAllStandardOutput();
        const int whole = m_pending.size() / 2 * 2;
        int loud = 0;
        for (int i = 0; i < whole; i += 2) {
            const int16_t v = static_cast<int16_t>(uint8_t(m_pending[i]) | (uint8_t(m_pending[i + 1]) << 8));
            m_loud.push_back(std::abs(int(v)) > 1500);
            if (m_loud.back())
                ++loud;
        }
        if (whole > 0)
            m_chunks.push_back({Now(), loud, m_samples, whole / 2});
        m_samples += whole / 2;
        m_pending.remove(0, whole);
    }
    std::unique_ptr<QProcess> Launch(const QProcessEnvironment& env, const QString& program, const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_dir.path());
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The server ends with the test, however the test ends.
        p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p->start(program, args);
        return p;
    }
    // What the server's programs said.
    QString Said() const
    {
        QString said;
        for (QProcess* p : {m_bus.get(), m_server.get(), m_session.get(), m_pulse.get()})
            if (p) {
                p->waitForFinished(100);
                said += p->program() + ": " + QString::fromLocal8Bit(p->readAll()) + "\n";
            }
        return said;
    }
    // Waits until the server answers at its address and each pactl command
    // of `setUp` has succeeded, while the programs run; then points this
    // process at it.
    bool Await(int limitMs, const std::vector<QProcess*>& programs, const std::vector<QStringList>& setUp)
    {
        QElapsedTimer clock;
        clock.start();
        size_t done = 0;
        bool answered = false;
        while (clock.elapsed() < limitMs) {
            for (QProcess* p : programs)
                if (p->state() != QProcess::Running && !p->waitForStarted(1000))
                    return false;
            if (!answered)
                answered = Pactl({"info"});
            while (answered && done < setUp.size() && Pactl(setUp[done]))
                ++done;
            if (answered && done == setUp.size()) {
                qputenv("PULSE_SERVER", Address().toLocal8Bit());
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }
    // Whether pactl did what it was told at the server; what it says is
    // not shown.
    bool Pactl(const QStringList& args) const
    {
        QProcess pactl;
        pactl.setStandardOutputFile(QProcess::nullDevice());
        pactl.setStandardErrorFile(QProcess::nullDevice());
        pactl.start("pactl", QStringList{"--server=" + Address()} + args);
        return pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }
    // PipeWire, its session manager (which links each stream to the
    // default sink) on a message bus of the server's own, and its
    // PulseAudio service, which makes the sink.
    bool StartPipeWire(QProcessEnvironment env, QString& why, int limitMs)
    {
        const QString home = m_dir.path();
        env.insert("PIPEWIRE_RUNTIME_DIR", home + "/run");
        env.insert("XDG_STATE_HOME", home + "/state");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/bus");
        env.remove("PULSE_RUNTIME_PATH");
        // Sockets a server stopped before left behind.
        for (const QString& left : {home + "/bus", home + "/run/pipewire-0", home + "/run/pipewire-0.lock"})
            QFile::remove(left);
        m_bus = Launch(env, "dbus-daemon",
                       {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + home + "/bus"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs && !QFile::exists(home + "/bus") && m_bus->state() != QProcess::NotRunning)
            QThread::msleep(20);
        m_server = Launch(env, "pipewire", {});
        while (clock.elapsed() < limitMs && !QFile::exists(home + "/run/pipewire-0")
               && m_server->state() != QProcess::NotRunning)
            QThread::msleep(20);
        m_session = Launch(env, "wireplumber", {});
        m_pulse = Launch(env, "pipewire-pulse", {});
        // The sink is the default one once the session manager keeps the
        // server's settings.
        if (Await(std::max<int>(limitMs - int(clock.elapsed()), 1000),
                  {m_bus.get(), m_server.get(), m_session.get(), m_pulse.get()},
                  {{"load-module", "module-null-sink", "sink_name=tome"}, {"set-default-sink", "tome"}}))
            return true;
        why = "PipeWire did not answer: " + Said();
        Stop();
        return false;
    }
    static void End(std::unique_ptr<QProcess>& p)
    {
        if (!p)
            return;
        p->disconnect();
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        p.reset();
    }

    TSoundServerKind m_kind;
    QTemporaryDir m_dir;
    QByteArray m_oldServer;
    bool m_hadServer = false;
    std::unique_ptr<QProcess> m_server; // pulseaudio, or pipewire
    std::unique_ptr<QProcess> m_bus;     // PipeWire's: its message bus,
    std::unique_ptr<QProcess> m_session; // its session manager
    std::unique_ptr<QProcess> m_pulse;   // and its PulseAudio service
    std::unique_ptr<QProcess> m_recorder;
    std::unique_ptr<TThreadsAhead> m_ahead;
    QElapsedTimer m_clock;
    QByteArray m_pending;
    int64_t m_samples = 0;
    std::vector<TChunk> m_chunks;
    std::vector<bool> m_loud; // each sample recorded: whether it is well above silence
};

} // namespace tometest
