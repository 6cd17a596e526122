// Sounds in the authoring program's preview (F11), heard through a sound
// server of the test's own (what reaches its sink is recorded): a sound
// with player buttons sounds when Play is pressed long after the preview
// began, and one that plays by itself for ever goes on sounding for a
// minute. Without a sound server the preview says so once per sound.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "PrivateSoundServer.h"
#include "SoundBook.h"

#include <QDir>
#include <QTest>

namespace soundServerPreviewTest {

using namespace authwin;
using namespace soundbook;

class SoundServerPreviewTest : public AuthoringWindowTest {
protected:
    SoundServerPreviewTest() : AuthoringWindowTest("soundpreview") {}
    // The window goes before the sound server it plays to.
    void TearDown() override { form.reset(); }
    bool Hear()
    {
        const QString why = tometest::TPrivateSoundServer::WhyNone();
        if (!why.isEmpty()) {
            skipWhy = why.toStdString();
            return false;
        }
        QString failed;
        EXPECT_TRUE(server.Start(failed)) << failed.toStdString();
        EXPECT_TRUE(failed.isEmpty() && server.Listen(failed)) << failed.toStdString();
        return failed.isEmpty();
    }
    // Opens the book for editing and shows its preview.
    void Preview(const std::string& book)
    {
        ASSERT_FALSE(book.empty());
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(book));
        QTest::keyClick(form.get(), Qt::Key_F11);
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "F11 did not show the preview";
    }

    std::string skipWhy;
    tometest::TPrivateSoundServer server;
};

TEST_F(SoundServerPreviewTest, PlayTenSecondsAfterThePreviewBeganSounds)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Preview(WriteSoundBook(env.dir, {{1500, false, 1}})));
    const std::vector<TMyyMultimedia*> sounds = ShownSounds(form->Editor(), 1);
    ASSERT_EQ(sounds.size(), 1u) << "the sound with buttons was not shown";
    QToolButton* play = PlayButton(sounds[0]);
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return play->isVisible(); })) << "no player buttons in the preview";

    QTest::qWait(10000);
    const qint64 pressed = server.Now();
    QTest::mouseClick(play, Qt::LeftButton);
    int heard = 0;
    tometest::waitUntil([&] { return (heard = server.LoudMs(pressed)) >= 1000; }, 8000);
    EXPECT_GE(heard, 1000) << "within 8 s of Play the sink got " << heard << " ms of the 1.5 s tone";
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

TEST_F(SoundServerPreviewTest, ASoundThatPlaysForEverSoundsAllMinuteLong)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Preview(WriteSoundBook(env.dir, {{1000, true, -1}})));
    ASSERT_EQ(ShownSounds(form->Editor(), 1).size(), 1u) << "the sound was not shown";

    const qint64 start = server.Now();
    ASSERT_TRUE(tometest::waitUntil([&] { return server.LoudMs(start) > 0; }, 15000)) << "the sound never started";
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
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

TEST_F(SoundServerPreviewTest, WithoutASoundServerTheSoundSaysSoOnce)
{
    if (!QDir("/dev/snd").entryList({"pcmC*D*p"}, QDir::System).isEmpty())
        GTEST_SKIP() << "this machine has a sound card: a sound plays on it without a server";
    server.PointAtNone();
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Preview(WriteSoundBook(env.dir, {{1000, true, -1}})));
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 15000)) << "the preview said nothing";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 4000);
    ASSERT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
    EXPECT_NE(boxes.texts[0].find("servidor de sonido"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[0].rfind(".", 0), 0u) << "not the status text: " << boxes.texts[0];
    // Editing again says nothing more.
    QTest::keyClick(form.get(), Qt::Key_F11);
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->Editor()->ReadOnly(); })) << "F11 did not end the preview";
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 2000);
    EXPECT_EQ(boxes.texts.size(), 1u) << ::testing::PrintToString(boxes.texts);
}

} // namespace soundServerPreviewTest
