#pragma once
// Small pieces the dialogs of this folder share: their buttons, the search
// of a file list by a typed name, and what counts as a book file.
#include <QString>
#include <string>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TKoSpinEdit;
class QWidget;
class TKoFileListView;

// A named button that is never the default by itself.
QPushButton* DialogButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {});
// The find-file dialog ("TFTrovaFile" from the dialog factory registry)
// for a kind of file (0 books, 1 pictures, 3 HTML pages), modally: the
// path chosen, or nothing when it was cancelled or is not registered.
// `caption` and `name` (a single file to look for) are optional.
std::string FindFileWithDialog(QWidget* parent, int kind, const QString& caption = {}, const std::string& name = {});
// Whether the find-file dialog is there (its buttons are enabled then).
bool FindFileDialogAvailable();
// The three view-style buttons of a list (icons, small icons, list),
// added to `row`; each shows the list in its style. Named after the list
// ("<list>Icons", "<list>SmallIcons", "<list>List").
void AddViewStyleButtons(QBoxLayout* row, QWidget* parent, QTreeWidget* list);
// A typed name may carry a folder: the list goes there first (when it is
// another), then the next entry whose name contains the rest is selected.
void SearchFileList(TKoFileListView* list, const std::string& typed);
// An existing file named ".nxh" that starts with the book magic.
bool IsBookFile(const std::string& path);
// The same file, whatever way two paths name it (canonical paths; paths
// of files that do not exist compare as they are).
bool SameFile(const std::string& a, const std::string& b);

// An integer spin edit of a range, holding a value.
TKoSpinEdit* DialogSpin(QWidget* parent, const char* name, int low, int high, int value);
// The row of a dialog's OK button (the default one) and its Cancel button,
// pushed to the right; the buttons are made into `ok` and `cancel`.
QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, const char* okName = "BOk",
                         const char* cancelName = "BAnnulla");

// Shows or hides the tab of a page; a hidden page asks the dialog for no
// room, so a large page the dialog does not offer never widens it.
void SetTabShown(QTabWidget* tabs, int index, bool shown);

// Shows or hides the tab of a page, keeping every shown tab within reach
// of the bar's scroll arrows. The toolkit's tab bar reckons how far its
// tabs reach by the last tab it holds, shown or not: behind a hidden last
// tab its right arrow greys out before the last shown tab comes into view.
// So the hidden tabs that follow the last shown one wait just before it,
// and each tab takes the place it was made at again once it is shown. The
// tabs' indexes move with that: callers name the page.
void SetPageTabShown(QTabWidget* tabs, QWidget* page, bool shown);
