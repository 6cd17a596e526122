// The reading window on a real X display: the book named on the command
// line is shown in an active window of a usable size.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace readerOnXcbTest {

class ReaderOnXcbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("readeronxcb");
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(ReaderOnXcbTest, TheBookOfTheCommandLineIsShownInAnActiveWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString book = dir + "/libro.nxh";
    readertest::WriteBook(book);
    platform::setProgramKind(platform::ProgramKind::Reading);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({book.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    EXPECT_NE(readertest::ShownText(*form).find("uno"), std::string::npos);
    EXPECT_GE(form->width(), 300);
    EXPECT_GE(form->height(), 200);
}

} // namespace readerOnXcbTest
