// Sounds and a video on the pages the reading program shows, on each sound
// server a desktop runs (PulseAudio, and PipeWire with its PulseAudio
// service), heard at the server's sink: pages changed again and again
// between a sound that plays for ever and a page of sounds and a video
// leave a window that answers after every change, a video's sound track
// is heard with its picture at each Play, and the sounds beside a video,
// and the video itself, play again once the sound server that ended is
// back (while it is away, the video says that none answers).
#include "BoxesAnswered.h"
#include "PrivateSoundServer.h"
#include "ReaderTestUtil.h"
#include "SoundBook.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/window/common/WordClicks.h"

#include "pageview/uMediaDevice.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

namespace mediaOnEachServerTest {

using namespace soundbook;
using tometest::TSoundServerKind;

// Asks the program's event loop for a round trip again and again, from a
// thread of its own. A window whose event loop answers none within the
// limit has stopped answering for good, and the test, which runs in that
// loop too, can do nothing more: the watch then says what it saw and ends
// the test process as failed (its servers end with it).
class TEventLoopWatch {
public:
    explicit TEventLoopWatch(int limitMs) : m_limitMs(limitMs), m_thread([this] { Run(); }) {}
    ~TEventLoopWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    TEventLoopWatch(const TEventLoopWatch&) = delete;
    TEventLoopWatch& operator=(const TEventLoopWatch&) = delete;

    // What the test did last, for the report.
    void Doing(const std::string& what)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_doing = what;
    }
    // Waits, in the event loop, until a round trip asked for from now on
    // has come back; false when none came within the limit.
    bool AnswersNow()
    {
        const int from = m_asked.load();
        return tometest::waitUntil([&] { return m_answered->load() > from; }, m_limitMs);
    }

private:
    void Run()
    {
        while (!m_stop) {
            const int asked = ++m_asked;
            QMetaObject::invokeMethod(
                qApp, [answered = m_answered, asked] { answered->store(asked); }, Qt::QueuedConnection);
            const auto start = std::chrono::steady_clock::now();
            while (m_answered->load() < asked) {
                if (m_stop)
                    return;
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(m_limitMs))
                    GiveUp();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    [[noreturn]] void GiveUp()
    {
        std::string doing;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            doing = m_doing;
        }
        std::fprintf(stderr,
                     "\nFAILED: the window stopped answering: no round trip through its event loop came back in "
                     "%d ms; the test had %s\n",
                     m_limitMs, doing.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    const int m_limitMs;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_asked{0};
    std::shared_ptr<std::atomic<int>> m_answered = std::make_shared<std::atomic<int>>(0);
    std::mutex m_mutex;
    std::string m_doing = "not begun";
    std::thread m_thread; // last: it starts once the rest is made
};

class MediaOnEachServerTest : public ::testing::TestWithParam<TSoundServerKind> {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("eachserver");
        platform::setProgramKind(platform::ProgramKind::Reading);
        server = std::make_unique<tometest::TPrivateSoundServer>(GetParam());
    }
    void TearDown() override
    {
        form.reset();
        server.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    bool Hear() { return StartHearing(*server, skipWhy); }
    void Open(const std::string& book)
    {
        form = readertest::OpenWindow({book});
        form->resize(900, 600);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
    }
    TNXHbox* Box() { return form->Editor->GetMainTextBox(); }
    // The shown video of a page of one video and its Play button.
    struct TVideoPage {
        TMyyMultimedia* video = nullptr;
        QToolButton* play = nullptr;
    };
    void OpenVideoPage(int trackMs, TVideoPage& page);

    QString dir;
    std::string skipWhy;
    std::unique_ptr<tometest::TPrivateSoundServer> server;
    std::unique_ptr<TMainForm> form;
};

std::string ServerName(const ::testing::TestParamInfo<TSoundServerKind>& info)
{
    return tometest::SoundServerName(info.param);
}

// A link to the page, as the text stores it.
std::string LinkTo(const TNXHoggetto& page, const std::string& word)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(page.Index()));
    return tag + word + "<%>";
}

struct TTwoPages {
    std::string path;
    int32_t loop = -1, sounds = -1; // the pages' numbers
};

// The cover: a short tone that plays for ever, by itself, and the link
// "Sonidos"; the other page: two sounds and a video with buttons, and the
// link "Vueltas" back.
TTwoPages WriteTwoPages(const QString& folder, const QString& video)
{
    TNXHset book;
    book.NewBook();
    auto sound = [&](const QString& name, int ms, bool autoplay) {
        return AddSound(book, tometest::WriteWav(folder + "/" + name, tometest::Tone(ms)), autoplay, -1);
    };
    TNXHoggetto* loop = tometest::AddTitledPage(book, "vueltas", "");
    TNXHoggetto* sounds = tometest::AddTitledPage(book, "sonidos", "");
    loop->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + LinkTo(*sounds, "Sonidos") + " " +
                                                        sound("vuelta.wav", 400, true) + " fin" + std::string(1, '\0')));
    sounds->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >" + LinkTo(*loop, "Vueltas") + " " + sound("uno.wav", 1000, false) + " " +
        sound("dos.wav", 1000, false) + " " + AddVideo(book, video) + " fin" + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, loop->Index());
    TTwoPages pages;
    pages.path = (folder + "/paginas.nxh").toStdString();
    pages.loop = loop->Index();
    pages.sounds = sounds->Index();
    if (!SaveBook(book, pages.path, 2, false))
        pages.path.clear();
    return pages;
}

// The shown medium of the kind (a sound that plays by itself, or one with
// buttons) on the page; nil when none shows.
TMyyMultimedia* ShownSound(QWidget* under, bool autoplay)
{
    for (TMyyMultimedia* c : under->findChildren<TMyyMultimedia*>())
        if (c->Object() && c->IsAudio() && c->isVisible() && c->AutoPlay() == autoplay && c->Player())
            return c;
    return nullptr;
}

// Waits, in the event loop, until the sound that plays for ever begins a
// round (its position goes back), for at most the limit.
void AwaitRoundStart(TMyyMultimedia* loop, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    int64_t last = -1;
    while (clock.elapsed() < limitMs) {
        TMediaDevice* device = loop->Player() ? loop->Player()->Device() : nullptr;
        const int64_t now = device ? device->Position() : -1;
        if (last > 0 && now >= 0 && now < last)
            return;
        last = now;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
}

// Back and forth by the pages' links, 300 times: the page of the sound
// that plays for ever is left just as a round begins (its new stream on
// its way) or, when none begins soon, in the middle of one; the other page
// a moment (up to a fifth of a second) after Play was pressed on one of
// its sounds. After each change the window answers. (A few minutes on
// each server.)
TEST_P(MediaOnEachServerTest, ThreeHundredPageChangesLeaveAWindowThatAnswers)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    QString why;
    const QString video = WriteVideoWithSound(dir, 1500, why);
    if (video.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const TTwoPages pages = WriteTwoPages(dir, video);
    ASSERT_FALSE(pages.path.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(pages.path));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages.loop; }))
        << "the cover did not show";
    ASSERT_NO_FATAL_FAILURE(AwaitSoundStart(*server));

    TEventLoopWatch watch(30000);
    std::mt19937 random(117);
    std::uniform_int_distribution<int> moment(0, 200);
    for (int change = 1; change <= 300; ++change) {
        const bool toSounds = change % 2 == 1;
        const std::string word = toSounds ? "Sonidos" : "Vueltas";
        const int32_t target = toSounds ? pages.sounds : pages.loop;
        if (toSounds) {
            if (TMyyMultimedia* loop = ShownSound(form->Editor, true))
                AwaitRoundStart(loop, 700);
        } else if (TMyyMultimedia* sound = ShownSound(form->Editor, false)) {
            if (QToolButton* play = PlayButton(sound))
                QTest::mouseClick(play, Qt::LeftButton);
            QTest::qWait(moment(random));
        }
        watch.Doing("made " + std::to_string(change - 1) + " page changes and was following the link \"" + word +
                    "\"");
        const QPoint at = tometest::PointOfWord(Box(), word);
        ASSERT_GE(at.x(), 0) << "change " << change << ": the link \"" << word << "\" is not on the page";
        tometest::DoubleClickAt(Box(), at);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == target; }, 15000))
            << "change " << change << ": the link \"" << word << "\" showed page " << form->Editor->MainPageNumber();
        watch.Doing("made " + std::to_string(change) + " page changes");
        ASSERT_TRUE(watch.AnswersNow()) << "change " << change << ": the window did not answer";
    }
    // The sound that plays for ever is heard again where it is shown.
    const qint64 back = server->Now();
    EXPECT_TRUE(tometest::waitUntil([&] { return server->LoudMs(back) >= 200; }, 15000))
        << "the sound that plays for ever was not heard after the changes";
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

// A page of one video with buttons; the book's path, empty when it could
// not be written.
std::string WriteVideoBook(const QString& folder, const QString& video)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = tometest::AddTitledPage(book, "video", "");
    page->SetMemoryData(
        std::make_unique<TMemoryStream>("<Z S0 >video " + AddVideo(book, video) + " fin" + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, page->Index());
    const std::string path = (folder + "/video.nxh").toStdString();
    return SaveBook(book, path, 2, false) ? path : std::string();
}

// Opens, with the sink heard, a page of one video whose sound track lasts
// the given time. Skips the test where the sink or such a video cannot be
// had; the page's Play button stays nil when the test skipped or failed.
void MediaOnEachServerTest::OpenVideoPage(int trackMs, TVideoPage& page)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    QString why;
    const QString video = WriteVideoWithSound(dir, trackMs, why);
    if (video.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::string path = WriteVideoBook(dir, video);
    ASSERT_FALSE(path.empty());
    ASSERT_NO_FATAL_FAILURE(Open(path));
    const std::vector<TMyyMultimedia*> videos = ShownVideos(form->Editor, 1);
    ASSERT_EQ(videos.size(), 1u) << "the video was not shown";
    page.video = videos[0];
    page.play = PlayButton(videos[0]);
    ASSERT_NE(page.play, nullptr);
}

// The longest silence inside a sound track that the sink may hear when
// the sound server itself runs dry for a moment, its processor taken by
// other programs: the track is counted across it, from its first sound to
// its last.
constexpr int kServerBreakMs = 250;

// The sound of each play (ms), counted as above, checked against the
// track: every play is heard, four fifths of the track at least, and every
// play but one nine tenths. On a machine whose every core is busy one
// play in a few may lose a fifth of a second of its sound (seen in one
// piece, as if begun late) however the program plays it; a sound track
// that waits for its picture loses its start at every play, by as long as
// the picture took.
void ExpectWholeTracks(const std::vector<std::vector<int>>& stretches, int trackMs, const std::string& what)
{
    size_t whole = 0;
    for (size_t i = 0; i < stretches.size(); ++i) {
        const int sound = std::accumulate(stretches[i].begin(), stretches[i].end(), 0);
        EXPECT_GE(sound, trackMs * 8 / 10) << what << " " << i + 1 << " of the " << trackMs
                                           << " ms sound track: stretches of sound heard (ms) at each "
                                           << ::testing::PrintToString(stretches);
        if (sound >= trackMs * 9 / 10)
            ++whole;
    }
    EXPECT_GE(whole + 1, stretches.size()) << what << "s that heard nine tenths of the " << trackMs
                                           << " ms sound track: " << whole << " of " << stretches.size()
                                           << "; stretches of sound heard (ms) at each "
                                           << ::testing::PrintToString(stretches);
}

// Play pressed ten times on a video with sound, each time after the last
// play ended: each time the play runs to its end, and the sink hears the
// whole sound track while the picture plays: nine tenths of its length,
// counted in the sink's own samples from the first sound to the last of
// each stretch of sound it heard (a tone falls below the sink's threshold
// around each crossing of zero, which is no loss; a short break of the
// server passes), as ExpectWholeTracks tells.
TEST_P(MediaOnEachServerTest, AVideosSoundIsHeardAtEachOfTenPlays)
{
    const int trackMs = 1500;
    tometest::TBoxesAnswered boxes;
    TVideoPage page;
    OpenVideoPage(trackMs, page);
    if (!page.play) // skipped, or failed as said
        return;
    QToolButton* play = page.play;
    TMyMediaPlayer* player = page.video->Player();

    std::vector<int> heard, lasted;
    std::vector<std::vector<int>> stretches;
    for (int press = 1; press <= 10; ++press) {
        const qint64 pressed = server->Now();
        QTest::mouseClick(play, Qt::LeftButton);
        // The play runs, and ends by itself.
        ASSERT_TRUE(tometest::waitUntil([&] { return player->Mode() == TMediaMode::Playing; }, 10000))
            << "Play " << press << " did not play; heard so far (ms): " << ::testing::PrintToString(heard);
        ASSERT_TRUE(tometest::waitUntil([&] { return player->Mode() != TMediaMode::Playing; }, 20000))
            << "Play " << press << " never ended";
        lasted.push_back(static_cast<int>(server->Now() - pressed));
        // What reached the sink while it played, and the moment after.
        QTest::qWait(500);
        heard.push_back(server->LoudMs(pressed));
        stretches.push_back(server->SoundStretchesMs(pressed, server->Now(), kServerBreakMs));
    }
    ExpectWholeTracks(stretches, trackMs, "Play");
    if (HasFailure())
        std::printf("sound heard (ms) at each Play: %s; each play lasted (ms): %s\n",
                    ::testing::PrintToString(heard).c_str(), ::testing::PrintToString(lasted).c_str());
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

// The pixels of the panel, as the screen shows it, that are white.
int WhitePixels(QWidget& panel)
{
    const QPoint at = panel.mapTo(panel.window(), QPoint(0, 0));
    const QImage grab = QGuiApplication::primaryScreen()
                            ->grabWindow(panel.window()->winId(), at.x(), at.y(), panel.width(), panel.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            if (qRed(grab.pixel(x, y)) > 240 && qGreen(grab.pixel(x, y)) > 240 && qBlue(grab.pixel(x, y)) > 240)
                ++count;
    return count;
}

// The device of a video with sound told to play just after its file was
// given, while the framework still loads it (as when Play is pressed as the
// page shows): the play waits for the load, and the sink then hears the
// whole sound track, counted as above, at each of three rounds.
TEST_P(MediaOnEachServerTest, AVideoToldToPlayWhileItsFileLoadsIsHeardWhole)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    QString why;
    const int trackMs = 1500;
    const QString video = WriteVideoWithSound(dir, trackMs, why);
    if (video.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QWidget window;
    window.resize(300, 200);
    auto* panel = new QWidget(&window);
    panel->setGeometry(10, 10, 160, 120);
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    panel->setPalette(black);
    panel->setAutoFillBackground(true);
    std::unique_ptr<TMediaDevice> device = MakeMediaDevice();
    std::vector<std::string> errors;
    device->OnError = [&](const std::string& e) { errors.push_back(e); };
    device->SetDisplay(panel, QRect(0, 0, 160, 120));
    ASSERT_TRUE(tometest::showAndActivate(&window));
    ASSERT_EQ(WhitePixels(*panel), 0) << "the panel is not black before the video plays";

    std::vector<std::vector<int>> stretches;
    for (int round = 1; round <= 3; ++round) {
        const qint64 asked = server->Now();
        device->Open(QDir::toNativeSeparators(video).toStdString());
        device->Play();
        ASSERT_TRUE(tometest::waitUntil([&] { return device->Position() > 0 || !errors.empty(); }, 10000))
            << "round " << round << ": the video did not play; errors: " << ::testing::PrintToString(errors);
        // Its picture shows too: the film's white ball on the panel.
        int ball = 0;
        EXPECT_TRUE(tometest::waitUntil([&] { return (ball = WhitePixels(*panel)) > 0 || !errors.empty(); }, 10000))
            << "round " << round << ": no picture showed while the video played";
        ASSERT_TRUE(tometest::waitUntil([&] { return device->Mode() != TMediaMode::Playing; }, 20000))
            << "round " << round << ": the play never ended";
        QTest::qWait(500);
        stretches.push_back(server->SoundStretchesMs(asked, server->Now(), kServerBreakMs));
        device->Close();
    }
    ExpectWholeTracks(stretches, trackMs, "round");
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

// The panel as the screen shows it.
QImage PanelOnScreen(QWidget& panel)
{
    const QPoint at = panel.mapTo(panel.window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(panel.window()->winId(), at.x(), at.y(), panel.width(), panel.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// How many times the picture on the panel changed while `going` held, for
// at most the limit: a film that plays shows its ball in a new place every
// tenth of a second.
int PictureChanges(QWidget& panel, const std::function<bool()>& going, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage last = PanelOnScreen(panel);
    int changes = 0;
    while (clock.elapsed() < limitMs && going()) {
        QTest::qWait(40);
        QImage now = PanelOnScreen(panel);
        if (now != last)
            ++changes;
        last = std::move(now);
    }
    return changes;
}

// A video with sound has played; the sound server ends while nothing
// plays, and Play is pressed: the picture plays, and the program says once
// that no sound server answers, not that the file cannot be read. The
// server starts again at
// the same address: at each of three Plays, each after the last play
// ended, the sound track is heard and the picture plays, and nothing more
// is said.
TEST_P(MediaOnEachServerTest, AVideoPlaysAgainOnceItsSoundServerIsBack)
{
    const int trackMs = 1500;
    tometest::TBoxesAnswered boxes;
    TVideoPage page;
    OpenVideoPage(trackMs, page);
    if (!page.play) // skipped, or failed as said
        return;
    QToolButton* play = page.play;
    QWidget* panel = page.video->VideoPanel();
    ASSERT_NE(panel, nullptr);
    TMyMediaPlayer* player = page.video->Player();
    auto playing = [&] { return player->Mode() == TMediaMode::Playing; };

    ASSERT_NO_FATAL_FAILURE(PlayUntilHeard(*server, play, "The first Play of the video"));
    ASSERT_TRUE(tometest::waitUntil([&] { return !playing(); }, 20000)) << "the first play never ended";
    ASSERT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);

    server->Stop();
    // Long enough for the program to meet the server's end.
    QTest::qWait(2000);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 20000))
        << "Play with the sound server away said nothing";
    // The picture plays without its sound.
    const int silent = PictureChanges(*panel, playing, 20000);
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 3000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
    EXPECT_NE(boxes.texts[0].find("no responde ning\xC3\xBAn servidor de sonido"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0].find("archivo"), std::string::npos) << "the file is blamed: " << boxes.texts[0];
    EXPECT_GE(silent, 3) << "with the sound server away the picture changed " << silent << " times while it played";
    ASSERT_TRUE(tometest::waitUntil([&] { return !playing(); }, 20000)) << "the play without sound never ended";

    QString failed;
    ASSERT_TRUE(server->Start(failed)) << failed.toStdString();
    ASSERT_TRUE(server->Listen(failed)) << failed.toStdString();
    // A PulseAudio server just started begins its first stream a second
    // or so late, whoever plays: the user presses Play a moment later.
    QTest::qWait(3000);
    std::vector<int> heard, changes;
    for (int press = 1; press <= 3; ++press) {
        const size_t before = boxes.texts.size();
        const qint64 pressed = server->Now();
        QTest::mouseClick(play, Qt::LeftButton);
        tometest::waitUntil([&] { return playing() || boxes.texts.size() > before; }, 10000);
        changes.push_back(PictureChanges(*panel, playing, 20000));
        ASSERT_TRUE(tometest::waitUntil([&] { return !playing(); }, 20000)) << "Play " << press << " never ended";
        QTest::qWait(500);
        heard.push_back(server->LoudMs(pressed));
    }
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_GE(heard[i], trackMs / 2) << "Play " << i + 1 << " with the server back: sound heard (ms) at each Play "
                                         << ::testing::PrintToString(heard) << " of the " << trackMs
                                         << " ms track; boxes: " << ::testing::PrintToString(boxes.texts);
        EXPECT_GE(changes[i], 3) << "Play " << i + 1 << " with the server back: the picture changed "
                                 << ::testing::PrintToString(changes) << " times at each Play";
    }
    EXPECT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
}

// A page of two sounds of the length and a video with sound, each with
// buttons; the book's path, empty when it could not be written.
std::string WriteSoundsAndVideo(const QString& folder, int toneMs, const QString& video)
{
    TNXHset book;
    book.NewBook();
    std::string marks;
    for (const QString name : {"uno.wav", "dos.wav"}) {
        const QString tone = tometest::WriteWav(folder + "/" + name, tometest::Tone(toneMs));
        marks += " " + AddSound(book, tone);
    }
    marks += " " + AddVideo(book, video);
    TNXHoggetto* page = tometest::AddTitledPage(book, "sonidos", "");
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >sonidos" + marks + " fin" + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, page->Index());
    const std::string path = (folder + "/sonidos.nxh").toStdString();
    return SaveBook(book, path, 2, false) ? path : std::string();
}

// A page of two sounds and a video with sound: the sound server ends
// while the second sound plays (that is said), and starts again at the
// same address. Then Play on each sound, one after the other, and then on
// the video, is heard at the sink, and nothing says that no sound server
// answers: the video, which never played, holds nothing of the server
// that went.
TEST_P(MediaOnEachServerTest, EachSoundIsHeardOnceTheServerIsBackBesideAVideo)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    QString why;
    const QString video = WriteVideoWithSound(dir, 1500, why);
    if (video.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const int toneMs = 2000;
    const std::string path = WriteSoundsAndVideo(dir, toneMs, video);
    ASSERT_FALSE(path.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(path));
    const std::vector<TMyyMultimedia*> videos = ShownVideos(form->Editor, 1);
    ASSERT_EQ(videos.size(), 1u) << "the video was not shown";
    const std::vector<TMyyMultimedia*> sounds = ShownSounds(form->Editor, 2);
    ASSERT_EQ(sounds.size(), 2u) << "the sounds were not shown";
    QToolButton* plays[2] = {PlayButton(sounds[0]), PlayButton(sounds[1])};
    ASSERT_TRUE(plays[0] && plays[1]);
    // The page has made its media ready.
    QTest::qWait(1500);

    ASSERT_NO_FATAL_FAILURE(PlayUntilHeard(*server, plays[1], "Play of the second sound"));
    server->Stop();
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 15000))
        << "the end of the sound server was not said";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 3000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
    EXPECT_NE(boxes.texts[0].find("interrumpi"), std::string::npos) << boxes.texts[0];

    QString failed;
    ASSERT_TRUE(server->Start(failed)) << failed.toStdString();
    ASSERT_TRUE(server->Listen(failed)) << failed.toStdString();
    for (int sound : {0, 1, 0}) {
        const size_t before = boxes.texts.size();
        const qint64 again = server->Now();
        QTest::mouseClick(plays[sound], Qt::LeftButton);
        int heard = 0;
        tometest::waitUntil([&] { return (heard = server->LoudMs(again)) >= toneMs / 2 || boxes.texts.size() > before; },
                            10000);
        EXPECT_GE(heard, toneMs / 2) << "within 10 s of Play on sound " << sound + 1 << " with the server back the sink got "
                                     << heard << " ms of the " << toneMs
                                     << " ms tone; boxes: " << ::testing::PrintToString(boxes.texts);
        EXPECT_EQ(boxes.texts.size(), before) << ::testing::PrintToString(boxes.texts);
        // The tone ends before the next Play.
        tometest::waitUntil([&] { return sounds[sound]->Player()->Mode() != TMediaMode::Playing; }, 10000);
        QTest::qWait(300);
    }
    // The video's sound track is heard too, at its first Play.
    const size_t before = boxes.texts.size();
    const qint64 shown = server->Now();
    QTest::mouseClick(PlayButton(videos[0]), Qt::LeftButton);
    int heard = 0;
    tometest::waitUntil([&] { return (heard = server->LoudMs(shown)) >= 750 || boxes.texts.size() > before; }, 10000);
    EXPECT_GE(heard, 750) << "within 10 s of the video's Play with the server back the sink got " << heard
                          << " ms of its 1500 ms sound track; boxes: " << ::testing::PrintToString(boxes.texts);
    EXPECT_EQ(boxes.texts.size(), before) << ::testing::PrintToString(boxes.texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, MediaOnEachServerTest,
                         ::testing::Values(TSoundServerKind::PulseAudio, TSoundServerKind::PipeWire), ServerName);

} // namespace mediaOnEachServerTest
