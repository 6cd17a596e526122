// The mouse-cursor sets of the program options: which pictures each value
// of "Cursors" installs under which screen cursor number, the edit cursor
// of the chosen sets against the system's I-beam of the plain set, and the
// pictures themselves (size, clear or solid inside, hot spot).
#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"
#include "platform/ScreenCursors.h"
#include "tools/uCursorSet.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <string>

namespace cursorSetTest {

namespace {

QImage CursorImage(int number)
{
    return platform::ScreenCursor(number, Qt::ArrowCursor).pixmap().toImage();
}

// The colour inside the pointing finger (column 6, row 2 of the design).
QRgb FingerInside(const QImage& image)
{
    const int scale = image.width() / 16;
    return image.pixel(6 * scale, 2 * scale) & 0xFFFFFF;
}

class CursorSetTest : public ::testing::Test {
protected:
    ~CursorSetTest() override
    {
        WriteOption("Cursors", "");
        LoadCursorSet();
    }
    platform::MessageBoxAnswerer boxes;
};

TEST_F(CursorSetTest, EachChoiceInstallsItsPictures)
{
    struct Case {
        const char* value; // "" stands for a missing option
        int size;
        bool solid;
        int editCursor;
    };
    const Case cases[] = {
        {"", 16, false, platform::kSystemTextCursor}, {"0", 16, false, platform::kSystemTextCursor},
        {"1", 16, true, 9},                           {"2", 32, false, 9},
        {"3", 32, true, 9},                           {"7", 16, false, platform::kSystemTextCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Cursors=") + c.value);
        WriteOption("Cursors", c.value);
        ASSERT_TRUE(LoadCursorSet());
        for (int number : {2, 4, 5, 8}) {
            ASSERT_TRUE(platform::HasScreenCursor(number)) << number;
            EXPECT_EQ(CursorImage(number).width(), c.size) << number;
        }
        EXPECT_EQ(FingerInside(CursorImage(2)), c.solid ? 0x000000u : 0xFFFFFFu);
        // the link hands of a set differ from one another
        EXPECT_NE(CursorImage(2), CursorImage(4));
        EXPECT_NE(CursorImage(5), CursorImage(8));
        // grab and fist are always the plain pictures
        EXPECT_EQ(CursorImage(6).width(), 16);
        EXPECT_EQ(CursorImage(7).width(), 16);
        EXPECT_NE(CursorImage(6), CursorImage(7));
        EXPECT_EQ(platform::EditCursorId(), c.editCursor);
        EXPECT_EQ(platform::HasScreenCursor(9), c.editCursor == 9);
        if (c.editCursor == 9)
            EXPECT_EQ(platform::EditCursor().pixmap().width(), c.size);
        else
            EXPECT_EQ(platform::EditCursor().shape(), Qt::IBeamCursor);
        EXPECT_TRUE(boxes.shown().empty());
    }
}

TEST_F(CursorSetTest, HandsPointWithTheFingerTip)
{
    for (const char* name : {"HANDPNT", "GHANDPNT"}) {
        const QCursor cursor = CursorPicture(name);
        const QImage image = cursor.pixmap().toImage();
        const QPoint hot = cursor.hotSpot();
        ASSERT_TRUE(image.valid(hot)) << name;
        // the hot spot is ink at the top of the picture
        EXPECT_EQ(hot.y(), 0) << name;
        EXPECT_GT(qAlpha(image.pixel(hot)), 0) << name;
    }
    EXPECT_THROW(CursorPicture("NOSUCH"), std::exception);
}

TEST_F(CursorSetTest, UnsetEntriesGiveTheSystemCursor)
{
    platform::ClearScreenCursor(11);
    EXPECT_FALSE(platform::HasScreenCursor(11));
    EXPECT_EQ(platform::ScreenCursor(11, Qt::PointingHandCursor).shape(), Qt::PointingHandCursor);
}

} // namespace

} // namespace cursorSetTest
