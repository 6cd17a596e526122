#pragma once
// The background spell check of one page: a worker thread that asks the GUI
// thread for the text of the next paragraph, has the speller check its words
// there (the speller's engine is the GUI thread's) and reports misspellings
// and the paragraph's end back to the GUI thread. It never touches paragraphs itself, and it is never killed: it is
// told to terminate and ends at its next step.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QObject;
class TKoSpellChecker;
class TParInfoForThread;

// Where the worker's calls run: a GUI-thread object that can go away. Its
// owner calls Release before the object is destroyed; calls after that are
// dropped.
class TSpellCallTarget {
public:
    explicit TSpellCallTarget(QObject* context) : m_context(context) {}
    void Release();
    // Runs the call on the context's thread and waits for it; false when the
    // context is gone (or goes before the call runs).
    bool Call(std::function<void()> call);

private:
    std::mutex m_mutex;
    QObject* m_context;
};

class TKoSpellThread {
public:
    struct TCallbacks {
        // The next paragraph's text; empty at the end.
        std::function<std::string(TParInfoForThread&)> nextParagraph;
        std::function<void(TParInfoForThread&, int position, int length)> misspelling;
        std::function<void(TParInfoForThread&)> paragraphDone;
        std::function<void(TParInfoForThread&)> ended;
    };

    // Starts the worker. The speller must outlive it.
    static std::shared_ptr<TKoSpellThread> Start(const TKoSpellChecker& checker,
                                                 std::unique_ptr<TParInfoForThread> info,
                                                 std::shared_ptr<TSpellCallTarget> target, TCallbacks callbacks);
    ~TKoSpellThread();

    // Asks the worker to end; it does at its next step. Does not wait.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Workers that have not ended yet.
    static int LiveCount();

    TKoSpellThread(const TKoSpellThread&) = delete;
    TKoSpellThread& operator=(const TKoSpellThread&) = delete;

private:
    TKoSpellThread(const TKoSpellChecker& checker, std::unique_ptr<TParInfoForThread> info,
                   std::shared_ptr<TSpellCallTarget> target, TCallbacks callbacks);
    void Run();
    // The (position, length) of each word the speller refuses; stops early
    // when told to terminate. Runs on the GUI thread.
    std::vector<std::pair<int, int>> MisspelledWords(const std::string& text) const;
    // Sleeps the time unless told to terminate first; false when told.
    bool Pause(int milliseconds);

    const TKoSpellChecker& m_checker;
    std::unique_ptr<TParInfoForThread> m_info;
    std::shared_ptr<TSpellCallTarget> m_target;
    TCallbacks m_callbacks;
    std::atomic<bool> m_terminated{false};
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
};
