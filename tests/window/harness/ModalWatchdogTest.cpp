// The window tests' own harness: a modal window that nobody answers, or
// that its answer leaves open, fails the test in seconds naming the window
// and is closed, so the test never hangs; answers find windows that opened
// before them, windows the window system shows late, and windows that
// other answers' clicks open.
#include "WindowTest.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace modalWatchdogTest {

using tometest::ModalAnswer;

// The failures recorded while it lives (the watchdog's, and any assertion
// made meanwhile), kept from the running test: assert after it is gone.
class TCaughtFailures {
public:
    TCaughtFailures()
        : reporter_(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results_)
    {
    }
    int Count() const { return results_.size(); }
    std::string Message(int i) const { return results_.GetTestPartResult(i).message(); }

private:
    ::testing::TestPartResultArray results_;
    ::testing::ScopedFakeTestPartResultReporter reporter_;
};

// The picture a failure message names ("screen saved to <path>;").
QString ScreenNamedIn(const std::string& message)
{
    const std::string key = "screen saved to ";
    const size_t at = message.find(key);
    if (at == std::string::npos)
        return {};
    const size_t end = message.find(';', at);
    return QString::fromStdString(message.substr(at + key.size(), end - at - key.size()));
}

class ModalWatchdogTest : public ::testing::Test {
protected:
    // Short enough for a test, long enough for a window to show.
    tometest::ScopedModalMargin margin{2000};
};

TEST_F(ModalWatchdogTest, AModalDialogNobodyAnswersFailsTheTestNamingItAndIsClosed)
{
    int result = -1;
    int count = 0;
    std::string message;
    {
        TCaughtFailures caught;
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Nadie contesta aquí"));
        dialog.resize(300, 120);
        result = dialog.exec(); // returns only because the watchdog closes it
        count = caught.Count();
        if (count > 0)
            message = caught.Message(0);
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_NE(message.find("QDialog \"Nadie contesta aquí\""), std::string::npos) << message;
    EXPECT_NE(message.find("no pending ModalAnswer takes it"), std::string::npos) << message;
    const QString screen = ScreenNamedIn(message);
    ASSERT_FALSE(screen.isEmpty()) << message;
    EXPECT_TRUE(screen.contains(QStringLiteral("ModalWatchdogTest.AModalDialogNobodyAnswers"))) << screen.toStdString();
    EXPECT_TRUE(QFile::exists(screen)) << screen.toStdString();
    QFile::remove(screen);
}

TEST_F(ModalWatchdogTest, AMessageBoxLeftOpenByItsAnswerFailsTheTestWithItsText)
{
    int count = 0;
    bool answered = false;
    std::string message;
    {
        TCaughtFailures caught;
        // An answer that clicks nothing.
        ModalAnswer idle(tometest::modalOf<QMessageBox>(), [](QWidget*) {});
        QMessageBox box(QMessageBox::Question, QStringLiteral("Pregunta"), QStringLiteral("¿Guardar los cambios?"),
                        QMessageBox::Yes | QMessageBox::No);
        box.exec();
        answered = idle.answered();
        count = caught.Count();
        if (count > 0)
            message = caught.Message(0);
    }
    EXPECT_TRUE(answered);
    ASSERT_EQ(count, 1);
    EXPECT_NE(message.find("QMessageBox \"Pregunta\" saying \"¿Guardar los cambios?\""), std::string::npos)
        << message;
    EXPECT_NE(message.find("did not close it"), std::string::npos) << message;
    QFile::remove(ScreenNamedIn(message));
}

TEST_F(ModalWatchdogTest, AModalWindowOpenBeforeItsAnswerIsMadeIsAnswered)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Ya abierta"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    int failures = 0;
    bool closed = false;
    QString title;
    {
        TCaughtFailures caught;
        ModalAnswer ok(tometest::modalOf<QDialog>(), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        closed = tometest::waitUntil([&] { return ok.answered() && !dialog.isVisible(); });
        title = ok.title();
        failures = caught.Count();
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(title, QStringLiteral("Ya abierta"));
    EXPECT_EQ(failures, 0);
}

TEST_F(ModalWatchdogTest, AnswersNestWhenAClickOpensAnotherModalWindow)
{
    QDialog outer;
    outer.setWindowTitle(QStringLiteral("Exterior"));
    auto* layout = new QVBoxLayout(&outer);
    auto* button = new QPushButton(QStringLiteral("Seguir"), &outer);
    layout->addWidget(button);
    int inner = -1;
    QObject::connect(button, &QPushButton::clicked, &outer, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Interior"), QStringLiteral("dentro"),
                        QMessageBox::Ok);
        inner = box.exec();
        outer.accept();
    });
    int result = -1;
    bool firstAnswered = false;
    bool secondAnswered = false;
    std::string failure;
    {
        TCaughtFailures caught;
        ModalAnswer first(tometest::modalOf<QDialog>(), [](QWidget* w) {
            if (!qobject_cast<QMessageBox*>(w))
                tometest::clickButton(w, QStringLiteral("Seguir"));
        });
        ModalAnswer second(tometest::messageBoxSaying(QStringLiteral("dentro")),
                           [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
        result = outer.exec();
        firstAnswered = first.answered();
        secondAnswered = second.answered();
        if (caught.Count() > 0)
            failure = caught.Message(0);
    }
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(firstAnswered);
    EXPECT_TRUE(secondAnswered);
    EXPECT_EQ(inner, QMessageBox::Ok);
    EXPECT_EQ(failure, "");
}

// A window that the window system shows late (here taken off the screen
// by another program, as on a loaded display) is answered all the same.
TEST_F(ModalWatchdogTest, AWindowTheWindowSystemDoesNotShowIsAnsweredAllTheSame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    // The answer waits a few seconds for the window to show first.
    tometest::ScopedModalMargin longer(15000);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Sin mostrar"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), QString::number(dialog.winId())});
    ASSERT_TRUE(tometest::waitUntil([&] { return !dialog.windowHandle()->isExposed(); }))
        << "the window system still shows the window";
    ASSERT_TRUE(dialog.isVisible());
    bool exposedWhenAnswered = true;
    bool closed = false;
    std::string failure;
    {
        TCaughtFailures caught;
        ModalAnswer ok(tometest::modalOf<QDialog>(), [&](QWidget* w) {
            exposedWhenAnswered = w->windowHandle() && w->windowHandle()->isExposed();
            static_cast<QDialog*>(w)->accept();
        });
        closed = tometest::waitUntil([&] { return ok.answered() && !dialog.isVisible(); });
        if (caught.Count() > 0)
            failure = caught.Message(0);
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(exposedWhenAnswered);
    EXPECT_EQ(failure, "");
}

} // namespace modalWatchdogTest
