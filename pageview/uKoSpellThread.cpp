/*
 * Runs a spell check as a paced loop on a detached thread, with the work on text and speller
 * queued to the GUI thread. Run fetches a paragraph, has its words checked, reports them and
 * closes the paragraph, blocking on each call. That blocking lets its lambdas fill Run's local
 * variables by reference without a lock.
 */
#include "pageview/uKoSpellThread.h"

#include "book/uKoSpellChecker.h"
#include "pageview/uNXHpar.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<int> g_live{0};

// ASCII punctuation and space split words; digits, letters and bytes from 0x80 do not. An
// apostrophe (0x27) splits too, so "don't" is checked as "don" and "t".
bool IsWordBreak(unsigned char c)
{
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Runs the call when the event is delivered; a posted event that is
// dropped (its receiver destroyed) breaks the promise instead.
struct TPostedCall {
    std::function<void()> call;
    std::shared_ptr<std::promise<void>> done;
    void operator()() const
    {
        call();
        done->set_value();
    }
};

} // namespace

void TSpellCallTarget::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_context = nullptr;
}

// Must not run on the context's own thread: it would wait for an event that this thread can no
// longer deliver.
bool TSpellCallTarget::Call(std::function<void()> call)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_context)
            return false;
        // Posting under the lock keeps Release from clearing the context between test and post.
        // Moving `done` leaves the promise to the event alone, so a dropped event wakes the waiter
        // with future_error.
        QMetaObject::invokeMethod(m_context, TPostedCall{std::move(call), std::move(done)}, Qt::QueuedConnection);
    }
    try {
        // Waits without the mutex, so that Release can still get through on the context's thread.
        result.get();
        return true;
    } catch (const std::future_error&) {
        return false;
    }
}

std::shared_ptr<TKoSpellThread> TKoSpellThread::Start(const TKoSpellChecker& checker,
                                                      std::unique_ptr<TParInfoForThread> info,
                                                      std::shared_ptr<TSpellCallTarget> target, TCallbacks callbacks)
{
    std::shared_ptr<TKoSpellThread> thread(
        new TKoSpellThread(checker, std::move(info), std::move(target), std::move(callbacks)));
    thread->m_info->thread = thread.get();
    // Counted before the thread starts, so LiveCount never misses a new worker.
    ++g_live;
    // The worker keeps the thread object alive until it ends.
    std::thread([thread] {
        thread->Run();
        --g_live;
    }).detach();
    return thread;
}

TKoSpellThread::TKoSpellThread(const TKoSpellChecker& checker, std::unique_ptr<TParInfoForThread> info,
                               std::shared_ptr<TSpellCallTarget> target, TCallbacks callbacks)
    : m_checker(checker), m_info(std::move(info)), m_target(std::move(target)), m_callbacks(std::move(callbacks))
{
}

TKoSpellThread::~TKoSpellThread() = default;

int TKoSpellThread::LiveCount()
{
    return g_live;
}

void TKoSpellThread::Terminate()
{
    {
        // Without this lock the flag could change between Pause's test and its sleep, and the
        // wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_terminated = true;
    }
    m_wake.notify_all();
}

bool TKoSpellThread::Pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_terminated.load(); });
    return !m_terminated;
}

std::vector<std::pair<int, int>> TKoSpellThread::MisspelledWords(const std::string& text) const
{
    std::vector<std::pair<int, int>> wrong;
    const int size = static_cast<int>(text.size());
    // For "ab, cd" the pass tests (0,2), skips the comma and space, then tests (4,2).
    for (int start = 0; start < size && !m_terminated;) {
        while (start < size && IsWordBreak(static_cast<unsigned char>(text[start])))
            ++start;
        int end = start;
        while (end < size && !IsWordBreak(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > start && !m_checker.CheckWord(text.substr(start, end - start)))
            wrong.emplace_back(start, end - start);
        start = end;
    }
    return wrong;
}

void TKoSpellThread::Run()
{
    TParInfoForThread& info = *m_info;
    if (Pause(300)) {
        while (Pause(100)) {
            std::string text;
            if (!m_target->Call([&] { text = m_callbacks.nextParagraph(info); }) || text.empty())
                break;
            // The speller's engine belongs to the GUI thread: the paragraph's
            // words are checked there in one call, then reported one by one.
            std::vector<std::pair<int, int>> wrong;
            if (!m_target->Call([&] { wrong = MisspelledWords(text); }))
                break;
            bool gone = false;
            // One call per word lets the GUI thread handle other events in between.
            for (auto it = wrong.begin(); it != wrong.end() && !gone && !m_terminated; ++it)
                gone = !m_target->Call([&] { m_callbacks.misspelling(info, it->first, it->second); });
            if (gone || m_terminated || !m_target->Call([&] { m_callbacks.paragraphDone(info); }))
                break;
        }
    }
    // Sent after termination too; only a context that is gone drops it.
    m_target->Call([&] { m_callbacks.ended(info); });
}
