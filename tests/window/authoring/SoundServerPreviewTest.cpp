// Sounds in the authoring program's preview (F11), heard through a sound
// server of the test's own (what reaches its sink is recorded): a sound
// with player buttons sounds when Play is pressed long after the preview
// began, and one that plays by itself for ever goes on sounding for a
// minute. Without a sound server the preview says so once per sound.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "PrivateSoundServer.h"
#include "SoundBook.h"

#include <QTest>

namespace soundServerPreviewTest {

using namespace authwin;
using namespace soundbook;

class SoundServerPreviewTest : public AuthoringWindowTest {
protected:
    SoundServerPreviewTest() : AuthoringWindowTest("soundpreview") {}
    // The window goes before the sound server it plays to.
    void TearDown() override { form.reset(); }
    bool Hear() { return StartHearing(server, skipWhy); }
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

    ExpectPlayTenSecondsLaterSounds(server, play);
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

TEST_F(SoundServerPreviewTest, ASoundThatPlaysForEverSoundsAllMinuteLong)
{
    if (!Hear())
        GTEST_SKIP() << skipWhy;
    tometest::TBoxesAnswered boxes;
    ASSERT_NO_FATAL_FAILURE(Preview(WriteSoundBook(env.dir, {{1000, true, -1}})));
    ASSERT_EQ(ShownSounds(form->Editor(), 1).size(), 1u) << "the sound was not shown";

    ASSERT_NO_FATAL_FAILURE(ExpectSoundAllMinuteLong(server));
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

TEST_F(SoundServerPreviewTest, WithoutASoundServerTheSoundSaysSoOnce)
{
    if (const std::string why = WhyASoundPlaysWithoutServer(); !why.empty())
        GTEST_SKIP() << why;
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
