#pragma once
// The export dialog: the author picks a format, the pages, the folder and
// the main file name, sets the format's options and exports. Each format
// keeps its last folder, watermark and options under "exp\<code>". The
// export runs behind a modal progress dialog with Cancel; the dialog works
// on the main window's book and converters through its export host.
//
// Inputs and outputs for callers that open it by name (Qt properties):
//   "Eprinc" (write: selects the format by that file name and shows its
//   file-name part as the main file name; read: the main file name),
//   "FormatCode" (read; write: shows that format), "StartFolder" (write,
//   before it is shown: the folder it opens on in place of the last export
//   folder, for a save under a name the author chose), "EbookDataStored"
//   (read, after the dialog closed), "CancelPressed" (read).
//
// Its two e-book tabs edit the e-book data kept in the book (identifier,
// language, cover, guide pages, metadata), which the dialog writes into
// the book after an e-book export (StoreEbookData), and the e-book
// settings of the program (the Mobi compiler, its options, the export's
// check boxes).
#include "convert/uExportRun.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;
class TExportHost;
class TFormPlacement;
class TFrontTimer;
class TKoDirTree;
class TKoFileListView;
class TNXHListHtmlToTx;
class TNXHoggetto;
class TNXHpictureDisplay;
enum class TKoListType;

// The filter of the dialog's program pickers (the help compiler, the Mobi
// compiler). Programs here have no extension: every file is listed first,
// as in the program options; the executables' entry stays for Windows
// programs.
inline constexpr const char* kExpProgramFilter =
    "Todos los archivos(*.*)|*.*|Archivos Ejecutables(*.exe,*.com)|*.EXE;*.COM;Todos los archivos(*.*)|*.*";

// One export format as the dialog lists it.
struct TExportFormat {
    int Code;
    const char* Caption;
    const char* Extensions; // "*.htm;*.html;"
    TKoListType ListType;
    bool FolderTree;        // folder tree, no main file row
    const char* MainExtension; // default main file name: book name with it; nullptr: unchanged
    bool Plugin;            // the "Plugin" button shows
    bool TickAll;           // all pages ticked when shown
};
const std::vector<TExportFormat>& ExportFormats();

class TFexp : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int FormatCode READ FormatCode WRITE SetFormat)
    Q_PROPERTY(QString Eprinc READ EprincText WRITE SetEprincText)
    Q_PROPERTY(QString StartFolder READ StartFolder WRITE SetStartFolder)
    Q_PROPERTY(bool EbookDataStored READ EbookDataStored)
    Q_PROPERTY(bool CancelPressed READ CancelPressed)
public:
    TFexp(QWidget* parent, std::unique_ptr<TExportHost> host);
    ~TFexp() override;

    int FormatCode() const { return m_formatCode; }
    bool EbookDataStored() const { return m_ebookDataStored; }
    bool CancelPressed() const { return m_cancelPressed; }
    bool Updating() const { return m_updating; }
    QString EprincText() const;
    void SetEprincText(const QString& fileName);
    QString StartFolder() const;
    void SetStartFolder(const QString& folder);
    TExportHost& Host() const { return *m_host; }

    void SelectFormatByFile(const std::string& fileName);
    void SetFormat(int code);
    void ShowFormat();
    void SaveFormatSettings();
    // The folder exported into, empty when no usable folder was given.
    std::string RunExport();
    // Whether the last RunExport gave its files (false: a conversion was
    // unavailable or failed, or the format cannot be exported yet).
    bool LastExportCompleted() const { return m_lastCompleted; }
    void ExportProgress(QObject* sender, int pag, int tot, int phase);
    // The progress dialog of the export that runs, else nullptr.
    QProgressDialog* ProgressDialog() const { return m_progress; }

    void FormShow();
    void BOkClick();
    void BscegliTutteClick();
    void BscegliClick();
    void CBformatoClick();
    void GoToFolder();
    void BnuovacartClick();

    // --- controls
    QComboBox* CBformato = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TSexp = nullptr;
    QWidget* TSpath = nullptr;
    QWidget* TSopzioni = nullptr;
    TNXHListHtmlToTx* NXHListHtmlToTx1 = nullptr;
    QPushButton* BscegliTutte = nullptr;
    QPushButton* Bscegli = nullptr;
    QPushButton* BPluginHTML = nullptr;
    QPushButton* BOk = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* LabelPrinc = nullptr;
    QLineEdit* Eprinc = nullptr;
    TKoDirTree* KoDirTree1 = nullptr;
    TKoFileListView* KoFileListView1 = nullptr;
    QPushButton* BCerca = nullptr;
    QPushButton* Bnuovacart = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QToolButton* ToolbarButton972 = nullptr;
    QToolButton* BSfileexpl = nullptr;
    QCheckBox* CBhcp = nullptr;
    QRadioButton* RBusaReg = nullptr;
    QRadioButton* RBpath = nullptr;
    QLineEdit* EhcpPath = nullptr;
    QToolButton* BSfoglia = nullptr;
    QCheckBox* CBtitKey = nullptr;
    QCheckBox* CBimg = nullptr;
    QPlainTextEdit* MemoWater = nullptr;
    QLabel* LabelStatus = nullptr;
    QPushButton* BAnnulla = nullptr;

    // --- the e-book tabs (u3expF_ebook.cpp)
    // Writes the e-book data into the book; a cover picture the book does
    // not hold yet becomes one of its pictures first.
    void StoreEbookData();
    void RefreshCover();
    // Keep: shows the known compiler path; otherwise takes `path` first.
    void SetMobiCompiler(bool keep, const std::string& path = {});
    const std::string& MobiCompilerPath() const { return m_mobiCompilerPath; }
    TNXHoggetto* CoverImage() const { return m_coverImage; }
    TNXHoggetto* CoverReplacesPage() const { return m_coverReplacesPage; }
    TNXHoggetto* GuidePage(int row) const { return m_guidePages[size_t(row)]; }
    // The e-book data as the tabs hold it.
    TOebEbookData EbookDataFromControls() const;
    void CBmobiClick();
    void SBbrowseMobiGenClick();
    void SBcoverClick();
    void BCCoverClick();
    void CBcoverClick();
    void ChooseGuidePage(int row);
    void ClearGuidePage(int row);
    void SBhypOptClick();
    void SBtocClick();

    QWidget* TSebookMobi = nullptr;
    QWidget* TSebook = nullptr;
    QCheckBox* CBmobi = nullptr;
    QPushButton* SBbrowseMobiGen = nullptr;
    QPlainTextEdit* MemoMO = nullptr;
    QCheckBox* CBcover = nullptr;
    TNXHpictureDisplay* ImageCover = nullptr;
    QToolButton* SBcover = nullptr;
    QToolButton* BCCover = nullptr;
    QToolButton* SBsceglipag = nullptr;
    QLineEdit* Eidentifier = nullptr;
    QLineEdit* Euid = nullptr;
    QLineEdit* Elanguage = nullptr;
    QRadioButton* RBtoc = nullptr;
    QRadioButton* RBnum = nullptr;
    QCheckBox* CBncx = nullptr;
    QCheckBox* CBstripAddedHtml = nullptr;
    QCheckBox* CBstripJS = nullptr;
    QCheckBox* CBstrict = nullptr;
    QCheckBox* CBStripSizeFromCSS = nullptr;
    QCheckBox* CBnostyle = nullptr;
    QCheckBox* CBmultimedia = nullptr;
    QCheckBox* CBflashC = nullptr;
    QPushButton* SBhypOpt = nullptr;
    QPushButton* SBtoc = nullptr;
    QScrollArea* SBguide = nullptr;
    QScrollArea* SBmetadata = nullptr;
    // One a guide type and one a metadata name, in the tables' order.
    std::vector<QLabel*> GuideTypeLabels;
    std::vector<QLabel*> GuidePageLabels;
    std::vector<QToolButton*> GuideChooseButtons;
    std::vector<QToolButton*> GuideClearButtons;
    std::vector<QLineEdit*> MetadataEdits;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    const TExportFormat* CurrentFormat() const;
    std::string SettingsSection() const;
    std::string BookName(const char* extension) const;
    TExportChoice ChoiceFromControls() const;
    void ShowFolder(const std::string& folder);
    void BuildEbookTabs();
    QWidget* BuildGuideRows();
    QWidget* BuildMetadataRows();
    void LoadEbookState();
    void SaveEbookFlags() const;
    TOebSettings EbookSettingsFromControls() const;
    void FillEbookChoice(TExportChoice& choice);
    // Holds a cover the book does not hold (owned here) or one it holds.
    void SetCover(TNXHoggetto* registered, std::unique_ptr<TNXHoggetto> loose);
    void ShowGuidePage(int row);
    void RegisterLooseCover();
    // The status line says so while the e-book format has no Mobi step.
    void ShowMobiStatus();
    bool EbookDataChanged() const;

    std::unique_ptr<TExportHost> m_host;
    std::unique_ptr<TFrontTimer> m_frontTimer;
    TFormPlacement* m_placement = nullptr;
    QProgressDialog* m_progress = nullptr;
    int m_formatCode = 9;
    bool m_updating = false;
    bool m_cancelPressed = false;
    std::string m_startFolder; // empty: the last export folder
    bool m_ebookDataStored = false;
    bool m_lastCompleted = false;
    bool m_running = false;
    // The e-book tabs: filled from the settings and the book when shown.
    bool m_ebookLoaded = false;
    bool m_mobiUpdating = false;
    std::string m_mobiCompilerPath;
    TNXHoggetto* m_coverImage = nullptr;
    std::unique_ptr<TNXHoggetto> m_looseCover;
    TNXHoggetto* m_coverReplacesPage = nullptr;
    std::vector<TNXHoggetto*> m_guidePages;
};

// The main window that holds the page view names its HTML converter (a
// QObject*) in this property of itself.
inline constexpr const char* kMainHtmlConverterProperty = "mainNXHtoHtml";

// The export host over the main window's page view: its book and shown page,
// the main window's HTML converter (converters of its own for RTF and text,
// and for HTML too when the window names none), the page-choice dialog and
// soffice.
std::unique_ptr<TExportHost> MakeViewExportHost(QObject* pageView);

// Registers "TFexp" in the dialog factories.
void RegisterExportDialog();
