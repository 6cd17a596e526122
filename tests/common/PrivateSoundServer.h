#pragma once
// A sound server of the test's own, as a desktop runs one: PulseAudio with
// one sink that plays into nothing, started in a temporary folder of its
// own (its sockets, its settings, its state), for this test process only:
// PULSE_SERVER points the process at it while the object lives. It runs as
// root and as a user alike. What reaches the sink is recorded from the
// sink's monitor (parec), so that a test hears what the program played.
// A test that needs it skips without pulseaudio and parec (WhyNone).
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

namespace tometest {

class TPrivateSoundServer {
public:
    TPrivateSoundServer() : m_dir(QDir::tempPath() + "/tome-sound-XXXXXX")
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

    // Why no server can run here; empty when one can.
    static QString WhyNone()
    {
        for (const char* program : {"pulseaudio", "parec", "pactl"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                return QString("%1 is not installed (pulseaudio, pulseaudio-utils): the sound is not heard").arg(program);
        return {};
    }

    // The address of the server's socket, "unix:<path>".
    QString Address() const { return "unix:" + m_dir.path() + "/native"; }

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
        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(env);
        m_server->setWorkingDirectory(home);
        m_server->setProcessChannelMode(QProcess::MergedChannels);
        // Without a configuration of its own (-n), with the modules a
        // desktop's server has for one output: a sink, its socket, and the
        // suspension of a sink nobody plays to.
        m_server->start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes",
                                       "--use-pid-file=no", "--log-target=stderr", "-L",
                                       "module-null-sink sink_name=tome", "-L", "module-suspend-on-idle", "-L",
                                       "module-native-protocol-unix auth-anonymous=1 socket=" + home + "/native"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            if (m_server->state() != QProcess::Running && !m_server->waitForStarted(1000))
                break;
            if (QProcess::execute("pactl", {"--server=" + Address(), "info"}) == 0) {
                qputenv("PULSE_SERVER", Address().toLocal8Bit());
                return true;
            }
            QThread::msleep(100);
        }
        m_server->waitForFinished(100);
        why = "the sound server did not answer: " + QString::fromLocal8Bit(m_server->readAll());
        Stop();
        return false;
    }

    // Ends the server, as a sound server ends while a sound plays.
    void Stop() { End(m_server); }

    // Records what reaches the sink from now on. False, with what the
    // recorder said, when nothing came within the limit.
    bool Listen(QString& why, int limitMs = 30000)
    {
        m_recorder = std::make_unique<QProcess>();
        QObject::connect(m_recorder.get(), &QProcess::readyReadStandardOutput, [this] { Take(); });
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

    QTemporaryDir m_dir;
    QByteArray m_oldServer;
    bool m_hadServer = false;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_recorder;
    QElapsedTimer m_clock;
    QByteArray m_pending;
    int64_t m_samples = 0;
    std::vector<TChunk> m_chunks;
    std::vector<bool> m_loud; // each sample recorded: whether it is well above silence
};

} // namespace tometest
