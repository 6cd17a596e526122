#pragma once
// Style import: a file browser over book files, the styles of the chosen
// book with a check box each, and a preview of the selected one; OK copies
// the checked styles into the open book (see ImportStyles).
#include <QDialog>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
class QWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoFileComboBox;
class TKoFileListView;
class TNXHListView;
class TNXHset;
class TNXHstyleView;

class TFimpStili : public QDialog {
    Q_OBJECT
public:
    // `editor` is the main page view: the styles go into its book.
    TFimpStili(QWidget* parent, TInsiemeCornici* editor);
    ~TFimpStili() override;

    // Brings the controls up to date with the file list and the style list.
    void Refresh();
    void CercaFileAIClick();
    void BTrovaFileClick();
    void BtuttiClick();
    void BOkClick();
    int CheckedCount() const;
    TNXHset& OtherBook() { return *m_bookAI; }

    TKoFileComboBox* KoFileComboBoxAI = nullptr;
    TKoFileListView* FileListAI = nullptr;
    QLineEdit* EditFileAI = nullptr;
    QPushButton* CercaFileAI = nullptr;
    QPushButton* BFileGoBack = nullptr;
    QPushButton* BTrovaFile = nullptr;
    QWidget* PanelStiliAI = nullptr;
    TNXHListView* NXHListViewAI = nullptr;
    QPushButton* Btutti = nullptr;
    TNXHstyleView* NXHstyleView1 = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    void done(int result) override;

private:
    void BuildForm();
    void ReloadStyles();

    TInsiemeCornici* m_editor;
    std::unique_ptr<TNXHset> m_bookAI;
    std::unique_ptr<TFrontTimer> m_front;
    std::string m_loaded;
    bool m_filling = false;
};

// Asks whether a style is to take the look of the paragraph, or the
// paragraph the look of the style. Input property "Label1" (the question's
// first line); results 1 change the style, 3 reformat, 2 cancel.
class QLabel;
class QRadioButton;

class TFstileRif : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Label1 READ LabelText WRITE SetLabelText)
public:
    explicit TFstileRif(QWidget* parent = nullptr);
    QString LabelText() const;
    void SetLabelText(const QString& text);

    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
