// The limb bosses of one tick over a 1024 x 576 window with a rock floor of
// hills and the navigation grid over it: 20 wandering bosses, each on four
// walking legs of two segments, so every tick has goals, paths now and then,
// ring probes, foothold rays and poses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "behaviours/ai_probes.h"
#include "limb_boss_fixture.h"

namespace {

using namespace kr;

struct LimbBench : test::LimbWorld {
    LimbBench() {
        for (int y = 0; y < kLimbWindowHeight; ++y)
            for (int x = 0; x < kLimbWindowWidth; ++x) {
                const double ground = 480 - 40 * std::sin(x * 0.02) - 25 * std::sin(x * 0.0071 + 1);
                if (y >= ground) cells[size_t(y) * kLimbWindowWidth + size_t(x)] = test::kLimbTestRock;
            }
        const std::string leg = limb_def("leg", {{"length", "30"}}, {{"IKLimbWalkerComponent", {}}});
        for (int i = 0; i < 20; ++i)
            boss(40.5f + float(i * 47), 400,
                 {{"LimbBossComponent", {{"state", "0"}}},
                  {"PhysicsAIComponent", {{"force_coeff", "5"}}},
                  {"PhysicsShapeComponent", {{"radius_x", "8"}}}},
                 {leg, leg, leg, leg});
        AiProbeView v;
        v.cells = cells.data();
        v.material_records = records;
        grid.rebuild(0, 0, kLimbWindowWidth, kLimbWindowHeight, [&v](int x, int y) { return path_cell_flags(v, x, y); });
        for (int i = 0; i < 30; ++i) step();  // every boss planned once, its legs on the ground
    }
};

void BM_LimbBosses(benchmark::State& state) {
    LimbBench b;
    for (auto _ : state) {
        b.step();
        b.f.pending.clear();
    }
    state.counters["bosses"] = double(b.creatures.limb_bosses.size());
}

BENCHMARK(BM_LimbBosses)->Unit(benchmark::kMillisecond);

}  // namespace
