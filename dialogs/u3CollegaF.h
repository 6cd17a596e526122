#pragma once
// The link target dialog: the one place where the author picks the target
// of a link (a page of this book, a page of another book, an address or a
// command, an embedded file) and, in its other modes, picks a page, makes a
// new page or pastes one.
//
// Inputs and outputs are properties, set before exec() and read after:
// "Mode", "PreferredTab", "InitialTarget" (object), "InitialAnchor",
// "HideAnchorPanel", "SourceBookFile", "SourcePage"; "ResultObject"
// (object), "JumpAfterLink", "EditAncor" (the anchor number) and
// "LinkedObject" (the last object handed to OnLink: also a new page, which
// is never the result). Objects travel as void* in the property.
//
// An unregistered result (a link object made for an address or another
// book) that no page has taken (TNXHoggetto::IsContainedIn) when the dialog
// is freed is freed with it.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFormPlacement;
class TFrontTimer;
class TInsiemeCornici;
class TKoFileListView;
class TKoSpinEdit;
class TNXHListView;
class TNXHoggetto;
class TNXHset;
class TOwnedTimer;
class TRadioGroup;

// The book link to a page of another book, relative to the open book's
// folder: "vorta://" + "..\" for each folder of the open book's path that
// the file does not share + the file's own remaining folders, each ended
// by "\" + the file name + "|" + the page id in decimal.
std::string BuildBookLink(const std::string& openBookFile, const std::string& file, int32_t page);

class TFCollega : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Mode READ GetMode WRITE SetMode)
    Q_PROPERTY(int PreferredTab MEMBER PreferredTab)
    Q_PROPERTY(void* InitialTarget READ GetInitialTarget WRITE SetInitialTarget)
    Q_PROPERTY(int InitialAnchor MEMBER InitialAnchor)
    Q_PROPERTY(bool HideAnchorPanel MEMBER HideAnchorPanel)
    Q_PROPERTY(QString SourceBookFile READ GetSourceBookFile WRITE SetSourceBookFile)
    Q_PROPERTY(int SourcePage MEMBER SourcePage)
    Q_PROPERTY(void* ResultObject READ GetResultObject)
    Q_PROPERTY(int JumpAfterLink MEMBER JumpAfterLink)
    Q_PROPERTY(int EditAncor READ AnchorValue WRITE SetAnchorValue)
    Q_PROPERTY(void* LinkedObject READ GetLinkedObject)
public:
    // `editor` is the main window's page view: its book and its page.
    explicit TFCollega(QWidget* parent, TInsiemeCornici* editor);
    ~TFCollega() override;

    // --- inputs
    int Mode = 0;
    int PreferredTab = 0;
    TNXHoggetto* InitialTarget = nullptr;
    int InitialAnchor = -1;
    bool HideAnchorPanel = false;
    std::string SourceBookFile;
    int SourcePage = -1;
    // Called with the target as soon as it is chosen or made.
    std::function<void(TFCollega& dialog, TNXHoggetto* target)> OnLink;

    // --- outputs
    TNXHoggetto* ResultObject = nullptr;
    int JumpAfterLink = 0;
    int AnchorValue() const;
    void SetAnchorValue(int value);

    // --- controls
    QTabWidget* PageControl1 = nullptr;
    QWidget* TSlinkInterno = nullptr;
    QWidget* TSaltroIpertesto = nullptr;
    QWidget* TSinternet = nullptr;
    QWidget* TSzip = nullptr;
    QWidget* TSmodelli = nullptr;
    QWidget* TSlinkInternoC = nullptr;
    QWidget* TSaltroIpertestoC = nullptr;
    QWidget* TShtml = nullptr;
    QWidget* TSvuota = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BokNotChange = nullptr;
    QPushButton* BAnnulla = nullptr;
    QWidget* PanelAncor = nullptr;
    TKoSpinEdit* EditAncor = nullptr;
    QWidget* PanelTopp = nullptr;
    QLabel* LabelLAb = nullptr;
    QCheckBox* CBsfondo = nullptr;
    // page picker
    QWidget* Panel_LI = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BCerca = nullptr;
    QLabel* LabelNum = nullptr;
    QLabel* LabelNuova = nullptr;
    TInsiemeCornici* Preview = nullptr;
    TInsiemeCornici* PreviewTmp = nullptr;
    QPushButton* Bback = nullptr;
    QPushButton* Bcover = nullptr;
    QPushButton* Bsummary = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    QLabel* LabelSame = nullptr;
    QCheckBox* CBframes = nullptr;
    // other-book picker
    QWidget* Panel_AI = nullptr;
    TKoFileListView* FileListAI = nullptr;
    QLineEdit* EditFileAI = nullptr;
    QPushButton* CercaFileAI = nullptr;
    QPushButton* BFileGoBack = nullptr;
    QPushButton* BTrovaFile = nullptr;
    QLabel* LabelNuovaI = nullptr;
    QWidget* PanelPagineAI = nullptr;
    TNXHListView* NXHListViewAI = nullptr;
    QLineEdit* EditAI = nullptr;
    QPushButton* BCercaAI = nullptr;
    TInsiemeCornici* PreviewAI = nullptr;
    QPushButton* BindAI = nullptr;
    QPushButton* BCopAI = nullptr;
    QPushButton* BSumAI = nullptr;
    QWidget* PanelLinkAI = nullptr;
    QLineEdit* ElinkAI = nullptr;
    // internet tab
    TNXHListView* NXHListViewInt = nullptr;
    QLineEdit* ECercaUrl = nullptr;
    TRadioGroup* RGtipoIndIntern = nullptr;
    QPushButton* BaggiungiInternetLink = nullptr;
    QPushButton* BcestinaInternet = nullptr;
    QPushButton* BCercaUrl = nullptr;
    QLabel* LabelSpieg = nullptr;
    // embedded file tab
    QTabWidget* PageControlZip = nullptr;
    QWidget* TSdisco = nullptr;
    QWidget* TSalbum = nullptr;
    TKoFileListView* KoFileListViewZip = nullptr;
    QComboBox* FilterComboBoxZip = nullptr;
    QLineEdit* EditFileZip = nullptr;
    QPushButton* BCercaFileZip = nullptr;
    QPushButton* BbrowseImage = nullptr;
    TNXHListView* NXHListViewZip = nullptr;
    QLineEdit* EditZip = nullptr;
    QPushButton* BcercaZip = nullptr;
    QPushButton* BCestinaFile = nullptr;
    QCheckBox* CBnoask = nullptr;
    // template tab
    TKoFileListView* ModelliList = nullptr;
    QLineEdit* EditMod = nullptr;
    QPushButton* CercaMod = nullptr;
    TInsiemeCornici* PreviewMod = nullptr;
    // HTML tab
    TKoFileListView* HtmlFiles = nullptr;
    QLineEdit* EditHtml = nullptr;
    QPushButton* CercaHtml = nullptr;
    QPushButton* BTrovaHtml = nullptr;
    TInsiemeCornici* PreviewHtml = nullptr;
    QCheckBox* CBpreview = nullptr;
    QCheckBox* CBfast = nullptr;
    QLabel* LabelHtml = nullptr;
    QPushButton* BHyp = nullptr;

    TFrontTimer& StartTimer() const { return *m_startTimer; }
    // The anchor blink (200 ms), as the anchor check starts it.
    TOwnedTimer& BlinkTimer() const { return *m_blinkTimer; }
    // Clears the tab hint 900 ms after it was shown.
    TOwnedTimer& HintTimer() const { return *m_hintTimer; }

    // --- handlers
    void FormShow();
    void BOkClick();
    void BokNotChangeClick();
    void BAnnullaClick();
    void PageControl1Change();
    // The mouse over tab `index`: its caption becomes the hint.
    void PageControl1TabTrack(int index);
    void SelectInitialTarget();
    // page picker
    void NXHListViewPagClick();
    void BCercaClick();
    void BIndietroClick();
    void BCoperClick();
    void BsummClick();
    void CurPageClick();
    void CBframesClick();
    void PreviewDoLink(TNXHoggetto* target);
    // Shows the next slide of the page the preview shows.
    void NextSlideClick(TInsiemeCornici* view);
    // other-book picker
    void FileListAIClick();
    void CercaFileAIClick();
    void BTrovaFileClick();
    void BFileGoBackClick();
    void NXHListViewAIClick();
    void BCercaAIClick();
    void ElinkAIChange();
    void PreviewAIDoLink(TNXHoggetto* target);
    // internet tab
    void BaggiungiInternetLinkClick();
    void BcestinaInternetClick();
    void BCercaUrlClick();
    void NXHListViewIntEditStop();
    // embedded file tab
    void BaggiungiZipClick();
    void BbrowseImageClick();
    void BCercaFileZipClick();
    void BcercaZipClick();
    void BCestinaFileClick();
    void CBnoaskClick();
    void FilterComboBoxZipChange();
    // new pages
    void TemplateChanged();
    void CercaModClick();
    void HtmlFileChanged();
    void CercaHtmlClick();
    void BTrovaHtmlClick();
    void BHypClick();

    // --- operations
    void PreviewPage(int32_t id);
    void OtherBookFileChanged(int32_t page);
    std::string BuildBookLink() const;
    void ShowBookPage(const std::string& file, int32_t page, bool copyRequest);
    void UpdateOkState();
    void TakeAnchor(TNXHoggetto* object);
    TNXHoggetto* CreateBlankPage();
    // The book in the other-book picker (empty when none is usable).
    TNXHset& OtherBook() { return *m_bookAI; }
    // The private book of the live preview.
    TNXHset& ScratchBook() { return *m_scratchBook; }
    // The program draws through its own palette (256-colour screens): the
    // previews are repainted whenever the program is activated again.
    bool OwnPalette = false;
    // How the open-file dialog of BbrowseImage answers (tests); empty
    // shows the dialog.
    std::function<std::string()> BrowseFile;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildPagePicker();
    QWidget* BuildOtherBookPicker();
    QWidget* BuildInternetTab();
    QWidget* BuildZipTab();
    QWidget* BuildTemplateTab();
    QWidget* BuildHtmlTab();
    void SetMode(int mode) { Mode = mode; }
    int GetMode() const { return Mode; }
    void* GetInitialTarget() const { return InitialTarget; }
    void SetInitialTarget(void* target) { InitialTarget = static_cast<TNXHoggetto*>(target); }
    QString GetSourceBookFile() const;
    void SetSourceBookFile(const QString& file);
    void* GetResultObject() const { return ResultObject; }
    void* GetLinkedObject() const { return m_linked; }

    TNXHset* Book() const;
    void Accept(int jump);
    bool RunFocusedSearch();
    static bool CopyKey(const QKeyEvent& key);
    TInsiemeCornici* ActivePreview() const;
    void CopyPreviewSelection();
    bool AcceptNewPage(int jump);
    void DoLink(TNXHoggetto* target);
    // A made object the dialog keeps until a page takes it.
    TNXHoggetto* KeepResult(std::unique_ptr<TNXHoggetto> object);
    void MovePanel(QWidget* panel, QWidget* tab);
    void ActivateTab(QWidget* tab);
    void SetTabShown(QWidget* tab, bool shown);
    void SelectPageInList(int32_t id);
    void ClearScratch();
    void ReloadInternet();
    void ReloadCollection();
    void ChooseZipSubTab();
    bool ZipOk();
    void Close();
    bool LinkTabActive() const;

    TInsiemeCornici* m_editor;
    std::unique_ptr<TNXHset> m_bookAI;
    std::unique_ptr<TNXHset> m_bookMod;
    std::unique_ptr<TNXHset> m_bookHtml;
    std::unique_ptr<TNXHset> m_scratchBook;
    std::unique_ptr<TNXHoggetto> m_ownedResult;
    std::unique_ptr<TFrontTimer> m_startTimer;
    std::unique_ptr<TOwnedTimer> m_blinkTimer;
    std::unique_ptr<TOwnedTimer> m_hintTimer;
    TNXHoggetto* m_preselected = nullptr;
    TNXHoggetto* m_linked = nullptr;
    TNXHoggetto* m_scratchPage = nullptr;
    std::string m_loadedAI;
    std::string m_loadedMod;
    std::string m_htmlSourceBook;
    int32_t m_htmlSourcePage = -1;
    int32_t m_lastPreviewed = -1;
    int m_blinkTicks = 0;
    bool m_linkEdited = false;
    bool m_visitedAI = false;
    bool m_visitedDisk = false;
    bool m_visitedHtml = false;
    bool m_okFirstCall = true;
    bool m_closing = false;
};
