// What a world-generation area costs the Lua host: a fresh host, the biome's
// spawn script loaded from the shared caches, and its spawn functions called.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "data/wak.h"
#include "lua/lua_host.h"
#include "wakpack/wak_writer.h"

namespace {

const kr::Wak& bench_wak() {
    static const std::unique_ptr<kr::Wak> wak = [] {
        const std::filesystem::path game = KR_BENCH_GAME_DIR;
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("kr_lua_bench_" + std::to_string(getpid()) + ".wak");
        kr::write_bytes_file(out, kr::build_wak(kr::collect_wak_files(game, {"data"})));
        // The archive is read from disk on every load; it goes when the run ends.
        static const struct Cleanup {
            std::filesystem::path path;
            ~Cleanup() { std::filesystem::remove(path); }
        } cleanup{out};
        return std::make_unique<kr::Wak>(out);
    }();
    return *wak;
}

constexpr const char* kBiomeScript = "data/scripts/biomes/kr_cavern.lua";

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
    host.run_file(kBiomeScript, &error);
    double x = 0;
    for (auto _ : state) {
        if (!host.call_global_numbers("spawn_items", {x, 300.0}, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        x += 10;
        if (host.spawns.size() > 4096) host.spawns.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallScriptFunction);

}  // namespace
