#pragma once
// TFTrovaFile, "Buscar archivo": finds files by name pattern in a folder
// or a folder tree on a worker thread, lists each path as it is found,
// previews the selected one (a book's cover page, a picture) and returns
// the chosen path.
// Properties: "FileKind" (0 books, 1 pictures, 3 HTML pages), "Edit1" (a
// name to look for), "RBuno" (look for that name rather than a type);
// after OK "FoundFile".
#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TAImage;
class TFindFile;
class TFrontTimer;
class TInsiemeCornici;
class TKoFileComboBox;
class TKoFileListView;
class TNXHset;

class TFTrovaFile : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int FileKind READ FileKind WRITE SetFileKind)
    Q_PROPERTY(QString Edit1 READ NameText WRITE SetNameText)
    Q_PROPERTY(bool RBuno READ ByName WRITE SetByName)
    Q_PROPERTY(QString FoundFile READ FoundFileQ)
public:
    explicit TFTrovaFile(QWidget* parent = nullptr);
    ~TFTrovaFile() override;

    int FileKind() const { return m_fileKind; }
    void SetFileKind(int kind) { m_fileKind = kind; }
    QString NameText() const;
    void SetNameText(const QString& text);
    bool ByName() const;
    void SetByName(bool on);
    QString FoundFileQ() const { return QString::fromStdString(FoundFile); }

    std::string FoundFile;
    bool Searching() const { return m_searching; }
    TFindFile& FindFile1() { return *m_find; }

    // The search button: starts a search, or stops the running one.
    void BCercaClick();
    // Waits for the running search's end (tests).
    void WaitForSearch();
    void SelectionChanged();
    // The folder and the pattern the next search takes.
    void TakeSearchFolder();
    void TakePattern();

    TKoFileComboBox* KoFileComboBox1 = nullptr;
    TKoFileListView* KoFileListView1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QRadioButton* RBtutti = nullptr;
    QComboBox* FilterComboBox1 = nullptr;
    QRadioButton* RBuno = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    TAImage* Image1 = nullptr;
    TInsiemeCornici* InsiemeCornici1 = nullptr;
    QLabel* LabelFN = nullptr;
    QPushButton* BCerca = nullptr;
    QPushButton* BApri = nullptr;
    QPushButton* BChiudi = nullptr;

signals:
    void Found(const QString& path);
    void SearchEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void AddFound(const QString& path);
    void Ended();
    void StopWorker();
    void Preview(const std::string& path);
    void FillFilters();

    int m_fileKind = 0;
    bool m_searching = false;
    bool m_folderGuard = false;
    std::unique_ptr<TFindFile> m_find;
    std::unique_ptr<TNXHset> NXHset1;
    std::unique_ptr<TFrontTimer> m_front;
    std::thread m_worker;
};
