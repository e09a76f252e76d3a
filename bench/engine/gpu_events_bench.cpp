// One walk of a full fxXev buffer (512 records) over the test fixture of the
// GPU events: 128 hits of a kind whose stain-conditioned hit effect is skipped
// on an unstained victim, 128 plain pushes with fake rigid-body services, 128
// bounce effects (ten queued a tick, the rest dropped) and 128 critical hits
// with 64 particles alive (only the tick recorded), over about 200 entities.
#include <benchmark/benchmark.h>

#include "gpu_events_fixture.h"

namespace {

void BM_GpuEventWalk512(benchmark::State& st) {
    kr::test::EventFixture f;
    f.add_creatures(8);
    for (int i = 0; i < 64; ++i)
        f.world.spawn_from_xml("data/entities/particles/critical_hit.xml", 0, 0, 0, false, nullptr);
    for (int i = 0; i < 128; ++i) f.world.create_entity("");
    int pushes = 0;
    f.services.bodies.radial_impulse = [&pushes](float, float, float, float) { ++pushes; };
    f.services.bodies.body_blast = [&pushes](float, float, float, float, float, float) { ++pushes; };
    const int stainer = f.type("data/p/stainer.xml");
    f.projectiles[9].d.x = f.type("data/p/bouncer.xml");
    for (int i = 0; i < 128; ++i) {
        f.add(float(1 + i % 8), 1, kr::xev_code::hit_creature, float(stainer + 1));
        f.add(float(i), 10, 3, 2);
        f.add(float(i), 20, kr::xev_code::bounce, 9);
        f.add(float(i), 30, kr::xev_code::critical_hit, float(i % 9));
    }
    for (auto _ : st) {
        ++f.services.tick;
        f.events.count = kr::kProjectileEventsMax;
        f.system.spawn->request_count[0] = f.system.spawn->request_count[1] = 0;
        f.run();
        benchmark::DoNotOptimize(f.state.critical_hit_tick.data());
    }
    st.counters["pushes_per_walk"] = double(pushes) / double(st.iterations());
}

}  // namespace

BENCHMARK(BM_GpuEventWalk512)->Unit(benchmark::kMicrosecond);
