// The creatures' world work: rebuilding the navigation grid over a cave
// window, path searches alone and in a frame's budget, the line walkers, and
// parking and waking 500 entities.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "behaviours/ai_probes.h"
#include "behaviours/parking.h"
#include "behaviours/path_grid.h"
#include "behaviours/path_search.h"
#include "data/material_gpu.h"
#include "gpu_slots_fixture.h"

namespace {

using namespace kr;

constexpr int kW = 1024, kH = 576;

// Rock where a few waves add up above a level: winding tunnels and chambers.
bool cave_rock(int x, int y) {
    // The sum lies between -2.8 and 2.8, and above 0.9 it is rock. At (0, 0) it is 0, so the cell
    // is open; at (75, 46) all three sines are near 1, which gives about 2.8 and rock. The last 8
    // rows, 568 to 575, are solid whatever the waves say.
    const double v = std::sin(x * 0.021) + std::sin(y * 0.034) + std::sin((x + y) * 0.013) * 0.8;
    return v > 0.9 || y >= kH - 8;
}

// The window's pixel flags, drawn once: the probe is a lookup, as the real one is.
const std::vector<uint8_t>& cave_pixels() {
    // A static local is filled on first use only, so the sines are worked out once for all the
    // benches.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) p[size_t(y) * kW + size_t(x)] = cave_rock(x, y) ? path_flag::solid : 0;
        return p;
    }();
    return pixels;
}

// There is no range check: x must be 0 to 1023 and y 0 to 575, which the rebuilds from (0, 0) over
// kW by kH keep to.
uint8_t cave_probe(int x, int y) { return cave_pixels()[size_t(y) * kW + size_t(x)]; }

// The two search benches share this one finished grid, so the rebuild isn't part of their time.
const PathGrid& cave_grid() {
    static PathGrid g = [] {
        PathGrid made;
        made.rebuild(0, 0, kW, kH, cave_probe);
        return made;
    }();
    return g;
}

void BM_PathGridRebuild(benchmark::State& state) {
    // The grid is kept across iterations, so from the second one on the rebuild works on a grid
    // that is already filled.
    PathGrid g;
    for (auto _ : state) g.rebuild(0, 0, kW, kH, cave_probe);
    state.SetLabel("1024 x 576 pixels");
}

// The goal is near the top right corner. From the start at (40, 300) that is 960 pixels across and
// 280 up, so the search has to cross most of the cave.
PathRequest wide_search() {
    PathRequest q;
    q.can_fly = 1;
    q.goal_mode = 3;
    q.goal_x = 1000;
    q.goal_y = 20;
    q.max_depth = 4096;
    return q;
}

void BM_FindPath1500Nodes(benchmark::State& state) {
    const PathGrid& g = cave_grid();
    const PathRequest q = wide_search();
    int counted = 0;
    for (auto _ : state) {
        // Each search gets its own copy of the request, but all copies point at the same counter.
        // It is zeroed only once, before the loop, and divided by the iterations at the end, so
        // the figure relies on find_path adding to it.
        PathRequest counting = q;
        counting.iteration_counter = &counted;
        benchmark::DoNotOptimize(find_path(g, 40, 300, counting));
    }
    state.counters["nodes"] = benchmark::Counter(double(counted), benchmark::Counter::kAvgIterations);
}

void BM_FrameSearchBudget(benchmark::State& state) {
    const PathGrid& g = cave_grid();
    PathRequest q = wide_search();
    q.iterations_max = 20000;
    int total = 0;
    for (auto _ : state) {
        // The counter starts at 0 for each frame and is shared by that frame's searches, so it
        // measures the frame's budget and not a single search.
        int counted = 0;
        q.iteration_counter = &counted;
        // Searches start at x 40, 140 and so on up to 540. Once the count reaches 20,000 no
        // further search begins, so a frame may run fewer than six.
        for (int i = 0; i < 6 && counted < 20000; ++i)
            benchmark::DoNotOptimize(search_path(g, 40.f + 100.f * float(i), 300, q));
        total += counted;
    }
    state.counters["nodes"] = benchmark::Counter(double(total), benchmark::Counter::kAvgIterations);
    state.SetLabel("6 searches, at most 20,000 nodes");
}

void BM_LineWalkers200Cells(benchmark::State& state) {
    std::vector<uint32_t> cells(size_t(kW) * kH, 0);
    std::vector<uint32_t> records(2 * kMaterialRecordWords, 0);
    // This is word 1 of material 1's record. Every cell is 0, so no cell on the line uses that
    // material.
    records[kMaterialRecordWords + 1] = kMatKindStatic;
    AiProbeView v;
    v.cells = cells.data();
    v.material_records = records;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai_line_of_sight(v, 10.5f, 100.5f, 210.5f, 160.5f));
        benchmark::DoNotOptimize(limb_line_of_sight(v, 10.5f, 100.5f, 210.5f, 160.5f));
    }
    state.SetLabel("two walkers");
}

void BM_ParkAndWake500(benchmark::State& state) {
    test::SlotsFixture f;
    f.add(test::record_of_kind(EntityKind::player));
    std::vector<int> ids;
    for (int i = 0; i < 500; ++i) ids.push_back(f.add_entity(test::record_of_kind(EntityKind::walker)));
    ParkingState parking;
    ParkingWorld w{.slots = f.slots};
    for (auto _ : state) {
        // All 500 are parked before the first is woken, so the parking state is at its fullest
        // when the waking starts.
        for (int id : ids) park_entity(parking, w, id);
        for (int id : ids) wake_entity(parking, w, id);
        // The list is emptied so it can't grow from one iteration to the next, with the clock
        // stopped because this is upkeep of the fixture.
        state.PauseTiming();
        f.pending.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PathGridRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath1500Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSearchBudget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineWalkers200Cells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParkAndWake500)->Unit(benchmark::kMillisecond);

}  // namespace
