#pragma once
// The reading window under a real window manager, started on a book as its
// user starts it and driven with real keys and pointer moves (xdotool).
#include "WindowManager.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMainForm;

namespace readerwindow {

class ReaderWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    // Skips without a window manager or xdotool; clears what the program
    // keeps between runs and makes this the reading program.
    void SetUp() override;
    // Closes the window, then gives the program kind back.
    void TearDown() override;

    // Opens `form` with these arguments (the book first), shows it active
    // and waits until its page steadily has the keyboard. Fails the test
    // with where the keyboard is when it does not.
    void Start(const std::vector<std::string>& args);

    // The condition holds over ten rounds of events in a row.
    static bool Steadily(const std::function<bool()>& condition);
    // The widget that has the keyboard, as "class:name".
    static QString Focused();

    tometest::WindowManager* wm = nullptr;
    std::unique_ptr<TMainForm> form;
};

} // namespace readerwindow
