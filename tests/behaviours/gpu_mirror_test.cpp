// Component changes of the entity world mirrored into GPU entity records, through the hooks as the engine
// installs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviours/gpu_mirror.h"
#include "entities/entity_switches.h"
#include "gpu_slots_fixture.h"
#include "switch_guard.h"

namespace kr {
namespace {

using test::ent_byte;
using test::record_of_kind;
using Writes = std::vector<std::pair<uint64_t, size_t>>;

// Wraps a value as text, the form in which set passes all field values, numbers included, to the
// world.
LVal text(const std::string& s) {
    LVal v;
    v.type = 3;
    v.str_value = s;
    return v;
}

// Joins the entity world to the slots by its hooks. A change to a component runs the sync
// functions, which alter the host record, queue an upload, or both; the tests compare the record
// with the byte ranges left in pending.
struct GpuMirror : testing::Test, test::SlotsFixture {
    std::vector<int> speed_resets;

    GpuMirror() {
        world.callbacks.on_component_value_changed = [this](int e, const std::string& c, const std::string& f) {
            sync_component_value_to_gpu(slots, e, c, f);
        };
        // This hook is told only the entity, not which component was switched, so it runs both
        // syncs and each must find out for itself whether it has something to do.
        world.callbacks.on_component_enabled_changed = [this](int e) {
            sync_simple_physics_to_gpu(slots, e);
            sync_sprite_visibility_to_gpu(slots, e);
        };
        // Notes the slot instead of resetting anything, so a test can count the calls.
        slots.reset_speed_state = [this](int slot) { speed_resets.push_back(slot); };
    }

    // Tests call this first, so the player gets slot 0 and the creatures after it start at slot 1.
    int add_player() {
        const int id = add_entity(record_of_kind(EntityKind::player));
        world.set_player(id);
        return id;
    }
    void set(int component, const std::string& field, const std::string& value) {
        world.set_component_value(component, field, text(value));
    }
    // Reads a float out of the i-th queued upload. The bytes are copied because they need not be
    // aligned for a float, and at() throws if there is no such upload.
    float uploaded_float(size_t i, size_t byte = 0) const {
        float v;
        std::memcpy(&v, pending.at(i).bytes.data() + byte, 4);
        return v;
    }
};

// The hook fires for these three fields as for others, but the sync must pass over them without
// queueing anything.
TEST_F(GpuMirror, FieldsWithHooksOfTheirOwnUploadNothing) {
    add_player();
    const int e = add_entity(record_of_kind(EntityKind::walker));
    set(world.create_component(e, "VariableStorageComponent", {}), "value_int", "3");
    set(world.create_component(e, "VelocityComponent", {}), "_kr_blink_hidden", "1");
    set(world.create_component(e, "DamageModelComponent", {}), "_kr_hp", "1");
    EXPECT_TRUE(pending.empty());
}

TEST_F(GpuMirror, FlightTimeOfThePlayerOnly) {
    const int player = add_player();
    const int other = add_entity(record_of_kind(EntityKind::walker));
    const int other_data = world.create_component(other, "CharacterDataComponent", {});
    set(other_data, "fly_time_max", "2.5");
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(host[1].ex2.x, 0.0f);

    set(world.create_component(player, "CharacterDataComponent", {}), "fly_time_max", "2.5");
    // Seconds become ticks: 2.5 x 60 = 150. The second value is the inverse of the time in
    // seconds, 1 / 2.5 = 0.4, and both go up in one 8-byte write.
    EXPECT_EQ(host[0].ex2.x, 150.0f);
    EXPECT_FLOAT_EQ(host[0].ex2.y, 0.4f);
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(0, 176), 8}}));
}

// Changing one field rebuilds the whole set, with the runtime's defaults for fields the component
// lacks. Speeds per second are divided by 60 and the acceleration by 60 twice, so 30 gives 0.5 and
// 600 gives 600 / 3600.
TEST_F(GpuMirror, PlatformingSpeedsPerTick) {
    add_player();
    const int e = add_entity(record_of_kind(EntityKind::walker));
    const int platforming = world.create_component(e, "CharacterPlatformingComponent", {{"run_velocity", "30"}});
    set(platforming, "velocity_max_x", "-80");
    const EntityState& r = host[1];
    EXPECT_FLOAT_EQ(r.mv.x, 0.5f);
    // The limit was set as -80 but arrives as the positive 80 / 60, about 1.333.
    EXPECT_NEAR(r.mv.y, 1.333f, 1e-3f);
    EXPECT_FLOAT_EQ(r.mv.z, -175.0f / 60);  // the runtime's default jump velocity
    EXPECT_FLOAT_EQ(r.mv.w, 600.0f / 3600);
    EXPECT_FLOAT_EQ(r.hp.z, 350.0f / 60);
    EXPECT_FLOAT_EQ(r.ex5.z, 0.95f);
    EXPECT_FLOAT_EQ(r.ex6.x, 0.7f);
    EXPECT_EQ(ent_writes(),
              (Writes{{ent_byte(1, 32), 16}, {ent_byte(1, 224), 16}, {ent_byte(1, 240), 4}, {ent_byte(1, 88), 4}}));
    // The single change resets the speed state once, for the creature's own slot.
    EXPECT_EQ(speed_resets, std::vector<int>{1});

    pending.clear();
    // An entity that was given no slot has no record to write, so its change must pass without an
    // upload.
    const int unplaced = world.create_entity("");
    set(world.create_component(unplaced, "CharacterPlatformingComponent", {}), "run_velocity", "1");
    EXPECT_TRUE(pending.empty());
}

TEST_F(GpuMirror, HitPointsFollowWalkersAndFlyersOnly) {
    add_player();
    const int walker = add_entity(record_of_kind(EntityKind::walker));
    // This one has the player's kind but sits on slot 2 and is not the world's player, so the kind
    // alone rules it out.
    const int player_kind = add_entity(record_of_kind(EntityKind::player));
    const int body = add_entity(record_of_kind(EntityKind::body));
    const int walker_model = world.create_component(walker, "DamageModelComponent", {});
    set(walker_model, "hp", "7");
    set(walker_model, "max_hp", "1.2346");
    EXPECT_EQ(host[1].hp.x, 7.0f);
    // Current hit points are kept twice on the host, in the record and in slot_hp, and both must
    // follow the component.
    EXPECT_EQ(slot_hp[1], 7.0f);
    // The maximum is stored as a whole number of thousandths, rounded: 1.2346 gives 1234.6 and so
    // 1235.
    EXPECT_EQ(host[1].x.w, 1235);
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(1, 80), 4}, {ent_byte(1, 108), 4}}));

    pending.clear();
    set(world.create_component(player_kind, "DamageModelComponent", {}), "max_hp", "9");
    set(world.create_component(body, "DamageModelComponent", {}), "hp", "9");
    EXPECT_EQ(host[2].x.w, 0);
    // The body keeps the 1.0 its record started with, although its component now says 9.
    EXPECT_EQ(host[3].hp.x, 1.0f);
    EXPECT_TRUE(pending.empty());
}

TEST_F(GpuMirror, VelocityOfACreaturePerTick) {
    add_player();
    const int e = add_entity(record_of_kind(EntityKind::walker));
    set(world.create_component(e, "VelocityComponent", {{"mVelocity.y", "-30"}}), "mVelocity.x", "120");
    // Only x was set, yet y comes from the component too: 120 / 60 = 2 and -30 / 60 = -0.5, sent
    // together as one write.
    EXPECT_EQ(host[1].a.z, 2.0f);
    EXPECT_EQ(host[1].a.w, -0.5f);
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(1, 8), 8}}));
}

TEST_F(GpuMirror, PlayerTransformGoesToTheGpuWithZeroVelocity) {
    const int player = add_player();
    // Four different values, so that a write to the host copy by the sync would show up below.
    host[0].a = {1, 2, 3, 4};
    world.set_transform(player, 10, 20, 0, 1, 1);
    ASSERT_EQ(ent_writes(), (Writes{{ent_byte(0, 0), 16}}));
    EXPECT_EQ(uploaded_float(0, 0), 10.0f);
    EXPECT_EQ(uploaded_float(0, 4), 20.0f);
    // The upload carries zero velocity, whereas the host record still holds its old 3.
    EXPECT_EQ(uploaded_float(0, 8), 0.0f);
    EXPECT_EQ(uploaded_float(0, 12), 0.0f);
    EXPECT_EQ(host[0].a.x, 1.0f);  // the next read-back brings it
    EXPECT_EQ(host[0].a.z, 3.0f);
}

// The same switch has two meanings: a creature gets the hidden_creature flag, while a prop's slot
// is marked freed. Switching the creature's sprite on again clears its flag.
TEST_F(GpuMirror, SpritesSwitchedOffHideCreaturesAndProps) {
    add_player();
    const int creature = add_entity(record_of_kind(EntityKind::flyer));
    const int prop = add_entity(record_of_kind(EntityKind::body));
    const int creature_sprite = world.create_component(creature, "SpriteComponent", {});
    const int prop_sprite = world.create_component(prop, "SpriteComponent", {});

    world.set_component_enabled(creature_sprite, false);
    world.set_component_enabled(prop_sprite, false);
    EXPECT_EQ(host[1].st.w, ent_flag::hidden_creature);
    EXPECT_EQ(host[2].st.w, ent_flag::freed);
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(1, 76), 4}, {ent_byte(2, 76), 4}}));

    world.set_component_enabled(creature_sprite, true);
    EXPECT_EQ(host[1].st.w, 0);
}

// Switching the physics on removes not_self_moving and hovering but leaves body_prop. Besides the
// flags, a 1.0 for ex7.x goes to the GPU, while the host copy keeps its old angle.
TEST_F(GpuMirror, HoveringItemLandsWhenItsPhysicsSwitchesOn) {
    add_player();
    EntityState item = record_of_kind(EntityKind::body);
    item.st.w = ent_flag::not_self_moving | ent_flag::hovering | ent_flag::body_prop;
    item.ex7.x = -1.5707964f;
    const int e = add_entity(item);
    // The component starts disabled, so enabling it is a real change.
    const int physics = world.create_component(e, "SimplePhysicsComponent", {{"_enabled", "0"}});
    world.set_component_enabled(physics, true);
    EXPECT_EQ(host[1].st.w, ent_flag::body_prop);
    ASSERT_EQ(ent_writes(), (Writes{{ent_byte(1, 76), 4}, {ent_byte(1, 256), 4}}));
    EXPECT_EQ(uploaded_float(1), 1.0f);
    EXPECT_EQ(host[1].ex7.x, -1.5707964f);

    pending.clear();
    // The hovering flags are gone by now, so switching off and on again finds nothing to land and
    // must not send ex7.x a second time.
    world.set_component_enabled(physics, false);
    world.set_component_enabled(physics, true);
    EXPECT_TRUE(pending.empty());  // landed already
}

// Covers two ways to a shot: a script changing a creature's projectile file, which asks for a new
// row each time, and spawned creatures, which share one row per file through the cache.
TEST_F(GpuMirror, RangedAttackRows) {
    int rows = 0;
    slots.new_ranged_shot = [&](const std::string& file) -> std::optional<RangedShot> {
        // Returns before the counter moves, so a file without a shot uses up no row.
        if (file == "data/entities/none.xml") return std::nullopt;
        const int row = rows++;
        return RangedShot{row, 3.0f, 0.05f, 100 + row};
    };
    add_player();
    const int e = add_entity(record_of_kind(EntityKind::walker));
    const int ai = world.create_component(e, "AnimalAIComponent", {});
    {
        test::SwitchGuard log(entity_switches().script_log, true);
        testing::internal::CaptureStdout();
        set(ai, "attack_ranged_entity_file", "data/entities/spit.xml");
        set(ai, "attack_ranged_entity_file", "data/entities/spit.xml");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "entity " + std::to_string(e) +
                                                              " now shoots data/entities/spit.xml\n"
                                                              "entity " +
                                                              std::to_string(e) +
                                                              " now shoots data/entities/spit.xml\n");
    }
    // The two changes took rows 0 and 1, and a row's type is 100 plus its number.
    EXPECT_EQ(host[1].rg.x, 101);  // the type, a new row on every change
    EXPECT_EQ(host[1].ex2.x, 3.0f);
    EXPECT_EQ(ent_writes(),
              (Writes{{ent_byte(1, 112), 4}, {ent_byte(1, 176), 8}, {ent_byte(1, 112), 4}, {ent_byte(1, 176), 8}}));
    pending.clear();
    set(ai, "attack_ranged_entity_file", "data/entities/none.xml");
    set(ai, "attack_ranged_entity_file", "");
    // Neither a file without a shot nor an empty name touches the record, so the creature keeps
    // the type 101 it had.
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(host[1].rg.x, 101);

    // Spawned creatures: one row per projectile file for the run.
    table.creature_projectiles = {{.file = "data/entities/spit.xml"}, {.file = "data/entities/none.xml"}};
    RangedShotCache cache;
    EntityState a, b, past, unarmed, no_kind;
    // Before resolving, rg.x is an index into creature_projectiles; afterwards it is the shot's
    // type. The list has two entries, so 2 is just past its end.
    a.rg.x = b.rg.x = 0;
    past.rg.x = 2;
    no_kind.rg.x = 1;
    for (EntityState* r : {&a, &b, &past, &unarmed, &no_kind}) resolve_ranged_attack(slots, cache, *r);
    EXPECT_EQ(a.rg.x, 102);
    EXPECT_EQ(b.rg.x, 102);
    // Two rows came from the script's changes and one more serves both a and b, as the cache
    // answers the second request.
    EXPECT_EQ(rows, 3);
    EXPECT_FLOAT_EQ(b.ex2.y, 0.05f);
    // An index past the list ends as -1, the same as a record that named no projectile.
    EXPECT_EQ(past.rg.x, -1);
    EXPECT_EQ(unarmed.rg.x, -1);
    // The file at index 1 yields no shot, and the record is then left with the index it came with.
    EXPECT_EQ(no_kind.rg.x, 1);
}

}  // namespace
}  // namespace kr
