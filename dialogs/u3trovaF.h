#pragma once
// The modeless find window of both programs: pages by keyword, a word
// (with "and" and "or" terms) in the page shown or through the book, the
// list of every page that meets the criteria and, in the authoring
// program, replacement in the page or through the book. Searches through
// the book run as deferred steps of a few pages each; their button stays
// disabled until the walk ends.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TNXHCustomFrameSet;
class TNXHoggetto;
class TNXHset;

class TFcerca : public QDialog {
    Q_OBJECT
    // The tab shown: "TSkey", "TSparola" or "TSsost".
    Q_PROPERTY(QString ActivePage READ ActivePage WRITE SetActivePage)
    // The word boxes of the word tab and of the Replace tab.
    Q_PROPERTY(QString Edit2 READ Edit2Text WRITE SetEdit2Text)
    Q_PROPERTY(QString EsostSrc READ EsostSrcText WRITE SetEsostSrcText)
    Q_PROPERTY(QString EsostDest READ EsostDestText WRITE SetEsostDestText)
    // The caption of the page-search button, which tells the state of the
    // page search; and the simple text last shown in the status bar.
    Q_PROPERTY(QString BCNellaPaginaCaption READ PageFindCaption)
    Q_PROPERTY(QString StatusText READ StatusText)
    // True while a search or replacement runs.
    Q_PROPERTY(bool Busy READ Busy)

public:
    static constexpr const char* kPageFindFresh = "&Localizar en la página  F3";
    static constexpr const char* kPageFindAgain = "&Seguir en la página  F3";
    static constexpr const char* kPageDone = "Búsqueda de página completa";
    static constexpr const char* kBookDone = "Búsqueda de hipertexto completa";
    static constexpr const char* kPageReplaced = "Remplazo de página completo";
    static constexpr const char* kBookReplaced = "Remplazo de hipertexto completo";

    // `view` is the main window's editor; `reading` builds the reading
    // program's window (no Replace tab, read-only keyword list).
    TFcerca(QWidget* parent, TNXHCustomFrameSet* view, bool reading);
    ~TFcerca() override;

    QString ActivePage() const;
    void SetActivePage(const QString& name);
    QString Edit2Text() const;
    void SetEdit2Text(const QString& text);
    QString EsostSrcText() const;
    void SetEsostSrcText(const QString& text);
    QString EsostDestText() const;
    void SetEsostDestText(const QString& text);
    QString PageFindCaption() const;
    QString StatusText() const { return m_status; }
    bool Busy() const { return m_busy; }

    // The view searched; the main window gives its editor again.
    void SetView(TNXHCustomFrameSet* view) { m_view = view; }
    // How the main window switches its frame display off (its frames button
    // released). The book search does so when a page's main text does not
    // hold the word, before it looks in the page of the active text box.
    void SetFramesOffHook(std::function<void()> hook) { m_framesOff = std::move(hook); }

    // The search options: 1 whole words, 2 match case.
    uint8_t ApplySearchOptions();

    // Operations the main window calls.
    Q_INVOKABLE void SaveSearchOptions();
    // The keyboard into the search box of the tab shown.
    Q_INVOKABLE void FocusSearchBox();
    Q_INVOKABLE void ResetPageFind();
    Q_INVOKABLE void ClearBookResults();
    Q_INVOKABLE void BCNellaPaginaClick();
    Q_INVOKABLE void BContinuaNellIpertestoClick();
    Q_INVOKABLE void BsostClick();
    Q_INVOKABLE void Bcerca2Click();
    Q_INVOKABLE void BsostTutteClick();
    Q_INVOKABLE void BSostTutteIpertestoClick();
    Q_INVOKABLE void SpeedButton1Click();
    Q_INVOKABLE void BCercaClick();
    Q_INVOKABLE void BcancelClick();

    // The pages the result list holds (indexes), and the keyword tab's list.
    std::vector<int32_t> ResultPages() const;
    std::vector<int32_t> KeywordPages() const;

signals:
    // A search or replacement starts (true) or ends (false): the main
    // window holds its save reminder off meanwhile.
    void CommandRunning(bool running);
    // A book search or book-wide replacement ended.
    void BookWalkDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TWalk;

    void BuildKeywordTab();
    void BuildWordTab();
    void BuildReplaceTab();
    void ReadSearchOptions();
    QWidget* MainWindow() const;
    void SetStatus(const std::string& text);
    void StatusToPanels();
    void AddHistory(QComboBox* box);
    void BeginCommand(QWidget* button);
    void EndCommand(QWidget* button);
    std::string BookBytes(const QString& text) const;
    TNXHset* Book() const;
    void ShowPage(int32_t page);
    bool ReplaceHit(const std::string& question, bool ask, bool withCancel, bool& cancelled);
    bool ReplaceAllInPage(const std::string& question, int* replaced = nullptr);
    bool ReplaceBookPage(int32_t index, const std::string& source, bool fromPageStart = false);
    void UpdateReplaceTab();
    void RunPageReplace(QPushButton* button, const std::function<void()>& body);
    void MoveSearchWordUp(QComboBox* source);
    void RunWalkStep();
    void FinishBookFind(int32_t found, const std::string& word);
    void FinishBookReplace();
    void OpenResultPage(QListWidgetItem* item);
    void KeywordClicked();
    void ReloadKeywords();
    void TitleText(const QString& text);

    TNXHCustomFrameSet* m_view = nullptr;
    bool m_reading = false;
    uint8_t m_searchOptions = 0;
    bool m_optionsApplied = false;
    int32_t m_keywordFilter = -2;
    QString m_status;
    bool m_busy = false;
    bool m_replacedAny = false; // the running command replaced a hit
    QPointer<QWidget> m_commandKeys; // the button that had the keyboard when its command began

    QLabel* m_title = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_tabKey = nullptr;
    QWidget* m_tabWord = nullptr;
    QWidget* m_tabReplace = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QListWidget* m_keywords = nullptr;
    QLabel* m_label3 = nullptr;
    QListWidget* m_keywordPages = nullptr;
    QComboBox* m_edit2 = nullptr;
    QComboBox* m_edit3 = nullptr;
    QComboBox* m_edit5 = nullptr;
    QComboBox* m_edit6 = nullptr;
    QToolButton* m_bcancel = nullptr;
    QPushButton* m_pageFind = nullptr;
    QPushButton* m_bookFind = nullptr;
    QCheckBox* m_caps1 = nullptr;
    QCheckBox* m_comp1 = nullptr;
    QToolButton* m_allPages = nullptr;
    QListWidget* m_results = nullptr;
    QComboBox* m_src = nullptr;
    QComboBox* m_dest = nullptr;
    QPushButton* m_bcerca2 = nullptr;
    QPushButton* m_bsost = nullptr;
    QPushButton* m_bsostTutte = nullptr;
    QPushButton* m_bsostBook = nullptr;
    QCheckBox* m_conferma = nullptr;
    QCheckBox* m_confT = nullptr;
    QCheckBox* m_caps = nullptr;
    QCheckBox* m_comp = nullptr;
    QRadioButton* m_fromZero = nullptr;
    QRadioButton* m_fromPresent = nullptr;
    QTimer* m_startup = nullptr;
    unsigned long long m_presentedAtStartup = 0;

    std::function<void()> m_framesOff;
    // The walk through the book under way, null when none runs.
    TWalk* m_walk = nullptr;
};

// The first word of the first pair (a and b, else c and d) whose words
// all occur in the page's plain text; with option 1 they must occur as
// whole words, with option 2 in the same case. Empty when neither does.
std::string MatchPageWords(TNXHoggetto& page, const std::string& a, const std::string& b, const std::string& c,
                           const std::string& d, uint8_t options);
