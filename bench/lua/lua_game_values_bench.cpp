// What the game family's value store costs from Lua: SetValueNumber and
// GetValueNumber as a component script of the entity runtime's host calls them.
#include <benchmark/benchmark.h>

#include <string>

#include "entities/entity_api_tables.h"
#include "entity_bench_host.h"
#include "lua_call_loop.h"

namespace {

void value_store_calls(benchmark::State& state, const char* call) {
    kr::bench::EntityBenchHost bench({kr::game_values_api()});
    const int entity = bench.runtime->create_entity("");
    bench.runtime->updated_entity = entity;
    bench.runtime->updated_component = bench.runtime->create_component(entity, "LuaComponent", {});
    std::string error;
    if (!bench.host.run_string("SetValueNumber('kr_bench_value', 1)", "bench", &error))
        state.SkipWithError(error.c_str());
    kr::bench::lua_call_loop(state, bench.host, call);
}

void BM_SetValueNumber(benchmark::State& state) { value_store_calls(state, "SetValueNumber('kr_bench_value', i)"); }
BENCHMARK(BM_SetValueNumber);

void BM_GetValueNumber(benchmark::State& state) { value_store_calls(state, "GetValueNumber('kr_bench_value', 0)"); }
BENCHMARK(BM_GetValueNumber);

}  // namespace
