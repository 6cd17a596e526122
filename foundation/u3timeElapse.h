#pragma once
// A small always-on-top window that shows that a long operation is running:
// a text line and a progress bar that advances by itself once a second.
#include <QWidget>

#include <atomic>

class QLabel;
class QProgressBar;
class TKoSingleTimer;

class TFTimeElapse : public QWidget {
    Q_OBJECT

public:
    // The states a caller polls for.
    enum : int { Running = 0, Done = 1, ClosedByUser = 3 };

    explicit TFTimeElapse(QWidget* owner = nullptr);
    ~TFTimeElapse() override;

    QLabel* Label1() const { return m_label; }
    QProgressBar* ProgressBar1() const { return m_progressBar; }
    // The progress bar's own step.
    int Step() const { return m_step; }
    TKoSingleTimer* Timer() const { return m_timer; }

    // Read and written by the caller; a worker thread may set Done while the
    // GUI thread polls.
    int State() const { return m_state.load(); }
    void SetState(int value) { m_state.store(value); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    // The timer's handler: one step of the bar, starting again from its low
    // end after passing its high end.
    void StepIt();

    QLabel* m_label = nullptr;
    QProgressBar* m_progressBar = nullptr;
    int m_step = 10;
    TKoSingleTimer* m_timer = nullptr;
    std::atomic<int> m_state {Running};
};
