// The sky's per-frame cost over the demo world's region around the spawn
// tile: the exposure grid of one render (an eighth of the columns recounted,
// or all of them after the view moved a block), and one frame's sky probes at
// their most (every block of the 8 rows above the window queued, 5,184
// probes in one submit), in milliseconds and in full-window copy passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "copy_pass_timer.h"
#include "sky/sky_exposure.h"
#include "terrain_region.h"
#include "world/world_probes.h"

namespace {

using namespace kr;

constexpr int kViewX = -256, kViewY = 472;

struct SkyBench {
    test::TerrainRegion world;
    std::vector<uint32_t> cells;
    SkyFunctions functions;
    std::unique_ptr<bench::CopyPassTimer> copy;

    SkyBench() {
        world.load_region(35, 15);
        cells = world.generate_window(kViewX, kViewY);
        install_world_probes(world.generator->biome_map());
        functions = world_sky_functions();
        copy = std::make_unique<bench::CopyPassTimer>(world.g);
    }
    SkyMaterials materials() const { return {world.mats, world.materials.size()}; }
};

SkyBench& sky_bench() {
    static SkyBench b;
    return b;
}

void BM_SkyGrid(benchmark::State& state) {
    SkyBench& b = sky_bench();
    const bool moving = state.range(0) != 0;
    SkyExposure e;
    SkyGridInputs in;
    in.functions = &b.functions;
    in.cells = b.cells.data();
    in.materials = b.materials();
    in.cells_y = kViewY;
    int tick = 0;
    for (auto _ : state) {
        // Moving a block every frame resets the column cache: every column is counted.
        in.cells_x = moving && tick % 2 ? kViewX + 64 : kViewX;
        in.tick = tick++;
        update_sky_grid(e, in);
        benchmark::DoNotOptimize(e.grid);
    }
}
BENCHMARK(BM_SkyGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SkyProbes(benchmark::State& state) {
    SkyBench& b = sky_bench();
    SkyExposure e;
    const SkyMaterials materials = b.materials();
    int64_t answered = 0;
    double total_s = 0;
    for (auto _ : state) {
        e.solidity.clear();
        for (int c = 0; c < kSkyGridColumns; ++c)
            for (int j = 1; j <= kSkyBlocksAbove; ++j) e.probe_queue.emplace_back(kViewX / 64 + c, kViewY / 64 - j);
        const auto t0 = std::chrono::steady_clock::now();
        run_sky_probes(e, materials, [&b](std::vector<CellProbe>& probes) {
            return probe_cells(
                b.world.mapped.probePtr, b.world.g.kernel(KernelId::terrain), b.world.g, b.world.pc,
                [](int32_t, int32_t, uint32_t&) { return false; }, probes);
        });
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total_s += s;
        for (const auto& [key, v] : e.solidity) answered += v >= 0 ? 1 : 0;
    }
    const double frames = double(state.iterations());
    state.counters["answered_blocks"] = double(answered) / frames;
    state.counters["copy_passes"] = total_s * 1e3 / frames / b.copy->pass_ms(b.world.pc);
}
BENCHMARK(BM_SkyProbes)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
