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
//   "FormatCode" (read; write: shows that format), "EbookDataStored" (read,
//   after the dialog closed), "CancelPressed" (read).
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
class QTabWidget;
class QToolButton;
class QWidget;
class TExportHost;
class TFormPlacement;
class TFrontTimer;
class TKoDirTree;
class TKoFileListView;
class TNXHListHtmlToTx;
enum class TKoListType;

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

    std::unique_ptr<TExportHost> m_host;
    std::unique_ptr<TFrontTimer> m_frontTimer;
    TFormPlacement* m_placement = nullptr;
    QProgressDialog* m_progress = nullptr;
    int m_formatCode = 9;
    bool m_updating = false;
    bool m_cancelPressed = false;
    bool m_ebookDataStored = false;
    bool m_lastCompleted = false;
    bool m_running = false;
};

// The export host over the main window's page view: its book and shown page,
// converters of its own, the page-choice dialog and soffice.
std::unique_ptr<TExportHost> MakeViewExportHost(QObject* pageView);

// Registers "TFexp" in the dialog factories.
void RegisterExportDialog();
