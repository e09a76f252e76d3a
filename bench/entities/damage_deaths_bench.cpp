// The tick's damage, death and body passes over 4,096 live walker slots with
// entities that show damage numbers, 1,024 of them with a body: none changing
// (the watches alone), and 100 of them hit each tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "behaviours/body_owners.h"
#include "behaviours/damage_events.h"
#include "behaviours/deaths.h"
#include "gpu_slots_fixture.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

struct Passes {
    test::SlotsFixture f;
    std::vector<uint8_t> body_host = std::vector<uint8_t>(kRigidHostBytes);
    std::vector<uint8_t> body_shapes = std::vector<uint8_t>(kRigidShapesBytes);
    RigidBodyTable bodies;
    DamageEventState damage;
    DeathState deaths;
    ScriptDamageNotes notes;
    DamageNumbers numbers;
    std::mt19937 rng{1};

    Passes() {
        bodies.bind(body_host.data(), body_shapes.data());
        *bodies.count = int32_t(kRigidBodiesMax);  // every record a body of a live walker
        for (int i = 0; i < *bodies.count; ++i) bodies.record(i).owner = i + 1;
        for (uint32_t s = 0; s < kEntitySlots; ++s) {
            EntityState e = test::record_of_kind(s == 0 ? EntityKind::player : EntityKind::walker);
            e.hp.x = 1e6f;
            const int id = f.add_entity(e);
            f.world.add_component(id, "DamageModelComponent", {{"hp", "1000000"}, {"ui_report_damage", "1"}});
        }
        f.world.set_player(f.slot_entities[0]);
        for (std::vector<uint8_t>& marks : f.kill_marks) std::ranges::fill(marks, 0);  // no death handled yet
        f.frame = 1;
    }
    void tick() {
        DamageEventContext d{f.slots, damage, notes, numbers, rng};
        run_damage_events(d);
        DeathContext c{f.slots, f.attacker, deaths, rng};
        run_deaths(c);
        free_bodies_of_dead_owners(bodies, f.slots);
        numbers.clear();
        f.pending.clear();
        ++f.frame;
    }
};

void BM_DamagePassesIdle(benchmark::State& state) {
    Passes p;
    p.tick();
    for (auto _ : state) p.tick();
}
BENCHMARK(BM_DamagePassesIdle)->Unit(benchmark::kMillisecond);

void BM_DamagePassesHundredHits(benchmark::State& state) {
    Passes p;
    p.tick();
    uint32_t next = 1;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            p.f.host[next].hp.x -= 0.5f;
            next = next % (kEntitySlots - 1) + 1;
        }
        p.tick();
    }
}
BENCHMARK(BM_DamagePassesHundredHits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kr
