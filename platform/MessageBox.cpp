/*
 * Shows a modal message box through QMessageBox and turns the pressed button back into a msgresult
 * code. The request passes through a fixed series of checks before a box is built: calling thread,
 * queued answer, presence of a QApplication, unattended process. One process-wide AnswererState
 * links the boxes to MessageBoxAnswerer: the answerer fills the queue, showMessageBox takes from
 * its front and appends what was shown. Answers must therefore be queued before the call that
 * asks.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <deque>

namespace platform {

namespace {

// Outlives the answerer objects, which hold no data of their own; resetting it to a fresh value
// both empties it and switches recording off.
struct AnswererState {
    bool active = false;
    std::deque<int> queue;
    std::vector<ShownMessageBox> shown;
};

AnswererState& answerer()
{
    static AnswererState state;
    return state;
}

// A code without a counterpart gives NoButton, which showMessageBox takes as a sign to leave that
// button out.
QMessageBox::StandardButton standardButtonOf(int code)
{
    switch (code) {
    case msgresult::Ok: return QMessageBox::Ok;
    case msgresult::Cancel: return QMessageBox::Cancel;
    case msgresult::Yes: return QMessageBox::Yes;
    case msgresult::No: return QMessageBox::No;
    // YesToAll serves as the carrier for All; showMessageBox replaces its label, and codeOf maps
    // it back to All.
    case msgresult::All: return QMessageBox::YesToAll;
    default: return QMessageBox::NoButton;
    }
}

int codeOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return msgresult::Ok;
    case QMessageBox::Cancel: return msgresult::Cancel;
    case QMessageBox::Yes: return msgresult::Yes;
    case QMessageBox::No: return msgresult::No;
    case QMessageBox::YesToAll: return msgresult::All;
    default: return msgresult::None;
    }
}

QMessageBox::Icon qtIconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

MessageIcon iconOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information: return MessageIcon::Information;
    case QMessageBox::Warning: return MessageIcon::Warning;
    case QMessageBox::Critical: return MessageIcon::Error;
    case QMessageBox::Question: return MessageIcon::Question;
    default: return MessageIcon::None;
    }
}

// The system box breaks lines at CR as well as at LF.
QString boxText(const std::string& text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // CR LF must go first: replacing single CRs before it would turn "a\r\nb" into two line breaks
    // instead of one.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The outer loop runs over the preferences, so their rank decides and not the order of the
// buttons: {Yes, No, Cancel} gives Cancel, {Yes, No} gives No. With none of the three present, as
// in {Yes, All}, the first button counts.
int escapeCodeOf(const std::vector<int>& buttons)
{
    for (int wanted : {msgresult::Cancel, msgresult::No, msgresult::Ok})
        for (int code : buttons)
            if (code == wanted)
                return code;
    return buttons.empty() ? msgresult::Ok : buttons.front();
}

// qFatal ends the process, so callers need no path for a return; the box's text goes into the
// message to show which question was left open.
[[noreturn]] void failUnattended(const char* why, const MessageBoxRequest& request)
{
    qFatal("%s: message box \"%s\": %s", why, request.title.c_str(), request.text.c_str());
}

// With TOME_MSGBOX_ECHO set to anything but "0", every box shown on a
// screen also writes its title and text to the standard error as it opens
// ("MessageBox <title>: <text>"): a test that drives the program from
// another process, as a user does, reads there what the user is told.
bool messageBoxesEchoed()
{
    const QByteArray flag = qgetenv("TOME_MSGBOX_ECHO");
    return !flag.isEmpty() && flag != "0";
}

} // namespace

bool messageBoxesUnattended()
{
    // A value of "0" or an empty one does not declare the process attended; the decision then
    // falls to the platform name.
    const QByteArray flag = qgetenv("TOME_MSGBOX_FAIL_UNANSWERED");
    if (!flag.isEmpty() && flag != "0")
        return true;
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

int showMessageBox(const MessageBoxRequest& request)
{
    std::vector<int> buttons = request.buttons;
    if (buttons.empty())
        buttons.push_back(msgresult::Ok);

    QCoreApplication* app = QCoreApplication::instance();
    // This comes before the answerer's state is touched, so a call from another thread neither
    // uses up a queued answer nor leaves a record.
    if (app && QThread::currentThread() != app->thread()) {
        // Boxes live on the GUI thread only.
        std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
        return msgresult::None;
    }

    AnswererState& state = answerer();
    int queued = msgresult::None;
    // The answer is taken off the queue before it is known whether a box can be built, so a
    // process without windows consumes answers in the same order as one with them.
    if (state.active && !state.queue.empty()) {
        queued = state.queue.front();
        state.queue.pop_front();
        if (std::find(buttons.begin(), buttons.end(), queued) == buttons.end())
            failUnattended("Queued answer is not a button of the box", request);
    }

    if (!qobject_cast<QApplication*>(app)) {
        // No windows in this process: the text goes to the standard error.
        std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
        // Nothing was built to read back here, so the record holds the request's own title and
        // text, with line breaks unconverted.
        if (state.active)
            state.shown.push_back({request.title, request.text, request.icon, buttons, queued});
        return queued;
    }

    // A queued answer lets the box through even on the offscreen platform. The test stands before
    // exec, which would otherwise wait there with no one to end it.
    if (queued == msgresult::None && messageBoxesUnattended())
        failUnattended("Unanswered", request);

    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    // Qt would otherwise guess the format from the text and could render something that looks like
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromUtf8(request.title.data(), static_cast<qsizetype>(request.title.size())));
    box.setText(boxText(request.text));
    box.setIcon(qtIconOf(request.icon));
    QPushButton* first = nullptr;
    for (int code : buttons) {
        const QMessageBox::StandardButton which = standardButtonOf(code);
        if (which == QMessageBox::NoButton)
            continue;
        QPushButton* b = box.addButton(which);
        if (code == msgresult::All)
            b->setText(QStringLiteral("&All"));
        // Starts with the first button built and gives way to the requested default: for {Yes, No,
        // Cancel} with No as default it is Yes, then No, and Cancel leaves it alone. A default
        // that is not among the buttons leaves the first one in place.
        if (!first || code == request.defaultButton)
            first = b;
    }
    if (first)
        box.setDefaultButton(first);
    // Set explicitly so that Escape and the window's close button agree with the fallback result
    // computed after exec.
    if (QAbstractButton* esc = box.button(standardButtonOf(escapeCodeOf(buttons))))
        box.setEscapeButton(esc);

    if (messageBoxesEchoed()) {
        // Another process (a test driving this program as a user does)
        // reads what the box says while it stands.
        std::fprintf(stderr, "MessageBox %s: %s\n", request.title.c_str(), request.text.c_str());
        std::fflush(stderr);
    }

    if (queued != msgresult::None) {
        QAbstractButton* target = box.button(standardButtonOf(queued));
        // The click has to wait for the event loop that exec starts; a zero timer fires once that
        // loop runs. With the box as context, the call is dropped if the box is gone first.
        QTimer::singleShot(0, &box, [target] { target->click(); });
    }
    box.exec();

    // Stands when the box reports no clicked button.
    int result = escapeCodeOf(buttons);
    if (QAbstractButton* clicked = box.clickedButton())
        result = codeOf(box.standardButton(clicked));

    // Read back from the widgets, so the record shows converted line breaks and leaves out codes
    // for which no button was built.
    if (state.active) {
        ShownMessageBox seen;
        seen.title = box.windowTitle().toStdString();
        seen.text = box.text().toStdString();
        seen.icon = iconOf(box.icon());
        for (int code : buttons)
            if (box.button(standardButtonOf(code)))
                seen.buttons.push_back(code);
        seen.result = result;
        state.shown.push_back(std::move(seen));
    }
    return result;
}

MessageBoxAnswerer::MessageBoxAnswerer()
{
    // Starting from a fresh state drops whatever an earlier answerer left. Since the state is
    // shared, a second answerer alive at the same time would wipe the first one's queue, and the
    // end of either stops recording for both.
    AnswererState& state = answerer();
    state = AnswererState{};
    state.active = true;
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    answerer() = AnswererState{};
}

void MessageBoxAnswerer::answerNext(int code)
{
    // The code is not compared with any button here; that happens when a box takes it from the
    // queue.
    answerer().queue.push_back(code);
}

void MessageBoxAnswerer::answerNext(std::initializer_list<int> codes)
{
    for (int code : codes)
        answerNext(code);
}

int MessageBoxAnswerer::pendingAnswers() const
{
    // Zero at the end of a test tells that each queued answer was used up by a box.
    return static_cast<int>(answerer().queue.size());
}

const std::vector<ShownMessageBox>& MessageBoxAnswerer::shown() const
{
    // Refers to the live record: later boxes extend it, and clearShown or a new answerer empties
    // it. Copy entries that must outlast that.
    return answerer().shown;
}

void MessageBoxAnswerer::clearShown()
{
    answerer().shown.clear();
}

} // namespace platform
