// What the mod family's process-wide stores cost: a persistent flag added
// while the set holds 10,000 (one rewrite of the flag file), and flag and
// magic-number lookups from Lua on eight threads at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_wak.h"
#include "lua/lua_host.h"
#include "lua/magic_numbers.h"
#include "lua/persistent_flags.h"
#include "lua_call_loop.h"

namespace {

using kr::bench::bench_wak;

void BM_AddFlagPersistent(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kr_flags_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "persistent_flags.txt";
    {
        std::ofstream out(file);
        for (int i = 0; i < state.range(0); ++i) out << "kr_bench_flag_" << i << '\n';
    }
    kr::PersistentFlags flags;
    flags.load_flag_file(file);
    int n = 0;
    for (auto _ : state) {
        const std::string name = "kr_bench_new_" + std::to_string(n++);
        benchmark::DoNotOptimize(flags.add(name));
        state.PauseTiming();
        flags.remove(name);
        state.ResumeTiming();
    }
    state.counters["flags"] = double(flags.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AddFlagPersistent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each thread runs the call in a Lua loop in a host of its own.
void lua_calls_on_threads(benchmark::State& state, const char* call) {
    kr::SeedState seed{1, 0};
    kr::LuaHost host(bench_wak(), &seed);
    kr::bench::lua_call_loop(state, host, call);
}

void BM_HasFlagPersistent(benchmark::State& state) {
    if (state.thread_index() == 0)
        for (int i = 0; i < 1000; ++i) kr::persistent_flags().add("kr_bench_flag_" + std::to_string(i));
    lua_calls_on_threads(state, "HasFlagPersistent('kr_bench_flag_500')");
}
BENCHMARK(BM_HasFlagPersistent)->Threads(1)->Threads(8)->UseRealTime();

void BM_MagicNumbersGetValue(benchmark::State& state) {
    kr::load_magic_numbers(bench_wak());
    lua_calls_on_threads(state, "MagicNumbersGetValue('NUM_ORBS_TOTAL')");
}
BENCHMARK(BM_MagicNumbersGetValue)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
