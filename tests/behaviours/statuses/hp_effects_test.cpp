// The effects on hit points: regeneration, the no-heal cap, poison and
// radiation with their periods and floors, the damage multipliers that change
// a dose, the burning that oil and fire-protecting stains change, and which
// entities have hit points at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "behaviours/entity_hp.h"
#include "behaviours/hp_effects.h"
#include "status_fixture.h"

namespace kr {
namespace {

// Steps the hit point pass over creature records and checks the hp, the burning and the stored
// caps it leaves. Creatures get their hp and maximum in the record, effects are attached as
// components, and tick sets the frame before running the pass. The frame matters for poison and
// radiation, whose doses fall on a period shifted by the entity id; dose_frame finds such a frame.
// The player is handled apart: its hp comes from the control block and its maximum from life, so
// tests set those instead of the record.
struct HpEffectsTest : testing::Test {
    test::StatusFixture s;
    PlayerLife life;
    int player = 0;

    void SetUp() override {
        player = s.f.add_entity(test::record_of_kind(EntityKind::player));
        s.f.world.set_player(player);
    }
    // A creature of max hp `max` at `hp`; its slot is s.f.live - 1 afterwards.
    int creature(float hp, float max) {
        EntityState e = test::record_of_kind(EntityKind::walker);
        e.hp.x = hp;
        // The maximum is kept in thousandths, hp in whole points; a maximum of 0 marks something
        // without hit points.
        e.x.w = int32_t(max * 1000);
        return s.f.add_entity(e);
    }
    int effect(int entity, const std::string& name, std::map<std::string, std::string> fields = {}) {
        fields["effect"] = name;
        return s.f.world.create_component(entity, "GameEffectComponent", fields);
    }
    float hp_of(int entity) { return s.f.host[size_t(s.f.world.find_entity(entity)->gpu_slot)].hp.x; }
    void tick(int frame) {
        s.f.frame = frame;
        run_hp_effects(s.f.slots, life, &s.statuses);
    }
    // The first frame from `from` on which a dose of the period lands on the entity.
    static int dose_frame(int entity, int period, int from = 1) {
        // The entity id shifts the schedule, so creatures are not all dosed on the same frame. For
        // entity 7 and period 90 the search stops at frame 83, since 7 + 83 = 90.
        int f = from;
        while ((entity + f) % period != 0) ++f;
        return f;
    }
};

TEST_F(HpEffectsTest, RegenerationFillsABarIn600Ticks) {
    // With a maximum of 100 a tick restores 100 / 600, about 0.167. The second creature would
    // reach 100.117 and must stop at 100.
    const int a = creature(40, 100), b = creature(99.95f, 100);
    effect(a, "REGENERATION");
    effect(b, "REGENERATION");
    tick(1);
    EXPECT_NEAR(hp_of(a), 40 + 1.0 / 6, 1e-4);
    EXPECT_EQ(hp_of(b), 100.0f);
    EXPECT_EQ(s.f.slot_hp[size_t(s.f.world.find_entity(a)->gpu_slot)], hp_of(a)) << "the hp mirror follows";
}

TEST_F(HpEffectsTest, PoisonAndRadiationDoses) {
    struct Case {
        const char* effect;
        float hp;
        bool allergic;
        const char* multiplier;  // damage_multipliers.<type>; null: no DamageModelComponent
        float after;
    };
    // A normal dose here is 2 of 100 and stops at 5, so 5.5 ends at 5 and 5 stays. The allergic
    // creature loses 15, is not held by that floor and falls from 10 to -5. The multiplier scales
    // the dose: 0.5 takes 1, 0 takes nothing, and an empty field counts as 1.
    const Case cases[] = {
        {"POISON", 5.5f, false, nullptr, 5},     {"POISON", 5, false, nullptr, 5},
        {"POISON", 50, false, nullptr, 48},      {"RADIOACTIVE", 10, true, nullptr, -5},
        {"RADIOACTIVE", 50, false, nullptr, 48}, {"POISON", 50, false, "0", 50},
        {"POISON", 50, false, "", 48},           {"POISON", 50, false, "0.5", 49},
    };
    for (const Case& k : cases) {
        const int c = creature(k.hp, 100);
        effect(c, k.effect);
        if (k.allergic) effect(c, "ALLERGY_RADIOACTIVE");
        if (k.multiplier)
            s.f.world.create_component(
                c, "DamageModelComponent",
                {{std::string("damage_multipliers.") + (k.effect[0] == 'P' ? "poison" : "radioactive"), k.multiplier}});
        // The allergy halves the period as well as raising the dose.
        const int period = k.allergic ? 45 : 90;
        const int due = dose_frame(c, period);
        // The frame just before the dose must leave the hp exactly as it was, which is why the
        // check compares for equality.
        tick(due - 1);
        EXPECT_EQ(hp_of(c), k.hp) << k.effect << " " << k.hp << ": off the period";
        tick(due);
        EXPECT_NEAR(hp_of(c), k.after, 1e-4) << k.effect << " " << k.hp;
        s.f.world.kill_entity(c);
    }
}

TEST_F(HpEffectsTest, NoHealKeepsTheLowestHp) {
    const int c = creature(40, 100);
    effect(c, "REGENERATION");
    // An empty cap means none has been stored yet. Regeneration runs first, so the first tick
    // stores 40.167 and not 40; the second lifts the hp to 40.333 and the cap brings it back.
    const int no_heal = effect(c, "NO_HEAL", {{"no_heal_cap", ""}});
    tick(1);
    const float stored = float(std::atof(s.f.world.find_component(no_heal)->fields["no_heal_cap"].c_str()));
    EXPECT_NEAR(stored, 40 + 1.0 / 6, 1e-4) << "the cap is the hp it saw";
    tick(2);
    EXPECT_NEAR(hp_of(c), stored, 1e-4) << "what regeneration added is taken back";
}

TEST_F(HpEffectsTest, OilAndFireProtectionOnTheBurning) {
    struct Case {
        float oil, fireproof, after;
    };
    // Oil alone adds one to the burning and fire protection alone removes one. Equal amounts of
    // both leave it at 10.
    for (const Case& k : {Case{0.2f, 0.2f, 10}, Case{0.2f, 0, 11}, Case{0, 0.2f, 9}, Case{0.1f, 0.1f, 10}}) {
        const int c = creature(5, 10);
        const int slot = s.f.world.find_entity(c)->gpu_slot;
        s.f.host[size_t(slot)].ex4.w = 10;
        s.statuses.state_of(c).stains = {{"OILED", k.oil}, {"FIREPROOF", k.fireproof}};
        // Writes queued by the setup are dropped, so the upload check sees only this tick. It
        // expects an upload only where the burning changed.
        s.f.pending.clear();
        tick(1);
        EXPECT_EQ(s.f.host[size_t(slot)].ex4.w, k.after) << k.oil << " " << k.fireproof;
        EXPECT_EQ(s.f.ent_writes().empty(), k.after == 10);
        s.f.host[size_t(slot)].ex4.w = 0;  // out before the next case
    }
}

TEST_F(HpEffectsTest, OnlyEntitiesWithMaxHpAndThePlayer) {
    const int none = creature(5, 0);
    effect(none, "REGENERATION");
    s.f.world.create_component(player, "DamageModelComponent", {{"hp", "1"}});
    effect(player, "REGENERATION");
    // The player's regeneration works from this word and the maximum in life: 1 + 6 / 600 = 1.01,
    // which is then written to the damage model's hp field.
    s.f.ctrl[kCtrlPlayerHp] = 1;
    life.player_max_hp = 6;
    tick(1);
    EXPECT_EQ(hp_of(none), 5.0f);
    const int model = s.f.world.get_components(player, "DamageModelComponent", "", true).front();
    EXPECT_EQ(s.f.world.find_component(model)->fields["hp"], "1.010000");
    EXPECT_FALSE(entity_hp(s.f.slots, life, 999999).ok);
}

}  // namespace
}  // namespace kr
