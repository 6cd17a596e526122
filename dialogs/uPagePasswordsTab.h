#pragma once
// The "Contraseña" tab of the book options dialog: the book's global page
// passwords (numbered texts of its password file) and, for the selected
// one, the pages it protects. Password texts are never shown: the list
// shows a mask and the number, and texts are typed masked. Page changes
// are kept in the tab and reach the pages only at Apply (the dialog's OK);
// the password file is rewritten then too.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNXHListView;
class TNXHoggetto;
class TNXHset;

class TPagePasswordsTab : public QWidget {
    Q_OBJECT
public:
    TPagePasswordsTab(QWidget* parent, TNXHset& book, QProgressBar* progress);

    // Fills the lists once per showing of the dialog (deciphering the
    // pages whose password is known); then shows the pages without a
    // password.
    void Load();
    bool Loaded() const { return m_loaded; }
    // A password text is being typed.
    bool Editing() const;
    // Ends a text being typed and runs the selection step.
    void EndEditing();
    // Writes the page slots and the password file.
    void Apply();

    // --- the steps the controls run
    void SelectionStep();
    void ShowPasswordPages();
    void StorePasswordPages();
    void SetPasswordCaptions();
    // A new row with the lowest free number (1 to 126) and an empty text
    // being typed; nothing when all are taken.
    void AddPassword();
    // Asks, then frees the selected password's pages and drops its row.
    void DeletePassword();
    void ApplyToAll();
    void ShowPagesWithoutPassword();
    // A typed text: kept as letters, digits and blanks.
    void TextEdited(QTreeWidgetItem* item, const QString& typed);

    // The rows: number and text, in list order.
    std::vector<std::pair<int, std::string>> Passwords() const;
    int SelectedPassword() const { return m_selected; }
    // The slot a page will get at Apply.
    int PendingSlot(const TNXHoggetto& page) const;
    QTreeWidgetItem* RowOf(int number) const;
    QTreeWidgetItem* PageRow(const TNXHoggetto& page) const;

    // A double click on a page row: the dialog shows the page (and may
    // hand back another page to select).
    std::function<TNXHoggetto*(TNXHoggetto* page)> OnPreviewPage;

    QLabel* Label24 = nullptr;
    QTreeWidget* ListViewPass = nullptr;
    QPushButton* BAddPass = nullptr;
    QPushButton* BCancPass = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    QLabel* Label26 = nullptr;
    QPushButton* BAtutte = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // The highest number a password may take: 127 + 128 would read as
    // "no password".
    static constexpr int kLastNumber = 126;

private:
    void ForEachPageRow(const std::function<void(QTreeWidgetItem&, TNXHoggetto&, int slot)>& visit);
    void CheckEveryPage(bool on);
    int RowNumber(const QTreeWidgetItem* item) const;

    // The row whose text is being typed, and its masked editor.
    QTreeWidgetItem* m_editItem = nullptr;
    QPointer<QLineEdit> m_editor;
    TNXHset& m_book;
    QProgressBar* m_progress;
    bool m_loaded = false;
    int m_selected = 0;
    // Page index -> slot to write at Apply.
    std::map<int, int> m_slots;
};
