// The physics creatures' step without the physics step: 100 creatures with
// eyes spread over an empty 1024 x 576 window, each seeing the player in the
// middle, so each flies towards it, turns and, in range, shoots. With the
// navigation grid (the player marked on it) every creature re-plans its
// flying path every 30 ticks; without it the goals are flown to straight,
// which leaves the step's own work.
#include <benchmark/benchmark.h>

#include "physics_creatures_fixture.h"

namespace {

using namespace kr;

void BM_PhysicsCreaturesStep(benchmark::State& state) {
    test::PhysicsCreaturesFixture b;
    b.host[0].a = {512, 288, 0, 0};
    if (state.range(1) != 0) {
        b.grid.rebuild(0, 0, 1024, 576, [](int, int y) { return uint8_t(y >= 540 || y < 16 ? 0x40 : 0); });
        b.grid.set_marker(512, 288, 0, b.world.player);  // the player's PathFindingGridMarkerComponent
    }
    const test::Fields ai{{"creature_detection_range_x", "600"}, {"creature_detection_range_y", "300"},
                          {"attack_ranged_enabled", "1"}, {"attack_ranged_max_distance", "200"},
                          {"attack_ranged_frames_between", "60"}};
    const int creatures = int(state.range(0));
    for (int i = 0; i < creatures; ++i)
        b.creature(20.5f + float(i * 97 % 980), 40.5f + float(i * 53 % 480), {{"rotation_speed", "1"}}, &ai);
    b.step();
    for (auto _ : state) {
        b.step();
        b.shots.clear();
    }
}
BENCHMARK(BM_PhysicsCreaturesStep)->Args({100, 1})->Args({100, 0})->Unit(benchmark::kMillisecond);

}  // namespace
