#pragma once
// The link explorer of the authoring program. Its first tab lists the
// pages that refer to a chosen object (a page, a picture, an embedded
// file, a keyword or an external link), searching the book in deferred
// steps; the second shows the pages that link to the page in the editor
// and what that page reaches, found by a worker thread in a private copy
// of the book and handed over in batches, and walks through them.
#include <QDialog>
#include <QList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TNXHCustomFrameSet;
class TNXHoggetto;
class TNXHset;

class TFricerca : public QDialog {
    Q_OBJECT
    // The tab shown: "TScerca" or "TSdiag".
    Q_PROPERTY(QString ActivePage READ ActivePage WRITE SetActivePage)

public:
    // Pages handed over at a time by the search for linking pages.
    static constexpr int kBatchSize = 5;

    TFricerca(QWidget* parent, TNXHCustomFrameSet* view);
    ~TFricerca() override;

    QString ActivePage() const;
    void SetActivePage(const QString& name);

    // Another book is coming: the searches stop, every list is emptied (no
    // object of the old book can be shown or followed any more) and both
    // tabs reload when next shown or activated.
    Q_INVOKABLE void MarkResultsStale();
    // The second tab's search for the page shown in the editor.
    Q_INVOKABLE void StartLinkSearch();
    // Asks the worker to stop and waits for it; batches it handed over
    // and not yet delivered are dropped.
    Q_INVOKABLE void StopSearchThreads();
    // The walk from an item of the second tab's lists.
    void FollowItem(int32_t id);

    // First tab: the kind of object (item of "CBtipoRic"), the object
    // chosen in its list, the search and its stop.
    void ChooseKind(int item);
    void SelectObject(int32_t index);
    void StartObjectSearch();
    void StopObjectSearch();
    bool ObjectSearchRunning() const { return m_searching; }
    bool LinkSearchRunning() const { return static_cast<bool>(m_worker); }

    // Object ids of the lists: results of the first tab, pages linking to
    // the current page, what the current page reaches.
    std::vector<int32_t> FoundPages() const;
    std::vector<int32_t> LinkingPages() const;
    std::vector<int32_t> ReachedObjects() const;
    // The sizes of the batches of linking pages received since the last
    // search started.
    const std::vector<int>& LinkingBatches() const { return m_batches; }

    // Opens a web or mail address; the desktop's handler unless replaced.
    std::function<void(const std::string&)> OpenAddress;

signals:
    // A "vorta:" address, for the main window to open as a book: the bytes
    // of the link as the book holds them, one character each (Latin-1).
    void OpenLinkedBook(const QString& address);
    // An embedded file to follow, by object id.
    void FollowFileLink(int32_t id);
    // "Borrar selección": the objects selected in the first tab's list, by
    // id, for the main window's delete dialog; the list reloads after it.
    void DeleteObjects(const QList<int>& ids);
    // The worker of the second tab ended (or was stopped).
    void LinkSearchDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:

    void BuildSearchTab();
    void BuildLinksTab();
    void Reload();
    // Brings the window forward a moment later, unless the user has gone on
    // to another tool window meanwhile.
    void StartFront();
    void ReloadObjects();
    void ObjectStep();
    void EndObjectSearch();
    // The editor shows the page of an item of the results.
    void ShowFoundPage(QListWidgetItem* item);
    void ReceiveLinking(uint64_t generation, const std::vector<int32_t>& ids);
    void ReceiveReached(uint64_t generation, const std::vector<int32_t>& ids);
    void WorkerEnded(uint64_t generation);
    void AddObjectItem(QListWidget* list, TNXHoggetto& object);
    TNXHset* Book() const;
    static std::vector<int32_t> ListIds(const QListWidget* list);

    TNXHCustomFrameSet* m_view = nullptr;
    bool m_staleSearch = true;
    bool m_staleLinks = true;
    bool m_searching = false;
    bool m_stop = true;
    int32_t m_target = 0;
    int32_t m_nextPage = 0;
    uint64_t m_generation = 0;
    std::vector<int> m_batches;
    std::shared_ptr<std::atomic<bool>> m_stopToken;
    std::unique_ptr<std::thread> m_worker;
    // The copy of the book the worker reads; freed after it ended.
    std::unique_ptr<TNXHset> m_snapshot;

    QTabWidget* m_tabs = nullptr;
    QWidget* m_tabSearch = nullptr;
    QWidget* m_tabLinks = nullptr;
    QComboBox* m_kind = nullptr;
    QListWidget* m_objects = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_goToPage = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_stopButton = nullptr;
    QListWidget* m_found = nullptr;
    QPushButton* m_showFound = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_current = nullptr;
    QListWidget* m_linking = nullptr;
    QListWidget* m_reached = nullptr;
    QTimer* m_front = nullptr;
    unsigned long long m_presentedAtFront = 0;
};
