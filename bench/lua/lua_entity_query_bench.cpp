// What a radius query with a tag costs from Lua on the entity runtime's host,
// beside the same query made on the entity world directly: 10,000 entities
// on a 100 x 100 grid, every fourth one tagged, a radius of 20 around the
// middle.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_wak.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "lua/lua_host.h"
#include "lua_call_loop.h"

namespace {

using kr::bench::bench_wak;

struct QueryWorld {
    QueryWorld() : host(bench_wak(), &seed) {
        runtime = kr::make_entity_runtime(bench_wak(), host);
        kr::bind_entity_families(host, kr::LuaHostKind::EntityRuntime);
        for (int i = 0; i < 10000; ++i) {
            const int e = runtime->create_entity("");
            runtime->set_transform(e, (i % 100) * 4.0, (i / 100) * 4.0, 0, 1, 1);
            if (i % 4 == 0) runtime->add_tag(e, "kr_bench_mark");
        }
    }
    kr::SeedState seed{1, 0};
    kr::LuaHost host;
    std::unique_ptr<kr::EntityRuntime> runtime;
};

constexpr int kCallsPerIteration = 1000;

void BM_EntityGetInRadiusWithTag(benchmark::State& state) {
    QueryWorld w;
    kr::bench::lua_call_loop(state, w.host, "EntityGetInRadiusWithTag(200, 200, 20, 'kr_bench_mark')");
}
BENCHMARK(BM_EntityGetInRadiusWithTag);

// The landed query alone, as the Lua function makes it (inside the script query scope).
void BM_EntitiesInRadiusLanded(benchmark::State& state) {
    QueryWorld w;
    for (auto _ : state)
        for (int i = 0; i < kCallsPerIteration; ++i) {
            w.runtime->set_script_query(true);
            benchmark::DoNotOptimize(w.runtime->entities_in_radius(200, 200, 20, "kr_bench_mark"));
            w.runtime->set_script_query(false);
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_EntitiesInRadiusLanded);

}  // namespace
