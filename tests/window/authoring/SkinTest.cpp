// Opciones > Skin puts the chosen picture (PNG or BMP) behind the
// toolbars: their free parts show the picture's colour, the buttons that
// show words stay readable on it, and a disabled button still looks
// disabled.
#include "AuthoringWindow.h"

#include "foundation/KoRuler.h"
#include "foundation/uTB97ext.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QToolButton>

namespace skinTest {

using namespace authwin;
using tometest::ModalAnswer;

namespace {

// Brightness from 0 to 255: the integer weights add up to 1000, green counting most. The dark skin
// (20, 60, 110) gives 53740 / 1000 = 53, the light one (235, 215, 150) gives 213.
int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Compares channel by channel, so a shift in one channel alone beyond the tolerance already makes
// the colours differ.
bool Near(QRgb a, QRgb b, int by = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by
        && std::abs(qBlue(a) - qBlue(b)) <= by;
}

// The pixel of the button, as its toolbar shows it, whose brightness is
// furthest from the skin's: the colour of its words.
QRgb WordColour(QToolButton* button, QRgb skin)
{
    // Grabbing the parent rather than the button brings in the skin painted behind it; the
    // button's geometry is already in the parent's coordinates.
    const QImage shown = button->parentWidget()->grab(button->geometry()).toImage();
    // If no pixel differs in brightness the skin itself is returned, so the caller measures a
    // contrast of 0 and its check fails.
    QRgb best = skin;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (std::abs(Luma(shown.pixel(x, y)) - Luma(skin)) > std::abs(Luma(best) - Luma(skin)))
                best = shown.pixel(x, y);
    return best;
}

// One run of the test. The format both selects the encoder in QImage::save and names the test
// case, so it must be unique and alphanumeric.
struct Skin {
    const char* file;
    const char* format;
    QRgb colour;
};

} // namespace

class SkinTest : public AuthoringWindowTest, public ::testing::WithParamInterface<Skin> {
protected:
    SkinTest() : AuthoringWindowTest("skin") {}

    std::vector<QToolBar*> ShownBars()
    {
        std::vector<QToolBar*> bars;
        // Bars 30 pixels wide or less are left out: sampling starts at x = 14, so they would offer
        // at most seven columns.
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (bar->isVisible() && bar->width() > 30)
                bars.push_back(bar);
        return bars;
    }
};

TEST_P(SkinTest, TheSkinShowsBehindTheToolbarsAndTheirWordsStayReadable)
{
    const Skin skin = GetParam();
    OpenWindowOn(authtest::WriteBook(env.dir + "/piel.nxh", {"uno dos tres"}));
    form->resize(1260, 860);
    const QString picture = env.dir + "/" + skin.file;
    {
        // A single opaque colour, so the expected pixel is the same however the picture is tiled
        // or stretched.
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(skin.colour);
        ASSERT_TRUE(image.save(picture, skin.format));
    }

    // Must exist before the menu click that brings up the dialog it answers.
    ModalAnswer choose(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, picture); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Opciones", "Skin"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return choose.answered(); })) << "no file dialog";
    ASSERT_EQ(ReadOption("skinf"), authtest::S(picture));
    // Lets pending repaints run before anything is grabbed.
    QCoreApplication::processEvents();

    // The free parts of every shown toolbar (beside its handle, between and
    // after its buttons) show the picture.
    const std::vector<QToolBar*> bars = ShownBars();
    // With no bars the loop below would pass without checking anything.
    ASSERT_FALSE(bars.empty());
    for (QToolBar* bar : bars) {
        const QImage shown = bar->grab().toImage();
        int free = 0, skinned = 0;
        // Keeps the last point that missed the skin, for the failure message only.
        QRgb other = skin.colour;
        for (int y = 2; y < bar->height() - 2; y += 2)
            for (int x = 14; x < bar->width() - 2; x += 2) {
                // A visible child covers the bar here, so the point is not free.
                QWidget* child = bar->childAt(x, y);
                if (child && child->isVisible())
                    continue;
                ++free;
                if (Near(shown.pixel(x, y), skin.colour))
                    ++skinned;
                else
                    other = shown.pixel(x, y);
            }
        // Too few free points would make the ratio below meaningless.
        ASSERT_GT(free, 10) << bar->objectName().toStdString();
        // Nine tenths in whole numbers: 200 free points need 180 skinned. The screen is saved only
        // on failure, because the streamed operands are not evaluated otherwise.
        EXPECT_GE(skinned * 10, free * 9)
            << bar->objectName().toStdString() << ": " << skinned << " of " << free
            << " free points show the skin; one shows " << QColor(other).name().toStdString() << "; screen "
            << tometest::saveScreenOfTest("toolbar").toStdString();
    }

    // Plain buttons that show words: enabled ones stand out from the skin,
    // and disabled ones look otherwise.
    QToolButton* enabled = nullptr;
    QToolButton* disabled = nullptr;
    for (QToolBar* bar : bars)
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            QAction* action = button->defaultAction();
            // Icons, missing text or a menu would make the furthest pixel something other than
            // plain words.
            if (!button->isVisible() || !action || !action->icon().isNull() || action->text().isEmpty()
                || action->menu())
                continue;
            if (button->isEnabled() && !enabled)
                enabled = button;
            if (!button->isEnabled() && !disabled)
                disabled = button;
        }
    ASSERT_NE(enabled, nullptr) << "no enabled button shows words";
    ASSERT_NE(disabled, nullptr) << "no disabled button shows words";
    const QRgb on = WordColour(enabled, skin.colour);
    const QRgb off = WordColour(disabled, skin.colour);
    // Against the dark skin (53) the words need a brightness of at least 163; against the light
    // one (213), at most 103.
    EXPECT_GE(std::abs(Luma(on) - Luma(skin.colour)), 110)
        << enabled->text().toStdString() << ": words " << QColor(on).name().toStdString() << " on "
        << QColor(skin.colour).name().toStdString() << "; screen "
        << tometest::saveScreenOfTest("words").toStdString();
    // A lower bar than for enabled words: faded, yet still visible.
    EXPECT_GE(std::abs(Luma(off) - Luma(skin.colour)), 35)
        << disabled->text().toStdString() << ": disabled words " << QColor(off).name().toStdString() << " on "
        << QColor(skin.colour).name().toStdString();
    EXPECT_GE(std::abs(Luma(on) - Luma(off)), 40)
        << "enabled " << QColor(on).name().toStdString() << " and disabled " << QColor(off).name().toStdString()
        << " words look alike (" << disabled->text().toStdString() << " on "
        << disabled->parentWidget()->objectName().toStdString() << ")";

    // The ruler shows the picture too.
    auto* ruler = form->findChild<TKoRuler*>("Ruler");
    ASSERT_NE(ruler, nullptr);
    // A hidden ruler is passed over without failing.
    if (ruler->isVisible()) {
        const QImage shown = ruler->grab().toImage();
        int skinned = 0, all = 0;
        for (int y = 0; y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 3, ++all)
                skinned += Near(shown.pixel(x, y), skin.colour) ? 1 : 0;
        // Half is enough here, since the samples also take in whatever the ruler draws over the
        // picture.
        EXPECT_GE(skinned * 2, all) << "the ruler shows the skin at " << skinned << " of " << all << " points";
    }
}

// One dark and one light skin, so the words must turn light on one and dark on the other.
INSTANTIATE_TEST_SUITE_P(PngAndBmp, SkinTest,
                         ::testing::Values(Skin{"oscura.png", "PNG", qRgb(20, 60, 110)},
                                           Skin{"clara.bmp", "BMP", qRgb(235, 215, 150)}),
                         [](const ::testing::TestParamInfo<Skin>& info) {
                             return std::string(info.param.format);
                         });

} // namespace skinTest
