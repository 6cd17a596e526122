// The program's own pointers follow the desktop's pointer size on a scaled
// screen: at the scale 2 with XCURSOR_SIZE=48 and at 1.25 with 30 (what a
// desktop at those scales sets), the link hand over a link of the examples
// book's cover stands beside the theme's text pointer over its plain text
// as the 16-pixel hand stands beside the theme's 24-pixel pointers on an
// unscaled screen, and points with its finger tip. Both pointers are read
// from the X server (XFIXES), as a user sees them.
#include "AuthoringWindow.h"
#include "ScaledChild.h"
#include "ServerCursor.h"
#include "WordClicks.h"
#include "Xdotool.h"

#include "apps/tomescribe/ExamplesBook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace scaledPointersTest {

using namespace authwin;

struct TScale {
    const char* scale;
    const char* cursorSize; // XCURSOR_SIZE
};

void PrintTo(const TScale& s, std::ostream* out) { *out << "scale " << s.scale << ", XCURSOR_SIZE=" << s.cursorSize; }

class ScaledPointersTest : public AuthoringWindowTest, public ::testing::WithParamInterface<TScale> {
protected:
    ScaledPointersTest() : AuthoringWindowTest("scaledpointers") {}

    // Puts the real pointer on the point of the box and reads the pointer
    // the server shows once the box has set `shape` and the server's
    // picture has changed from `before` (when given).
    std::optional<tometest::TServerCursor> PointerAt(TNXHbox* box, QPoint point, Qt::CursorShape shape,
                                                     const std::optional<tometest::TServerCursor>& before)
    {
        const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        const QPoint at = box->mapToGlobal(point);
        if (!tometest::xdotool({"mousemove", "--sync", QString::number(std::lround(at.x() * scale)),
                                QString::number(std::lround(at.y() * scale))}))
            return std::nullopt;
        if (!tometest::waitUntil([&] { return box->cursor().shape() == shape; }, 10000))
            return std::nullopt;
        std::optional<tometest::TServerCursor> seen;
        tometest::waitUntil(
            [&] {
                seen = tometest::serverCursor();
                return seen && (!before || !tometest::sameCursor(*seen, *before));
            },
            10000);
        return seen;
    }
};

TEST_P(ScaledPointersTest, TheLinkHandKeepsItsSizeBesideTheThemesPointers)
{
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed: no pointer to move";
    if (!tometest::whyNoServerCursor().isEmpty())
        GTEST_SKIP() << "the pointer the server shows cannot be read: " << tometest::whyNoServerCursor().toStdString();
    if (!tometest::InScaledChild()) {
        tometest::RunScaledChild(QString::fromLatin1(GetParam().scale),
                                 {{QStringLiteral("XCURSOR_SIZE"), QString::fromLatin1(GetParam().cursorSize)}});
        return;
    }
    const std::string file = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }
    OpenWindowOn(file);
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    const QPoint plain = tometest::PointOfWord(box, "Todo lo que");
    const QPoint link = tometest::PointOfWord(box, "Escribir y dar");
    ASSERT_GE(plain.x(), 0);
    ASSERT_GE(link.x(), 0);

    const auto text = PointerAt(box, plain, Qt::IBeamCursor, std::nullopt);
    ASSERT_TRUE(text) << "no pointer read over the plain text";
    const auto hand = PointerAt(box, link, Qt::BitmapCursor, text);
    ASSERT_TRUE(hand) << "no pointer read over the link";
    ASSERT_FALSE(tometest::sameCursor(*hand, *text)) << "the pointer over the link is the text's";

    // The hand is drawn 16 pixels wide for 24-pixel pointers.
    const int asked = QString::fromLatin1(GetParam().cursorSize).toInt();
    const double factor = asked / 24.0;
    const int theme = text->image.width();
    EXPECT_EQ(hand->image.width(), std::lround(16 * factor))
        << "the link hand is " << hand->image.width() << " pixels wide beside the theme's " << theme
        << " with XCURSOR_SIZE=" << asked;
    const double ratio = static_cast<double>(hand->image.width()) / theme;
    EXPECT_GT(ratio, 0.55) << "the link hand is " << hand->image.width() << " pixels beside the theme's " << theme;
    EXPECT_LT(ratio, 0.8) << "the link hand is " << hand->image.width() << " pixels beside the theme's " << theme;
    EXPECT_EQ(hand->image.height(), hand->image.width());
    // The finger tip: where the design points (6, 0), scaled.
    EXPECT_EQ(hand->hotSpot, QPoint(static_cast<int>(std::lround(6 * factor)), 0));
    EXPECT_GT(qAlpha(hand->image.pixel(hand->hotSpot)), 0) << "the hot spot is not on the finger";
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPointersTest,
                         ::testing::Values(TScale{"2", "48"}, TScale{"1.25", "30"}),
                         [](const ::testing::TestParamInfo<TScale>& info) {
                             std::string name = std::string("scale_") + info.param.scale;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace scaledPointersTest
