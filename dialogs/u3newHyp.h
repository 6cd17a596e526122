#pragma once
// The new book dialog: a new book from a template book, as a copy of an
// existing book file, or blank. Each of the first two tabs previews the
// chosen book. The dialog only chooses; the main window opens the book.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoFileComboBox;
class TKoFileListView;
class TNXHset;

// Properties: "FileName" (in: a book file to preselect; out after OK: the
// chosen file, empty for a blank book), "PreviewPage" (in: the page the
// existing-book preview shows, -1 none), "TemplateFolder" (in: the
// program's template folder).
class TFNewHyp : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileNameText WRITE SetFileNameText)
    Q_PROPERTY(int PreviewPage MEMBER PreviewPage)
    Q_PROPERTY(QString TemplateFolder MEMBER TemplateFolder)
public:
    explicit TFNewHyp(QWidget* parent = nullptr);
    ~TFNewHyp() override;

    std::string FileName;
    int PreviewPage = -1;
    QString TemplateFolder;

    // A file is a usable choice when it exists and its extension,
    // upper-cased, is ".NXH".
    static bool UsableChoice(const std::string& path);

    // The refresh of the tab shown (list, edit, preview, OK).
    void RefreshPreview();
    void Search();
    void BOkClick();
    // How many times a file was loaded into the private book.
    int LoadCount() const { return m_loads; }
    TNXHset& PreviewBook() const { return *m_book; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSmodel = nullptr;
    QWidget* TSdaEsis = nullptr;
    QWidget* TSnuovo = nullptr;
    QLineEdit* EditMod = nullptr;
    QPushButton* CercaMod = nullptr;
    TKoFileListView* ModelliList = nullptr;
    TInsiemeCornici* PreviewMod = nullptr;
    QLineEdit* EditFileAI = nullptr;
    QPushButton* CercaFileAI = nullptr;
    QPushButton* BFileGoBack = nullptr;
    QPushButton* BTrovaFile = nullptr;
    TKoFileComboBox* KoFileComboBoxAI = nullptr;
    TKoFileListView* FileListAI = nullptr;
    TInsiemeCornici* PreviewAI = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BLastfile = nullptr;
    QCheckBox* ShowAtStart = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString FileNameText() const { return QString::fromStdString(FileName); }
    void SetFileNameText(const QString& name) { FileName = name.toStdString(); }
    QWidget* MakeTemplateTab();
    QWidget* MakeExistingTab();
    void FindFile();
    TKoFileListView* ShownList() const;
    QLineEdit* ShownEdit() const;
    TInsiemeCornici* ShownPreview() const;

    std::unique_ptr<TNXHset> m_book; // the private book both previews show
    std::string m_loaded;
    int m_loads = 0;
    bool m_filling = false;
    std::unique_ptr<TFrontTimer> m_front;
};
