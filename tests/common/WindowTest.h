#pragma once
// What a window test does as a user would: open a menu by its captions
// and click an item, wait for a window, answer the modal dialog that a
// click opens. Every wait ends with a failure rather than hanging.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;

namespace tometest {

// Processes events until pred() holds or the limit passes; true when it held.
bool waitUntil(const std::function<bool()>& pred, int limitMs = 15000);

// Shows a top-level window and waits until the window system has mapped
// and activated it.
bool showAndActivate(QWidget* window);

// The menu-bar action reached by captions ("Insertar", "Tabla"), compared
// without '&' and without trailing dots or blanks; nullptr when missing.
QAction* findMenuAction(QWidget* window, const QStringList& captions);

// Opens the menus of the path with mouse clicks and clicks the last item,
// as a user does. Returns false when an item is missing or disabled. When
// the item opens a modal dialog, schedule its answer (ModalAnswer) first.
bool clickMenu(QWidget* window, const QStringList& captions);

// Answers the next modal window of the given kind that opens: calls
// answer(window) once from the event loop while the window is shown. The
// answer must close the window (accept, reject or a button click).
// A window already open when the answer is made is answered too; the
// answer waits for the window system to show the window, but not for
// ever: a window still not exposed a few seconds after it opened is
// answered all the same. An answer may open further modal windows that
// other answers take (answers nest). A window the answer leaves open is
// failed and closed by the watchdog below.
class ModalAnswer {
public:
    using Match = std::function<bool(QWidget*)>;
    ModalAnswer(Match match, std::function<void(QWidget*)> answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool answered() const;
    // The window as it was when answered: its class, title and size.
    QString className() const;
    QString title() const;
    QSize size() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A match for a modal window of class T (qobject_cast).
template <class T>
ModalAnswer::Match modalOf()
{
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}

// A match for a message box whose text contains the given words.
ModalAnswer::Match messageBoxSaying(const QString& words);

// Presses the button with that caption (without '&') in a window.
bool clickButton(QWidget* window, const QString& caption);

// Opens the combo box's list with a click and clicks the entry of the row,
// as a hand does: the pointer is moved onto the entry and the click made
// once the list shows the entry under the pointer (the pointer's move
// reaches the program later, as an event of the window system, and the
// list takes no click in its first moments without a move). The entry must
// not be the box's current one. True once the list has closed on it.
bool chooseFromComboList(QComboBox* combo, int row);

// Moves the X pointer to the screen's far corner, where no window lies, and
// waits until no window of the program has the pointer inside any more
// (the leave reaches the program later, as an event of the window system).
bool movePointerAway();

// Saves what the screen shows, for a person looking into a failure.
void saveScreen(const QString& path);

// --- the watchdog of modal windows ---------------------------------------
// Every window test runs under a watchdog that the window tests' entry
// starts. A modal window (or a popup menu) that stays on top longer than
// the margin, because no pending ModalAnswer takes it or because the
// answer given did not close it, fails the running test: the failure names
// the window's class and title and the picture of the screen saved at that
// moment (its path is printed too), and the window is then closed (its
// escape button, reject, else hidden) so that the call waiting for it
// returns and the test ends failing instead of hanging.

// The margin in milliseconds: 20 s, or TOME_MODAL_MARGIN_MS.
int modalMarginMs();

// Another margin while the object lives (for the watchdog's own tests).
class ScopedModalMargin {
public:
    explicit ScopedModalMargin(int ms);
    ~ScopedModalMargin();
    ScopedModalMargin(const ScopedModalMargin&) = delete;
    ScopedModalMargin& operator=(const ScopedModalMargin&) = delete;

private:
    int old_;
};

// Starts the watchdog (once; the entry of the window tests calls it after
// the application object is made).
void startModalWatchdog();

// Saves what the screen shows to a file named after the running test and
// `what`, in the folder for such pictures (the build's Testing folder);
// returns the file's path.
QString saveScreenOfTest(const QString& what);

// --- typing -------------------------------------------------------------
// Types the text into the widget key by key, as a keyboard does; letters
// outside ASCII ("é", "П") come as key presses carrying their text.
void typeText(QWidget* widget, const QString& text);

} // namespace tometest

// --- toolbars, drops and the X pointer -----------------------------------

namespace tometest {

// Clicks the button that shows the action on a toolbar of the window,
// opening the toolbar's extension first when the button lies in it.
// Returns false when no toolbar of the window shows the action.
bool clickToolButton(QWidget* window, QAction* action);
// --- file dialogs and message boxes answered as a user does

// Puts the path into a file dialog's name box and presses Enter; false
// when the window is no file dialog. Waits for the dialog first
// (waitForFileDialog).
bool answerFileDialog(QWidget* window, const QString& path);

// Waits, a few seconds at most, until the file dialog is the active window
// and has read its folder, so that a name put into its name box stays.
void waitForFileDialog(QWidget* window);

// A match for a file dialog.
ModalAnswer::Match fileDialog();

// Clicks the standard button (QMessageBox::Yes, No, Cancel...) of a
// message box; false when the window is no box or has no such button.
bool clickBoxButton(QWidget* window, int standardButton);

} // namespace tometest
