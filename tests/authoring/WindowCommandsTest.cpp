// The Options menu's window list, toolbar and e-mail entries open their
// dialogs from the factory table, and only once those are registered.
#include "AuthoringFixture.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"

#include <QAction>

#include <gtest/gtest.h>

namespace windowCommandsTest {

using namespace authtest;

// Takes three menu entries through the same cycle on one window: disabled without a dialog,
// enabled after registration and refresh, then opened once with the save reminder back afterwards.
class WindowCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    WindowCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    AuthoringEnv env;
    TFakeDialogs fakes;
};

TEST_F(WindowCommandsTest, EachEntryOpensItsDialogOnceRegistered)
{
    StartWindow(WriteBook(env.dir + "/ventanas.nxh", {"uno"}));
    Reopen();
    const std::vector<std::pair<const char*, const char*>> entries = {
        {"Finestre1", "TFFinestre"}, {"Toolbars1", "TFtoolbar"}, {"Emailoptions1", "TFemail"}};
    for (const auto& [item, dialog] : entries) {
        // Earlier fakes stay registered, but this entry's own dialog is not there yet, so the item
        // must still be disabled.
        form->RefreshDialogItems(true);
        EXPECT_FALSE(form->Item(item)->isEnabled()) << item << " without its dialog";
        fakes.Add(dialog);
        form->RefreshDialogItems(true);
        EXPECT_TRUE(form->Item(item)->isEnabled()) << item;
        form->Item(item)->trigger();
        // Counted by dialog name, so the dialogs shown in earlier passes need no clearing.
        EXPECT_EQ(CountShown(dialog), 1) << item;
        EXPECT_TRUE(form->IsSaveReminderAllowed()) << "the reminder is back after " << item;
    }
}

} // namespace windowCommandsTest
