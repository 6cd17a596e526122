#pragma once
// Deleting album objects: before the objects go, a worker walks a private
// copy of the book's pages and prototype objects and reports, object by
// object, where each is used; OK removes every reference to the objects
// and then deletes them (all of them, or only those the walk found unused).
//
// Properties: "OnlyUnused" (bool, true at creation) and "Objects" (a list
// of objects as void*, written only).
#include <QDialog>
#include <QVariant>

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;
class TFrontTimer;
class TInsiemeCornici;
class TNXHoggetto;
class TNXHset;

// What the walk found for one object: the referring objects with their
// reference kind, or none (then the object counts as unused).
struct TReferenceReport {
    struct TReference {
        int32_t id = 0;
        int kind = 0;
        std::string name;
    };
    int32_t id = 0;
    std::string name;
    std::vector<TReference> references;
    // False when a damaged object cut the walk of this object short.
    bool finished = true;
};

// The text shown for a reference kind of RefersTo (0 to 17).
std::string ReferenceKindText(int code);

// The walk over the book's pages (type 0) and prototype objects (type 12).
// It reads only its own copy of the book, made on the GUI thread when it is
// created; each object's report goes to `onReport` from the worker thread,
// the end to `onDone`. Only an object whose walk ran to its end without a
// stop request counts as unused.
class TKoSearchThread {
public:
    using TReportEvent = std::function<void(const TReferenceReport&)>;
    using TDoneEvent = std::function<void()>;
    TKoSearchThread(TNXHset& book, std::vector<int32_t> ids, TReportEvent onReport, TDoneEvent onDone);
    // Asks the walk to stop and waits for the worker.
    ~TKoSearchThread();
    TKoSearchThread(const TKoSearchThread&) = delete;
    TKoSearchThread& operator=(const TKoSearchThread&) = delete;

    void Terminate() { m_stop.store(true); }
    // Asks the walk to stop and waits for the worker to end.
    void Join();
    // The ids found unused so far, in the order found.
    std::vector<int32_t> UnusedIds() const;

private:
    void Run();

    std::unique_ptr<TNXHset> m_copy;
    std::vector<int32_t> m_ids;
    TReportEvent m_onReport;
    TDoneEvent m_onDone;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<int32_t> m_unused;
    std::thread m_thread;
};

class TFCancella : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool OnlyUnused READ GetOnlyUnused WRITE SetOnlyUnused)
    Q_PROPERTY(QVariantList Objects WRITE SetObjectList READ GetObjectList)
public:
    TFCancella(QWidget* parent, TInsiemeCornici* view);
    ~TFCancella() override;

    bool OnlyUnused = true;
    bool GetOnlyUnused() const { return OnlyUnused; }
    void SetOnlyUnused(bool on) { OnlyUnused = on; }
    void SetObjects(const std::vector<TNXHoggetto*>& objects);
    void SetObjectList(const QVariantList& objects);
    QVariantList GetObjectList() const;

    // Whether the walk still runs; the ids found unused (after the walk).
    bool Searching() const { return m_search != nullptr; }
    const std::vector<int32_t>& UnusedIds() const { return m_unused; }

    void BOkClick();
    void BAnnullaClick();

    QTabWidget* PageControl1 = nullptr;
    QWidget* Cancellazione = nullptr;
    QWidget* TScomp = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QTextEdit* MemoList = nullptr;
    QPlainTextEdit* MemoSel = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TNXHset* Book() const;
    void StartSearch();
    void StopSearch();
    void ReceiveReport(uint64_t generation, const TReferenceReport& report);
    void SearchDone(uint64_t generation);
    void MarkLine(int line);
    // Removes the references to the objects; false when a step failed.
    bool RemoveReferences(const std::vector<int32_t>& ids);
    void DeleteObjects(const std::vector<int32_t>& ids, int32_t& shownPage);

    TInsiemeCornici* m_view;
    std::vector<int32_t> m_ids;
    std::vector<int32_t> m_unused;
    std::unique_ptr<TKoSearchThread> m_search;
    uint64_t m_generation = 0;
    QString m_compCaption;
    std::unique_ptr<TFrontTimer> m_front;
};
