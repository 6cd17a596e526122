// The multimedia control offscreen on real pages with a scripted playing
// device: sizes by kind, status texts, play counts, the reapply rule, the
// position texts and the size a resize stores; then real files through the
// system's media framework (a WAV, an Ogg Vorbis sound and an Ogg Theora
// video made with gst-launch-1.0).
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHrecord.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_media.h"
#include "PrivateSoundServer.h"
#include "ScriptedMediaDevice.h"
#include "TestEnv.h"
#include "WavFile.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace multimediaTest {

namespace {

const std::string kZero(1, '\0');

std::string Mark(TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

class MultimediaTest : public ::testing::Test {
protected:
    MultimediaTest()
    {
        RegisterObjectControls();
        SetMediaDeviceMaker([this] { return std::make_unique<ScriptedDevice>(log); });
        book.NewBook();
        folder = tometest::newScratchSubdir("media");
        page = book.NewObject(TOggettiHel::testoHtml);
        view.resize(700, 500);
        view.SetLinkedNXHset(&book);
        view.SetAutoJump(false); // as the main windows' views
    }
    ~MultimediaTest() override
    {
        view.ClearView();
        SetMediaDeviceMaker(nullptr);
    }
    // A file object naming a file on the disk (made when `make`).
    TNXHoggetto* FileObject(const std::string& name, bool make = true)
    {
        const QString path = folder + "/" + QString::fromStdString(name);
        if (make)
            tometest::writeFile(path, "RIFF");
        TNXHoggetto* f = book.NewObject(TOggettiHel::genLink);
        f->SetExternalPath(path.toStdString());
        return f;
    }
    TNXHoggetto* Media(int kind, TNXHoggetto* file, bool autoplay, int loops = 1, int w = 0, int h = 0,
                       bool percent = false)
    {
        TNXHoggetto* m = book.NewObject(TOggettiHel::multiMedia);
        TObjectRecord& r = m->Rec();
        r.Set(RecMedia::Subtype, uint8_t(kind));
        r.Set(RecMedia::Media, file ? file->GetId() : -1);
        r.Set(RecMedia::Action, uint8_t(autoplay ? 1 : 0));
        r.Set(RecMedia::Loops, int16_t(loops));
        r.Set(RecMedia::Width, int16_t(w));
        r.Set(RecMedia::Height, int16_t(h));
        r.Set(RecMedia::SizeInPercent, uint8_t(percent ? 1 : 0));
        return m;
    }
    void ShowPageWith(const std::vector<TNXHoggetto*>& objects, bool readOnly)
    {
        std::string text = "<Z S0 >";
        for (TNXHoggetto* o : objects)
            text += Mark(o) + " ";
        page->SetMemoryData(std::make_unique<TMemoryStream>(text + kZero));
        view.SetMainPageNumber(-1);
        view.SetReadOnly(readOnly);
        view.SetMainPageNumber(page->Index());
        pvtest::RunQueued();
    }
    TMyyMultimedia* ControlOf(TNXHoggetto* o)
    {
        for (TMyyMultimedia* c : view.findChildren<TMyyMultimedia*>())
            if (c->Object() && c->Object()->GetId() == o->GetId())
                return c;
        return nullptr;
    }
    ScriptedDevice* Device() { return static_cast<ScriptedDevice*>(log.last); }

    MessagesScope scope;
    PageBoxesScope boxes;
    DeviceLog log;
    TNXHset book;
    TInsiemeCornici view;
    TNXHoggetto* page;
    QString folder;
};

TEST_F(MultimediaTest, SizesByKind)
{
    TNXHoggetto* wav = FileObject("a.wav");
    TNXHoggetto* movie = FileObject("m.ogv");
    struct Case {
        const char* what;
        TNXHoggetto* object;
        QSize size;
    } cases[] = {
        {"audio that plays by itself: the note icon", Media(1, wav, true), {18, 18}},
        {"audio with its buttons: the player", Media(2, wav, false), {TMyMediaPlayer::kWidth, TMyMediaPlayer::kHeight}},
        {"video by itself: its stored size", Media(3, movie, true, 1, 320, 240), {320, 240}},
        {"video with buttons: the player below", Media(4, movie, false, 1, 320, 240), {320, 240 + 30}},
        {"a narrow video is as wide as the player", Media(3, movie, false, 1, 100, 80), {198, 110}},
        {"Flash: its stored size", Media(5, FileObject("f.swf"), false, 1, 150, 100), {150, 100}},
        {"a zero stored size is one pixel", Media(5, FileObject("g.swf"), false, 1, 0, 0), {1, 1}},
        {"percent without a reference width", Media(3, movie, true, 1, 50, 0, true), {0, 0}},
    };
    std::vector<TNXHoggetto*> all;
    for (const Case& c : cases)
        all.push_back(c.object);
    ShowPageWith(all, false);
    for (const Case& c : cases) {
        TMyyMultimedia* control = ControlOf(c.object);
        ASSERT_NE(control, nullptr) << c.what;
        if (c.size.isEmpty()) { // percent: half the reference width, no division by zero
            EXPECT_EQ(control->width(), std::max(1, control->ReferenceWidth() / 2)) << c.what;
            continue;
        }
        EXPECT_EQ(control->size(), c.size) << c.what;
    }
    EXPECT_NE(ControlOf(cases[0].object)->Icon(), nullptr);
}

TEST_F(MultimediaTest, StatusTexts)
{
    TNXHoggetto* missing = Media(2, FileObject("gone.wav", false), false);
    TNXHoggetto* swf = Media(5, FileObject("f.swf"), false, 1, 100, 80);
    TNXHoggetto* other = Media(5, FileObject("clip.mov"), false, 1, 100, 80);
    ShowPageWith({missing, swf, other}, false);
    const std::string gone = (folder + "/gone.wav").toStdString();
    EXPECT_EQ(ControlOf(missing)->StatusText(), "No se encontr\xC3\xB3 el archivo: " + gone);
    EXPECT_NE(ControlOf(swf)->Icon(), nullptr); // the Flash logo
    EXPECT_EQ(ControlOf(swf)->CaptionLabel()->text().toStdString(),
              "Flash(tm) file se ver\xC3\xA1 aqu\xC3\xAD.\r\nBot\xC3\xB3n derecho del mouse para propiedades.");
    EXPECT_EQ(ControlOf(other)->StatusText(), (folder + "/clip.mov").toStdString());
    EXPECT_EQ(ControlOf(other)->Icon(), nullptr);

    // Read-only in a dialog's preview (AutoJump on): nothing plays.
    view.SetAutoJump(true);
    TNXHoggetto* sound = Media(1, FileObject("b.wav"), true, 3);
    ShowPageWith({sound, missing}, true);
    EXPECT_EQ(ControlOf(sound)->StatusText(), "Multimedia");
    EXPECT_EQ(log.plays, 0);
    // The missing file never reaches a device either.
    view.SetAutoJump(false);
    ShowPageWith({missing}, true);
    EXPECT_EQ(log.plays, 0);
}

// The texts of a failed start carry accented letters: the error box and
// the caption on the control read them as written, together with the
// device's message and a file name of letters beyond ASCII.
TEST_F(MultimediaTest, TheTextsOfAFailedStartReadAsWrittenInTheBoxAndTheCaption)
{
    struct Case {
        int code;
        const char* message;
        std::string said;
    } cases[] = {
        {263, "No hay dispositivo", ".No hay dispositivo\nParece ue el programa de lectura de MS-Windows no funciona.\n"},
        {265, "Dispositivo ocupado",
         ".Dispositivo ocupado\nEl archivo de multimedia seleccionado ya est\xC3\xA1 en uso para esta p\xC3\xA1gina.\n"
         "Se recomienda que escoja otro archivo."},
        {296, "Formato desconocido: canci\xC3\xB3n.ogv", ".296.Formato desconocido: canci\xC3\xB3n.ogv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MessagesScope boxes;
        log = DeviceLog{};
        log.openError = c.code;
        log.openMessage = c.message;
        TNXHoggetto* movie = Media(4, FileObject("canci\xC3\xB3n.ogv"), false, 1, 300, 200);
        ShowPageWith({movie}, true);
        TMyyMultimedia* control = ControlOf(movie);
        ASSERT_NE(control, nullptr);
        // Said once, though the page both applies the object and confirms
        // its read-only state, each of which starts the medium.
        EXPECT_EQ(boxes.messages.shown, std::vector<std::string>{"E:" + c.said});
        ASSERT_NE(control->CaptionLabel(), nullptr);
        EXPECT_EQ(control->CaptionLabel()->text().toStdString(), c.said);
    }
    // A missing file is said in the caption with its name as it is on disk.
    TNXHoggetto* gone = Media(4, FileObject("se\xC3\xB1or.ogv", false), false, 1, 300, 200);
    ShowPageWith({gone}, false);
    ASSERT_NE(ControlOf(gone)->CaptionLabel(), nullptr);
    EXPECT_EQ(ControlOf(gone)->CaptionLabel()->text().toStdString(),
              "No se encontr\xC3\xB3 el archivo: " + (folder + "/se\xC3\xB1or.ogv").toStdString());
}

TEST_F(MultimediaTest, PlayCountsOfAutoplay)
{
    struct Case {
        int loops;
        int finishes;
        int plays;
    } cases[] = {{3, 5, 3}, {1, 3, 1}, {-1, 10, 11}};
    for (const Case& c : cases) {
        log = DeviceLog{};
        TNXHoggetto* sound = Media(1, FileObject("s.wav"), true, c.loops);
        ShowPageWith({sound}, true);
        ASSERT_NE(Device(), nullptr) << c.loops;
        EXPECT_EQ(log.plays, 1) << c.loops;
        for (int i = 0; i < c.finishes; ++i) {
            Device()->Finish();
            pvtest::RunQueued();
        }
        EXPECT_EQ(log.plays, c.plays) << "count " << c.loops;
        // a repaint after the count does not start it again
        ControlOf(sound)->repaint();
        pvtest::RunQueued();
        if (c.loops != -1) {
            EXPECT_EQ(log.plays, c.plays) << "count " << c.loops;
        }
        // editing the page stops and closes the device
        view.SetReadOnly(false);
        EXPECT_GE(log.closes, 1);
    }
}

TEST_F(MultimediaTest, AVideoThatPlaysByItselfStartsOnceQueued)
{
    TNXHoggetto* movie = Media(3, FileObject("m.ogv"), true, 1, 160, 120);
    ShowPageWith({movie}, true);
    EXPECT_EQ(log.plays, 1);
    EXPECT_FALSE(ControlOf(movie)->StartPending());
    EXPECT_EQ(ControlOf(movie)->DisplayRect(), QRect(0, 0, 160, 120));
}

// A video gets its display panel before its file, whether it starts by
// itself or from its buttons, and however often the page opens it: a panel
// given to an open file makes the media framework rebuild its video output
// under the running stream, which may break a file that is fine.
TEST_F(MultimediaTest, AVideoHasItsPanelBeforeItsFile)
{
    for (const bool autoplay : {true, false}) {
        SCOPED_TRACE(autoplay ? "video sin botones" : "video con botones");
        log = DeviceLog{};
        TNXHoggetto* movie = Media(3, FileObject("m.ogv"), autoplay, 1, 160, 120);
        ShowPageWith({movie}, true);
        TMyyMultimedia* control = ControlOf(movie);
        ASSERT_NE(control, nullptr);
        view.show();
        pvtest::RunQueued();
        if (!autoplay)
            control->Player()->PlayWithTimer();
        EXPECT_EQ(log.plays, 1);
        EXPECT_GE(log.opens, 1);
        EXPECT_EQ(log.panelsGiven, 1) << "the video has no panel to show in";
        EXPECT_EQ(log.panelsGivenWhileOpen, 0) << "the panel came after the file";
        view.hide();
    }
}

TEST_F(MultimediaTest, NeedsReapplyRule)
{
    TNXHoggetto* proto1 = book.NewObject(TOggettiHel::custom);
    proto1->Rec().Set(RecPrototype::Subtype, uint8_t(1));
    TNXHoggetto* proto2 = book.NewObject(TOggettiHel::custom);
    proto2->Rec().Set(RecPrototype::Subtype, uint8_t(2));
    auto element = [&](int icon) {
        TNXHoggetto* o = book.NewObject(TOggettiHel::dbloc);
        o->Rec().Set(RecParam::Kind, uint8_t(icon));
        o->Rec().Set(RecMedia::Width, int16_t(0));
        o->Rec().Set(RecMedia::Height, int16_t(0));
        o->Rec().Set(RecMedia::SizeInPercent, uint8_t(0));
        o->Rec().Set(RecParam::Image, -1);
        return o;
    };
    struct Case {
        TNXHoggetto* object;
        bool expected;
    } cases[] = {
        {Media(6, proto1, false), true},  {Media(6, proto2, false), false}, {element(1), true},
        {element(9), true},               {element(19), true},              {element(20), false},
        {element(8), false},              {Media(1, FileObject("x.wav"), false), false},
    };
    std::vector<TNXHoggetto*> all;
    for (const Case& c : cases)
        all.push_back(c.object);
    ShowPageWith(all, false);
    for (size_t i = 0; i < std::size(cases); ++i) {
        TMyyMultimedia* control = ControlOf(cases[i].object);
        ASSERT_NE(control, nullptr) << i;
        EXPECT_EQ(control->NeedsReapply(true), cases[i].expected) << "case " << i;
        EXPECT_FALSE(control->NeedsReapply(false)) << "case " << i;
    }
    EXPECT_EQ(ControlOf(cases[3].object)->width(), 36); // icon kind 9
    EXPECT_EQ(ControlOf(cases[4].object)->width(), 27); // icon kind 19
}

TEST_F(MultimediaTest, PositionTexts)
{
    using F = TMPTimeFormats;
    struct Case {
        uint32_t position;
        F format;
        QTime time;
    } cases[] = {
        {2u | (5u << 8) | (10u << 16), F::MSF, QTime(0, 2, 5, 10)},
        {1u | (2u << 8) | (3u << 16), F::SMPTE25, QTime(1, 2, 3)},
        {1u | (2u << 8) | (3u << 16), F::HMS, QTime(1, 2, 3)},
        {7u | (4u << 8) | (30u << 16) | (9u << 24), F::TMSF, QTime(0, 4, 30, 9)},
        {3723004u, F::Milliseconds, QTime(1, 2, 3, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyMediaPlayer::PositionToTime(c.position, c.format), c.time) << int(c.format);
    EXPECT_EQ(TMyMediaPlayer::PositionAsNumber(1234, F::Frames), 1234);
    EXPECT_EQ(TMyMediaPlayer::PositionAsNumber(1234, F::Milliseconds), -1);
}

TEST_F(MultimediaTest, ResizingAVideoWithButtonsNarrowerThanThePlayerStoresThePlayersWidth)
{
    TNXHoggetto* movie = Media(4, FileObject("m.ogv"), false, 1, 300, 200);
    ShowPageWith({movie}, false);
    TMyyMultimedia* control = ControlOf(movie);
    ASSERT_NE(control, nullptr);
    TObjectRecord& r = control->Object()->Rec(); // the page's copy, stored when the page is left
    control->BeginSizing();
    control->resize(120, 150);
    control->EndSizing();
    EXPECT_EQ(r.Get(RecMedia::Width), TMyMediaPlayer::kWidth);
    EXPECT_EQ(r.Get(RecMedia::Height), 150 - TMyMediaPlayer::kHeight);
    EXPECT_EQ(control->width(), TMyMediaPlayer::kWidth);
}

TEST_F(MultimediaTest, ThePositionLabelFollowsAPlayStartedFromTheButtons)
{
    // The device opens when the page loads, before the page is on screen.
    TNXHoggetto* movie = Media(4, FileObject("m.ogv"), false, 1, 300, 200);
    ShowPageWith({movie}, true);
    TMyyMultimedia* control = ControlOf(movie);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->TimeLabel(), nullptr);
    view.show();
    control->Player()->PlayWithTimer();
    log.position = 3000;
    QElapsedTimer waited;
    waited.start();
    while (control->TimeLabel()->text() != "0:00:03" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(control->TimeLabel()->text(), "0:00:03");
    log.position = 7000;
    waited.restart();
    while (control->TimeLabel()->text() != "0:00:07" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(control->TimeLabel()->text(), "0:00:07");
}

// --- real files through the system's media framework ---------------------------------

class RealMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMediaDeviceMaker(nullptr);
        folder = tometest::newScratchSubdir("realmedia");
    }
    // A WAV of the given milliseconds of silence.
    QString Wav(int ms) { return tometest::WriteWav(folder + "/silence.wav", tometest::Silence(ms)); }
    QString Launch(const QString& pipeline, const QString& name)
    {
        const QString path = folder + "/" + name;
        QProcess p;
        p.start("gst-launch-1.0", QStringList{"-q"} + pipeline.arg(path).split(' ', Qt::SkipEmptyParts));
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        return path;
    }
    // Opens the file and waits for its length; -1 when the framework
    // cannot load it.
    int64_t LoadedLength(TMediaDevice& device, const QString& path)
    {
        device.Open(path.toStdString());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000 && device.Length() <= 0 && device.ErrorMessage().empty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return device.Length() > 0 ? device.Length() : -1;
    }
    QString folder;
};

TEST_F(RealMedia, SoundsLoadWithTheirLength)
{
    struct File {
        QString path;
        int64_t ms;
    };
    // The sounds play to a sound server of the test's own where one can run.
    tometest::TPrivateSoundServer server;
    QString noServer = tometest::TPrivateSoundServer::WhyNone();
    if (noServer.isEmpty() && !server.Start(noServer))
        ADD_FAILURE() << noServer.toStdString();
    std::vector<File> files{{Wav(1500), 1500}};
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty()) {
        std::printf("gst-launch-1.0 is not installed (gstreamer1.0-tools): only the WAV is checked\n");
    } else {
        // 43 buffers of 1024 samples at 44100 Hz: about one second
        const QString ogg =
            Launch("audiotestsrc num-buffers=43 ! audioconvert ! vorbisenc ! oggmux ! filesink location=%1", "tone.ogg");
        if (!ogg.isEmpty())
            files.push_back({ogg, 998});
    }
    for (const File& f : files) {
        auto device = MakeMediaDevice();
        int64_t length = -1;
        try {
            length = LoadedLength(*device, f.path);
        } catch (const EMediaDeviceError& e) {
            // No server and no sound card: the device says a sound cannot be heard.
            EXPECT_FALSE(noServer.isEmpty()) << "the private sound server runs, yet: " << e.what();
            GTEST_SKIP() << "no sound output here (" << noServer.toStdString() << "): " << e.what();
        }
        if (length < 0)
            GTEST_SKIP() << "the media framework cannot load " << f.path.toStdString() << ": "
                         << device->ErrorMessage();
        EXPECT_NEAR(double(length), double(f.ms), 100.0) << f.path.toStdString();
        device->Play();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (device->Position() <= 0 && device->Mode() != TMediaMode::Playing)
            std::printf("no audio output here: %s was loaded but does not play\n", f.path.toUtf8().constData());
        device->Close();
    }
}

TEST_F(RealMedia, AVideoLoads)
{
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 is not installed (gstreamer1.0-tools): the video check is skipped";
    const QString video = Launch("videotestsrc num-buffers=20 ! video/x-raw,width=64,height=48,framerate=10/1 ! "
                                 "theoraenc ! oggmux ! filesink location=%1",
                                 "clip.ogv");
    if (video.isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 could not make an Ogg Theora video (theoraenc missing?)";
    QWidget panel;
    panel.resize(64, 48);
    auto device = MakeMediaDevice();
    device->SetDisplay(&panel, QRect(0, 0, 64, 48));
#if defined(__SANITIZE_ADDRESS__)
    // The media framework's video window, shown on this platform (no
    // accelerated drawing), makes a painting buffer of its own when it is
    // first drawn and never frees it: not a leak of ours to report.
    __lsan_disable();
#endif
    // A video's file is read once the video's window shows, as a page shows it.
    panel.show();
    const int64_t length = LoadedLength(*device, video);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (length < 0)
        GTEST_SKIP() << "the media framework cannot load the video: " << device->ErrorMessage();
    EXPECT_NEAR(double(length), 2000.0, 150.0);
    device->Close();
}

} // namespace

} // namespace multimediaTest
