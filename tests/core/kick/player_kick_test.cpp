/*
 * Lands a player's kick in a small fake world and checks who it reaches and what they get. The rig
 * builds the player, adds targets, and replaces the script, damage and item-drop callbacks with
 * recorders. A test sets the pending frame, calls the landing at a tick, then compares the
 * recorded events, damage and drops with the velocities written into the entity records. The
 * pending frame is shared state: it stays until its tick comes and becomes -1 once handled.
 */
#include "core/stages/player_kick.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "behaviours/player_control.h"
#include "gpu_slots_fixture.h"

namespace kr {
namespace {

using test::record_of_kind;

// The player on slot 0 at (100, 100) facing right, so that the kick point is (100, 102); every script event
// and every damage is recorded.
struct KickRig {
    test::SlotsFixture f;
    NpcHeldItems items;
    std::vector<std::pair<int, std::string>> events;  // (entity, function)
    std::vector<std::tuple<int, double, double, double>> damage;  // (entity, amount, impulse x, impulse y)
    std::vector<int> drops;
    int player = 0;
    // Tick at which the pending kick lands; the default 0 lets a test call land(0) without
    // scheduling anything.
    int kick_frame = 0;

    KickRig() {
        f.add(record_of_kind(EntityKind::player, 100, 100));
        player = f.world.create_entity("player");
        f.world.set_player(player);
        // Ties GPU slot 0 to the player; the player's record must be the first one added for the
        // two to agree.
        f.slot_entities[0] = player;
        f.world.callbacks.run_script_on_gpu = [this](int entity, int, const std::string&, const std::string& fn,
                                                     const std::vector<LVal>&) {
            events.emplace_back(entity, fn);
            return true;
        };
        f.world.callbacks.inflict_damage = [this](int entity, double amount, const std::string&, const std::string&,
                                                  const std::string&, double ix, double iy, int, double, double,
                                                  double) { damage.emplace_back(entity, amount, ix, iy); };
    }
    // A walker in the kick box with a damage model and a kick handler, tagged.
    int creature(const std::string& tag = "hittable", float x = 102, float y = 101) {
        // The default spot (102, 101) lies two to the right of the kick point and one above it,
        // which gives a kick to the right with a slight lift.
        const int id = f.add_entity(record_of_kind(EntityKind::walker, x, y));
        f.world.add_tag(id, tag);
        f.world.create_component(id, "DamageModelComponent", {});
        f.world.create_component(id, "LuaComponent", {{"script_kick", "data/scripts/kicked.lua"}});
        return id;
    }
    void kick_values(std::map<std::string, std::string> fields) {
        f.world.create_component(player, "KickComponent", std::move(fields));
    }
    // Needs a live entity with a GPU slot: the pointer is used unchecked and the slot becomes an
    // index, so an entity without a slot must not be passed.
    EntityState& rec(int id) { return f.host[size_t(f.world.find_entity(id)->gpu_slot)]; }
    void land(int tick, KickAim aim = {}) {
        KickTargets t{f.world, &f.slots, nullptr, nullptr, items};
        // Stands in for the real drop: it records who lost an item and empties the hand, so a test
        // can look at either the list or the item.
        t.drop_held_item = [this](int npc, float, float) {
            drops.push_back(npc);
            items[npc].item = 0;
        };
        land_player_kick(kick_frame, tick, aim, t, true);
    }
};

TEST(PlayerKick, LandsEighteenTicksAfterTheInputAndIsLostWithoutAPlayer) {
    EXPECT_EQ(kKickHitDelay, 18);
    KickRig r;
    const int target = r.creature();
    // An input at tick 5 lands at 5 + 18 = 23, so tick 22 must leave the frame pending and tick 23
    // must use it up.
    r.kick_frame = 5 + kKickHitDelay;
    r.land(22);
    EXPECT_EQ(r.kick_frame, 23);
    EXPECT_TRUE(r.events.empty());
    r.land(23);
    EXPECT_EQ(r.kick_frame, -1);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0], std::make_pair(target, std::string("kick")));
    EXPECT_GT(r.rec(target).a.z, 0);  // facing right
    EXPECT_LT(r.rec(target).a.w, 0);

    KickRig gone;
    gone.creature();
    gone.kick_frame = 40;
    // The kick is still due at tick 40, but with its player dead it must neither call a script nor
    // do damage.
    gone.f.world.kill_entity(gone.player);
    gone.land(40);
    EXPECT_TRUE(gone.events.empty());
    EXPECT_TRUE(gone.damage.empty());
}

TEST(PlayerKick, AKickStraightDownStillLifts) {
    struct Case {
        const char* knockback;
        double vy;
    };
    // The upward speed has a floor of 0.5: knockback 3 gives -3, while 0.2 is raised to -0.5.
    // Negative y is up.
    for (const Case c : {Case{"3", -3}, Case{"0.2", -0.5}}) {
        KickRig r;
        r.kick_values({{"kick_knockback", c.knockback}, {"kick_damage", "0.5"}});
        const int target = r.creature();
        r.land(0, {true, 100, 105});  // straight below (100, 95)
        SCOPED_TRACE(c.knockback);
        EXPECT_FLOAT_EQ(r.rec(target).a.z, 0);
        // The record holds the speed divided by 60, so -3 becomes -0.05, while the damage callback
        // gets the undivided impulse.
        EXPECT_FLOAT_EQ(r.rec(target).a.w, float(c.vy / 60));
        EXPECT_FLOAT_EQ(r.rec(target).ex11.z, float(c.vy / 60));
        ASSERT_EQ(r.damage.size(), 1u);
        EXPECT_EQ(r.damage[0], std::make_tuple(target, 0.5, 0.0, c.vy));
    }
}

TEST(PlayerKick, CanKickZeroOnlyClearsThePendingFrame) {
    KickRig r;
    r.kick_values({{"can_kick", "0"}});
    const int target = r.creature();
    const int npc = r.creature("kickable", 99, 100);
    // The npc holds an item and is in reach, so an empty drop list shows that the kick was refused
    // and not that there was nothing to drop.
    r.items[npc].item = r.f.world.create_entity("pebble");
    r.land(0);
    EXPECT_EQ(r.kick_frame, -1);
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(r.damage.empty());
    EXPECT_TRUE(r.drops.empty());
    EXPECT_FLOAT_EQ(r.rec(target).a.z, 0);
}

TEST(PlayerKick, EachTargetOnceNeverAChildAndASlotlessOneOnlyGetsTheEvent) {
    KickRig r;
    const int both = r.creature("hittable");
    // A second matching tag must not make a second hit: this one gets one event and one damage
    // entry.
    r.f.world.add_tag(both, "kickable");
    const int child = r.creature("hittable", 101, 101);
    const int parent = r.f.world.create_entity("holder");
    r.f.world.add_child(parent, child);
    // This entity has a damage model but no GPU slot, so it is found by its own x and y and gets
    // the script event without damage.
    const int slotless = r.f.world.create_entity("point");
    r.f.world.add_tag(slotless, "kickable");
    r.f.world.create_component(slotless, "DamageModelComponent", {});
    r.f.world.create_component(slotless, "LuaComponent", {{"script_kick", "data/scripts/kicked.lua"}});
    r.f.world.find_entity(slotless)->x = 103;
    r.f.world.find_entity(slotless)->y = 102;
    const int far = r.creature("hittable", 120, 101);
    r.land(0);
    // The vector comparison also fixes the order: the slotted target comes before the slotless
    // one.
    const std::vector<std::pair<int, std::string>> want{{both, "kick"}, {slotless, "kick"}};
    EXPECT_EQ(r.events, want);
    ASSERT_EQ(r.damage.size(), 1u);
    EXPECT_EQ(std::get<0>(r.damage[0]), both);
    EXPECT_FLOAT_EQ(r.rec(child).a.z, 0);
    EXPECT_FLOAT_EQ(r.rec(far).a.z, 0);
}

TEST(PlayerKick, AnImmuneNpcKeepsItsItem) {
    KickRig r;
    const int immune = r.creature("hittable", 101, 101);
    r.f.world.create_component(immune, "ItemPickUpperComponent", {{"is_immune_to_kicks", "1"}});
    const int npc = r.creature("kickable", 103, 102);
    r.f.world.create_component(npc, "ItemPickUpperComponent", {});
    const int untagged = r.f.world.create_entity("bystander");
    // Placed well inside the kick's reach but given no tag, so it is the missing tag alone that
    // keeps its item in hand.
    r.f.world.find_entity(untagged)->gpu_slot = r.f.add(record_of_kind(EntityKind::walker, 101, 101));
    for (const int id : {immune, npc, untagged}) r.items[id].item = r.f.world.create_entity("pebble");
    r.kick_frame = 7;
    testing::internal::CaptureStdout();
    r.land(7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.drops, std::vector<int>{npc});
    EXPECT_NE(r.items[immune].item, 0);
    EXPECT_NE(r.items[untagged].item, 0);
    // Only the immune and the plain npc are counted; the aim is a unit vector, as 0.98 and -0.20
    // have a length of about 1.
    EXPECT_NE(out.find("frame 7: kick at (100.0, 102.0) aim (0.98, -0.20): 2 entities\n"), std::string::npos) << out;
    EXPECT_NE(out.find("frame 7: the kick reaches npc " + std::to_string(immune) + " (immune)\n"), std::string::npos);
    EXPECT_NE(out.find("frame 7: the kick reaches npc " + std::to_string(npc) + "\n"), std::string::npos);
}

}  // namespace
}  // namespace kr
