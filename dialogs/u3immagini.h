#pragma once
// The insert-picture dialog: the author picks a picture from the book's
// album, from a file on disk (a picture of another format converted to GIF
// or JPEG first) or from the album of another book. It never places
// anything: it answers image objects and leaves registering and placing
// them to its caller.
//
// Properties: in "Mode" (0 one from any source, 1 album only, 2 disk or
// another book, 3 disk starting with "StartFile", 4 several from any
// source), "PreselectId" (-1 none), "StartFile"; out after OK
// "ChosenObject" (void*) and "ChosenObjects" (a list of void*). An
// unregistered answer is handed over to the caller.
#include <QDialog>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TAImage;
class TFrontTimer;
class TInsiemeCornici;
class TKoFileComboBox;
class TKoFileListView;
class TNXHListView;
class TNXHoggetto;
class TNXHpictureDisplay;
class THalfSplitPanel;
class TNXHset;

class TFimmagini : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Mode READ GetMode WRITE SetMode)
    Q_PROPERTY(int PreselectId READ GetPreselectId WRITE SetPreselectId)
    Q_PROPERTY(QString StartFile READ GetStartFile WRITE SetStartFile)
    Q_PROPERTY(void* ChosenObject READ GetChosenObject)
    Q_PROPERTY(QVariantList ChosenObjects READ GetChosenObjects)
public:
    TFimmagini(QWidget* parent, TInsiemeCornici* view);
    ~TFimmagini() override;

    int Mode = 0;
    int32_t PreselectId = -1;
    std::string StartFile;
    TNXHoggetto* ChosenObject = nullptr;
    QVariantList ChosenObjects;

    int GetMode() const { return Mode; }
    void SetMode(int m) { Mode = m; }
    int GetPreselectId() const { return PreselectId; }
    void SetPreselectId(int id) { PreselectId = id; }
    QString GetStartFile() const;
    void SetStartFile(const QString& f);
    void* GetChosenObject() const { return ChosenObject; }
    QVariantList GetChosenObjects() const { return ChosenObjects; }

    // What showing does (the tests call it without a window).
    void Prepare();
    void PageChanged();
    void AlbumPreview();
    // Shows the chosen file; `keepTransparency`: the transparency box keeps
    // the user's choice instead of showing the picture's own.
    void DiskPreview(bool keepTransparency = false);
    void OtherBookPreview();
    void OtherBookImagePreview();
    void DiskSearch();
    // The same search from the list's first entry (the file named on opening).
    void DiskSearchFromTop();
    void OtherBookFileSearch();
    void BOkClick();
    void BClipartClick();
    // A plug-in button without drop-down menu: the maker's plug-in page.
    void PluginButtonClick(QPushButton* button);
    // The object plug-in of that Tag draws a new picture for the album.
    void RunObjectPlugin(int tag);
    // The converted file of the disk page (empty when none).
    const std::string& ConvertedFile() const { return m_converted; }
    TNXHset& OtherBook() const { return *m_bookAI; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSinterno = nullptr;
    QWidget* TSfile = nullptr;
    QWidget* TSaltroIpertesto = nullptr;
    TNXHListView* NXHListViewImg = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* LabelNum = nullptr;
    QCheckBox* CBtransI = nullptr;
    TNXHpictureDisplay* DisplayImg = nullptr;
    QPushButton* BPluginImg2 = nullptr;
    TKoFileListView* FileListF = nullptr;
    TKoFileComboBox* KoFileComboBox1 = nullptr;
    QLineEdit* EditFileF = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QPushButton* BtrovaImg = nullptr;
    QPushButton* BClipart = nullptr;
    QPushButton* BPluginImg = nullptr;
    QPushButton* BbrowseImage = nullptr;
    QCheckBox* CBtrans = nullptr;
    QMenu* PopupMenuFileType = nullptr;
    TAImage* AImageF = nullptr;
    QWidget* PanelImportImg = nullptr;
    QRadioButton* RBgif = nullptr;
    QRadioButton* RBjpg = nullptr;
    QSpinBox* Equalita = nullptr;
    QLabel* LabelSize = nullptr;
    QLabel* LabelSrcSize = nullptr;
    TAImage* AImageImpF = nullptr;
    TKoFileListView* FileListAI = nullptr;
    QLineEdit* EditFileAI = nullptr;
    QLineEdit* EditAI = nullptr;
    QPushButton* BTrovaFile = nullptr;
    QPushButton* BFileGoBack = nullptr;
    QWidget* PanelImgAI = nullptr;
    // The other-book page's file panel and the panel sharing its height
    // with PanelImgAI.
    QWidget* PanelFileAI = nullptr;
    THalfSplitPanel* PanelAI = nullptr;
    TNXHListView* NXHListViewAI = nullptr;
    TNXHpictureDisplay* DisplayAI = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TNXHset* Book() const;
    QWidget* BuildAlbumPage();
    QWidget* BuildDiskPage();
    QWidget* BuildOtherBookPage();
    void DeleteConverted();
    void ConvertSource(const std::string& source);
    void RunFindFile(int kind, QLineEdit* target, void (TFimmagini::*search)());
    void ViewButtons(QWidget* parent, QLayout* row, QTreeWidget* list, const char* large, const char* small,
                     const char* report);
    void AcceptAlbum();
    void AcceptDisk();
    void AcceptOtherBook();
    void Choose(TNXHoggetto* object);

    TInsiemeCornici* m_view;
    std::unique_ptr<TNXHset> m_bookAI;
    std::string m_loadedAI;
    std::string m_converted;
    std::string m_clipartFolder;
    bool m_busy = false;
    bool m_editing = false;
    bool m_visitedDisk = false;
    bool m_visitedAI = false;
    std::unique_ptr<TFrontTimer> m_front;
};
