// What the component field functions cost from Lua on the entity runtime's
// host: ComponentGetValue2 and ComponentSetValue2 on a stored number field.
#include <benchmark/benchmark.h>

#include <string>

#include "entities/entity_api_tables.h"
#include "entity_bench_host.h"
#include "lua_call_loop.h"

namespace {

// Creates one entity with a DamageModelComponent, writes the component's id over each $c in the
// call text, and hands the text to lua_call_loop, so that id lookup and field access are timed but
// setup is not. The replacement ends because a decimal id never contains $c.
void component_calls(benchmark::State& state, const std::string& call) {
    kr::bench::EntityBenchHost bench({});
    kr::bind_api(bench.host, kr::LuaHostKind::EntityRuntime, kr::ApiFamily::Entity, kr::component_api());
    kr::EntityRuntime& runtime = *bench.runtime;
    const int entity = runtime.create_entity("");
    const int model = runtime.create_component(entity, "DamageModelComponent", {{"hp", "4"}, {"max_hp", "4"}});
    std::string id = std::to_string(model);
    std::string text = call;
    for (size_t at; (at = text.find("$c")) != std::string::npos;) text.replace(at, 2, id);
    kr::bench::lua_call_loop(state, bench.host, text);
}

void BM_ComponentGetValue2(benchmark::State& state) { component_calls(state, "ComponentGetValue2($c, 'hp')"); }
BENCHMARK(BM_ComponentGetValue2);

// The i is the loop variable of lua_call_loop, so each iteration writes 0.5, 1.0 and so on up to
// 500.
void BM_ComponentSetValue2(benchmark::State& state) { component_calls(state, "ComponentSetValue2($c, 'hp', i * 0.5)"); }
BENCHMARK(BM_ComponentSetValue2);

}  // namespace
