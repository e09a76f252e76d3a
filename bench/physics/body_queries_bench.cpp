// The host work of the bodies of entities in a tick: the hits of fast bodies
// on creature slots (64 creatures, 20 fast 10 x 10 bodies flying through them)
// and the scripts' bodies in a rectangle over 1,024 records.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bodies/body_queries.h"
#include "bodies/creature_hits.h"
#include "bodies/host_physics.h"
#include "bodies/physics_state.h"
#include "entities/entity_runtime.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace {

using namespace kr;

struct Bodies {
    // The table is bound to the raw storage of both buffers, so they must not be resized. They are
    // declared before p and are therefore destroyed after the table.
    std::vector<uint8_t> host = std::vector<uint8_t>(kRigidHostBytes), shapes = std::vector<uint8_t>(kRigidShapesBytes);
    PhysicsState p;
    int shape = -1;
    Bodies() {
        p.table = std::make_unique<RigidBodyTable>();
        p.table->bind(host.data(), shapes.data());
        const std::vector<uint32_t> px(100, 0xFF000000u);
        shape = p.table->add_shape(*make_rigid_shape(px.data(), 10, 10));
    }
};

void BM_CreatureHits(benchmark::State& state) {
    Bodies b;
    // Slots index this vector directly. Creatures use 1 to 64, and entry 0 stays at its default.
    std::vector<EntityState> ents(65);
    std::vector<int> slot_entities(kEntitySlots, 0);
    EntityRuntime world(nullptr, nullptr);
    for (int s = 1; s <= 64; ++s) {
        EntityState& e = ents[size_t(s)];
        e.st.x = int32_t(EntityKind::walker);
        // Creatures stand 40 px apart at y = 300, from x = 40 to x = 2560.
        e.a = {float(40 * s), 300, 0, 0};
        e.box = {-5, 5, -10, 0};
        // Health is large so that damage repeated over many passes does not use the creature up.
        e.hp.x = 1e6f;
        slot_entities[size_t(s)] = world.create_entity("walker");
        world.add_component(slot_entities[size_t(s)], "DamageModelComponent", {{"physics_objects_damage", "1"}});
    }
    for (int i = 0; i < 20; ++i) {
        // The bodies start at every third creature: i = 0 gives x = 40, the place of slot 1, and i
        // = 19 gives x = 2320, that of slot 58. Height 295 is the middle of a box reaching from
        // 290 to 300. Ids 100 to 119 stay clear of the creature slots.
        const int body = b.p.table->add_body(b.shape, 100 + i, 5, 5, 40.0 * (3 * i + 1), 295);
        // No physics step runs in the loop, so the velocity feeds the hit test without carrying
        // the bodies away from the creatures.
        b.p.table->set_velocity(body, 4, 1, 0.05);
    }
    BodyOwners owners;
    owners.ents = ents;
    owners.slot_count = uint32_t(ents.size());
    owners.upload = [](int, size_t, const void*, size_t) {};
    CreatureHitInputs in;
    in.world = &world;
    in.slot_entities = &slot_entities;
    int frame = 0;
    for (auto _ : state) {
        // The frame number goes 30, 60, 90, so no two passes share one.
        in.frame = (frame += 30);
        run_creature_hits(b.p, in, owners);
    }
}
BENCHMARK(BM_CreatureHits)->Unit(benchmark::kMicrosecond);

void BM_BodiesInRect(benchmark::State& state) {
    Bodies b;
    std::vector<int> slot_entities(kEntitySlots, 7), solid(kEntitySlots, 100);
    // A grid of 32 by 32 positions, 30 px apart, from 0 to 930 on both axes. The queried rectangle
    // covers only part of it, so records are both accepted and rejected. Each record has its own
    // slot, but all slots name entity 7.
    for (int i = 0; i < 1024; ++i) b.p.table->add_body(b.shape, i % 4096, 5, 5, (i % 32) * 30.0, (i / 32) * 30.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(bodies_in_rect(*b.p.table, slot_entities, solid, 4096, 200, 200, 500, 500));
}
BENCHMARK(BM_BodiesInRect)->Unit(benchmark::kMicrosecond);

}  // namespace
