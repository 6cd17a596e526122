#pragma once
// The authoring program's own settings: editor behaviour, caches, undo
// depth, save reminders, tips, mouse cursors, paste filters, what to do
// with linked files of each extension, and spell checking. Read when the
// dialog is made, written on OK; nothing is written on Cancel (a deleted
// extension entry goes on OK too). After OK the main window reloads the
// options (the ProgramOptionsSaved signal).
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TFopzProg : public QDialog {
    Q_OBJECT
    // The main window's form limit, given before showing and read after OK.
    Q_PROPERTY(int formLim READ FormLimit WRITE SetFormLimit)
    // The sheet shown: "TSeditor", "TShelper", "TSspell" or "TSbrowse" (the
    // browser sheet's tab shows only when the dialog is opened on it).
    Q_PROPERTY(QString ActivePage READ ActivePage WRITE SetActivePage)

public:
    explicit TFopzProg(QWidget* parent);
    ~TFopzProg() override;

    int FormLimit() const;
    void SetFormLimit(int limit);
    QString ActivePage() const;
    void SetActivePage(const QString& name);

    // Fills every control from the settings.
    void LoadSettings();
    // Writes every control to the settings (the work of OK).
    void SaveSettings();
    // Spell checking off; with a message, the error box says it.
    void DisableSpelling(const std::string& message);
    // The folder of .aff/.dic pairs chosen for "SpellPath": false, with a
    // warning, when it holds none.
    bool ChooseSpellFolder(const std::string& folder);

    // The extension list: add (as the "Agregar" button with the caption
    // typed), select, delete.
    void AddExtension(const std::string& extension, int behaviour, const std::string& program,
                      const std::string& description);
    void DeleteExtension(const std::string& extension);
    std::vector<std::string> Extensions() const;
    // The browser list: add (as its "Agregar" button with the name typed).
    void AddBrowser(const std::string& name, const std::string& path);

signals:
    void ProgramOptionsSaved();

private:
    struct TExtData {
        std::string extension;
        int behaviour = 0;
        std::string program;
        std::string description;
    };
    struct TBox {
        QCheckBox* box;
        const char* key;
        int rule;
    };

    void BuildEditor();
    void BuildExtensions();
    void BuildSpell();
    void BuildBrowsers();
    void LoadBrowsers();
    void SaveBrowsers();
    // Asks for a program file; empty when the user cancelled.
    std::string PickProgram(const std::string& current);
    void ShowExtension(int row);
    void StoreExtension();

    QTabWidget* m_tabs = nullptr;
    QWidget* m_editor = nullptr;
    QWidget* m_helper = nullptr;
    QWidget* m_spell = nullptr;
    QSpinBox* m_formLim = nullptr;
    std::vector<TBox> m_boxes;
    QLineEdit* m_maxCache = nullptr;
    QLineEdit* m_undoDeep = nullptr;
    QCheckBox* m_promem = nullptr;
    QLineEdit* m_time = nullptr;
    QCheckBox* m_sugg = nullptr;
    QCheckBox* m_autohide = nullptr;
    QCheckBox* m_monitor = nullptr;
    QCheckBox* m_suppress = nullptr;
    std::vector<QRadioButton*> m_cursors;
    QListWidget* m_extList = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_program = nullptr;
    std::vector<QRadioButton*> m_behaviour;
    std::vector<TExtData> m_extensions;
    std::vector<std::string> m_deleted;
    QWidget* m_browse = nullptr;
    QTreeWidget* m_browsers = nullptr;
    QLineEdit* m_browserPath = nullptr;
    QCheckBox* m_disable = nullptr;
    QWidget* m_spellPanel = nullptr;
    QComboBox* m_language = nullptr;
    QCheckBox* m_match = nullptr;
    QCheckBox* m_auto = nullptr;
    QCheckBox* m_progress = nullptr;
    std::vector<std::pair<QCheckBox*, const char*>> m_spellBoxes;
    bool m_loading = false;
};
