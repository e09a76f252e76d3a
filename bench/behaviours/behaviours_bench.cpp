// The material count of the material area checkers over the whole cell window
// and over a 2000 x 2000 box half outside it in stored chunks, the player's
// pick-up search among 2,000 items, and an electricity tick of 20 walkers.
#include <benchmark/benchmark.h>

#include <vector>

#include "behaviours/area_count.h"
#include "behaviours/electricity.h"
#include "entities/entity_runtime.h"

namespace {

struct AreaWorld {
    std::vector<uint32_t> window = std::vector<uint32_t>(size_t(kr::kViewW) * kr::kViewH, 3);
    kr::ChunkCells chunks;
    kr::AreaCells cells{window.data(), 0, 0, &chunks};

    AreaWorld() {
        // Stored chunks to the window's right, far enough for a 2000-wide box from x 1000.
        for (int cy = 0; cy < 2000 / 64 + 1; ++cy)
            for (int cx = 0; cx < 3000 / 64 + 1; ++cx) chunks[kr::chunk_key(cx, cy)] = std::vector<int32_t>(64 * 64, 5);
    }
};

void BM_CountTheWindow(benchmark::State& state) {
    AreaWorld w;
    for (auto _ : state) {
        int mode = 0;
        benchmark::DoNotOptimize(kr::count_area_materials(w.cells, 3, 5, 0, 0, kr::kViewW - 1, kr::kViewH - 1, mode));
    }
}
BENCHMARK(BM_CountTheWindow)->Unit(benchmark::kMillisecond);

void BM_CountHalfOutsideTheWindow(benchmark::State& state) {
    AreaWorld w;
    for (auto _ : state) {
        int mode = 0;
        // x 24..2023 overlaps the window's 1024 columns by 1000; rows 0..1999 run below it.
        benchmark::DoNotOptimize(kr::count_area_materials(w.cells, 3, 5, 24, 0, 2023, 1999, mode));
    }
}
BENCHMARK(BM_CountHalfOutsideTheWindow)->Unit(benchmark::kMillisecond);

void BM_PickUpSearchAmongItems(benchmark::State& state) {
    kr::EntityRuntime world(nullptr, nullptr);
    const int player = world.create_entity("player");
    world.set_player(player);
    for (int i = 0; i < 2000; ++i) {
        const int item = world.create_entity("item");
        world.find_entity(item)->x = (i % 100) * 7.0;
        world.find_entity(item)->y = (i / 100) * 7.0;
        world.create_component(item, "ItemComponent", {});
    }
    for (auto _ : state) benchmark::DoNotOptimize(world.pick_up_items_near(-500, -500, true));
}
BENCHMARK(BM_PickUpSearchAmongItems)->Unit(benchmark::kMicrosecond);

// 20 walkers of speed 32 running through a world where every cell conducts, one tick per iteration; the
// marked cells grow and are pruned as in a run.
void BM_ElectricityTick20Walkers(benchmark::State& state) {
    kr::EntityRuntime world(nullptr, nullptr);
    for (int i = 0; i < 20; ++i) {
        const int walker = world.create_entity("electricity");
        world.find_entity(walker)->x = i * 40.0;
        world.find_entity(walker)->y = (i % 4) * 40.0;
        world.create_component(walker, "ElectricityComponent",
                               {{"speed", "32"}, {"energy", "1000000000"}, {"mAvgDir.x", i % 2 ? "1" : "-1"}});
    }
    kr::ElectricityState electricity;
    const kr::ElectricityCellOps ops{[](int, int) { return true; }, [](int, int) { return true; },
                                     [](int, int) { return false; }, [](int, int, int) {}};
    int frame = 0;
    for (auto _ : state) {
        world.set_frame(++frame);
        electricity.update(world, frame, ops);
    }
    state.counters["marked"] = double(electricity.marked_cells.size());
}
BENCHMARK(BM_ElectricityTick20Walkers)->Unit(benchmark::kMicrosecond);

}  // namespace
