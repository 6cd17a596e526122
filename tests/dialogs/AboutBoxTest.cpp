// The about box: the splash and the about looks, the reading build, the
// credits scroll (its steps, its end, a close in the middle), the maker's
// site through the link policy and the key combination.
#include "dialogs/u3abouts.h"
#include "dialogs/uRegisterAbout.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uLinkPolicy.h"
#include "platform/ProgramKind.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aboutBoxTest {

namespace {

// Takes the place of the launcher behind the link policy: it notes the address, reports success
// and opens nothing. The answered callback is not called.
class AboutLauncher : public TLinkLauncher {
public:
    bool OpenDocument(const std::string& pathOrUrl, const std::function<void(int)>& /*answered*/ = {}) override
    {
        calls.push_back(pathOrUrl);
        return true;
    }
    std::vector<std::string> calls;
};

void PressOn(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5)); }

} // namespace

TEST(AboutBox, TheSplashShowsItsPictureAndClosesOnAClickOfTheProgramsPicture)
{
    TFabout splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_FALSE(splash.ShowOk());
    EXPECT_TRUE(splash.ImageVorta->isVisible());
    // Either the picture or the frame shows, not both; which of the two is left open here.
    EXPECT_NE(splash.Image2->isVisible(), splash.Shape1->isVisible());
    EXPECT_FALSE(splash.ImageRd->isVisible()) << "the authoring build";
    // The main window's first showing: the frame instead of the picture.
    splash.ShowFrameInsteadOfPicture();
    EXPECT_FALSE(splash.Image2->isVisible());
    EXPECT_FALSE(splash.ImageSS->isVisible());
    EXPECT_TRUE(splash.Shape1->isVisible());

    TFabout plain;
    plain.show();
    // The click closes the box in the picture state, so this part runs when the frame is not up.
    if (!plain.Shape1->isVisible()) {
        // In the splash state the picture closes the box, no scroll.
        PressOn(plain.ImageVorta);
        EXPECT_FALSE(plain.isVisible());
        EXPECT_FALSE(plain.Scrolling());
    }
}

TEST(AboutBox, TheCreditsMoveUpTwoPixelsAStepAndEndGivingThePictureBack)
{
    // Declared before the box so that it is destroyed after it; a parent destroyed first would
    // delete a box that lives on the stack.
    QWidget owner;
    TFabout about(&owner);
    about.SetShowOk(true);
    about.show();
    EXPECT_TRUE(about.Shape1->isVisible()) << "the about look";
    EXPECT_FALSE(about.Image2->isVisible());
    EXPECT_TRUE(about.BOk->isVisible());
    PressOn(about.ImageVorta);
    ASSERT_TRUE(about.Scrolling());
    EXPECT_EQ(about.Timer1->interval(), 18);
    EXPECT_FALSE(about.ImageVorta->isVisible());
    const int lines = static_cast<int>(about.Credits().size());
    // A line is 12 pixels high and moves 2 pixels a step, so each takes 6 steps: 10 lines would
    // give 60.
    EXPECT_EQ(about.TotalSteps(), lines * 6);

    // Two steps in one 12-pixel line: the second picture is the first moved
    // up by two pixels.
    about.Timer1->stop();
    about.Timer1Timer();
    ASSERT_NE(about.ScrollPicture(), nullptr);
    const QImage first = about.ScrollPicture()->toImage();
    about.Timer1Timer();
    const QImage second = about.ScrollPicture()->toImage();
    ASSERT_EQ(first.size(), about.Image4->size());
    int inked = 0;
    // The lowest 12 rows are left out, since a new line may enter there. With a height of 100, y
    // runs from 0 to 85 and reads the first picture down to row 87.
    for (int y = 0; y + 2 < first.height() - 12; ++y)
        for (int x = 0; x < first.width(); ++x) {
            ASSERT_EQ(second.pixel(x, y), first.pixel(x, y + 2)) << x << "," << y;
            // Counts pixels that are not white, because two blank pictures would also pass the
            // comparison above.
            inked += first.pixel(x, y + 2) != QColor(Qt::white).rgb();
        }
    EXPECT_GT(inked, 0) << "the credits are drawn";

    // The scroll runs lines × 6 + 1 steps, then stops and gives the
    // picture back.
    while (about.ScrollStep() < about.TotalSteps() + 1)
        about.Timer1Timer();
    EXPECT_FALSE(about.ImageVorta->isVisible());
    // At step TotalSteps() + 1 the picture is still hidden; it takes this further call to end the
    // scroll.
    about.Timer1Timer();
    EXPECT_FALSE(about.Scrolling());
    EXPECT_TRUE(about.ImageVorta->isVisible());
    EXPECT_EQ(about.ScrollPicture(), nullptr);
}

TEST(AboutBox, ClosingDuringTheScrollStopsIt)
{
    QWidget owner;
    TFabout about(&owner);
    about.show();
    PressOn(about.ImageVorta);
    // One step is taken first, so that the scroll is under way when the box closes.
    about.Timer1Timer();
    ASSERT_TRUE(about.Scrolling());
    about.close();
    EXPECT_FALSE(about.Scrolling());
    EXPECT_EQ(about.ScrollPicture(), nullptr);
    // A step that was already due draws nothing.
    about.Timer1Timer();
    EXPECT_EQ(about.ScrollPicture(), nullptr);
}

TEST(AboutBox, TheMakersSiteGoesThroughTheLinkPolicyAndCtrlVTwiceShowsThePicture)
{
    AboutLauncher launcher;
    // The launcher is set for the whole program and lives on this stack, so it must be taken out
    // again before the test ends.
    SetLinkLauncher(&launcher);
    QWidget owner;
    TFabout about(&owner);
    about.show();
    PressOn(about.ImageBM);
    PressOn(about.LabelBMcom);
    EXPECT_EQ(launcher.calls, (std::vector<std::string>(2, TFabout::MakerWebSite())));
    EXPECT_EQ(TFabout::MakerWebSite().rfind("https://", 0), 0u);
    SetLinkLauncher(nullptr);

    // The first press shows nothing yet; the second shows the picture, and letting go hides it.
    QTest::keyPress(&about, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(about.ImageKo->isVisible());
    QTest::keyPress(&about, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(about.ImageKo->isVisible());
    QTest::keyRelease(&about, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(about.ImageKo->isVisible());
}

TEST(AboutBox, TheReadingBuildShowsItsLogoAndIsRegistered)
{
    // The kind is program-wide, so it is set before the box is made and put back after the inner
    // block has destroyed it.
    platform::setProgramKind(platform::ProgramKind::Reading);
    {
        TFabout about;
        about.show();
        EXPECT_TRUE(about.ImageRd->isVisible());
        EXPECT_FALSE(about.Image1->isVisible());
    }
    platform::setProgramKind(platform::ProgramKind::Authoring);

    RegisterAboutBox();
    QWidget owner;
    std::unique_ptr<QDialog> box = DialogFactories::Create("TFabout", &owner, nullptr);
    ASSERT_NE(box, nullptr);
    box->setProperty("ShowOk", true);
    box->setProperty("OkCaption", QStringLiteral("Cerrar"));
    auto* about = qobject_cast<TFabout*>(box.get());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->BOk->text(), QStringLiteral("Cerrar"));
    // exec() blocks until the box closes, so the click is queued first and runs inside its event
    // loop.
    QTimer::singleShot(0, [about] { about->BOk->click(); });
    EXPECT_EQ(box->exec(), QDialog::Accepted);
    DialogFactories::Unregister("TFabout");
}

} // namespace aboutBoxTest
