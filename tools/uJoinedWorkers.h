#pragma once
// Worker threads that are always joined: the finished ones when a new one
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

    void Start(std::function<void()> work)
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
        m_workers.push_back({std::move(thread), finished});
    }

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
    };
    std::vector<TWorker> m_workers;
};
