// The CPU twins' tick over plain host memory: the twin pass over 0, 100 and
// 1,000 twins whose projectiles did not change since the last read-back (the
// mirror cache's path), and a lazy-twin walk of the 32,768 read-back slots for
// a query that finds nothing new.
#include <benchmark/benchmark.h>

#include <vector>

#include "entities/entity_runtime.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"
#include "spells/lazy_twins.h"
#include "spells/projectile_state_fixture.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace {

using namespace kr;

constexpr const char* kBoltXml = R"(<Entity tags="bolt">
  <VelocityComponent gravity_y="0" air_friction="0.5" />
  <ProjectileComponent damage="0.3" lifetime="90" />
  <SpriteComponent image_file="data/bolt.png" />
</Entity>)";

struct TwinWorld {
    EntityRuntime world{nullptr, nullptr};
    test::ProjectileStateFixture f{world, {{"data/bolt.xml", kBoltXml}}};
    ProjectileState& p = f.p;
    std::vector<FProj>& read = f.read;

    explicit TwinWorld(int twins) {
        const int type = p.system->types().register_type(p.kinds->get("data/bolt.xml"));
        for (int i = 0; i < twins; ++i) {
            FProj& r = read[size_t(i)];
            r.a = {float(i), 100, 2, 0.5f};
            r.b = {0.3f, 90, 0, 0};
            r.d.x = type;
            r.d.w = i + 1;
            f.twin(world.spawn_from_xml("data/bolt.xml", r.a.x, r.a.y, 0, false, nullptr), i, uint32_t(i + 1));
        }
        sync_projectile_twins(p, world, nullptr, {});  // the mirrors fill once
    }
};

void BM_TwinPassUnchanged(benchmark::State& state) {
    TwinWorld w(int(state.range(0)));
    for (auto _ : state) sync_projectile_twins(w.p, w.world, nullptr, {});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TwinPassUnchanged)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A query for the kind's tag over 1,000 live projectiles that all have their twins already.
void BM_LazyTwinWalk(benchmark::State& state) {
    TwinWorld w(1000);
    LazyTwinState lazy;
    lazy.generated_world = true;
    for (auto _ : state) make_lazy_twins(lazy, w.p.twin_services, *w.p.system, "bolt", 0, 0, -1);
    if (w.p.twins.records.size() != 1000) state.SkipWithError("the walk made twins");
}
BENCHMARK(BM_LazyTwinWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
