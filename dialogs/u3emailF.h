#pragma once
// "Configuración de Email": the outgoing SMTP server (option "smtp1") and
// the author's address (option "email1") that page forms sent by e-mail
// use. No password is asked for: the mail sender logs in to no server.
#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class TFrontTimer;

class TFemail : public QDialog {
public:
    explicit TFemail(QWidget* parent);
    ~TFemail() override;

    // Reads the options into the fields (what showing does).
    void FormShow();
    // Writes both options as they are, an empty field too, and ends with OK.
    void Button1Click();

    QLineEdit* Esmtp = nullptr;
    QLineEdit* Email = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TFrontTimer> m_front;
};
