// The game effects in the creature records: how boosts stack, the taken
// multipliers of protections, weakness, damage models and hitboxes, a charm's
// herd and its end, speed effects over the base speeds, low-hp boosts, the
// effect bits, and that nothing unchanged is uploaded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "behaviours/slot_effects.h"
#include "status_fixture.h"

namespace kr {
namespace {

// Runs the pass that turns GameEffectComponents into values in the creature records and checks
// those values after one or more ticks. Tests build creatures, attach effects, call tick and read
// the record through rec. The states member lives through a whole test, which lets the pass
// restore herds and speeds when an effect ends and notice that nothing changed. Disabling an
// effect's component is how the tests end it, and the result shows only after another tick. The
// player is added first and so takes slot 0, which the charm test reads directly.
struct GameEffectsPassTest : testing::Test {
    test::StatusFixture s;
    SlotEffectStates states;
    int player = 0;

    void SetUp() override {
        EntityState p = test::record_of_kind(EntityKind::player);
        p.ex8.y = 7;  // the player's herd value
        p.aux.x = 4000;
        player = s.f.add_entity(p);
        s.f.world.set_player(player);
    }
    int creature(float hp = 10, float max = 10) {
        EntityState e = test::record_of_kind(EntityKind::walker);
        e.hp.x = hp;
        // The maximum is stored in thousandths while hp.x is in whole points, so 10 becomes 10000
        // here.
        e.x.w = int32_t(max * 1000);
        // Herd value 2 and speeds 2 and 3 are the base values that the charm and speed tests
        // expect to find scaled, replaced or restored.
        e.ex8.y = 2;
        e.mv.x = 2;
        e.mv.y = 3;
        return s.f.add_entity(e);
    }
    int effect(int entity, const std::string& name, std::map<std::string, std::string> fields = {}) {
        fields["effect"] = name;
        return s.f.world.create_component(entity, "GameEffectComponent", fields);
    }
    EntityState& rec(int entity) { return s.f.host[size_t(s.f.world.find_entity(entity)->gpu_slot)]; }
    void tick() {
        GameEffectsContext c{.slots = s.f.slots, .states = states, .statuses = &s.statuses};
        run_game_effects(c);
    }
};

TEST_F(GameEffectsPassTest, DealtBoostsStackInOrder) {
    struct Case {
        std::vector<const char*> effects;
        float dealt;
    };
    // Two multipliers give 5 x 5 = 25 and a third adds nothing. The order matters when kinds are
    // mixed: BERSERK first ends at 10, BERSERK second at 7.5. The last row has no effect on damage
    // dealt, so the field keeps its 0.
    const Case cases[] = {{{"DAMAGE_MULTIPLIER", "DAMAGE_MULTIPLIER"}, 25},
                          {{"DAMAGE_MULTIPLIER", "DAMAGE_MULTIPLIER", "DAMAGE_MULTIPLIER"}, 25},
                          {{"BERSERK", "DAMAGE_MULTIPLIER"}, 10},
                          {{"DAMAGE_MULTIPLIER", "BERSERK"}, 7.5f},
                          {{"CRITICAL_HIT_BOOST"}, 0}};
    for (const Case& k : cases) {
        const int c = creature();
        for (const char* e : k.effects) effect(c, e);
        tick();
        EXPECT_FLOAT_EQ(rec(c).ex7.y, k.dealt) << k.effects.front() << " x" << k.effects.size();
    }
    const int c = creature();
    const int boost = effect(c, "DAMAGE_MULTIPLIER");
    tick();
    s.f.world.set_component_enabled(boost, false);
    tick();
    EXPECT_EQ(rec(c).ex7.y, 0.0f) << "dealt 1 is written as 0";
}

TEST_F(GameEffectsPassTest, TakenMultipliers) {
    const int shielded = creature(), weak = creature(), boxed = creature();
    effect(shielded, "PROTECTION_ALL");
    // Protection is checked together with weakness because the zero must win over the factor of
    // 10.
    effect(shielded, "WEAKNESS");
    effect(weak, "WEAKNESS");
    // The model's own multiplier and the weakness multiply: 2 x 10 = 20 for melee, while
    // projectile, absent from the model, gets the plain 10.
    s.f.world.create_component(weak, "DamageModelComponent", {{"damage_multipliers.melee", "2"}});
    s.f.world.create_component(boxed, "HitboxComponent", {{"damage_multiplier", "2"}});
    // An empty multiplier counts as 1, so the two boxes together give 2. Only ex9.x and ex9.y take
    // the hitbox factor; the other fields checked stay at 1.
    s.f.world.create_component(boxed, "HitboxComponent", {{"damage_multiplier", ""}});
    tick();
    EXPECT_EQ(rec(shielded).ex9.w, 0.0f);
    EXPECT_EQ(rec(shielded).ex14.z, 0.0f);
    EXPECT_FLOAT_EQ(rec(weak).ex9.w, 20) << "melee";
    EXPECT_FLOAT_EQ(rec(weak).ex9.x, 10) << "projectile";
    const EntityState& b = rec(boxed);
    EXPECT_EQ(b.ex9.x, 2.0f);
    EXPECT_EQ(b.ex9.y, 2.0f);
    EXPECT_EQ(b.ex9.z, 1.0f);
    EXPECT_EQ(b.ex9.w, 1.0f);
    EXPECT_EQ(b.ex12.x, 1.0f);
}

TEST_F(GameEffectsPassTest, ACharmLendsTheCastersHerdUntilItEnds) {
    const int by_herd = creature(), no_herd = creature();
    // The record holds the herd id plus one, so id 3 appears as 4. An id of -1 names no herd, and
    // the player's value 7 is used instead.
    const int charm = effect(by_herd, "CHARM", {{"mCasterHerdId", "3"}});
    effect(no_herd, "CHARM", {{"mCasterHerdId", "-1"}});
    effect(player, "CHARM", {{"mCasterHerdId", "3"}});
    tick();
    EXPECT_EQ(rec(by_herd).ex8.y, 4);
    EXPECT_EQ(rec(by_herd).ex8.x & 2, 2);
    EXPECT_EQ(rec(no_herd).ex8.y, 7) << "the player's herd value";
    EXPECT_EQ(s.f.host[0].ex8.y, 7) << "the player keeps its herd";
    // The end of the charm must bring back the creature's own 2, which by now is gone from the
    // record, and clear the bit the charm had set.
    s.f.world.set_component_enabled(charm, false);
    tick();
    EXPECT_EQ(rec(by_herd).ex8.y, 2);
    EXPECT_EQ(rec(by_herd).ex8.x & 2, 0);
}

TEST_F(GameEffectsPassTest, NothingChangedNothingUploaded) {
    creature();
    tick();
    EXPECT_TRUE(s.f.ent_writes().empty());
    const int c = creature();
    effect(c, "MOVEMENT_SLOWER_2X");
    tick();
    // The first tick rightly queues the slowed speeds. They are discarded here so that the check
    // below sees only what the second tick writes.
    s.f.pending.clear();
    tick();
    EXPECT_TRUE(s.f.ent_writes().empty()) << "the second tick of the same effects";
}

TEST_F(GameEffectsPassTest, SpeedScalesTheBaseSpeeds) {
    const int c = creature();
    // The factor is 0.3625, applied to both speeds: 2 becomes 0.725 and 3 becomes 1.0875.
    const int slow = effect(c, "MOVEMENT_SLOWER_2X");
    tick();
    EXPECT_FLOAT_EQ(rec(c).mv.x, 0.725f);
    EXPECT_FLOAT_EQ(rec(c).mv.y, 3 * 0.3625f);
    const size_t slot = size_t(s.f.world.find_entity(c)->gpu_slot);
    // The components rewrite the speeds: the next change takes them as its base.
    rec(c).mv.x = 4;
    // This has to come after the rewrite and before the pass, so that 4 is taken as a new base and
    // not as a speed already slowed. The result is 4 x 0.3625 = 1.45, and ending the effect later
    // returns 4, not the first base of 2.
    reset_slot_speed(states, int(slot));
    tick();
    EXPECT_FLOAT_EQ(rec(c).mv.x, 4 * 0.3625f);
    s.f.world.set_component_enabled(slow, false);
    tick();
    EXPECT_FLOAT_EQ(rec(c).mv.x, 4);
}

TEST_F(GameEffectsPassTest, LowHpBoostsAtAQuarterOrOneHp) {
    // Each creature tests one condition: 2.5 of 10 is exactly a quarter, 1 of 2 is half but only
    // one point, and 3 of 10 meets neither.
    const int quarter = creature(2.5f, 10), one = creature(1, 2), healthy = creature(3, 10);
    for (const int c : {quarter, one, healthy}) {
        effect(c, "LOW_HP_DAMAGE_BOOST");
        // The boost is attached twice to show that it stacks: 3 x 3 = 9.
        effect(c, "LOW_HP_DAMAGE_BOOST");
    }
    tick();
    EXPECT_FLOAT_EQ(rec(quarter).ex7.y, 9);
    EXPECT_FLOAT_EQ(rec(one).ex7.y, 9);
    EXPECT_EQ(rec(healthy).ex7.y, 0.0f);
}

TEST_F(GameEffectsPassTest, EffectBits) {
    const int listener = creature(), mortal = creature(), shooter = creature();
    s.f.world.create_component(listener, "LuaComponent", {{"script_damage_about_to_be_received", "a.lua"}});
    const int wand = s.f.world.create_entity("wand");
    s.f.world.add_child(shooter, wand);
    s.f.world.create_component(wand, "LuaComponent", {{"script_shot", "shot.lua"}});
    // The tag, the saving grace and the frozen effect each add a bit to the same word. Comparing
    // the whole word also shows that no other bit is set.
    s.f.world.add_tag(mortal, "mortal");
    effect(mortal, "SAVING_GRACE");
    effect(mortal, "FROZEN");
    tick();
    EXPECT_EQ(rec(listener).ex8.x, ent_state_bit::host_hp);
    EXPECT_EQ(rec(mortal).ex8.x, 512 | ent_state_bit::saving_grace | 1);
    EXPECT_EQ(rec(shooter).ex8.x, 256) << "a child's script_shot";
}

}  // namespace
}  // namespace kr
