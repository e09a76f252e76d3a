// The worms of one tick over a 1024 x 576 window of soil under a band of air:
// 50 worms of 20 segments swimming, eating and wandering, some breaking out
// of the soil and falling back, with a few mortal creatures about to hunt
// and bite, and 200 slots of other records the scans pass over.
#include <benchmark/benchmark.h>

#include "worm_fixture.h"

namespace {

using namespace kr;

struct WormBench : test::WormFixture {
    WormBench() {
        fill(0, 200, 1023, 575, soil);
        player();
        for (int i = 0; i < 200; ++i) f.add(test::record_of_kind(EntityKind::body, float(5 * i), 100));
        for (int i = 0; i < 10; ++i) creature(float(50 + 100 * i), 260);
        for (int i = 0; i < 50; ++i)
            worm(float(20 + 20 * i), float(220 + 6 * (i % 50)), 20,
                 {{"WormComponent", {{"part_distance", "4"}, {"target_kill_radius", "4"}}},
                  {"WormAIComponent", {{"hunt_box_radius", "60"}, {"random_target_box_radius", "80"}}},
                  {"CellEaterComponent", {{"radius", "3"}}}});
        for (int i = 0; i < 60; ++i) tick_once();
    }
    void tick_once() {
        cell_edits.clear();
        particles->count = 0;
        f.pending.clear();
        step();
    }
};

void BM_Worms(benchmark::State& state) {
    WormBench b;
    for (auto _ : state) b.tick_once();
    state.counters["worms"] = double(b.creatures.worm_states.size());
    state.counters["edits"] = double(b.cell_edits.size());
}

BENCHMARK(BM_Worms)->Unit(benchmark::kMillisecond);

}  // namespace
