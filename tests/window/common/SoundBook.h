#pragma once
// A book whose cover page holds sounds: a tone kept in the book, shown as a
// sound with player buttons or as one that plays by itself, and the
// controls the page shows for them.
#include "BookPieces.h"
#include "PrivateSoundServer.h"
#include "TablePages.h"
#include "WavFile.h"
#include "WindowTest.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_media.h"
#include "platform/Streams.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace soundbook {

struct TSound {
    int ms;        // the tone's length
    bool autoplay; // plays by itself, without buttons
    int plays;     // for one that plays by itself; -1 for ever
};

// How a medium kept in the book shows and plays.
struct TMedium {
    uint8_t subtype;       // 1 a sound, 3 a video
    bool autoplay = false; // plays by itself, without buttons
    int16_t loops = 1;     // its plays; -1 for ever
    int16_t width = 0, height = 0;
};

// Keeps the file in the book, adds a medium that shows it, and gives the
// medium's mark for a page.
inline std::string AddMedium(TNXHset& book, const QString& file, const TMedium& how)
{
    TNXHoggetto* kept = book.AddEmbeddedFile(QDir::toNativeSeparators(file).toStdString(), nullptr);
    TNXHoggetto* media = book.NewObject(TOggettiHel::multiMedia);
    TObjectRecord& r = media->Rec();
    r.Set(RecMedia::Subtype, how.subtype);
    r.Set(RecMedia::Media, kept->GetId());
    r.Set(RecMedia::Action, uint8_t(how.autoplay ? 1 : 0));
    r.Set(RecMedia::Loops, how.loops);
    r.Set(RecMedia::Width, how.width);
    r.Set(RecMedia::Height, how.height);
    r.Set(RecMedia::SizeInPercent, uint8_t(0));
    return tometest::ObjectMark(*media);
}

// A sound with player buttons, or one that plays by itself `plays` times.
inline std::string AddSound(TNXHset& book, const QString& file, bool autoplay = false, int plays = 1)
{
    return AddMedium(book, file, {1, autoplay, int16_t(autoplay ? plays : 1)});
}

// Writes the book (a tone file per sound beside it) and gives its path;
// empty when it could not be written.
inline std::string WriteSoundBook(const QString& folder, const std::vector<TSound>& sounds)
{
    TNXHset book;
    book.NewBook();
    std::string marks;
    int n = 0;
    for (const TSound& s : sounds) {
        const QString tone = tometest::WriteWav(folder + QString("/tono%1.wav").arg(++n), tometest::Tone(s.ms));
        marks += " " + AddSound(book, tone, s.autoplay, s.plays);
    }
    TNXHoggetto* page = tometest::AddTitledPage(book, "sonidos", "");
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >sonidos<Z S0 >" + marks + " fin" + std::string(1, '\0')));
    book.Header().Set(BookHdr::CoverPage, page->Index());
    const std::string path = (folder + "/sonidos.nxh").toStdString();
    return SaveBook(book, path, 2, false) ? path : std::string();
}

// A video with sound, as cameras and sites give them: VP8 pictures and a
// Vorbis tone of `ms` in WebM, with buttons. Empty, with why in `why`,
// when gst-launch-1.0 cannot make one here.
inline QString WriteVideoWithSound(const QString& folder, int ms, QString& why)
{
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty()) {
        why = "gst-launch-1.0 is not installed (gstreamer1.0-tools): no video with sound";
        return {};
    }
    const QString path = folder + "/pelicula.webm";
    const int frames = ms / 100, buffers = ms * 441 / 10240; // 10 pictures and 44100/1024 buffers a second
    QProcess p;
    p.start("gst-launch-1.0",
            {"-q", "webmmux", "name=mux", "!", "filesink", "location=" + path, "videotestsrc", "pattern=ball",
             QString("num-buffers=%1").arg(frames), "!", "video/x-raw,width=160,height=120,framerate=10/1", "!",
             "vp8enc", "!", "queue", "!", "mux.", "audiotestsrc", "wave=sine", "freq=440", "volume=0.4",
             QString("num-buffers=%1").arg(buffers), "!", "audioconvert", "!", "vorbisenc", "!", "queue", "!",
             "mux."});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        why = "gst-launch-1.0 could not make a WebM video with sound (vp8enc, vorbisenc, webmmux missing?): "
              + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return path;
}

// Adds a video of the file, with buttons, and gives its mark for a page.
inline std::string AddVideo(TNXHset& book, const QString& file)
{
    return AddMedium(book, file, {3, false, 1, 160, 120});
}

// The video controls shown under the widget, once there are `count`.
inline std::vector<TMyyMultimedia*> ShownVideos(QWidget* under, size_t count)
{
    std::vector<TMyyMultimedia*> shown;
    tometest::waitUntil(
        [&] {
            shown.clear();
            for (TMyyMultimedia* c : under->findChildren<TMyyMultimedia*>())
                if (c->Object() && c->IsVideo() && c->isVisible())
                    shown.push_back(c);
            return shown.size() == count;
        },
        30000);
    return shown;
}

// The sound controls shown under the widget, once there are `count`.
inline std::vector<TMyyMultimedia*> ShownSounds(QWidget* under, size_t count)
{
    std::vector<TMyyMultimedia*> shown;
    tometest::waitUntil(
        [&] {
            shown.clear();
            for (TMyyMultimedia* c : under->findChildren<TMyyMultimedia*>())
                if (c->Object() && c->IsAudio() && c->isVisible())
                    shown.push_back(c);
            return shown.size() == count;
        },
        30000);
    return shown;
}

inline QToolButton* PlayButton(TMyyMultimedia* c)
{
    return c && c->Player() ? c->Player()->findChildren<QToolButton*>().value(0) : nullptr;
}

// Starts the server and its recorder. False when the test is to skip
// (`skipWhy` says why) or the server failed (a failure of the test).
inline bool StartHearing(tometest::TPrivateSoundServer& server, std::string& skipWhy)
{
    const QString why = tometest::TPrivateSoundServer::WhyNone(server.Kind());
    if (!why.isEmpty()) {
        skipWhy = why.toStdString();
        return false;
    }
    QString failed;
    EXPECT_TRUE(server.Start(failed)) << failed.toStdString();
    EXPECT_TRUE(failed.isEmpty() && server.Listen(failed)) << failed.toStdString();
    return failed.isEmpty();
}

// Why a test of a missing sound server cannot run here; empty when it can.
inline std::string WhyASoundPlaysWithoutServer()
{
    if (!QDir("/dev/snd").entryList({"pcmC*D*p"}, QDir::System).isEmpty())
        return "this machine has a sound card: a sound plays on it without a server";
    return {};
}

// Waits ten seconds, expects silence until then, presses Play and expects
// most of the shown 1.5 s tone heard within a few seconds.
inline void ExpectPlayTenSecondsLaterSounds(tometest::TPrivateSoundServer& server, QToolButton* play)
{
    QTest::qWait(10000);
    const qint64 pressed = server.Now();
    EXPECT_EQ(server.LoudMs(0), 0) << "something sounded before Play";
    QTest::mouseClick(play, Qt::LeftButton);
    int heard = 0;
    tometest::waitUntil([&] { return (heard = server.LoudMs(pressed)) >= 1000; }, 8000);
    EXPECT_GE(heard, 1000) << "within 8 s of Play the sink got " << heard << " ms of the 1.5 s tone";
}

// Presses Play and waits for the sink to hear the sound start.
inline void PlayUntilHeard(tometest::TPrivateSoundServer& server, QToolButton* play, const char* what = "Play")
{
    const qint64 pressed = server.Now();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return server.LoudMs(pressed) >= 300; }, 8000)) << what << " was not heard";
}

// Waits for the sink to hear the sound that plays by itself.
inline void AwaitSoundStart(tometest::TPrivateSoundServer& server)
{
    const qint64 start = server.Now();
    ASSERT_TRUE(tometest::waitUntil([&] { return server.LoudMs(start) > 0; }, 15000)) << "the sound never started";
}

// Expects a one-second tone that plays for ever heard again and again in
// each ten seconds of a minute.
inline void ExpectSoundAllMinuteLong(tometest::TPrivateSoundServer& server)
{
    ASSERT_NO_FATAL_FAILURE(AwaitSoundStart(server));
    const qint64 first = server.Now();
    std::vector<int> heard;
    for (int slice = 0; slice < 6; ++slice) {
        QTest::qWait(10000);
        heard.push_back(server.LoudMs(first + slice * 10000, first + (slice + 1) * 10000));
    }
    for (size_t slice = 0; slice < heard.size(); ++slice)
        EXPECT_GE(heard[slice], 2000) << "seconds " << slice * 10 << " to " << (slice + 1) * 10
                                      << " of the minute: sound heard (ms) per ten seconds: "
                                      << ::testing::PrintToString(heard);
}

} // namespace soundbook
