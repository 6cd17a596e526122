#pragma once
// The pick-one list dialog (TFlist) and the error list dialog (TFlistErr):
// small modal lists with OK and Cancel that their callers fill.
#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TFrontTimer;

// Properties: "Items" (the entries), "ItemIndex" (the selected entry, -1
// none; set before exec to preselect, read after), "SelectedText" (the
// selected entry's text, empty without one).
class TFlist : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString SelectedText READ SelectedText)
public:
    explicit TFlist(QWidget* parent = nullptr);
    ~TFlist() override;

    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString SelectedText() const;

    void BOkClick();
    void BAnnullaClick();

    QListWidget* ListBox = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TFrontTimer> m_front;
};

// Properties: "Caption" (the window title), "Errors" (the error texts
// listed).
class TFlistErr : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(QStringList Errors READ Errors WRITE SetErrors)
public:
    explicit TFlistErr(QWidget* parent = nullptr);
    ~TFlistErr() override;

    QStringList Errors() const;
    void SetErrors(const QStringList& errors);

    void BOkClick();
    void BAnnullaClick();

    QLabel* Label1 = nullptr;
    QListWidget* ListaErr = nullptr;
    QWidget* Panel3 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<TFrontTimer> m_front;
};
