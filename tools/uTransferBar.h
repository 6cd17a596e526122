#pragma once
// The publishing client on a form. TTransferBar is a thin panel that owns
// the client and shows a running transfer (a running "Stop! " button, a
// gauge and a status label, refreshed every 150 ms); while the client
// waits, only that button acts. TSectionBox chooses the server section;
// TServerBookList shows the books of the chosen section and deletes the
// selected ones.
#include "tools/uPublishClient.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class TSectionBox;
class TServerBookList;

class TTransferBar : public QFrame, public publish::TPublishView {
    Q_OBJECT
public:
    explicit TTransferBar(QWidget* parent = nullptr);
    ~TTransferBar() override;

    publish::TPublishClient& Client() { return *m_client; }
    std::function<void(QObject* sender)> OnStopClick;
    QPointer<TSectionBox> LinkedVortaCombo;
    QPointer<TServerBookList> LinkedVortaList;

    void ShowProgress();
    void HideProgress();
    // One tick of the 150 ms timer.
    void Tick();
    void StopClick();

    QToolButton* StopButton() const { return m_stop; }
    QProgressBar* Gauge() const { return m_gauge; }
    QLabel* StatusLabel() const { return m_label; }

    // The client's view.
    void ShowBar() override { ShowProgress(); }
    void HideBar() override { HideProgress(); }
    void Wait(const std::function<bool()>& busy) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* m_stop;
    QProgressBar* m_gauge;
    QLabel* m_label;
    QTimer* m_timer;
    bool m_waiting = false;
    std::unique_ptr<publish::TPublishClient> m_client;
};

// The sort keys of the book list; a negative key sorts the other way.
enum TFileSortType { fstName = 0, fstSize = 1, fstType = 2, fstTime = 3, fstVersion = 4 };

// The four texts of a book entry: caption, size, modified, version.
struct TServerBook {
    std::string Caption, Size, Modified, Version;
};
TServerBook SplitServerEntry(const std::string& entry);
// Negative, zero or positive.
int CompareServerItems(const TServerBook& a, const TServerBook& b, int sortType);
// The key a click on a column header sorts by.
TFileSortType ColumnSortType(int column);

class TServerBookList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TServerBookList(QWidget* parent = nullptr);

    QPointer<TTransferBar> LinkedVortaBar;
    bool RightMouseSelect = true;
    bool ReadOnly = true;
    std::function<void(QObject* sender)> OnReload;
    std::function<void(QObject* sender, const std::string& status)> OnStatus;
    const std::string& StatusText() const { return m_status; }

    TFileSortType FileSortType() const { return m_sortType; }
    void SetFileSortType(TFileSortType type);
    void SortBy(int sortType);

    void Reload();
    void DeleteSelected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TServerBook Book(const QTreeWidgetItem* item) const;

    TFileSortType m_sortType = fstType;
    std::string m_status;
};

class TSectionBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSectionBox(QWidget* parent = nullptr);

    QPointer<TTransferBar> LinkedVortaBar;
    std::function<void(QObject* sender)> OnSezChange;
    int CurrentSection() const { return m_current; }
    void SelectSection(int index);

private:
    void Picked(int index);
    void ShowFolderIcons();

    int m_current = -1;
    bool m_selecting = false;
};
