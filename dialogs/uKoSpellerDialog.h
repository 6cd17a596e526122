#pragma once
// The spelling dialog: it asks its host (a page, or the pages of a book one
// after another) for texts, shows each flagged stretch in the line it
// stands in, offers suggestions and applies the user's choice through the
// checker, which tells the host of every change. Only the flagged stretch
// (shown red) can be edited in the line.
#include "tools/uKoSpellChecker.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

class TKoSpellerDialog : public QDialog, public TKoSpellDialogRunner {
    Q_OBJECT
public:
    TKoSpellerDialog(QWidget* parent, TKoHunspellChecker& checker);
    ~TKoSpellerDialog() override;

    void StartCheck() override;
    // The check loop: runs until a flagged stretch waits for the user or
    // the host has no more text.
    void ContinueCheck();

    bool Checking() const { return m_checking; }
    int Status() const { return m_status; }
    // While the user edits the red stretch: the edited stretch.
    bool Editing() const { return m_editing; }
    std::string EditedRun() const;

    // The x, blanks and y of an extra-blanks stretch with the blanks before
    // its last two characters taken out.
    static std::string CollapseExtraSpaces(const std::string& text);

    QLabel* InfoMsg = nullptr;
    QTextEdit* Misspelling = nullptr;
    QListWidget* Variants = nullptr;
    QPushButton* ChangeButton = nullptr;
    QPushButton* ChangeAllButton = nullptr;
    QPushButton* SkipButton = nullptr;
    QPushButton* SkipAllButton = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* CancelEdit = nullptr;
    QPushButton* DelButton = nullptr;
    QPushButton* Bresume = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* BSalta = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Escape and the window's close button: as Cancel.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSavedState {
        QWidget* widget;
        bool visible;
        bool enabled;
    };
    QString Qs(const std::string& bytes) const;
    std::string Ss(const QString& text) const;
    void ShowProgressForm();
    void ShowCompactForm();
    void ShowForm();
    void Finish();
    void ShowStretch();
    void PaintLine(const QString& run);
    void ErrorView(const QString& message, bool suggestions, bool engineWordFirst = false);
    void EditOnlyView(const QString& message);
    void RepeatedWordView();
    void SetSuggestions(const std::vector<std::string>& list);
    void MisspellingChanged();
    void CancelEditClick();
    void VariantClicked();
    void ChangeClick();
    void ChangeAllClick();
    void Act(void (TKoHunspellChecker::*action)());
    void Deactivated();
    std::string SelectedSuggestion() const;

    TKoHunspellChecker& m_checker;
    std::string m_text;
    int m_status = 0;
    bool m_checking = false;
    bool m_programChange = false;
    bool m_editing = false;
    // The line shown: what stands before and after the red stretch, and
    // the stretch as flagged and as last accepted while editing.
    QString m_before;
    QString m_after;
    QString m_flagged;
    QString m_run;
    std::vector<TSavedState> m_saved;
};
