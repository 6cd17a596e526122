#pragma once
// "Barras de herramientas": every toolbar docked in the main window, top,
// bottom, left and right, and its visibility (hidden, shown, shown while
// enabled), changed at once.
#include <QDialog>

#include <memory>

class QListWidget;
class QMainWindow;
class QPushButton;
class TFrontTimer;
class TKoToolBar97;
class TRadioGroup;

class TFtoolbar : public QDialog {
public:
    TFtoolbar(QWidget* parent, QMainWindow* mainWindow);
    ~TFtoolbar() override;

    void FormShow();
    void ListaToolClick();
    void RGselClick();
    void BapplicaGlobClick();
    TKoToolBar97* EntryToolbar(int row) const;

    QListWidget* ListaTool = nullptr;
    TRadioGroup* RGsel = nullptr;
    TRadioGroup* RGglob = nullptr;
    QPushButton* BapplicaGlob = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QMainWindow* m_mainWindow;
    bool m_filling = false;
    std::unique_ptr<TFrontTimer> m_front;
};
