// PhysSystem::step on the frame loop's 1024 x 576 window: a cave floor of
// rock with sand on it, and 50, 200 or 1000 crates of 8 to 14 px, measured
// while they fall and once they have come to rest.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/phys_system.h"
#include "physics/rigid_shape.h"

namespace {

using kr::phys::MaterialPhys;
using kr::phys::PhysSystem;

constexpr int kW = 1024, kH = 576;
constexpr uint32_t kRock = 1, kSand = 2;

struct Scene {
    std::unique_ptr<PhysSystem> sys = std::make_unique<PhysSystem>();
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kW) * kH, 0);
    std::vector<uint32_t> age = std::vector<uint32_t>(size_t(kW) * kH, 0);

    void step() { sys->step(cells.data(), 0, 0, kW, kH, age.data()); }
};

// Rock below a gently rolling line around y = 500, walls at both sides, and
// settled sand in the dips.
Scene make_scene(int bodies) {
    Scene s;
    std::vector<MaterialPhys> materials(3);
    materials[kRock].collides = 1;
    materials[kSand].collides = 1;
    materials[kSand].powder = 1;
    s.sys->switches = {};
    s.sys->set_materials(materials);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int ground = 500 + (x / 37 % 3) * 6 - (x / 91 % 2) * 9;
            uint32_t m = 0;
            if (x < 8 || x >= kW - 8 || y >= ground)
                m = kRock;
            else if (y >= ground - 4 && x / 37 % 3 == 2)
                m = kSand;
            s.cells[size_t(y) * kW + size_t(x)] = m;
            if (m == kSand) s.age[size_t(y) * kW + size_t(x)] = kSand << 16 | 200;
        }
    }
    for (int i = 0; i < 16; ++i) s.step();  // every chunk of the window built

    std::vector<int> shapes;
    for (int side = 8; side <= 14; side += 2) {
        const std::vector<uint32_t> argb(size_t(side) * side, 0xFF806040u);
        shapes.push_back(s.sys->add_shape(*kr::make_rigid_shape(argb.data(), side, side), -1));
    }
    const int columns = (kW - 40) / 18;
    for (int i = 0; i < bodies; ++i) {
        const double x = 20 + (i % columns) * 18 + (i / columns % 2) * 4;
        const double y = 440 - (i / columns) * 18;
        s.sys->set_body(i, shapes[size_t(i) % shapes.size()], 0, 0, x, y);
    }
    return s;
}

void clear_lists(PhysSystem& sys) {
    sys.hits.clear();
    sys.impulses.clear();
    sys.nail_releases.clear();
}

// The first 60 ticks after the crates appear: every body awake and moving.
void BM_StepFalling(benchmark::State& state) {
    Scene s = make_scene(int(state.range(0)));
    for (auto _ : state) {
        s.step();
        clear_lists(*s.sys);
    }
    state.counters["bodies"] = double(state.range(0));
}

// After 900 ticks the crates lie on the floor and on each other.
void BM_StepAtRest(benchmark::State& state) {
    Scene s = make_scene(int(state.range(0)));
    for (int i = 0; i < 900; ++i) {
        s.step();
        clear_lists(*s.sys);
    }
    int awake = 0;
    for (int i = 0; i < int(state.range(0)); ++i) awake += s.sys->body_state(i).awake;
    for (auto _ : state) {
        s.step();
        clear_lists(*s.sys);
    }
    state.counters["bodies"] = double(state.range(0));
    state.counters["awake_at_start"] = awake;
}

BENCHMARK(BM_StepFalling)->Arg(50)->Arg(200)->Arg(1000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepAtRest)->Arg(50)->Arg(200)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
