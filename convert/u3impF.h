#pragma once
// The import dialog: the author picks an import format and the files (from
// the file browser, by dragging them over, or dropped from the desktop),
// or, for HTML, a start page whose links lead to the pages to import; sets
// the format's options and a background for the new pages; and imports.
// Each format keeps its folder and options under "imp\<code>".
//
// Inputs and outputs for callers that open it by name (Qt properties):
//   "FormatCode" (read/write), "FilesScelti" (write: each path is added as
//   a chosen file, which may select the format; read: the chosen files),
//   "Eroot" (read/write: the start page of the link-following import),
//   "PanelImp" (write: shows the note about a link to a missing page).
#include "convert/uNXHexp.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TFormPlacement;
class TFrontTimer;
class TImportHost;
class TKoFileListView;
class TNXHoggetto;

// One import format as the dialog lists it.
struct TImportFormat {
    int Code;
    const char* Caption;
    const char* Mask;       // of the file browser
    const char* Extensions; // matched by AddFile and AcceptsFile
    bool Office;            // needs the office suite's conversion
};
// In list order.
const std::vector<TImportFormat>& ImportFormats();

class TFimp : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int FormatCode READ FormatCode WRITE SetFormat)
    Q_PROPERTY(QStringList FilesScelti READ ChosenFiles WRITE AddFiles)
    Q_PROPERTY(QString Eroot READ ErootText WRITE SetErootText)
    Q_PROPERTY(bool PanelImp READ PanelImpShown WRITE ShowPanelImp)
public:
    TFimp(QWidget* parent, std::unique_ptr<TImportHost> host);
    ~TFimp() override;

    int FormatCode() const { return m_formatCode; }
    void SetFormat(int code);
    QStringList ChosenFiles() const;
    void AddFiles(const QStringList& files);
    QString ErootText() const;
    void SetErootText(const QString& file);
    bool PanelImpShown() const;
    void ShowPanelImp(bool shown);
    TImportHost& Host() const { return *m_host; }
    TNXHoggetto* Background() const { return m_background; }

    // Adds a chosen file (the whole path, as given) unless it is there;
    // selects the first format that takes its extension.
    void AddFile(const std::string& fileName);
    bool AcceptsFile(const std::string& fileName) const;
    // Files dropped from the desktop.
    void DropFiles(const std::vector<std::string>& files);
    void FillFormatList();
    void ShowFormat();
    void SaveFormatSettings();
    void CBformatoClick();
    void BAggiungiFileClick();
    void BcancFilClick();
    void UpdateMainLabels();
    void BDetListaClick();
    void BOkClick();
    // The background picture button: the insert-picture dialog in mode 0.
    void ChooseBackground();
    void SpeedButton5Click();
    void ImportProgress(QObject* sender, int pag, int tot, int phase);
    // The new, empty book takes the document: page 0 indexes the others.
    void NewBookFromDocument(const std::string& fileName);

    // Shows the dialog modally (or hands it to the runner a test set).
    int Execute();
    static void SetRunner(std::function<int(TFimp&)> runner);

    // --- controls
    QComboBox* CBformato = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TSpath = nullptr;
    QWidget* TSopzioni = nullptr;
    QLabel* Lmain1 = nullptr;
    QLabel* Lmain = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget* TSnormalPath = nullptr;
    QWidget* TSrecur = nullptr;
    QLineEdit* Edit1 = nullptr;
    TKoFileListView* KoFileListView1 = nullptr;
    QPushButton* BCerca = nullptr;
    QPushButton* Bnuovacart = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QToolButton* ToolbarButton972 = nullptr;
    QToolButton* BSfileexpl = nullptr;
    QPushButton* BAggiungiFile = nullptr;
    QPushButton* BcancFil = nullptr;
    QTreeWidget* FilesScelti = nullptr;
    QLineEdit* Eroot = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QSpinBox* ELivelli = nullptr;
    QPushButton* BDetLista = nullptr;
    QTreeWidget* LVpages = nullptr;
    QLabel* LabNum = nullptr;
    QPushButton* BLevaPag = nullptr;
    QCheckBox* Cbgif = nullptr;
    QCheckBox* CBsummary = nullptr;
    QCheckBox* CBskipTable = nullptr;
    QCheckBox* CBkeepScripts = nullptr;
    QSpinBox* ENumParPerPag = nullptr;
    QSpinBox* Etit = nullptr;
    QCheckBox* CBsfondo = nullptr;
    QToolButton* BVisImmagine = nullptr;
    QLabel* SColSfondo2 = nullptr;
    QToolButton* BcoloreSfondo = nullptr;
    QLabel* PanelImp = nullptr;
    QLabel* LabelStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BAnnulla = nullptr;
    QPushButton* BOk = nullptr;

    uint32_t BackColor() const { return m_backColor; }
    void SetBackColor(uint32_t rgb);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    const TImportFormat* CurrentFormat() const;
    std::string SettingsSection() const;
    bool HasChosenFile(const std::string& fileName) const;
    void AddChosen(const std::string& fileName);
    void ShowFolder(const std::string& folder);
    void RunImport(const std::vector<std::string>& files);

    std::unique_ptr<TImportHost> m_host;
    std::unique_ptr<TFrontTimer> m_frontTimer;
    TFormPlacement* m_placement = nullptr;
    TNXHoggetto* m_background = nullptr;
    // A chosen background not yet in the book; the book takes it at OK.
    std::unique_ptr<TNXHoggetto> m_looseBackground;
    uint32_t m_backColor = 0xFFFFFF;
    int m_formatCode = 1;
    bool m_updating = false;
    bool m_running = false;
};

// The import host over the main window's page view: its book, shown page
// and selected text box, converters of its own and soffice.
std::unique_ptr<TImportHost> MakeViewImportHost(QObject* pageView);

// Registers "TFimp" in the dialog factories.
void RegisterImportDialog();
