#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// The system message box: a modal box without owner window that shows a
// text unchanged (plain text, never markup) under a title, with an icon and
// a row of buttons. The result is the code of the pressed button, with the
// system's numbering.
enum class MessageIcon { None, Information, Warning, Error, Question };

namespace msgresult {
constexpr int None = 0; // no box could be shown
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int All = 8;
} // namespace msgresult

struct MessageBoxRequest {
    std::string title;               // UTF-8
    std::string text;                // UTF-8; CR, LF and CR LF break the line
    MessageIcon icon = MessageIcon::None;
    std::vector<int> buttons;        // msgresult codes, in the order shown
    int defaultButton = msgresult::None; // the button Return presses; None: the first
};

// Shows the box and waits for the answer. Returns the pressed button's code;
// closing the box gives its escape button (Cancel, else No, else OK).
// Without a GUI application, or when called off the GUI thread, the text
// goes to the standard error and the result is msgresult::None.
int showMessageBox(const MessageBoxRequest& request);

// What a box really showed, read back from the built box.
struct ShownMessageBox {
    std::string title;
    std::string text;
    MessageIcon icon = MessageIcon::None;
    std::vector<int> buttons;
    int result = msgresult::None;
};

// Test seam: answers the next boxes without a person. While an answerer
// exists, every box is recorded; a box finds its answer in the queue, is
// built and shown as usual, and is closed at once by pressing the queued
// button, so the code that asks runs unchanged.
//
// A box with no queued answer in an unattended process (the offscreen or
// minimal platform, or TOME_MSGBOX_FAIL_UNANSWERED set to anything but "0")
// would wait for ever; it aborts the process with the box's text instead.
// So does a queued answer that is not one of the box's buttons.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();   // starts with an empty queue and record
    ~MessageBoxAnswerer();  // forgets both
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    void answerNext(int code);               // queue one answer
    void answerNext(std::initializer_list<int> codes);
    int pendingAnswers() const;
    const std::vector<ShownMessageBox>& shown() const;
    void clearShown();
};

// True when no person is there to answer a box (see above).
bool messageBoxesUnattended();

} // namespace platform
