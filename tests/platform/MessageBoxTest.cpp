/*
 * Drives the message box function through a scoped answerer, which holds a queue of button codes
 * and a record of the boxes shown. A test queues its answers first, because the call returns only
 * once its box is answered; each box then takes the front code, returns it and leaves its title,
 * text, icon, buttons and result in the record. The remaining tests cover what surrounds that
 * path: the queue's lifetime, calls from another thread, and boxes that have no usable answer.
 */
#include "platform/MessageBox.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace messageBoxTest {

using platform::MessageBoxAnswerer;
using platform::MessageBoxRequest;
using platform::MessageIcon;
namespace mr = platform::msgresult;

TEST(MessageBox, QueuedAnswerClosesTheRealBoxAndIsRecorded)
{
    MessageBoxAnswerer answerer;
    answerer.answerNext(mr::No);
    const int result = platform::showMessageBox(
        {"Tomescribe", "¿Seguir?", MessageIcon::Question, {mr::Yes, mr::No}});
    EXPECT_EQ(result, mr::No);
    EXPECT_EQ(answerer.pendingAnswers(), 0);
    // An assertion that stops the test, since the next line indexes the first record.
    ASSERT_EQ(answerer.shown().size(), 1u);
    const platform::ShownMessageBox& box = answerer.shown()[0];
    EXPECT_EQ(box.title, "Tomescribe");
    EXPECT_EQ(box.text, "¿Seguir?");
    EXPECT_EQ(box.icon, MessageIcon::Question);
    EXPECT_EQ(box.buttons, (std::vector<int>{mr::Yes, mr::No}));
    EXPECT_EQ(box.result, mr::No);
}

TEST(MessageBox, EveryButtonOfEverySetGivesItsCode)
{
    const std::vector<std::vector<int>> sets = {
        {mr::Ok}, {mr::Yes, mr::No}, {mr::Yes, mr::No, mr::Cancel}, {mr::Yes, mr::No, mr::All}};
    MessageBoxAnswerer answerer;
    for (const auto& buttons : sets) {
        for (int code : buttons) {
            answerer.answerNext(code);
            EXPECT_EQ(platform::showMessageBox({"t", "x", MessageIcon::Information, buttons}), code);
            EXPECT_EQ(answerer.shown().back().buttons, buttons);
        }
    }
    // One box for each button of each set: 1 + 2 + 3 + 3 = 9.
    EXPECT_EQ(answerer.shown().size(), 9u);
}

TEST(MessageBox, SeveralQueuedAnswersServeBoxesInOrder)
{
    MessageBoxAnswerer answerer;
    answerer.answerNext({mr::Yes, mr::Cancel, mr::Ok});
    const MessageBoxRequest ask{"q", "a", MessageIcon::Question, {mr::Yes, mr::No, mr::Cancel}};
    EXPECT_EQ(platform::showMessageBox(ask), mr::Yes);
    EXPECT_EQ(platform::showMessageBox(ask), mr::Cancel);
    EXPECT_EQ(platform::showMessageBox({"i", "b", MessageIcon::Error, {mr::Ok}}), mr::Ok);
    EXPECT_EQ(answerer.shown().back().icon, MessageIcon::Error);
}

TEST(MessageBox, TextIsShownAsPlainTextWithCarriageReturnsAsLineBreaks)
{
    MessageBoxAnswerer answerer;
    answerer.answerNext({mr::Ok, mr::Ok});
    platform::showMessageBox({"t", "<b>no markup</b> &amp;", MessageIcon::Warning, {mr::Ok}});
    platform::showMessageBox({"t", "one\r\ntwo\rthree\nfour", MessageIcon::Warning, {mr::Ok}});
    ASSERT_EQ(answerer.shown().size(), 2u);
    EXPECT_EQ(answerer.shown()[0].text, "<b>no markup</b> &amp;");
    // CR LF counts as one break, not two, and a lone CR is a break as well, so the four words end
    // up on four lines.
    EXPECT_EQ(answerer.shown()[1].text, "one\ntwo\nthree\nfour");
}

TEST(MessageBox, AnswererForgetsItsQueueWhenItEnds)
{
    {
        MessageBoxAnswerer answerer;
        answerer.answerNext(mr::Yes);
    }
    // A second answerer must start empty: the Yes left unused above would otherwise answer some
    // later test's box.
    MessageBoxAnswerer next;
    EXPECT_EQ(next.pendingAnswers(), 0);
    EXPECT_TRUE(next.shown().empty());
}

TEST(MessageBox, BoxesAskedForOffTheGuiThreadShowNothingAndGiveNone)
{
    MessageBoxAnswerer answerer;
    answerer.answerNext(mr::Ok);
    int result = -1;
    std::unique_ptr<QThread> worker(QThread::create(
        [&result] { result = platform::showMessageBox({"Error!", "from a worker", MessageIcon::Error, {mr::Ok}}); }));
    worker->start();
    // Waiting for the thread to end comes before reading `result`, which the worker writes through
    // a reference to this frame.
    worker->wait();
    EXPECT_EQ(result, mr::None);
    EXPECT_EQ(answerer.pendingAnswers(), 1); // left for a box of the GUI thread
    EXPECT_TRUE(answerer.shown().empty());
}

TEST(MessageBoxDeathTest, UnansweredBoxInATestProcessAbortsInsteadOfWaiting)
{
    // This style runs the test program anew for each death check instead of only forking, which
    // matters where other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_TRUE(platform::messageBoxesUnattended());
    EXPECT_DEATH(platform::showMessageBox({"Error!", "nobody answers", MessageIcon::Error, {mr::Ok}}),
                 "Unanswered.*nobody answers");
    // The answerer is made inside the statement because that runs in the child process. Cancel is
    // queued for a box offering only Yes and No, so the child must die with a message naming the
    // box's text, which the pattern looks for on its stderr.
    EXPECT_DEATH(
        {
            MessageBoxAnswerer answerer;
            answerer.answerNext(mr::Cancel);
            platform::showMessageBox({"q", "no cancel here", MessageIcon::Question, {mr::Yes, mr::No}});
        },
        "not a button.*no cancel here");
}

} // namespace messageBoxTest
