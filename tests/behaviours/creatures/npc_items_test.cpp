/*
 * Checks how an NPC picks up, keeps, throws or aims the items around it. NpcRig builds a small
 * world and offers two ways in: step() runs the whole creature AI and advances the tick, which the
 * pick-up tests use, while turn() and use() drive the item stage alone on a hand-made turn, at a
 * tick the test sets. Both work on the same items table, so a test can let a step fill it or write
 * an entry itself and then read back the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_turn.h"
#include "behaviours/npc_held_items.h"
#include "creature_ai_fixture.h"
#include "spells/gun_runtime.h"

namespace kr {
namespace {

using test::AiFixture;
using test::Fields;

// An NPC with an ItemPickUpperComponent at (200, 300) and loose items beside it; every release is recorded.
struct NpcRig {
    AiFixture a;
    NpcHeldItems items;
    std::vector<std::tuple<int, double, double, double, double>> released;  // (item, x, y, vx, vy)
    int guns_asked = 0;
    // items has to be declared above this line, because members are built in order and npc works
    // on that same table.
    NpcItemServices npc{items};
    int npc_id = 0;

    explicit NpcRig(Fields picker = {{"is_in_npc", "0"}}) {
        a.player();
        a.tick = 5;
        npc_id = a.creature(200, 300);
        a.f.world.create_component(npc_id, "ItemPickUpperComponent", std::move(picker));
        // Both callbacks capture this, so a rig must stay where it was built; those of a copy
        // would still write into the first rig.
        npc.release = [this](int item, double x, double y, double vx, double vy) {
            released.emplace_back(item, x, y, vx, vy);
        };
        // A null gun stands for a wand that cannot be fired; the counter shows that the stage did
        // ask for one.
        npc.make_gun = [this](int) -> std::unique_ptr<GunRuntime> {
            ++guns_asked;
            return nullptr;
        };
    }
    int item(double x = 205, double y = 300, Fields fields = {}) {
        const int id = a.f.world.create_entity("data/entities/items/kr_test_item.xml");
        a.f.world.find_entity(id)->x = x;
        a.f.world.find_entity(id)->y = y;
        a.f.world.create_component(id, "ItemComponent", std::move(fields));
        return id;
    }
    void step() {
        CreatureAiContext c = a.context();
        c.npc_items = &npc;
        run_creature_ai(c);
        ++a.tick;
    }
    int held() { return items[npc_id].item; }
    // The item stage on the NPC's own turn, hunting the player.
    CreatureTurn turn(CreatureAiState& s, FieldMap& ai) {
        s.state = ai_state::hunting;
        s.hunt_enabled = true;
        s.prey_slot = 0;
        EntityState& e = a.rec(npc_id);
        // The steer starts at the NPC's own position in towards mode, so a test can tell a stage
        // that took over the turn (no_goal) from one that left it alone.
        return CreatureTurn{.slot = a.slot_of(npc_id), .entity = npc_id, .e = e, .s = s, .ai = ai, .pf = nullptr,
                            .steer = {e.a.x, e.a.y, ai_steer_mode::towards}};
    }
    bool use(CreatureTurn& t) {
        CreatureAiContext c = a.context();
        c.tick = a.tick;
        use_npc_item(c, t, npc);
        return t.npc_handled;
    }
};

TEST(NpcItems, NoSecondItemAndATakenItemFreesIt) {
    NpcRig r;
    const int first = r.item(205, 300);
    const int second = r.item(195, 302);
    r.item(230, 300);  // beyond 15 pixels
    r.step();
    EXPECT_EQ(r.held(), first);
    EXPECT_EQ(r.a.f.world.get_parent(first), r.npc_id);
    r.step();
    EXPECT_EQ(r.held(), first);
    EXPECT_EQ(r.a.f.world.get_parent(second), 0);

    const int thief = r.a.f.world.create_entity("thief");
    // Only the parent changes here; the test does not touch the held entry. One step is then
    // enough both to let go of the first item and to take the second.
    r.a.f.world.add_child(thief, first);
    r.step();
    EXPECT_EQ(r.held(), second);
}

TEST(NpcItems, ShopItemsOnlyWhenStealable) {
    struct Case {
        const char* stealable;
        bool taken;
    };
    for (const Case c : {Case{"0", false}, Case{"1", true}}) {
        NpcRig r;
        const int item = r.item();
        r.a.f.world.create_component(item, "ItemCostComponent", {{"cost", "10"}, {"stealable", c.stealable}});
        r.step();
        // held() gives 0 when the NPC carries nothing, the expected answer for an item that may
        // not be stolen.
        EXPECT_EQ(r.held(), c.taken ? item : 0) << c.stealable;
    }
}

TEST(NpcItems, AThrowableIsRefusedInAnNpcForThirtyTicks) {
    NpcRig r(Fields{{"is_in_npc", "1"}});
    const int pebble = r.item();
    r.a.f.world.create_component(pebble, "AbilityComponent", {{"throw_as_item", "1"}});
    r.step();
    EXPECT_EQ(r.held(), 0);
    const int c = r.a.f.world.get_components(pebble, "ItemComponent", "", true).front();
    // The refusal falls on tick 5 and is stored in the item's own component as a tick, 5 + 30 =
    // 35.
    EXPECT_EQ(r.a.f.world.component_text_or(c, "npc_next_frame_pickable", ""), "35");
}

TEST(NpcItems, ThrowsSixtyTicksAfterThePickUp) {
    NpcRig r;
    // The item lies at (0, 0), far out of reach, and the held entry is written by hand below, so
    // the pick-up frame is the test's own choice.
    const int pebble = r.item(0, 0, {{"mFramePickedUp", "100"}});
    r.a.f.world.create_component(pebble, "AbilityComponent", {{"throw_as_item", "1"}});
    r.items[r.npc_id].item = pebble;
    CreatureAiState s;
    FieldMap ai;
    // 160 - 100 is exactly 60 ticks, which is still too early: the NPC stops and faces the player,
    // but the throw itself comes at 161.
    r.a.tick = 160;
    CreatureTurn t = r.turn(s, ai);
    EXPECT_TRUE(r.use(t));
    EXPECT_EQ(t.steer.mode, ai_steer_mode::no_goal);
    EXPECT_TRUE(r.released.empty());
    EXPECT_EQ(r.a.rec(r.npc_id).st.y, 1);  // the player at 500 is right of it

    r.a.tick = 161;
    CreatureTurn next = r.turn(s, ai);
    EXPECT_TRUE(r.use(next));
    ASSERT_EQ(r.released.size(), 1u);
    const auto [item, x, y, vx, vy] = r.released[0];
    EXPECT_EQ(item, pebble);
    // 160 / 60 is about 2.667, and dividing by the root of two leaves about 1.886 on each axis: a
    // throw at 45 degrees, upwards because y grows downwards.
    const double speed = 160.0 / 60.0 / std::sqrt(2.0);
    EXPECT_DOUBLE_EQ(x, 204);
    EXPECT_DOUBLE_EQ(std::fabs(vx), speed);
    EXPECT_DOUBLE_EQ(vy, -speed);
    EXPECT_EQ(r.held(), 0);
}

TEST(NpcItems, ASimulatedThrowableIsNeverUsed) {
    NpcRig r;
    const int stone = r.item(0, 0, {{"mFramePickedUp", "0"}});
    r.a.f.world.create_component(stone, "AbilityComponent", {{"throw_as_item", "1"}});
    r.a.f.world.create_component(stone, "AbilityComponent", {{"simulate_throw_as_item", "1"}});
    r.items[r.npc_id].item = stone;
    CreatureAiState s;
    FieldMap ai;
    // Tick 1000 is far past the sixty-tick wait, so it is the simulate_throw_as_item ability that
    // holds the throw back.
    r.a.tick = 1000;
    CreatureTurn t = r.turn(s, ai);
    EXPECT_FALSE(r.use(t));
    EXPECT_EQ(t.steer.mode, ai_steer_mode::towards);
    EXPECT_TRUE(r.released.empty());
    EXPECT_EQ(r.held(), stone);
}

TEST(NpcItems, AWandThatCannotFireLeavesItAiming) {
    NpcRig r;
    const int wand = r.item();
    r.items[r.npc_id].item = wand;
    CreatureAiState s;
    FieldMap ai;
    CreatureTurn t = r.turn(s, ai);
    EXPECT_TRUE(r.use(t));
    EXPECT_EQ(r.guns_asked, 1);
    EXPECT_EQ(t.steer.mode, ai_steer_mode::no_goal);
    const NpcItem& held = r.items[r.npc_id];
    EXPECT_TRUE(held.aiming);
    EXPECT_FLOAT_EQ(held.aim_x, 500);
    EXPECT_FLOAT_EQ(held.aim_y, 300);  // the player's box is even around its point
    EXPECT_EQ(held.item, wand);
    // Aiming without a shot must not count as a use, so the tick of the last use stays at -1000.
    EXPECT_EQ(s.last_item_use, -1000);
}

TEST(NpcItems, ADeadNpcsEntryGoes) {
    NpcRig r;
    r.item();
    r.step();
    ASSERT_TRUE(r.items.count(r.npc_id));
    r.a.f.world.kill_entity(r.npc_id);
    r.step();
    // count() is asked rather than held(), because a subscript makes a missing entry, as the throw
    // test relies on.
    EXPECT_FALSE(r.items.count(r.npc_id));
}

}  // namespace
}  // namespace kr
