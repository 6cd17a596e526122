#pragma once
// "Ventanas": the program's open windows other than the main window and
// this dialog, to show or close one, or to close them all.
#include <QDialog>
#include <QPointer>

#include <memory>

class QListWidget;
class QPushButton;
class TFrontTimer;
class TFormPlacement;

class TFFinestre : public QDialog {
public:
    // mainWindow: the window never listed (the program's main window).
    TFFinestre(QWidget* parent, QWidget* mainWindow);
    ~TFFinestre() override;

    // Fills the list (what showing does).
    void FormShow();
    void BchiudiClick();
    void BMostraClick();
    void BchiudiTuttoClick();
    // The window of an entry (null once it was freed).
    QWidget* EntryWindow(int row) const;

    QListWidget* ListBox1 = nullptr;
    QPushButton* Bchiudi = nullptr;
    QPushButton* BMostra = nullptr;
    QPushButton* BchiudiTutto = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<TFrontTimer> m_front;
};
