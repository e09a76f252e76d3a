// What a world-generation area costs the Lua host: a fresh host, the biome's
// spawn script loaded from the shared caches, and its spawn functions called.
#include <benchmark/benchmark.h>

#include "bench_wak.h"
#include "lua/lua_host.h"

namespace {

using kr::bench::bench_wak;

// Times a LuaHost as a whole and in parts. BM_AreaHost and BM_HostConstruction build a new host in
// every iteration, while BM_RunCachedFile and BM_CallScriptFunction keep one host, so its
// construction stays out of their times.
constexpr const char* kBiomeScript = "data/scripts/biomes/kr_cavern.lua";

// With an argument of 0 only the host and the script load are timed; the difference to 64 is the
// cost of the spawn calls, made at x = 0, 10, up to 630. An item is one area, not one call.
void BM_AreaHost(benchmark::State& state) {
    const kr::Wak& wak = bench_wak();
    const int calls = int(state.range(0));
    std::string error;
    for (auto _ : state) {
        kr::SeedState seed{1234, 0};
        kr::LuaHost host(wak, &seed);
        if (!host.run_file(kBiomeScript, &error)) state.SkipWithError(error.c_str());
        for (int i = 0; i < calls; ++i)
            if (!host.call_global_numbers("spawn_items", {double(i * 10), 300.0}, &error))
                state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(host.spawns.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AreaHost)->Arg(0)->Arg(64);

void BM_HostConstruction(benchmark::State& state) {
    const kr::Wak& wak = bench_wak();
    for (auto _ : state) {
        kr::SeedState seed{1, 0};
        kr::LuaHost host(wak, &seed);
        benchmark::DoNotOptimize(host.L);
    }
}
BENCHMARK(BM_HostConstruction);

void BM_RunCachedFile(benchmark::State& state) {
    kr::SeedState seed{1, 0};
    kr::LuaHost host(bench_wak(), &seed);
    std::string error;
    for (auto _ : state) host.run_file(kBiomeScript, &error);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunCachedFile);

void BM_CallScriptFunction(benchmark::State& state) {
    kr::SeedState seed{1, 0};
    kr::LuaHost host(bench_wak(), &seed);
    std::string error;
    // The script has to run first, since it defines the spawn_items called below.
    host.run_file(kBiomeScript, &error);
    double x = 0;
    for (auto _ : state) {
        if (!host.call_global_numbers("spawn_items", {x, 300.0}, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        x += 10;
        // One host serves the whole run, so its spawn list is emptied once it passes 4096 entries
        // to keep it from growing with the iteration count.
        if (host.spawns.size() > 4096) host.spawns.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallScriptFunction);

}  // namespace
