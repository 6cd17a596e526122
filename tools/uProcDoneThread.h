#pragma once
// Waiting for a started program to end without blocking the GUI: the
// process is started with its arguments as a list (never through a shell)
// and its end is noticed through the event loop; the handler then runs
// once on the GUI thread. Stopping the wait only forgets the handler: the
// program is never closed or killed, and the waiter stays until the
// program ends by itself, then frees itself. A waiter left at the
// program's exit leaves its program running.
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QProcess;

class TProcDoneThread : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void()>;

    // Starts the program in the folder (the current one when empty); nil
    // when it cannot be started. The waiter belongs to itself.
    static TProcDoneThread* Start(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& folder, THandler handler);

    // Forgets the handler; the waiter goes on until the program ends.
    void StopWaiting() { m_handler = nullptr; }
    bool Running() const;
    // The program's exit code once it ended, else -1.
    int ExitCode() const { return m_exitCode; }

    // Waiters whose programs still run (tests).
    static int Waiting();

private:
    explicit TProcDoneThread(THandler handler);
    ~TProcDoneThread() override;
    void Ended(int exitCode);

    QProcess* m_process = nullptr;
    THandler m_handler;
    int m_exitCode = -1;
};
