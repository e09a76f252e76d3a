// The tick's sync of the entity world with the GPU records and its portals:
// positions of slots with a kind, the player's hp text, and portals that wait
// out their cooldown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/entity_slot_sync.h"
#include "behaviours/teleporters.h"
#include "damage_fixture.h"
#include "entities/attacker_code.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

using test::DamageFixture;
using test::record_of_kind;

TEST(EntitySync, PositionsOfSlotsWithAKindAndThePlayersHpText) {
    DamageFixture f;
    const int walker = f.creature();
    EntityState part = record_of_kind(EntityKind::part, 7, 8);
    const int decoration = f.s.add_entity(part);
    // The entity's x is set apart from the record's, 1 against 7 and later 55, so that any copy
    // from the record would show.
    f.s.world.find_entity(decoration)->x = 1;
    f.record(1).a = {33, 44, 0, 0};
    f.record(2).a = {55, 66, 0, 0};
    take_gpu_positions(f.s.slots);
    EXPECT_EQ(f.s.world.find_entity(walker)->x, 33);
    EXPECT_EQ(f.s.world.find_entity(walker)->y, 44);
    EXPECT_EQ(f.s.world.find_entity(decoration)->x, 1) << "a kind-0 slot keeps its record's position";

    f.s.ctrl[kCtrlPlayerHp] = 2.5f;
    // Without a damage model the call must neither fail nor create one. Once the player has a
    // model, its hp of 4 is replaced by the 2.5 of the control word, written with six decimals.
    take_gpu_player_hp(f.s.slots);
    EXPECT_TRUE(f.s.world.get_components(f.s.world.player, "DamageModelComponent", "", true).empty());
    const int model = f.s.world.add_component(f.s.world.player, "DamageModelComponent", {{"hp", "4"}});
    take_gpu_player_hp(f.s.slots);
    EXPECT_EQ(f.s.world.component_text_or(model, "hp", ""), "2.500000");
}

// Two portals onto each other: after a jump the second waits 60 ticks.
TEST(EntitySync, APortalOntoAPortalWaitsOutTheCooldown) {
    DamageFixture f;
    EntityRuntime& world = f.s.world;
    // Makes a portal at (x, 100) whose target is an absolute position. Its box reaches 5 to each
    // side, so with the targets used below a jump lands inside the other portal's box and only the
    // cooldown keeps the player from going straight back.
    auto portal = [&world](double x, double to_x) {
        const int id = world.create_entity("portal");
        world.find_entity(id)->x = x;
        world.find_entity(id)->y = 100;
        world.add_component(id, "TeleportComponent",
                            {{"target.x", std::to_string(to_x)}, {"target.y", "100"},
                             {"target_x_is_absolute_position", "1"}, {"target_y_is_absolute_position", "1"}});
        world.add_component(id, "HitboxComponent",
                            {{"aabb_min_x", "-5"}, {"aabb_max_x", "5"}, {"aabb_min_y", "-10"}, {"aabb_max_y", "5"}});
        world.add_component(id, "LuaComponent", {{"script_portal_teleport_used", "data/portal.lua"}});
        return id;
    };
    portal(0, 500);
    portal(500, 0);
    double x = 0, y = 100;
    int cooldown = 0;
    std::vector<int> jumps;
    for (int tick = 0; tick < 130; ++tick) {
        // The callback moves the same x and y that the next tick passes in, and restarts the
        // cooldown that run_portals() counts down.
        run_portals(world, cooldown, x, y, [&](double to_x, double to_y) {
            x = to_x;
            y = to_y;
            cooldown = 60;  // as the engine's teleport restarts it
            jumps.push_back(tick);
        });
    }
    // The jump at tick 0 sets 60; ticks 1 to 60 count it down, and the tick that reaches 0 may
    // already jump. The next would come at 180, past the 130 ticks.
    EXPECT_EQ(jumps, (std::vector<int>{0, 60, 120}));
    const std::vector<test::ScriptCall> used = f.calls_of("portal_teleport_used");
    ASSERT_EQ(used.size(), 3u);
    const std::vector<double> args = {used[0].args[0].num_value, used[0].args[1].num_value, used[0].args[2].num_value,
                                      used[0].args[3].num_value, used[0].args[4].num_value};
    // The script gets the traveller's entity, then the position left, then the position reached,
    // as seen in the first jump from 0 to 500.
    EXPECT_EQ(args, (std::vector<double>{double(world.player), 0, 100, 500, 100}));
}

}  // namespace
}  // namespace kr
