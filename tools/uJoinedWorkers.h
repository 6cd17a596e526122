#pragma once
// Worker threads that are always joined: one when its owner hears that it
// ended (Join with the id Start gave), the finished ones when a new one
// starts, the others when their owner asks or goes.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TJoinedWorkers {
public:
    TJoinedWorkers() = default;
    ~TJoinedWorkers() { JoinAll(); }
    TJoinedWorkers(const TJoinedWorkers&) = delete;
    TJoinedWorkers& operator=(const TJoinedWorkers&) = delete;

    // Starts the work on a thread of its own; the id names it for Join.
    unsigned Start(std::function<void()> work)
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([work = std::move(work), finished] {
            work();
            *finished = true;
        });
        const unsigned id = ++m_lastId;
        m_workers.push_back({std::move(thread), finished, id});
        return id;
    }

    // Joins the worker of that id (it has ended or is about to) and drops
    // it; nothing when it was joined already.
    void Join(unsigned id)
    {
        for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
            if (it->id != id)
                continue;
            if (it->thread.joinable())
                it->thread.join();
            m_workers.erase(it);
            return;
        }
    }

    // Workers not joined yet.
    size_t Count() const { return m_workers.size(); }

    void JoinAll()
    {
        for (TWorker& w : m_workers)
            if (w.thread.joinable())
                w.thread.join();
        m_workers.clear();
    }

private:
    struct TWorker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
        unsigned id = 0;
    };
    std::vector<TWorker> m_workers;
    unsigned m_lastId = 0;
};
