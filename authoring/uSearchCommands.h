#pragma once
// The Search commands: they open the find and replace dialog ("TFcerca",
// from the dialog factory registry) on the right tab and repeat the last
// search from the keyboard; in help-viewer mode the quick-search box on
// the main toolbar searches the page and then the book. The dialog is made
// once, kept for the program's life and shown without waiting. The window
// reaches it through the property "ActivePage" (the tab: "TSkey",
// "TSparola", "TSsost"), "Edit2" (the word), "BCNellaPaginaCaption" (the page
// search button's caption, read) and its invokable operations
// "BCNellaPaginaClick", "BContinuaNellIpertestoClick" and "BsostClick".
// While a search or replacement of the dialog runs the save reminder is
// held off; while the dialog is the active window the Edit menu is
// disabled and its Copy, Paste and Cut keys are lent to the dialog's boxes.
#include "authoring/uCommandGroup.h"

#include <QKeySequence>
#include <QList>

#include <array>
#include <memory>

class QDialog;
class QLineEdit;

class TSearchCommands : public TCommandGroup {
public:
    explicit TSearchCommands(TMainForm& form);
    ~TSearchCommands() override;

    // Opens the dialog on a tab; `find` keeps it on top while the window
    // is maximised.
    void OpenFind(const char* tab, bool find);
    void KeywordSearch(QAction* sender);
    void FindAgainInPage();
    void FindAgainInBook();
    // Enter in the quick-search box: true when the key is used up.
    bool QuickSearchKeyPress(QLineEdit* box);
    void AttachQuickSearch(QLineEdit* box);

    QDialog* FindDialog() const { return m_find.get(); }
    // Another book was opened or made: the find window, when there is one,
    // forgets what it found in the book before.
    void BookReplaced();
    // The option "CercaTop": the find window is hidden and stays on top of
    // other windows (true) or is a normal window; a window made later
    // takes the option when it is made.
    void ApplyStayOnTopOption();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EnsureDialog();
    // Shows the dialog restored and in front, the keyboard in its search
    // box.
    void Present();
    QString ActivePage() const;
    void Call(const char* operation);
    // Takes the Edit menu's clipboard keys away (true) or gives them back.
    void LendClipboardKeys(bool toFind);

    std::unique_ptr<QDialog> m_find;
    bool m_keysLent = false;
    std::array<QList<QKeySequence>, 3> m_lentKeys;
};
