// The fish's step at 200 fish in a lake that fills most of the window, a few
// creatures of another herd swimming among them: each tick every fish tests
// its target, searches when it has none, schools with the fish near it and
// writes its lane. Between ticks each fish moves a step towards its lane's
// point, as the entities kernel would swim it, so targets are reached and
// searched anew.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "fish_pond.h"

namespace {

using namespace kr;

struct Lake : test::FishPond {
    explicit Lake(int fish) : FishPond(500, 40) {  // the player above the lake
        tick = 0;
        water(40, 80, 989, 539);
        std::mt19937 place{7};
        std::uniform_real_distribution<float> px(60, 970), py(100, 520);
        for (int i = 0; i < fish; ++i) {
            EntityState e = test::record_of_kind(EntityKind::walker, px(place), py(place));
            e.ex8.y = 2;
            const int id = f.add_entity(e);
            f.world.create_component(id, "AdvancedFishAIComponent", {});
        }
        for (int i = 0; i < 10; ++i) {  // creatures of another herd
            EntityState e = test::record_of_kind(EntityKind::walker, px(place), py(place));
            e.ex8.y = 3;
            f.add_entity(e);
        }
    }
    // The kernel's swim in short: half a cell a tick towards the lane's point.
    void swim() {
        for (uint32_t s = 1; s < f.live; ++s) {
            EntityState& e = f.host[s];
            if (e.ex15.z != 1) continue;
            const float dx = e.ex15.x - e.a.x, dy = e.ex15.y - e.a.y;
            const float d = std::hypot(dx, dy);
            if (d < 1) continue;
            e.a.z = dx / d * 0.5f;
            e.a.w = dy / d * 0.5f;
            e.a.x += e.a.z;
            e.a.y += e.a.w;
        }
    }
};

void BM_FishStep(benchmark::State& state) {
    Lake lake(int(state.range(0)));
    for (int i = 0; i < 120; ++i) {  // past the first searches, stuck tests and flock wishes
        lake.step();
        lake.f.pending.clear();
        lake.swim();
    }
    for (auto _ : state) {
        lake.step();
        lake.f.pending.clear();
        lake.swim();
    }
}
BENCHMARK(BM_FishStep)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
