/*
 * Starts an external program and calls a handler once it finishes. Start makes the waiter on the
 * heap, and the waiter frees itself through Ended, so a caller must not delete it or keep the
 * pointer past the handler. The constructor and destructor keep the list of waiters that Waiting
 * counts.
 */
#include "tools/uProcDoneThread.h"

#include "platform/QtText.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace {

// The waiters alive: reachable, so that one left at exit is neither freed
// (which would end its program) nor taken for a leak.
std::vector<TProcDoneThread*>& ProcWaiters()
{
    static std::vector<TProcDoneThread*> waiters;
    return waiters;
}

} // namespace

TProcDoneThread::TProcDoneThread(THandler handler) : m_process(new QProcess(this)), m_handler(std::move(handler))
{
    ProcWaiters().push_back(this);
}

TProcDoneThread::~TProcDoneThread()
{
    auto& waiters = ProcWaiters();
    waiters.erase(std::remove(waiters.begin(), waiters.end(), this), waiters.end());
}

TProcDoneThread* TProcDoneThread::Start(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& folder, THandler handler)
{
    if (program.empty())
        return nullptr;
    auto* waiter = new TProcDoneThread(std::move(handler));
    QStringList list;
    for (const std::string& a : arguments)
        list << tome::text::qs(a);
    waiter->m_process->setProgram(tome::text::qs(program));
    waiter->m_process->setArguments(list);
    if (!folder.empty())
        waiter->m_process->setWorkingDirectory(tome::text::qs(folder));
    // The program shares this one's output, error and input streams.
    waiter->m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    waiter->m_process->setInputChannelMode(QProcess::ForwardedInputChannel);
    connect(waiter->m_process, &QProcess::finished, waiter, [waiter](int code, QProcess::ExitStatus) { waiter->Ended(code); });
    waiter->m_process->start();
    // Blocks the caller for up to ten seconds; on failure the result is null.
    if (!waiter->m_process->waitForStarted(10000)) {
        delete waiter;
        return nullptr;
    }
    return waiter;
}

bool TProcDoneThread::Running() const { return m_process->state() != QProcess::NotRunning; }

// A finished waiter still counts until the event loop deletes it.
int TProcDoneThread::Waiting() { return static_cast<int>(ProcWaiters().size()); }

void TProcDoneThread::Ended(int exitCode)
{
    m_exitCode = exitCode;
    THandler handler = std::move(m_handler);
    m_handler = nullptr;
    // Deferred, since this runs inside a signal of m_process, a child that would be destroyed
    // along with the waiter.
    deleteLater();
    if (handler)
        handler();
}
