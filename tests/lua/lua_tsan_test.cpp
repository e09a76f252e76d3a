// Many short-lived hosts on worker threads share the script caches while the
// main thread keeps changing what one script loads. Built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <thread>

#include "lua/script_loading.h"
#include "lua_test_game.h"
#include "worker_hosts.h"

namespace kr::test {
namespace {

TEST(LuaHostTsan, WorkerHostsShareCachesWhileScriptsChange) {
    const Wak& wak = test_wak();
    WorkerHosts workers(wak, 8, 200, [](LuaHost& host, int i) {
        host.run_state.local = i % 2 == 0;
        std::string error;
        return host.run_file("data/test/worker.lua", &error) &&
               host.run_file("data/scripts/biomes/kr_cavern.lua", &error) &&
               host.run_file("data/test/appended_by_main.lua", &error);
    });
    int appends = 0;
    // Each append makes every later load of the script run one file more, so
    // the main thread stops after a bounded number of them. They follow the
    // workers' progress, one each 40 hosts, whatever the machine's load.
    while (workers.running() && appends < 40) {
        if (workers.hosts_made() < appends * 40) {
            std::this_thread::yield();
            continue;
        }
        append_mod_lua_file("data/test/appended_by_main.lua", "data/test/counter.lua");
        ++appends;
    }
    workers.join();
    EXPECT_EQ(workers.failures(), 0);
    EXPECT_GT(appends, 0);
}

}  // namespace
}  // namespace kr::test
