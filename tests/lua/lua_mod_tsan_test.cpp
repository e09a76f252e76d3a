// Worker hosts read the process-wide stores of the mod family (persistent
// flags, magic numbers, settings, herd relations) while the main thread keeps
// changing them. Built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "lua/genome_relations.h"
#include "lua/mod_settings.h"
#include "lua/persistent_flags.h"
#include "lua_test_game.h"
#include "worker_hosts.h"

namespace kr::test {
namespace {

constexpr const char* kWorkerReads =
    "for i = 1, 100 do\n"
    "  HasFlagPersistent('kr_main_' .. (i % 8))\n"
    "  if MagicNumbersGetValue('NUM_ORBS_TOTAL') == '' then KR_EMPTY = (KR_EMPTY or 0) + 1 end\n"
    "  ModSettingGet('kr_tsan.rate') ModSettingGetNextValue('kr_tsan.rate')\n"
    "  ModSettingGetAtIndex(i % 3) ModSettingGetCount()\n"
    "end\n"
    "KR_EMPTY = KR_EMPTY or 0\n";

constexpr const char* kMainWrites =
    "local k = KR_ROUND % 8\n"
    "AddFlagPersistent('kr_main_' .. k) RemoveFlagPersistent('kr_main_' .. ((k + 4) % 8))\n"
    "ModSettingSet('kr_tsan.rate', KR_ROUND / 7) ModSettingSetNextValue('kr_tsan.rate', 'next')\n"
    "ModSettingSet('kr_tsan.' .. k, true) ModSettingRemove('kr_tsan.' .. ((k + 1) % 8))\n"
    "ModMagicNumbersFileAdd('data/magic_numbers.xml')\n";

TEST(LuaModTsan, WorkerHostsReadStoresWhileTheMainThreadWrites) {
    const Wak& wak = test_wak();
    load_persistent_flag_file(std::filesystem::path(scratch_dir()) / "persistent_flags.txt");
    std::atomic<int> empty_magic{0};
    WorkerHosts workers(wak, 8, 20, [&](LuaHost& host, int) {
        std::string error;
        if (!host.run_string(kWorkerReads, "worker", &error)) return false;
        empty_magic += int(global_number(host, "KR_EMPTY"));
        load_genome_relations(wak);
        // The herd table is whole once its load returns.
        return herd_id_from_name("kr_mossback") == 1 && herd_relation(0, 1) != 0;
    });
    SeedState seed{1, 0};
    LuaHost main_host(wak, &seed);
    std::string error;
    bool written = true;
    // The writes go on for as long as any worker reads; every store stays bounded.
    for (int round = 0; workers.running() && written; ++round) {
        lua_pushnumber(main_host.L, round);
        lua_setglobal(main_host.L, "KR_ROUND");
        written = main_host.run_string(kMainWrites, "main", &error);
        mod_settings().commit_next();
    }
    workers.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(workers.failures(), 0);
    EXPECT_EQ(empty_magic.load(), 0);
    EXPECT_GT(persistent_flags().size(), 0u);
}

}  // namespace
}  // namespace kr::test
