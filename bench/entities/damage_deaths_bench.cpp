// The tick's damage, death and body passes over 4,096 live walker slots with
// entities: none changing (the watches alone), and 100 of them hit each tick.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "behaviours/body_owners.h"
#include "behaviours/damage_events.h"
#include "behaviours/deaths.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "gpu/gpu_context.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

struct Slots {
    std::vector<EntityState> host = std::vector<EntityState>(kEntitySlots);
    uint32_t live = kEntitySlots;
    bool batching = true;
    std::vector<PendingUpload> pending;
    GpuContext g;
    GpuWriteContext upload{&batching, &g, &pending};
    GpuEntityTable table{nullptr};
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots);
    std::array<std::vector<uint8_t>, 2> kill_marks{std::vector<uint8_t>(kEntitySlots, 0),
                                                   std::vector<uint8_t>(kEntitySlots, 0)};
    std::vector<float> slot_hp = std::vector<float>(kEntitySlots);
    int attacker = 0, frame = 1;
    std::vector<float> ctrl = std::vector<float>(kCtrlWords);
    EntityRuntime world{nullptr, nullptr};
    GpuSlots slots{std::span<EntityState, kEntitySlots>(host.data(), kEntitySlots), live, upload, table,
                   slot_entities, kill_marks, slot_hp, attacker, frame,
                   std::span<float, kCtrlWords>(ctrl.data(), kCtrlWords), world};
    std::vector<uint8_t> body_host = std::vector<uint8_t>(kRigidHostBytes);
    std::vector<uint8_t> body_shapes = std::vector<uint8_t>(kRigidShapesBytes);
    RigidBodyTable bodies;
    DamageEventState damage;
    DeathState deaths;
    ScriptDamageNotes notes;
    DamageNumbers numbers;
    std::mt19937 rng{1};

    Slots() {
        g.ents.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
        g.ents.size = kEntTableBytes;
        bodies.bind(body_host.data(), body_shapes.data());
        for (uint32_t s = 0; s < kEntitySlots; ++s) {
            host[s].st.x = int32_t(s == 0 ? EntityKind::player : EntityKind::walker);
            host[s].hp.x = 1e6f;
            slot_entities[s] = world.create_entity("");
        }
        world.set_player(slot_entities[0]);
    }
    void tick() {
        DamageEventContext d{slots, damage, notes, numbers, rng};
        run_damage_events(d);
        DeathContext c{slots, attacker, deaths, rng};
        run_deaths(c);
        free_bodies_of_dead_owners(bodies, slots);
        numbers.clear();
        pending.clear();
        ++frame;
    }
};

void BM_DamagePassesIdle(benchmark::State& state) {
    Slots s;
    s.tick();
    for (auto _ : state) s.tick();
}
BENCHMARK(BM_DamagePassesIdle)->Unit(benchmark::kMillisecond);

void BM_DamagePassesHundredHits(benchmark::State& state) {
    Slots s;
    s.tick();
    uint32_t next = 1;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            s.host[next].hp.x -= 0.5f;
            next = next % (kEntitySlots - 1) + 1;
        }
        s.tick();
    }
}
BENCHMARK(BM_DamagePassesHundredHits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kr
