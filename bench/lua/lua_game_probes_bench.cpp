// What the game family's cell probes cost from Lua over a whole cell
// read-back: a line probe of 1,000 cells and a surface normal of 16 rays of
// 20 cells, on the entity runtime's host. Calls per second; a call takes
// 10^6 / rate microseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "entities/entity_api_tables.h"
#include "entity_bench_host.h"
#include "lua_call_loop.h"

namespace {

// Air everywhere except a floor of rock (material 2) from window row 400 down; kinds: air, water, rock.
void probe_calls(benchmark::State& state, const char* call) {
    kr::bench::EntityBenchHost bench({kr::game_effects_api(), kr::game_probes_api()});
    bench.host.material_briefs = [] {
        std::vector<kr::LuaHost::MaterialBrief> briefs(3);
        briefs[0].name = "air", briefs[0].kind = 2;
        briefs[1].name = "water", briefs[1].kind = 0;
        briefs[2].name = "rock", briefs[2].kind = 4;
        return briefs;
    };
    std::vector<uint32_t> cells(size_t(kr::kReadbackW) * kr::kReadbackH, 0);
    for (size_t i = size_t(400) * kr::kReadbackW; i < cells.size(); ++i) cells[i] = 2;
    bench.runtime->hooks.cell_readback = [&cells] { return kr::CellReadback{cells, 0, 0}; };
    kr::bench::lua_call_loop(state, bench.host, call);
}

// 1,000 cells of air along a row: 1,001 samples, no hit.
void BM_RaytraceSurfacesAndLiquiform(benchmark::State& state) {
    probe_calls(state, "RaytraceSurfacesAndLiquiform(10.5, 100.5, 1010.5, 100.5)");
}
BENCHMARK(BM_RaytraceSurfacesAndLiquiform);

// 16 rays of 20 cells from just above the floor: the lower half stop on it, the upper half run free.
void BM_GetSurfaceNormal(benchmark::State& state) { probe_calls(state, "GetSurfaceNormal(500.5, 390.5, 20, 16)"); }
BENCHMARK(BM_GetSurfaceNormal);

}  // namespace
