// Far entities parked and woken: the three park modes, whole trees, and what
// is left alone.
#include "behaviours/parking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu_slots_fixture.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {
namespace {

struct Parking : ::testing::Test, test::SlotsFixture {
    // The body table is bound to the raw storage of these two vectors, so they must not be resized
    // afterwards. kRigidHostBytes counts bytes, hence the division into 32-bit words.
    std::vector<uint32_t> rigid_host = std::vector<uint32_t>(kRigidHostBytes / 4, 0);
    std::vector<uint32_t> rigid_shapes = std::vector<uint32_t>(kRigidShapeWords, 0);
    RigidBodyTable bodies;
    ParkingState state;
    // The player is 0 for now, because its entity can only be made in the constructor body, which
    // then fills in both worlds.
    ParkingWorld parking{.slots = slots, .bodies = &bodies, .player = 0};
    ParkingWorld waking{.slots = slots, .bodies = &bodies, .player = 0};
    std::vector<int> order;  // park (+id) and wake (-id) calls, as they happen
    int player = 0;

    Parking() {
        bodies.bind(rigid_host.data(), rigid_shapes.data());
        player = add_entity(test::record_of_kind(EntityKind::player));
        parking.player = waking.player = player;
        // Children come back through the fixture's own park and wake, so their calls land in order
        // just like the outer one.
        parking.recurse = [this](int id) { park(id); };
        waking.recurse = [this](int id) { wake(id); };
        // A woken entity without a slot gets a fresh record, as a spawn would.
        world.callbacks.on_entity_spawned = [this](int id) {
            EntityState r = test::record_of_kind(EntityKind::body);
            r.hp.x = 4;
            const int slot = add(r);
            world.find_entity(id)->gpu_slot = slot;
            slot_entities[size_t(slot)] = id;
        };
    }
    void park(int id) {
        // The id is logged before the work starts, so a parent stands ahead of its children in
        // order even where their parking finishes first.
        order.push_back(id);
        park_entity(state, parking, id);
    }
    void wake(int id) {
        order.push_back(-id);
        wake_entity(state, waking, id);
    }
    int body_of(int slot) {
        // A solid 2 x 2 shape: the mask has one entry a pixel, so its length and pixel_count must
        // both be 4. Each call adds a shape of its own and returns the index of the new body.
        RigidShape s;
        s.width = s.height = 2;
        s.mask.assign(4, 1);
        s.pixel_count = 4;
        s.radius = 1;
        s.outline.assign(1, phys::DPoint{0.25, -0.5});
        const int shape = bodies.add_shape(s);
        return bodies.add_body(shape, slot, 1, 1, 100, 100);
    }
    // The id must exist, as the pointer is followed unchecked.
    EntityRecord& rec(int id) { return *world.find_entity(id); }
    EntityState& slot_record(int slot) { return host[size_t(slot)]; }
};

TEST_F(Parking, WithoutASlotOfItsOwnOnlyTheFlagsChange) {
    const int unlisted = add_entity(test::record_of_kind(EntityKind::walker));
    // The three entities lack a slot in different ways: here the table names another owner (999),
    // the next one has slot number 0, and the last was never given one. All get mode 0 and keep
    // their slot number, since freeing a slot they do not own would hit another record.
    slot_entities[size_t(rec(unlisted).gpu_slot)] = 999;
    const int on_zero = world.create_entity("zero");
    rec(on_zero).gpu_slot = 0;
    const int none = world.create_entity("none");
    for (int id : {unlisted, on_zero, none}) {
        const int slot = rec(id).gpu_slot;
        park(id);
        EXPECT_FALSE(rec(id).alive);
        EXPECT_TRUE(rec(id).parked);
        EXPECT_EQ(state.parked_entities.at(id).mode, 0);
        EXPECT_EQ(rec(id).gpu_slot, slot);
    }
    EXPECT_EQ(slot_record(1).st.w & ent_flag::freed, 0);
    EXPECT_TRUE(pending.empty());
}

TEST_F(Parking, ASlotWithoutBodiesIsFreedAndTakenUpAgain) {
    const int slime = add_entity(test::record_of_kind(EntityKind::walker, 50, 60));
    const int slot = rec(slime).gpu_slot;
    // 3 is written only into the slot's record, so finding it after the wake shows that the record
    // was kept; a fresh spawn would read 4.
    slot_record(slot).hp.x = 3;
    park(slime);
    EXPECT_EQ(state.parked_entities.at(slime).mode, 1);
    // Mode 1 keeps the link in both directions, entity to slot and slot to entity, so that the
    // wake can take up the same record by clearing its freed flag.
    EXPECT_EQ(rec(slime).gpu_slot, slot);
    EXPECT_EQ(slot_entities[size_t(slot)], slime);
    EXPECT_NE(slot_record(slot).st.w & ent_flag::freed, 0);
    EXPECT_EQ(kill_marks[0][size_t(slot)], 1);

    wake(slime);
    EXPECT_TRUE(rec(slime).alive);
    EXPECT_FALSE(rec(slime).parked);
    EXPECT_TRUE(state.parked_entities.empty());
    EXPECT_EQ(slot_record(slot).st.w & ent_flag::freed, 0);
    EXPECT_EQ(slot_record(slot).hp.x, 3);  // the record resumes as it was
    EXPECT_EQ(kill_marks[1][size_t(slot)], 0);
}

TEST_F(Parking, BodiesAndSlotGoAndAFreshSlotKeepsTheDamage) {
    const int crate = add_entity(test::record_of_kind(EntityKind::body));
    const int slot = rec(crate).gpu_slot;
    const int part = add(test::record_of_kind(EntityKind::body));
    // The part has a slot and a body but was added without an entity; this joint on the crate's
    // slot is what ties it to the crate when that is parked.
    table.shape_joints[slot].push_back({.slot = part});
    const int body = body_of(slot), part_body = body_of(part);
    world.create_component(crate, "DamageModelComponent", {{"hp", "2"}});

    park(crate);
    EXPECT_EQ(state.parked_entities.at(crate).mode, 2);
    // Unlike mode 1, both links are cut: -1 in the entity and 0 in slot_entities. Without a slot,
    // the wake has to go through on_entity_spawned to get one.
    EXPECT_EQ(rec(crate).gpu_slot, -1);
    EXPECT_EQ(slot_entities[size_t(slot)], 0);
    EXPECT_TRUE(bodies.is_free(body));
    EXPECT_TRUE(bodies.is_free(part_body));
    for (int s : {slot, part}) {
        EXPECT_NE(slot_record(s).st.w & ent_flag::freed, 0);
        EXPECT_EQ(kill_marks[0][size_t(s)], 1);
    }

    wake(crate);
    const int fresh = rec(crate).gpu_slot;
    EXPECT_GT(fresh, part);
    // The spawn callback writes 4, so the 2 must have been carried over from the
    // DamageModelComponent after the spawn.
    EXPECT_FLOAT_EQ(slot_record(fresh).hp.x, 2);
    EXPECT_FALSE(state.waking_entity_flag);
}

TEST_F(Parking, TreesParkChildrenFirstAndWakeThemAfter) {
    const int parent = add_entity(test::record_of_kind(EntityKind::walker));
    const int child = add_entity(test::record_of_kind(EntityKind::walker));
    const int gone = world.create_entity("gone");
    world.add_child(parent, child);
    world.add_child(parent, gone);
    // A dead child is skipped: it shows up neither in order nor in the parent's children list, so
    // waking the parent does not bring it back to life.
    rec(gone).alive = false;
    park(parent);
    EXPECT_EQ(order, (std::vector<int>{parent, child}));
    EXPECT_EQ(state.parked_entities.at(parent).children, (std::vector<int>{child}));
    EXPECT_EQ(parked_ids(state), (std::vector<int>{parent, child}));

    order.clear();
    wake(parent);
    EXPECT_EQ(order, (std::vector<int>{-parent, -child}));
    EXPECT_TRUE(rec(child).alive);
}

TEST_F(Parking, ThePlayerAndTheUnparkedAreLeftAlone) {
    park(player);
    EXPECT_TRUE(rec(player).alive);
    EXPECT_TRUE(state.parked_entities.empty());

    const int awake = add_entity(test::record_of_kind(EntityKind::walker));
    wake(awake);
    EXPECT_TRUE(rec(awake).alive);
    // Parked by something else, without an entry: still nothing.
    rec(awake).parked = true;
    // Waking goes by the entry in parked_entities and not by the flag, so an entity parked by
    // other means keeps its state.
    rec(awake).alive = false;
    wake(awake);
    EXPECT_TRUE(rec(awake).parked);
    EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace kr
