// Steps of the CPU rigid-body world: a box pyramid and boxes poured into a container.
#include <benchmark/benchmark.h>

#include "physics/cpu/world.h"

namespace {

using namespace kerva::cpu;

constexpr double tick = double(1.0f / 60.0f);
constexpr double skin = double(0.01f);

int add_box(WorldToi& w, BodyType type, Vec2 pos, double hw, double hh) {
    BodyDef def;
    def.type = type;
    def.position = pos;
    const int body = w.create_body(def);
    WorldFixture f;
    FixturePiece p;
    p.vertices = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    p.radius = skin;
    f.pieces = {p};
    f.density = 1.0;
    f.friction = 0.6;
    w.create_fixture(body, std::move(f), {});
    return body;
}

// 20 rows of unit boxes, 210 bodies, on a wide static floor.
WorldToi pyramid() {
    WorldToi w;
    w.gravity = {0.0, 12.0};
    add_box(w, BodyType::static_body, {0.0, 0.5}, 40.0, 0.5);
    for (int row = 0; row < 20; ++row) {
        const int count = 20 - row;
        for (int i = 0; i < count; ++i)
            add_box(w, BodyType::dynamic, {(i - 0.5 * (count - 1)) * 1.05, -0.52 - row * 1.03}, 0.5, 0.5);
    }
    return w;
}

// A static container (floor and two walls) and 500 small boxes above it.
WorldToi container() {
    WorldToi w;
    w.gravity = {0.0, 12.0};
    add_box(w, BodyType::static_body, {0.0, 0.5}, 12.0, 0.5);
    add_box(w, BodyType::static_body, {-12.5, -15.0}, 0.5, 16.0);
    add_box(w, BodyType::static_body, {12.5, -15.0}, 0.5, 16.0);
    for (int i = 0; i < 500; ++i)
        add_box(w, BodyType::dynamic, {-10.0 + (i % 25) * 0.8 + (i / 25 % 2) * 0.2, -2.0 - (i / 25) * 0.8}, 0.3, 0.3);
    return w;
}

void run(benchmark::State& state, WorldToi (*make)()) {
    WorldToi w = make();
    for (auto _ : state) {
        StepStats s = w.step(tick, {});
        benchmark::DoNotOptimize(s);
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    int dynamic = 0;
    for (const WorldBody& b : w.bodies) dynamic += b.type == BodyType::dynamic;
    state.counters["bodies"] = dynamic;
}

void BM_Pyramid20Rows(benchmark::State& state) { run(state, pyramid); }
void BM_Container500Boxes(benchmark::State& state) { run(state, container); }

// Ten seconds of simulated time from the set-up on, one step per iteration.
BENCHMARK(BM_Pyramid20Rows)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_Container500Boxes)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
