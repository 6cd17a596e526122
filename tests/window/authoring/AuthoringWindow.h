#pragma once
// The authoring program's main window as the program makes it: every
// service and dialog that its entry registers, a private settings store,
// and the window shown and activated on the test's own X display.
#include "AuthoringFixture.h"
#include "WindowTest.h"

#include "dialogs/u3Err.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/uRegisterAbout.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "dialogs/uRegisterDialogs.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uRegisterFloatDialog.h"
#include "dialogs/uRegisterFormatDialogs.h"
#include "dialogs/uRegisterListDialogs.h"
#include "dialogs/uRegisterPageDialogs.h"
#include "dialogs/uRegisterPictureDialogs.h"
#include "dialogs/uRegisterSlideDialogs.h"
#include "dialogs/uRegisterWindowDialogs.h"
#include "tools/uKoMailThread.h"
#include "tools/uKoWebThread.h"
#include "dialogs/uRegisterTools.h"

namespace authwin {

// What the program's entry registers before its main window exists.
inline void RegisterAsTheProgramDoes()
{
    RegisterPageViewServices();
    RegisterWebSender();
    RegisterMailSender();
    RegisterConvertServices();
    RegisterToolDialogs();
    RegisterErrDialog();
    RegisterLinkDialogs();
    RegisterAboutBox();
    RegisterPageDialogs();
    RegisterListDialogs();
    RegisterPictureDialogs();
    RegisterBookOptionDialogs();
    RegisterFormatDialogs();
    RegisterFileDialogs();
    RegisterFloatDialog();
    RegisterSlideDialogs();
    RegisterWindowDialogs();
}

// A test with the main window open on a book, on the xcb platform.
class AuthoringWindowTest : public ::testing::Test, public authtest::TBookWindow {
protected:
    explicit AuthoringWindowTest(const char* name = "window") : env(name) { RegisterAsTheProgramDoes(); }
    ~AuthoringWindowTest() override { form.reset(); }

    // Opens the window on the book as the program's start does and waits
    // until the window system shows it active.
    void OpenWindowOn(const std::string& bookFile)
    {
        StartWindow(bookFile);
        Reopen();
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window was not shown active";
    }

    authtest::AuthoringEnv env;
};

} // namespace authwin
