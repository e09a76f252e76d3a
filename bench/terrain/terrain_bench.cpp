// Time of the terrain kernel's full-window generation (mode 0, 1024 x 576
// cells) over the demo world's region around the spawn tile, recorded as
// the simulation records a regeneration.
#include <benchmark/benchmark.h>

#include "terrain_region.h"

namespace {

void BM_TerrainFullWindow(benchmark::State& state) {
    kr::test::TerrainRegion world;
    world.load_region(35, 15);
    world.generate_window(-256, 472);  // the kernel's first dispatch builds its code
    for (auto _ : state) world.run_frame(-256, 472, 0, 0, true);
    state.counters["cells/s"] =
        benchmark::Counter(double(state.iterations()) * kr::test::TerrainRegion::W * kr::test::TerrainRegion::H,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerrainFullWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
