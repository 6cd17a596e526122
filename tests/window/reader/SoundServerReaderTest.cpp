// Sounds on the page the reading program opens, heard through a sound
// server of the test's own, on each server a desktop runs (PulseAudio, and
// PipeWire with its PulseAudio service; what reaches its sink is
// recorded): a sound with player buttons sounds when Play is pressed long
// after the page showed, and one that plays by itself for ever goes on
// sounding for a minute. Without a sound server, when the server ends
// while a sound plays, and when it went away before the next book opens,
// the program says so once, in its own words, naming the cause: a Play
// while the server is away says that none answers, and a video whose
// sound track nobody can hear says so too while its picture plays; a
// video that cannot play says why on its caption, in front of its panel.
#include "BoxesAnswered.h"
#include "PrivateSoundServer.h"
#include "ReaderTestUtil.h"
#include "SoundBook.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace soundServerReaderTest {

using namespace soundbook;

using tometest::TSoundServerKind;

// The reading window of a test, its book's folder and the test's sound
// server->
class TSoundReader {
protected:
    void Begin(TSoundServerKind kind)
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("soundserver");
        platform::setProgramKind(platform::ProgramKind::Reading);
        server = std::make_unique<tometest::TPrivateSoundServer>(kind);
    }
    void End()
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

    // Opens a book of one sound of the length with player buttons, and
    // finds its Play button.
    void OpenPlayer(int toneMs, QToolButton*& play)
    {
        const std::string book = WriteSoundBook(dir, {{toneMs, false, 1}});
        ASSERT_FALSE(book.empty());
        ASSERT_NO_FATAL_FAILURE(Open(book));
        const std::vector<TMyyMultimedia*> sounds = ShownSounds(form->Editor, 1);
        ASSERT_EQ(sounds.size(), 1u) << "the sound with buttons was not shown";
        play = PlayButton(sounds[0]);
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(play->isVisible());
    }

    // Opens a book of a sound with buttons and one that plays by itself
    // for ever, where no sound server answers: each sound says so once
    // when the page shows, and Play says it again, once.
    void ExpectEachSoundSaysNoServerOnceAndPlaySaysItAgain();

    QString dir;
    std::string skipWhy;
    std::unique_ptr<tometest::TPrivateSoundServer> server;
    std::unique_ptr<TMainForm> form;
};

class SoundServerReaderTest : public ::testing::Test, protected TSoundReader {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override { Begin(TSoundServerKind::PulseAudio); }
    void TearDown() override { End(); }
};

// On each sound server a desktop runs.
class SoundOnEachServerReaderTest : public ::testing::TestWithParam<TSoundServerKind>, protected TSoundReader {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override { Begin(GetParam()); }
    void TearDown() override { End(); }
};

std::string ServerName(const ::testing::TestParamInfo<TSoundServerKind>& info)
{
    return tometest::SoundServerName(info.param);
}

// Words that say the sound has nowhere to be heard, or lost its server->
bool NamesTheSoundServer(const std::string& text) { return text.find("servidor de sonido") != std::string::npos; }

// Each box the program shows about a sound is the status text, in the
// program's words: none passes on the media framework's own text.
void ExpectInTheProgramsWords(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts) {
        EXPECT_EQ(text.rfind(".", 0), 0u) << "not the status text: " << text;
        for (const char* foreign : {"AFTPLAY", "pa_", "failed", "Failed", "Connection", "Conexi"})
            EXPECT_EQ(text.find(foreign), std::string::npos) << text;
    }
}

// Words that say a sound cannot be heard because no sound server answers
// (or none is there at all): nothing had started, so nothing was
// interrupted.
void ExpectNoServerAnswers(const std::string& text)
{
    EXPECT_TRUE(text.find("no responde ning\xC3\xBAn servidor de sonido") != std::string::npos
                || text.find("no hay ning\xC3\xBAn servidor de sonido en marcha") != std::string::npos)
        << text;
    EXPECT_EQ(text.find("interrumpi"), std::string::npos) << text;
}

// A video of the length with a sound track (a tone), made with
// gst-launch-1.0; empty with why when it could not be made.
QString WriteVideoWithSound(const QString& folder, int seconds, std::string& why)
{
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty()) {
        why = "gst-launch-1.0 is not installed (gstreamer1.0-tools)";
        return {};
    }
    const QString path = folder + "/con-sonido.ogv";
    QProcess p;
    p.start("gst-launch-1.0",
            {"-q", "videotestsrc", "num-buffers=" + QString::number(10 * seconds), "!",
             "video/x-raw,width=160,height=120,framerate=10/1", "!", "theoraenc", "!", "oggmux", "name=mux", "!",
             "filesink", "location=" + path, "audiotestsrc", "num-buffers=" + QString::number(43 * seconds), "!",
             "audioconvert", "!", "vorbisenc", "!", "mux."});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        why = "gst-launch-1.0 could not make an Ogg video with Theora and Vorbis: " + p.readAllStandardError().toStdString();
        return {};
    }
    return path;
}

TEST_P(SoundOnEachServerReaderTest, PlayTenSecondsAfterThePageShowedSounds)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    QToolButton* play = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPlayer(1500, play));

    ExpectPlayTenSecondsLaterSounds(*server, play);
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

TEST_P(SoundOnEachServerReaderTest, ASoundThatPlaysForEverSoundsAllMinuteLong)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    const std::string book = WriteSoundBook(dir, {{1000, true, -1}});
    ASSERT_FALSE(book.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(book));
    ASSERT_EQ(ShownSounds(form->Editor, 1).size(), 1u) << "the sound was not shown";

    ASSERT_NO_FATAL_FAILURE(ExpectSoundAllMinuteLong(*server));
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

// The rounds of a sound of `toneMs` heard in the stretches of sound
// (apart by more than a moment of silence), each as long as it sounded
// (ms): a round that a short break of the sound server (up to `breakMs`)
// cut in two counts as one, as long as its pieces together, from its
// first sound to its last or its sound alone, whichever is nearer a round.
// Pieces that together are longer than a round are rounds of their own.
std::vector<int> RoundsHeard(const std::vector<tometest::TPrivateSoundServer::TSpan>& spans, int toneMs, int breakMs)
{
    std::vector<int> rounds;
    for (size_t i = 0; i < spans.size();) {
        int sound = spans[i].Ms();
        int to = spans[i].to;
        size_t next = i + 1;
        while (next < spans.size() && spans[next].from - to <= breakMs
               && sound + spans[next].Ms() <= toneMs + toneMs / 10) {
            sound += spans[next].Ms();
            to = spans[next].to;
            ++next;
        }
        const int whole = to - spans[i].from;
        rounds.push_back(std::abs(whole - toneMs) < std::abs(sound - toneMs) ? whole : sound);
        i = next;
    }
    return rounds;
}

// Round after round of a sound that plays for ever, each round is heard,
// most of it, and the next one follows: what reaches the sink is one
// stretch of the tone per round (or rounds that run into each other),
// none falling silent part of the way. A round that the sound server let
// fall silent for a moment, its processor taken by other programs, is
// heard whole around that break.
TEST_P(SoundOnEachServerReaderTest, ASoundThatPlaysForEverSoundsEachRound)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    const int toneMs = 700, rounds = 8, breakMs = 250;
    const std::string book = WriteSoundBook(dir, {{toneMs, true, -1}});
    ASSERT_FALSE(book.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(book));
    ASSERT_EQ(ShownSounds(form->Editor, 1).size(), 1u) << "the sound was not shown";

    ASSERT_NO_FATAL_FAILURE(AwaitSoundStart(*server));
    const qint64 first = server->Now();
    // The first round may have begun before the recording looked, and
    // the last may still sound: the ones between are whole rounds, each
    // from its start or a moment after it (a new round's stream starts a
    // little into the round on a busy machine) to its end.
    std::vector<tometest::TPrivateSoundServer::TSpan> spans;
    std::vector<int> heard;
    tometest::waitUntil(
        [&] {
            spans = server->SoundSpansMs(first, server->Now(), 20);
            return (heard = RoundsHeard(spans, toneMs, breakMs)).size() >= rounds + 2;
        },
        90000);
    std::vector<int> stretches;
    for (const auto& span : spans)
        stretches.push_back(span.Ms());
    const std::string seen = "; the stretches of sound (ms): " + ::testing::PrintToString(stretches)
                             + ", the rounds in them: " + ::testing::PrintToString(heard);
    ASSERT_GE(heard.size(), size_t(rounds + 2)) << "in a minute and a half the sink heard too few rounds" << seen;
    for (size_t i = 1; i + 1 < heard.size(); ++i) {
        const int inStretch = std::max(1, (heard[i] + toneMs / 3) / toneMs);
        EXPECT_GE(heard[i], inStretch * toneMs - toneMs / 5)
            << "stretch " << i << " is no whole number of " << toneMs << " ms rounds" << seen;
        EXPECT_LE(heard[i], inStretch * toneMs + toneMs / 10)
            << "stretch " << i << " is no whole number of " << toneMs << " ms rounds" << seen;
    }
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

void TSoundReader::ExpectEachSoundSaysNoServerOnceAndPlaySaysItAgain()
{
    const std::string book = WriteSoundBook(dir, {{1000, false, 1}, {1000, true, -1}});
    ASSERT_FALSE(book.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(book));
    const std::vector<TMyyMultimedia*> sounds = ShownSounds(form->Editor, 2);
    ASSERT_EQ(sounds.size(), 2u) << "the sounds were not shown";

    // Each sound says it once when the page shows, and no more.
    ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() >= 2; }, 15000))
        << "boxes: " << ::testing::PrintToString(boxes.texts);
    tometest::waitUntil([&] { return boxes.texts.size() > 2; }, 4000);
    ASSERT_EQ(boxes.texts.size(), 2u) << ::testing::PrintToString(boxes.texts);
    for (const std::string& text : boxes.texts) {
        EXPECT_TRUE(NamesTheSoundServer(text)) << text;
        EXPECT_EQ(text.rfind(".", 0), 0u) << "not the status text: " << text;
        EXPECT_EQ(text.find("AFTPLAY"), std::string::npos) << text;
    }
    // Play asks again: it is said again, once.
    TMyyMultimedia* withButtons = sounds[0]->AutoPlay() ? sounds[1] : sounds[0];
    QToolButton* play = PlayButton(withButtons);
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() >= 3; }, 10000)) << "Play said nothing";
    tometest::waitUntil([&] { return boxes.texts.size() > 3; }, 3000);
    EXPECT_EQ(boxes.texts.size(), 3u) << ::testing::PrintToString(boxes.texts);
    EXPECT_EQ(boxes.texts.back(), withButtons->StatusText());
    EXPECT_TRUE(NamesTheSoundServer(boxes.texts.back())) << boxes.texts.back();
}

TEST_F(SoundServerReaderTest, WithoutASoundServerEachSoundSaysSoOnceAndPlaySaysItAgain)
{
    if (const std::string why = WhyASoundPlaysWithoutServer(); !why.empty())
        GTEST_SKIP() << why;
    server->PointAtNone();
    ExpectEachSoundSaysNoServerOnceAndPlaySaysItAgain();
}

// The sound server the program played a book's sound on goes away: the
// next book's sounds say so as they do when there never was one.
TEST_P(SoundOnEachServerReaderTest, AServerGoneBeforeTheNextBookIsSaidAsNoneThere)
{
    if (const std::string why = WhyASoundPlaysWithoutServer(); !why.empty())
        GTEST_SKIP() << why;
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    {
        tometest::TBoxesAnswered boxes;
        const QString before = dir + "/antes";
        ASSERT_TRUE(QDir().mkpath(before));
        const std::string book = WriteSoundBook(before, {{1000, true, -1}});
        ASSERT_FALSE(book.empty());
        ASSERT_NO_FATAL_FAILURE(Open(book));
        ASSERT_EQ(ShownSounds(form->Editor, 1).size(), 1u) << "the sound was not shown";
        ASSERT_NO_FATAL_FAILURE(AwaitSoundStart(*server));
        form.reset();
        EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    }
    server->Stop();
    ExpectEachSoundSaysNoServerOnceAndPlaySaysItAgain();
}

TEST_P(SoundOnEachServerReaderTest, AServerThatEndsWhileASoundPlaysIsSaidOnce)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    const std::string book = WriteSoundBook(dir, {{1000, true, -1}});
    ASSERT_FALSE(book.empty());
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(book));
    const std::vector<TMyyMultimedia*> sounds = ShownSounds(form->Editor, 1);
    ASSERT_EQ(sounds.size(), 1u) << "the sound was not shown";
    ASSERT_NO_FATAL_FAILURE(AwaitSoundStart(*server));

    server->Stop();
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 15000))
        << "the end of the sound server was not said";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 5000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
    EXPECT_TRUE(NamesTheSoundServer(boxes.texts[0])) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0].find("AFTPLAY"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0].find("Connection"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0], sounds[0]->StatusText());
    // The sound was under way: it was interrupted.
    EXPECT_NE(boxes.texts[0].find("interrumpi"), std::string::npos) << boxes.texts[0];
}

// The sound server ends while a page with a sound with buttons is shown,
// before anything played: Play says that no sound server answers, once,
// not that the sound was interrupted.
TEST_P(SoundOnEachServerReaderTest, PlayWhileTheServerIsAwaySaysNoServerAnswers)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    QToolButton* play = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPlayer(1500, play));
    // The page has made its sound ready.
    QTest::qWait(2000);
    server->Stop();
    // Long enough for the program to meet the server's end.
    tometest::waitUntil([&] { return !boxes.texts.empty(); }, 3000);
    EXPECT_TRUE(boxes.texts.empty()) << "said before Play: " << ::testing::PrintToString(boxes.texts);

    const size_t before = boxes.texts.size();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() > before; }, 15000))
        << "Play without the server said nothing";
    tometest::waitUntil([&] { return boxes.texts.size() > before + 1; }, 3000);
    EXPECT_EQ(boxes.texts.size(), before + 1) << ::testing::PrintToString(boxes.texts);
    ExpectNoServerAnswers(boxes.texts.back());
    ExpectInTheProgramsWords({boxes.texts.back()});
}

// A video whose file has a sound track, with no sound server: the picture
// plays, and the program says once that its sound cannot be heard, in the
// words it says so of a sound; a video with buttons says so at Play, and
// again, once, at the next Play.
TEST_F(SoundServerReaderTest, WithoutASoundServerAVideosSoundTrackIsSaidOnce)
{
    if (const std::string why = WhyASoundPlaysWithoutServer(); !why.empty())
        GTEST_SKIP() << why;
    std::string why;
    const QString clip = WriteVideoWithSound(dir, 1, why);
    if (clip.isEmpty())
        GTEST_SKIP() << why;
    server->PointAtNone();
    const std::string path = (dir + "/video.nxh").toStdString();
    {
        TNXHset book;
        book.NewBook();
        std::string marks;
        for (const bool autoplay : {true, false}) {
            marks += " " + AddMedium(book, clip, {3, autoplay, int16_t(autoplay ? -1 : 1), 160, 120});
        }
        TNXHoggetto* page = tometest::AddTitledPage(book, "video", "");
        page->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >video <Z S0 >" + marks + " fin" + std::string(1, '\0')));
        book.Header().Set(BookHdr::CoverPage, page->Index());
        ASSERT_TRUE(SaveBook(book, path, 2, false));
    }
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(path));
    TMyyMultimedia* byItself = nullptr;
    TMyyMultimedia* withButtons = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] {
        for (TMyyMultimedia* c : form->Editor->findChildren<TMyyMultimedia*>())
            if (c->Object() && c->IsVideo() && c->isVisible())
                (c->AutoPlay() ? byItself : withButtons) = c;
        return byItself && withButtons;
    })) << "the videos were not shown";
    const QPointer<TMyyMultimedia> shown(byItself);

    // The video that plays by itself says it once, however many rounds
    // of its one-second clip it plays; its picture plays on.
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 20000))
        << "a video whose sound cannot be heard said nothing";
    QTest::qWait(4000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
    const std::string said = boxes.texts[0];
    EXPECT_TRUE(NamesTheSoundServer(said)) << said;
    EXPECT_NE(said.find(std::string(kNoSoundOutputText).substr(std::string(kNoSoundOutputText).find(':'))),
              std::string::npos)
        << "not the words a sound says: " << said;
    EXPECT_TRUE(tometest::waitUntil([&] { return shown && shown->Player()->Mode() == TMediaMode::Playing; }, 10000))
        << "the video that plays by itself stopped";

    // The video with buttons: Play says it, once a press.
    QToolButton* play = PlayButton(withButtons);
    ASSERT_NE(play, nullptr);
    for (int press = 1; press <= 2; ++press) {
        const size_t before = boxes.texts.size();
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() > before; }, 15000))
            << "press " << press << " of Play said nothing";
        // Past the clip's end.
        QTest::qWait(2500);
        EXPECT_EQ(boxes.texts.size(), before + 1) << "press " << press << ": " << ::testing::PrintToString(boxes.texts);
        EXPECT_EQ(boxes.texts.back(), said);
    }
}

// The sound server ends while a sound with buttons plays, and the user
// presses Play while it is away and again once it is back: each press
// while it is away says why, and once it is back the sound is heard, as
// it is after a new start of the program.
TEST_P(SoundOnEachServerReaderTest, ASoundIsHeardAgainOnceItsServerIsBack)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    QToolButton* play = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPlayer(3000, play));
    ASSERT_NO_FATAL_FAILURE(PlayUntilHeard(*server, play));

    server->Stop();
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 15000))
        << "the end of the sound server was not said";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 3000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);

    // Play with no server: said, once for the press.
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return boxes.texts.size() >= 2; }, 15000))
        << "Play without the server said nothing: " << ::testing::PrintToString(boxes.texts);
    tometest::waitUntil([&] { return boxes.texts.size() > 2; }, 3000);
    EXPECT_EQ(boxes.texts.size(), 2u) << ::testing::PrintToString(boxes.texts);
    EXPECT_TRUE(NamesTheSoundServer(boxes.texts.back())) << boxes.texts.back();
    ExpectNoServerAnswers(boxes.texts.back());

    // The server is back where it was: Play is heard, and nothing is said.
    QString failed;
    ASSERT_TRUE(server->Start(failed)) << failed.toStdString();
    ASSERT_TRUE(server->Listen(failed)) << failed.toStdString();
    const size_t before = boxes.texts.size();
    const qint64 again = server->Now();
    QTest::mouseClick(play, Qt::LeftButton);
    int heard = 0;
    tometest::waitUntil([&] { return (heard = server->LoudMs(again)) >= 1500; }, 10000);
    EXPECT_GE(heard, 1500) << "within 10 s of Play with the server back the sink got " << heard
                           << " ms of the 3 s tone; boxes: " << ::testing::PrintToString(boxes.texts);
    EXPECT_EQ(boxes.texts.size(), before) << ::testing::PrintToString(boxes.texts);
    ExpectInTheProgramsWords(boxes.texts);
}

// The sound server ends and starts again while the sound that played
// has ended and nothing plays: nobody here met its end. The next Play is
// heard, and nothing says that no sound server answers.
TEST_P(SoundOnEachServerReaderTest, ASoundIsHeardWhenItsServerCameBackWhileNothingPlayed)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    QToolButton* play = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPlayer(1000, play));
    ASSERT_NO_FATAL_FAILURE(PlayUntilHeard(*server, play));
    TMyyMultimedia* sound = ShownSounds(form->Editor, 1).at(0);
    ASSERT_TRUE(tometest::waitUntil([&] { return sound->Player()->Mode() != TMediaMode::Playing; }, 10000))
        << "the sound never ended";

    server->Stop();
    QString failed;
    ASSERT_TRUE(server->Start(failed)) << failed.toStdString();
    ASSERT_TRUE(server->Listen(failed)) << failed.toStdString();
    for (int round = 1; round <= 2; ++round) {
        const qint64 again = server->Now();
        QTest::mouseClick(play, Qt::LeftButton);
        int heard = 0;
        tometest::waitUntil([&] { return (heard = server->LoudMs(again)) >= 500 || !boxes.texts.empty(); }, 10000);
        EXPECT_GE(heard, 500) << "Play " << round << " with the server back: within 10 s the sink got " << heard
                              << " ms of the 1 s tone; boxes: " << ::testing::PrintToString(boxes.texts);
        tometest::waitUntil([&] { return sound->Player()->Mode() != TMediaMode::Playing; }, 10000);
    }
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

// A video whose file holds random bytes: Play says why in a box, and its
// caption then says the same, in front of the video's panel.
TEST_F(SoundServerReaderTest, ABrokenVideosCaptionSaysItsErrorInFront)
{
    const QString noise = dir + "/ruido.avi";
    std::mt19937 random(11);
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append(char(random() & 0xFF));
    tometest::writeFile(noise, bytes);
    const std::string path = (dir + "/video.nxh").toStdString();
    {
        TNXHset book;
        book.NewBook();
        const std::string mark = AddMedium(book, noise, {3, false, 1, 240, 160});
        TNXHoggetto* page = tometest::AddTitledPage(book, "video", "");
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >video <Z S0 >" + mark + " fin"
                                                            + std::string(1, '\0')));
        book.Header().Set(BookHdr::CoverPage, page->Index());
        ASSERT_TRUE(SaveBook(book, path, 2, false));
    }
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Open(path));
    TMyyMultimedia* video = nullptr;
    ASSERT_TRUE(tometest::waitUntil([&] {
        for (TMyyMultimedia* c : form->Editor->findChildren<TMyyMultimedia*>())
            if (c->Object() && c->IsVideo() && c->isVisible())
                video = c;
        return video != nullptr;
    })) << "the video was not shown";
    QToolButton* play = PlayButton(video);
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 20000)) << "Play said nothing";
    const std::string said = boxes.texts.front();
    EXPECT_EQ(said.rfind(".", 0), 0u) << "not the status text: " << said;
    EXPECT_EQ(said.find("AFTPLAY"), std::string::npos) << said;

    QLabel* caption = video->CaptionLabel();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(tometest::waitUntil([&] { return caption->isVisible() && caption->text().toStdString() == said; }, 5000))
        << "the caption reads \"" << caption->text().toStdString() << "\" (" << (caption->isVisible() ? "shown" : "hidden")
        << ") after the box \"" << said << "\"";
    // In front: no other part of the panel lies above it.
    QWidget* panel = caption->parentWidget();
    ASSERT_NE(panel, nullptr);
    QWidget* top = nullptr;
    for (QObject* o : panel->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible())
            top = w;
    EXPECT_EQ(top, caption) << "above the caption: " << (top ? top->metaObject()->className() : "nothing");
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 3000);
    EXPECT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundOnEachServerReaderTest,
                         ::testing::Values(TSoundServerKind::PulseAudio, TSoundServerKind::PipeWire), ServerName);

} // namespace soundServerReaderTest
