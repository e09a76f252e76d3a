/*
 * Checks how moving bodies hurt a creature: run_creature_hits finds bodies that strike a slot,
 * records the hit, and applies it as damage, knock-back and bleeding. A case places bodies with
 * Hits::body and then calls tick with frame numbers of its choice, since the wait between hits is
 * counted in frames. tick runs no physics step, so a body stays where it was placed. Damage adds
 * up in x.x of the slot's state, while the record of the last hit lives in p.creature_hits and
 * carries over from one tick to the next.
 */
#include "bodies/creature_hits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bodies/host_physics.h"
#include "bodies/physics_state.h"
#include "entities/entity_runtime.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {
namespace {

// Slot 1 holds a walker at (100, 100) with a 9 x 9 box whose entity takes physics damage; bodies are
// 4 x 4 squares owned by slot 5.
struct Hits {
    // The body table is bound to these two buffers, so they are declared before p and outlive it.
    std::vector<uint8_t> host = std::vector<uint8_t>(kRigidHostBytes), shapes = std::vector<uint8_t>(kRigidShapesBytes);
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots, 0);
    PhysicsState p;
    BodyOwners owners;
    EntityRuntime world{nullptr, nullptr};
    CreatureHitInputs in;
    int creature = 0;
    std::vector<std::pair<int, float>> bleeds;

    explicit Hits(bool takes_physics_damage = true) {
        p.table = std::make_unique<RigidBodyTable>();
        p.table->bind(host.data(), shapes.data());
        // The cases read results back from ents, so it must not be resized once owners refers to
        // it.
        owners.ents = ents;
        owners.slot_count = uint32_t(ents.size());
        owners.upload = [](int, size_t, const void*, size_t) {};
        creature = world.create_entity("walker");
        if (takes_physics_damage) world.add_component(creature, "DamageModelComponent", {{"physics_objects_damage", "1"}});
        slot_entities[1] = creature;
        // 77 is just an id for the bodies' owner, with no entity created for it. It shows up again
        // in the log line.
        slot_entities[5] = 77;
        EntityState& e = ents[1];
        e.st.x = int32_t(EntityKind::walker);
        e.a = {100, 100, 0, 0};
        e.box = {-4, 4, -4, 4};
        e.hp.x = 100;
        in.world = &world;
        in.slot_entities = &slot_entities;
        // Stands in for the bleeding code and keeps the slot and damage of each call, so that a
        // case can count the hits that were applied.
        in.bleed_on_damage = [this](int slot, float damage, float, float, float, float, int, float, float) {
            bleeds.emplace_back(slot, damage);
        };
    }
    int body(double x, double y, double vx, double vy, int owner = 5, int w = 4, int h = 4) {
        const std::vector<uint32_t> px(size_t(w) * h, 0xFF000000u);
        const int shape = p.table->add_shape(*make_rigid_shape(px.data(), w, h));
        // The origin is the middle of the rectangle, so x and y give the body's centre. Velocity
        // is in pixels per frame.
        const int b = p.table->add_body(shape, owner, w / 2.0, h / 2.0, x, y);
        p.table->set_velocity(b, vx, vy, 0);
        return b;
    }
    void tick(int frame) {
        in.frame = frame;
        run_creature_hits(p, in, owners);
    }
};

TEST(CreatureHits, SlowOrLeavingBodiesDoNoHarm) {
    // 5/6 px per frame is 5 units per second: harmless.
    Hits slow;
    slow.body(100, 100, 5.0 / 6, 0);
    slow.tick(100);
    EXPECT_EQ(slow.ents[1].x.x, 0);
    // A fast body left of the centre moving left: negative alignment, nothing recorded.
    Hits away;
    // The body is at x 98 and the creature at 100, so a velocity of -3 carries it away, although
    // it is fast enough to hurt.
    away.body(98, 100, -3, 0);
    away.tick(100);
    EXPECT_EQ(away.ents[1].x.x, 0);
    EXPECT_EQ(away.p.creature_hits.hits[1].power, 0.0f);
}

TEST(CreatureHits, HitsAreAppliedOnceInTwentyFramesUnlessLethal) {
    Hits h;
    const int b = h.body(97, 100, 3, 0);  // towards the centre at 18 units per second
    h.tick(100);
    const int32_t first = h.ents[1].x.x;
    ASSERT_GT(first, 0);
    EXPECT_EQ(h.p.creature_hits.hits[1].last_frame, 100);
    EXPECT_EQ(h.p.creature_hits.hits[1].power, 0.0f);
    EXPECT_NE(h.ents[1].aux.x, 0);  // knock-back
    h.tick(110);
    EXPECT_EQ(h.ents[1].x.x, first);  // held back, still recorded
    EXPECT_GT(h.p.creature_hits.hits[1].power, 0.0f);
    // Exactly 20 frames after the hit at 100 is still too early; 21 frames is enough.
    h.tick(120);
    EXPECT_EQ(h.ents[1].x.x, first);
    h.tick(121);
    EXPECT_GT(h.ents[1].x.x, first);
    // A lethal hit does not wait.
    h.ents[1].hp.x = 0.01f;
    const int32_t before = h.ents[1].x.x;
    h.p.table->set_velocity(b, 3, 0, 0);
    h.tick(125);
    EXPECT_GT(h.ents[1].x.x, before);
    // One call each for the hits applied at frames 100, 121 and 125. The hits held back at 110 and
    // 120 cause no bleeding.
    EXPECT_EQ(h.bleeds.size(), 3u);
}

TEST(CreatureHits, PlayerCapByBodySize) {
    struct Row {
        int w, h;
        float cap;
    };
    // Neighbouring rows sit on both sides of a step: 20 x 39 gives 32 and 20 x 40 gives 48. The
    // cap does not keep rising with size, since 60 x 60 gives 0.
    for (const Row r : {Row{5, 5, 2}, Row{10, 3, 4}, Row{15, 15, 8}, Row{19, 30, 16}, Row{20, 29, 20},
                        Row{20, 39, 32}, Row{20, 40, 48}, Row{20, 59, 64}, Row{60, 60, 0}})
        EXPECT_EQ(player_hit_cap(r.w, r.h), r.cap) << r.w << " x " << r.h;
}

TEST(CreatureHits, WithoutPhysicsDamageOnlyFallingDebrisHurts) {
    Hits h(false);
    h.body(97, 100, 3, 0);
    h.tick(100);
    EXPECT_EQ(h.ents[1].x.x, 0);
    // Indexed by the slot that owns the body, not by the creature's slot. The next frame can hurt
    // at once because nothing was applied at frame 100.
    h.p.falling_debris[5] = 1;
    h.tick(101);
    EXPECT_GT(h.ents[1].x.x, 0);
}

TEST(CreatureHits, TheSlotsOwnBodyNeverHitsIt) {
    Hits h;
    // The same place and speed that hurt in the other cases; the owner, now slot 1 itself, is the
    // difference.
    h.body(97, 100, 3, 0, 1);
    h.tick(100);
    EXPECT_EQ(h.ents[1].x.x, 0);
}

TEST(CreatureHits, ANewEntityInTheSlotStartsAfresh) {
    Hits h;
    h.body(97, 100, 3, 0);
    h.tick(100);
    const int32_t first = h.ents[1].x.x;
    const int other = h.world.create_entity("other");
    h.world.add_component(other, "DamageModelComponent", {{"physics_objects_damage", "1"}});
    // The slot's state is kept and just the entity id changes. That is enough to drop the wait,
    // and the new damage is added to the old x.x.
    h.slot_entities[1] = other;
    h.tick(105);  // within 20 frames of the first entity's hit
    EXPECT_GT(h.ents[1].x.x, first);
    EXPECT_EQ(h.p.creature_hits.seen[1], other);
}

TEST(CreatureHits, LogLineOfAHit) {
    Hits h;
    h.in.log = true;
    h.body(97, 100, 3, 0);
    testing::internal::CaptureStdout();
    h.tick(100);
    const std::string out = testing::internal::GetCapturedStdout();
    char expected[160];
    // x.x counts thousandths of a hit point, hence the division. The speed is printed in units per
    // second: 3 pixels per frame x 6 = 18.0.
    std::snprintf(expected, sizeof expected, "frame 100: physics hit on slot 1: %.3f hp (x 1.00) by entity 77, v (18.0, 0.0)\n",
                  h.ents[1].x.x / 1000.0);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace kr
