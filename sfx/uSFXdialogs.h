#pragma once
// The stub's three dialogs: the main window, the password dialog and the
// overwrite question.
#include "uSFXmain.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QListWidget;

namespace sfx {

// Bytes in the Windows code page 1252 as text.
QString FromWindows1252(const std::string& bytes);

// "PASSWD": a hidden field and "&OK"; it cannot be left any other way.
class TStubPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStubPasswordDialog(QWidget* parent = nullptr);
    std::string Password() const;
    QLineEdit* Field() const { return m_field; }
    QPushButton* OkButton() const { return m_ok; }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_field;
    QPushButton* m_ok;
};

// "FileExist": the name, "&Sí", "&No" and "No volver a p&reguntar".
class TStubFileExistDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStubFileExistDialog(const std::string& existingName, QWidget* parent = nullptr);
    bool Answer() const { return m_answer; }
    bool DontAskAgain() const;
    QLabel* Text() const { return m_text; }
    QPushButton* YesButton() const { return m_yes; }
    QPushButton* NoButton() const { return m_no; }
    QCheckBox* DontAskBox() const { return m_dontAsk; }

private:
    QLabel* m_text;
    QPushButton* m_yes;
    QPushButton* m_no;
    QCheckBox* m_dontAsk;
    bool m_answer = false;
};

// "MainDialog": the licence, the install folder, "&Instalar" and "S&alir".
class TStubMainDialog : public QDialog, public TStubWindow {
    Q_OBJECT
public:
    explicit TStubMainDialog(TSFXStub& stub, QWidget* parent = nullptr);
    ~TStubMainDialog() override;

    TStubProgram& Program() { return m_program; }
    QLineEdit* FolderField() const { return m_folder; }
    QPlainTextEdit* LicenceBox() const { return m_licence; }
    QLineEdit* StatusLine() const { return m_status; }
    QPushButton* InstallButton() const { return m_install; }
    QPushButton* QuitButton() const { return m_quit; }
    QLabel* Label(int id) const;

    // TStubWindow: the dialogs and boxes; tests may answer them instead.
    void MessageBox(const std::string& text, const std::string& caption) override;
    std::string AskPassword() override;
    bool AskOverwrite(const std::string& existingName, bool& dontAskAgain) override;
    void SetStatus(const std::string& text) override;
    void SetLicence(const std::string& text) override;
    void SetLabel(int id, const std::string& text) override;
    void PostInstall() override;

    void reject() override;

public slots:
    void InstallClicked();
    void QuitClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Opening();
    void FinishIfDone();

    TSFXStub& m_stub;
    TStubProgram m_program;
    bool m_opened = false;
    QLabel* m_label100;
    QLineEdit* m_folder;
    QLabel* m_label132;
    QLabel* m_label120;
    QLabel* m_label121;
    QPushButton* m_install;
    QPushButton* m_quit;
    QPlainTextEdit* m_licence;
    QLineEdit* m_status;
    QListWidget* m_marks;
};

} // namespace sfx
