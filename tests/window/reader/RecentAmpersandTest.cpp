// A recent file whose name holds "&": its item in the File menu shows the
// name as it is and makes no key letter.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QAction>
#include <QKeySequence>

#include <gtest/gtest.h>

namespace recentAmpersandTest {

// Stores one recent file, builds the window and compares the menu item's text with the stored
// name.
TEST(RecentAmpersandTest, TheItemShowsTheNameAsItIs)
{
    RegisterPageViewServices();
    platform::setProgramKind(platform::ProgramKind::Reading);
    readertest::ClearReaderSettings();
    const QString dir = tometest::newScratchSubdir("recentamp");
    const std::string file = (dir + "/notas & ideas.nxh").toStdString();
    // Written after the settings are cleared and before the window is made, so that the window
    // finds it.
    WriteSetting("RecentFile", "0", file);
    std::unique_ptr<TMainForm> form = readertest::MakeWindow({});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    QAction* item = nullptr;
    for (QAction* a : form->findChildren<QAction*>(QStringLiteral("RecentFile")))
        item = a;
    ASSERT_NE(item, nullptr) << "no recent file item";
    // A doubled "&" stands for a plain one in Qt's item texts: "notas && ideas" folds back to
    // "notas & ideas".
    EXPECT_EQ(item->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(), file);
    // The comparison above would also pass with a single "&", which Qt takes as a key letter's
    // mark; this check tells them apart.
    EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty()) << item->text().toStdString();
    form.reset();
    platform::setProgramKind(platform::ProgramKind::Authoring);
}

} // namespace recentAmpersandTest
