/*
 * Checks the hooks through which scripts reach rigid bodies, by calling them on an entity world
 * and reading the body table and the physics system behind it. Two numberings meet here: the table
 * and the physics slots count bodies from 0, while the hooks take and return that index plus one,
 * so that 0 can mean no body. An entity is tied to its bodies by its GPU slot, which is recorded
 * both in the entity and in the slot list. Bodies are added to the table first, and a test that
 * needs one in the physics world must create the pending ones before asking for its transform.
 */
#include "core/glue/body_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "behaviours/gpu_slots_fixture.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {
namespace {

// An attached body table over host memory and an entity world whose entity 'owner' has GPU slot 3.
struct BodyHooks {
    // The two buffers stand before the physics state because members are destroyed in reverse
    // order: the table bound to this memory goes first.
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    PhysicsState physics;
    EntityWorldState entities;
    EntityRuntime world{nullptr, nullptr};
    int owner = 0;
    int shape = -1;

    BodyHooks() {
        physics.table = std::make_unique<RigidBodyTable>();
        physics.table->bind(host.data(), shape_words.data());
        physics.system = std::make_unique<phys::PhysSystem>();
        physics.table->phys = physics.system.get();
        // Every pixel is opaque, so the shape is a full square of 10 by 10, and the 5, 5 given for
        // each body is its middle.
        const std::vector<uint32_t> px(100, 0xFF000000u);
        shape = physics.table->add_shape(*make_rigid_shape(px.data(), 10, 10));
        entities.slot_entities.assign(kEntitySlots, 0);
        entities.slots = 8;
        owner = world.create_entity("owner");
        // The link is needed in both directions: from the entity to slot 3 here, and from slot 3
        // back to the entity in the slot list below.
        world.find_entity(owner)->gpu_slot = 3;
        entities.slot_entities[3] = owner;
        attach_body_hooks(physics, entities, world);
    }
    // Returns the table's index, counted from 0; add 1 before passing it to a hook.
    int body(int slot, double x = 50, double y = 60) { return physics.table->add_body(shape, slot, 5, 5, x, y); }
};

TEST(BodyHostHooks, InvalidIdsGiveTheDefaultsWithoutACall) {
    BodyHooks h;
    h.body(3);
    const int freed = h.body(4);
    h.physics.table->record(freed).flags |= rigid_flag::free_record;
    EntityHostHooks& k = h.world.hooks;
    // The sevens are marks: a hook that refuses an id must leave the caller's outputs untouched.
    double out[6] = {7, 7, 7, 7, 7, 7};
    double a = 7, b = 7;
    for (const int id : {0, 2, 3}) {  // none, the freed record, past the count
        EXPECT_FALSE(k.body_transform(id, out)) << id;
        EXPECT_FALSE(k.body_aabb(id, out));
        EXPECT_FALSE(k.body_damping(id, a, b));
        EXPECT_FALSE(k.body_gravity_scale(id, a));
        // Body 1 is valid, so the joint is refused because of the other id alone, and 0 means that
        // none was made.
        EXPECT_EQ(k.add_physics_joint(0, id, 1, 0, 0, ""), 0);
        k.body_apply_force(id, 1, 1, 0, 0, true, false);
        k.set_body_gravity_scale(id, 3);
    }
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(a, 7);
}

TEST(BodyHostHooks, BodiesOfAnEntityBoxesAndStatics) {
    BodyHooks h;
    const int own = h.body(3);
    h.body(5, 300, 300);
    const int part = h.body(6, 52, 61);
    // The value is the slot plus one, so 4 names slot 3 although the body itself was added with
    // slot 6.
    h.physics.table->record(part).origin_plus_one = 4.0f;  // a part of slot 3's entity
    EntityHostHooks& k = h.world.hooks;
    // The indexes 0 and 2 come back as ids 1 and 3; the body of slot 5 between them is left out.
    // An unknown entity gives an empty list.
    EXPECT_EQ(k.body_ids_of_entity(h.owner), (std::vector<int>{own + 1, part + 1}));
    EXPECT_TRUE(k.body_ids_of_entity(999).empty());
    const RigidBodyRecord& r = h.physics.table->record(own);
    EXPECT_EQ(k.body_ids_in_box(r.x, r.y, r.x + 5, r.y + 5, false), (std::vector<int>{own + 1, part + 1}));
    double box[4];
    ASSERT_TRUE(k.body_aabb(own + 1, box));
    EXPECT_DOUBLE_EQ(box[0], r.x - 8);
    EXPECT_DOUBLE_EQ(box[3], r.y + 8);
    k.set_physics_static(h.owner, true);
    EXPECT_TRUE(h.physics.system->slots[size_t(own)].is_static);
    EXPECT_TRUE(h.physics.system->slots[size_t(part)].is_static);
    // Index 1 is the body of slot 5, which shows that making the owner static reaches its own body
    // and its part but no other.
    EXPECT_FALSE(h.physics.system->slots[1].is_static);
    EXPECT_EQ(k.add_physics_joint(0, own + 1, part + 1, 4, 5, "REVOLUTE_JOINT"), 1);
    ASSERT_FALSE(h.physics.system->slots[size_t(own)].joints.empty());
    EXPECT_EQ(h.physics.system->slots[size_t(own)].joints.back().kind, 1);
}

TEST(BodyHostHooks, PushesForcesAndTheBodySlot) {
    BodyHooks h;
    const int a = h.body(3);
    const int b = h.body(3);
    h.physics.body_solid_pixels[3] = 100;
    h.physics.table->record(a).density = 1;
    // One push moves both bodies of slot 3, and each ends with the same speed.
    h.world.push_entity_bodies(h.owner, 3600, 0);  // mass 1: 1 px per frame
    EXPECT_FLOAT_EQ(h.physics.table->record(a).vx, 10.0f);
    EXPECT_FLOAT_EQ(h.physics.table->record(b).vx, 10.0f);

    host_physics_switches().force_log = true;
    h.world.set_frame(120);
    testing::internal::CaptureStdout();
    h.world.apply_force(h.owner, 2, -3);
    // The whole output is compared, so a second line would fail the test: of the entity's two
    // bodies the log names only body 0.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 120: PhysicsApplyForce (2.0, -3.0) on entity " + std::to_string(h.owner) + " body 0 mass 0.00\n");
    host_physics_switches().force_log = false;

    const auto found = h.world.bodies_in_box(0, 0, 1000, 1000);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].entity, h.owner);
}

TEST(BodyHostHooks, ForceAtAPointAddsTheTorqueTerm) {
    BodyHooks h;
    const int b = h.body(3, 50, 60);
    h.physics.system->create_pending();  // the world body
    phys::BodyTransform t;
    ASSERT_TRUE(h.physics.system->get_body_transform(b, t));
    EntityHostHooks& k = h.world.hooks;
    // One physics unit is 10 pixels. The lever is therefore (1, 0), and the torque is 1 * 3 - 0 *
    // 2 = 3.
    k.body_apply_force(b + 1, 2, 3, t.x * 10 + 10, t.y * 10, true, false);  // one unit right of the centre
    EXPECT_DOUBLE_EQ(h.physics.system->slots[size_t(b)].pending_fx, 2);
    EXPECT_NEAR(h.physics.system->world().bodies[size_t(h.physics.system->slots[size_t(b)].body)].torque, 3.0, 1e-9);
    // The flag is false, so the point 0, 0 is ignored; the torque stays at 3 instead of growing by
    // another term.
    k.body_apply_force(b + 1, 2, 3, 0, 0, false, false);  // no torque without the point
    EXPECT_NEAR(h.physics.system->world().bodies[size_t(h.physics.system->slots[size_t(b)].body)].torque, 3.0, 1e-9);
    k.set_body_gravity_scale(b + 1, 0.5);
    double scale = 0;
    ASSERT_TRUE(k.body_gravity_scale(b + 1, scale));
    EXPECT_DOUBLE_EQ(scale, 0.5);
}

TEST(BodyHostHooks, RefreshBodySlotFreesTheEntitysSlot) {
    BodyHooks h;
    test::SlotsFixture f;
    const int slot = f.add(test::record_of_kind(EntityKind::body));
    // The slots are set after the hooks were attached, so the hook has to look them up when it is
    // called. The owner then moves from slot 3 to the slot made in the fixture.
    h.entities.gpu_slots = std::make_unique<GpuSlots>(f.slots);
    h.world.find_entity(h.owner)->gpu_slot = slot;
    h.world.callbacks.refresh_body_slot(h.owner);
    EXPECT_NE(f.host[size_t(slot)].st.w & ent_flag::freed, 0);
    h.world.callbacks.refresh_body_slot(999);  // no such entity: nothing
}

}  // namespace
}  // namespace kr
