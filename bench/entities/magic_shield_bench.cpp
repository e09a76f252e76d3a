// One run of the demo game's magic-shield script for a part circling its
// owner: natively, and in Lua (the same host with a look-alike math table,
// which the native path does not trust). Time per run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "entities/magic_shield_digests.h"
#include "lua/lua_host.h"

namespace {

struct ShieldBench {
    kr::Wak wak{std::filesystem::path(KR_BENCH_GAME_DIR) / "data" / "data.wak"};
    kr::SeedState seed;
    kr::LuaHost host{wak, &seed};
    std::unique_ptr<kr::EntityRuntime> rt;
    int part = 0;
    int lua_component = 0;

    explicit ShieldBench(bool native) {
        kr::bind_entity_families(host, kr::LuaHostKind::EntityRuntime);
        rt = kr::make_entity_runtime(wak, host);
        std::string error;
        if (!native) host.run_string("math = setmetatable({}, {__index = math})", "=bench", &error);
        const int owner = rt->create_entity("");
        rt->set_transform(owner, 100, 50, 0, 1, 1);
        part = rt->create_entity("");
        rt->create_component(part, "VariableStorageComponent", {{"name", "angle"}, {"value_float", "0"}});
        rt->create_component(part, "VariableStorageComponent", {{"name", "rot"}, {"value_int", "1"}});
        rt->create_component(part, "VariableStorageComponent",
                             {{"name", "owner"}, {"value_int", std::to_string(owner)}});
        lua_component = rt->create_component(part, "LuaComponent", {{"script_source_file", kr::kMagicShieldScript}});
    }
    bool run() { return rt->run_script(part, lua_component, kr::kMagicShieldScript, "", {}); }
};

void run_shield(benchmark::State& state, bool native) {
    ShieldBench b(native);
    b.run();  // the environment's first run is always Lua's
    for (auto _ : state) benchmark::DoNotOptimize(b.run());
    if (b.rt->native_script_runs != (native ? int64_t(state.iterations()) : 0))
        state.SkipWithError("the run did not take the expected path");
}

void BM_ShieldNative(benchmark::State& state) { run_shield(state, true); }
void BM_ShieldLua(benchmark::State& state) { run_shield(state, false); }

BENCHMARK(BM_ShieldNative)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShieldLua)->Unit(benchmark::kMicrosecond);

}  // namespace
