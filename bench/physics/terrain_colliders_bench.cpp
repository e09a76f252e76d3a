// The terrain colliders of the frame loop's 1024 x 576 window (144 chunks):
// the physics step over an unchanged window with no bodies, which is the
// terrain pass alone, and the step that first builds all 144 chunks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/phys_system.h"

namespace {

using kr::phys::MaterialPhys;
using kr::phys::PhysSystem;

constexpr int kW = 1024, kH = 576;
constexpr uint32_t kRock = 1, kSand = 2, kGlowRock = 3;  // glow rock: its cells carry the collider bit

// Rock from y = 160 down, cut by round caves every 96 px, with settled sand on
// each cave floor and a band of flagged powder under the surface.
struct CaveWindow {
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kW) * kH, 0);
    std::vector<uint32_t> age = std::vector<uint32_t>(size_t(kW) * kH, 0);

    CaveWindow() {
        for (int y = 160; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int dx = x % 96 - 48, dy = y % 96 - 48;
                const bool cave = dx * dx + dy * dy < 34 * 34;
                uint32_t m = kRock;
                if (cave)
                    m = dy > 26 ? kSand : 0;
                else if (y < 172)
                    m = kGlowRock | 0x4000000u;
                cells[size_t(y) * kW + size_t(x)] = m;
                if (m == kSand) age[size_t(y) * kW + size_t(x)] = kSand << 16 | 60;
            }
        }
    }
};

std::unique_ptr<PhysSystem> make_system() {
    auto sys = std::make_unique<PhysSystem>();
    std::vector<MaterialPhys> m(4);
    m[kRock].collides = 1;
    for (const uint32_t powder : {kSand, kGlowRock}) {
        m[powder].collides = 1;
        m[powder].powder = 1;
    }
    sys->switches = {};
    sys->set_materials(m);
    return sys;
}

// Steps over a window whose chunks are all built and whose cells stay the same.
void BM_UpdateTerrainUnchanged(benchmark::State& state) {
    const CaveWindow w;
    auto sys = make_system();
    for (int i = 0; i < 16; ++i) sys->step(w.cells.data(), 0, 0, kW, kH, w.age.data());
    for (auto _ : state) sys->step(w.cells.data(), 0, 0, kW, kH, w.age.data());
    state.counters["chunks"] = double(sys->built_chunk_count());
}
BENCHMARK(BM_UpdateTerrainUnchanged)->Unit(benchmark::kMillisecond);

// The 16th step of a fresh system, in which every chunk of the window is built.
void BM_FirstBuildOfAllChunks(benchmark::State& state) {
    const CaveWindow w;
    size_t fixtures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sys = make_system();
        for (int i = 0; i < 15; ++i) sys->step(w.cells.data(), 0, 0, kW, kH, w.age.data());
        state.ResumeTiming();
        sys->step(w.cells.data(), 0, 0, kW, kH, w.age.data());
        state.PauseTiming();
        fixtures = sys->world().fixtures.size();
        sys.reset();
        state.ResumeTiming();
    }
    state.counters["fixtures"] = double(fixtures);
}
BENCHMARK(BM_FirstBuildOfAllChunks)->Unit(benchmark::kMillisecond);

}  // namespace
