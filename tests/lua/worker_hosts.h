#pragma once
// Hosts made one after another on each of several worker threads, as
// world-generation builds make them, while the test's own thread goes on.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "lua/lua_host.h"

namespace kr::test {

class WorkerHosts {
public:
    // Host i of worker w gets the seed w * 1000 + i; a body that answers false counts as a failure.
    using Body = std::function<bool(LuaHost& host, int index)>;

    WorkerHosts(const Wak& wak, int threads, int hosts_per_thread, Body body) : threads_(threads) {
        for (int w = 0; w < threads; ++w)
            workers_.emplace_back([this, &wak, w, hosts_per_thread, body] {
                for (int i = 0; i < hosts_per_thread; ++i) {
                    SeedState seed{w * 1000 + i, 0};
                    LuaHost host(wak, &seed);
                    if (!body(host, i)) ++failures_;
                    ++hosts_made_;
                }
                ++done_;
            });
    }
    ~WorkerHosts() { join(); }
    WorkerHosts(const WorkerHosts&) = delete;
    WorkerHosts& operator=(const WorkerHosts&) = delete;

    bool running() const { return done_.load() < threads_; }
    int failures() const { return failures_.load(); }
    // Hosts whose body has run, over all workers.
    int hosts_made() const { return hosts_made_.load(); }
    void join() {
        for (std::thread& t : workers_)
            if (t.joinable()) t.join();
    }

private:
    int threads_;
    std::atomic<int> failures_{0};
    std::atomic<int> done_{0};
    std::atomic<int> hosts_made_{0};
    std::vector<std::thread> workers_;
};

}  // namespace kr::test
