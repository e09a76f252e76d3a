// Many short-lived hosts on worker threads share the script caches while the
// main thread keeps changing what one script loads. Built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lua/script_loading.h"
#include "lua_test_game.h"

namespace kr::test {
namespace {

TEST(LuaHostTsan, WorkerHostsShareCachesWhileScriptsChange) {
    const Wak& wak = test_wak();
    constexpr int kThreads = 8;
    constexpr int kHostsPerThread = 200;
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kHostsPerThread; ++i) {
                SeedState seed{w * 1000 + i, 0};
                LuaHost host(wak, &seed);
                host.run_state.local = i % 2 == 0;
                std::string error;
                if (!host.run_file("data/test/worker.lua", &error) ||
                    !host.run_file("data/scripts/biomes/kr_cavern.lua", &error) ||
                    !host.run_file("data/test/appended_by_main.lua", &error))
                    ++failures;
            }
            ++done;
        });
    }
    int appends = 0;
    // Each append makes every later load of the script run one file more, so
    // the main thread stops after a bounded number of them.
    while (done.load() < kThreads && appends < 40) {
        append_mod_lua_file("data/test/appended_by_main.lua", "data/test/counter.lua");
        ++appends;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(appends, 0);
}

}  // namespace
}  // namespace kr::test
