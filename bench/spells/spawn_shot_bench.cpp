// One cast of 1,000 projectiles uploaded by ProjectileSystem::spawn_shot over
// plain host memory: the shot's modifier row, 1,000 spawn records with their
// kinds looked up and typed, and the spawn request. The kind is compiled and
// packed before the timing starts, as it is after a wand's first cast.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "entities/entity_def.h"
#include "entities/entity_test_support.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/shot.h"
#include "spells/spawn_records.h"

namespace {

using namespace kr;

constexpr const char* kBoltXml = R"(<Entity tags="projectile">
  <VelocityComponent gravity_y="0" air_friction="0.5" />
  <ProjectileComponent speed_min="300" speed_max="330" damage="0.3" lifetime="90" on_collision_die="1" />
</Entity>)";

void BM_SpawnShot1000(benchmark::State& state) {
    const std::unique_ptr<Wak> wak = test::make_archive({{"data/entities/projectiles/bolt.xml", kBoltXml}});
    EntityDefCache defs(wak.get());
    ProjectileKinds kinds(*wak, defs);
    std::vector<std::byte> tables(kFxTablesBytes);
    std::vector<uint32_t> pool(kFxPoolWords);
    std::vector<std::byte> spawn_bytes(kSpawnBufferBytes);
    ProjectileSystem system;
    system.bind_buffers(tables, pool, spawn_bytes);

    Shot shot;
    shot.numbers["spread_degrees"] = 10;
    shot.numbers["damage_projectile_add"] = 0.2;
    for (int i = 0; i < 1000; ++i) shot.projectiles.emplace_back().file = "data/entities/projectiles/bolt.xml";
    int frame = 0;
    if (!system.spawn_shot(kinds, shot, 100, 200, 1, 0, frame, 0, 1) ||
        system.spawn->rows[0].projectile_count != 1000.0f) {
        state.SkipWithError("the shot did not upload 1,000 projectiles");
        return;
    }
    for (auto _ : state) {
        ++frame;
        // proj_spawn empties the frame's request list; here nothing else does.
        system.spawn->request_count[frame & 1] = 0;
        benchmark::DoNotOptimize(system.spawn_shot(kinds, shot, 100, 200, 1, 0, frame, 0, 1));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SpawnShot1000)->Unit(benchmark::kMicrosecond);

}  // namespace
