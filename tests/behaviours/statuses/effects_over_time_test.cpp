// The game effects over time: invisibility that casts, hurts, attacks and
// stains break, mana regeneration on the held wand, farts, food poisoning with
// its vomit, internal fire's burn in millionths, and the player's blindness
// in the control block.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/effects_over_time.h"
#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entity_test_support.h"
#include "gpu_slots_fixture.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr {
namespace {

// Runs the over-time pass on a small in-memory world and checks what it leaves in component
// fields, creature records, the control block, the sound list and the log. Each test attaches
// GameEffectComponents to a player or creature, steps the pass with tick at chosen frame numbers,
// and reads the results through field and rec. Between ticks a test may change casts, wand, stains
// or hp, and the next tick sees the change. The frame number matters because several effects act
// only on multiples of a period. Random effects draw from one seeded generator, so their checks
// mostly use loose bounds.
constexpr const char* kEmpty = R"(<Entity><GameEffectComponent effect="NONE" frames="-1"/></Entity>)";

// The order of the members is the order of construction: the archive must exist before the slots
// fixture and the Lua host that take it, and the materials, the host and the world before the
// statuses built on them.
struct EffectsOverTimeTest : testing::Test {
    // The comma expression is there for its call, which has to run before the Lua host below is
    // built; the bool only gives the call a place among the member initialisers.
    bool fresh_scripts = (mark_scripts_changed(), true);
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/scripts/status_effects/status_list.lua", R"(
status_effects = {
  { id = "WET", effect_entity = "data/entities/misc/effect_wet.xml" },
  { id = "OILED", effect_entity = "data/entities/misc/effect_oiled.xml" },
})"},
        {"data/entities/misc/effect_wet.xml", kEmpty},
        {"data/entities/misc/effect_oiled.xml", kEmpty},
        {"data/entities/particles/vomit.xml", R"(<Entity name="vomit"/>)"},
        {"data/entities/misc/invisibility_last_known_player_position.xml", R"(<Entity name="last_known"/>)"},
    });
    test::SlotsFixture f{wak.get()};
    SeedState seed;
    LuaHost lua{*wak, &seed};
    MaterialTable materials;
    StatusEffects statuses{materials, &lua, f.world};
    std::map<int, float> invisibility_hp;
    std::mt19937 rng{99};
    int casts = 0, wand = 0;
    std::vector<std::string> sounds;
    int player = 0;

    void SetUp() override {
        player = f.add_entity(test::record_of_kind(EntityKind::player, 100, 200));
        f.world.set_player(player);
    }
    int creature(float hp = 1) {
        EntityState e = test::record_of_kind(EntityKind::walker, 300, 200);
        e.hp.x = hp;
        return f.add_entity(e);
    }
    // The effect name is written last, so it replaces an "effect" entry that a caller puts into
    // the extra fields.
    int effect(int entity, const std::string& name, std::map<std::string, std::string> fields = {}) {
        fields["effect"] = name;
        return f.world.create_component(entity, "GameEffectComponent", std::move(fields));
    }
    // The reference is to the stored text, so tests both read results and overwrite fields through
    // it. The component must exist, since the lookup result is used without a null check.
    std::string& field(int component, const std::string& name) { return f.world.find_component(component)->fields[name]; }
    // The record is found through the entity's slot in the world, so the entity has to be alive
    // and hold a slot.
    EntityState& rec(int entity) { return f.host[size_t(f.world.find_entity(entity)->gpu_slot)]; }
    // The context is rebuilt on each call from the fixture's members, so casts and wand have to be
    // set before the tick that should see them. The invisibility memory and the generator belong
    // to the fixture and outlast the context.
    void tick(int frame, bool log = false) {
        f.frame = frame;
        EffectsOverTimeContext c{.slots = f.slots, .invisibility_hp = invisibility_hp, .rng = rng};
        c.statuses = &statuses;
        c.player_cast_count = casts;
        c.held_wand = wand;
        // Only the event names are kept, in the order played; position is dropped.
        c.play_event = [this](std::string_view event, float, float, float) { sounds.emplace_back(event); };
        c.script_log = log;
        run_effects_over_time(c);
    }
    // The ticks from..to - 1 on which the effect is not active.
    int shown_ticks(int component, int from, int to) {
        int shown = 0;
        // The range is half open: 2 to 400 runs 398 ticks. It really advances the world, so a
        // cooldown running at the start is used up here.
        for (int t = from; t < to; ++t) {
            tick(t);
            shown += field(component, "mIsActive") == "0";
        }
        return shown;
    }
};

TEST_F(EffectsOverTimeTest, APlayerCastShowsTheInvisiblePlayerFor300TicksButNotOnTheEffectsFirstTick) {
    // The first tick stores this count in _kr_shots as the baseline. Without that, four old casts
    // would look new and break the invisibility at once.
    casts = 4;  // casts before the effect began
    const int invisible = effect(player, "INVISIBILITY");
    tick(1);
    EXPECT_EQ(field(invisible, "mIsActive"), "1");
    EXPECT_EQ(field(invisible, "_kr_shots"), "4");
    EXPECT_EQ(f.world.entities_with_file_matching("invisibility_last_known_player_position").size(), 1u);
    casts = 5;
    // The fifth cast differs from the stored 4 and starts the reveal. Of the 398 ticks run, 300
    // are visible and 98 invisible; the sounds below, with a single deactivate, show that the 300
    // are one unbroken stretch.
    EXPECT_EQ(shown_ticks(invisible, 2, 400), 300);
    EXPECT_EQ(field(invisible, "mIsActive"), "1");
    EXPECT_EQ(sounds, (std::vector<std::string>{"game_effect/invisibility/activate",
                                                "game_effect/invisibility/deactivate",
                                                "game_effect/invisibility/activate"}));
    // Each activation leaves one marker entity, so the return to invisibility brings the total
    // from 1 to 2.
    EXPECT_EQ(f.world.entities_with_file_matching("invisibility_last_known_player_position").size(), 2u);
}

TEST_F(EffectsOverTimeTest, ACreatureIsShownFor60TicksByAHurtOrARiseOfItsAttackCounter) {
    struct Case {
        const char* what;
        float hp_loss;
        int counter_rise;
        int shown;
    };
    // The two losses lie on either side of the smallest loss that counts as a hurt: 0.0002 reveals
    // for 60 ticks, 0.00005 is ignored.
    const Case cases[] = {
        {"loses 0.0002 hp", 0.0002f, 0, 60},
        {"loses 0.00005 hp", 0.00005f, 0, 0},
        {"its x.z rises", 0, 1, 60},
        {"unhurt", 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int c = creature();
        // A counter that starts above zero shows that a rise is measured against the value seen on
        // the first tick, not against 0.
        rec(c).x.z = 7;
        const int invisible = effect(c, "INVISIBILITY");
        tick(1);
        ASSERT_EQ(field(invisible, "mIsActive"), "1") << "nothing to see on the first tick";
        rec(c).hp.x -= k.hp_loss;
        rec(c).x.z += k.counter_rise;
        EXPECT_EQ(shown_ticks(invisible, 2, 100), k.shown);
        // Each case restarts its frames at 1, so the creature is removed before the next one
        // begins.
        f.world.kill_entity(c);
    }
    // The remembered hp is dropped by the pass itself, so one more tick has to run after the last
    // kill.
    tick(100);
    EXPECT_TRUE(invisibility_hp.empty()) << "the dead creatures' invisibilities are forgotten";
}

TEST_F(EffectsOverTimeTest, AStainOfAnotherStatusCancelsInvisibilityWhileItLasts) {
    const int c = creature();
    const int invisible = effect(c, "INVISIBILITY");
    // The reference stays in use across the ticks, so each edit of the stains below is what the
    // next tick reads.
    EntityStatusState& state = statuses.state_of(c);
    state.stains["INVISIBILITY"] = 1;  // its own status never cancels it
    // Just under the amount that cancels: 0.149 of WET leaves the effect active, while 0.15 of
    // OILED below ends it.
    state.stains["WET"] = 0.149f;
    testing::internal::CaptureStdout();
    tick(1, true);
    EXPECT_EQ(field(invisible, "mIsActive"), "1");
    state.stains["OILED"] = 0.15f;
    tick(2, true);
    EXPECT_EQ(field(invisible, "mIsActive"), "0");
    // Unlike a hurt or a cast, a stain starts no cooldown, so invisibility is back on the very
    // next tick. Tick 4 adds no line to the expected log, because only changes are printed.
    state.stains["OILED"] = 0;
    tick(3, true);
    tick(4, true);
    EXPECT_EQ(field(invisible, "mIsActive"), "1");
    const std::string id = std::to_string(c);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 1: invisibility of " + id + " on (cooldown 0)\n" +
                                                          "frame 2: invisibility of " + id +
                                                          " off (cooldown 0 stain OILED)\n" +
                                                          "frame 3: invisibility of " + id + " on (cooldown 0)\n");
}

TEST_F(EffectsOverTimeTest, ManaRegenerationAddsOneATickAtSpeed30UpToTheMaximumOfTheHeldWand) {
    wand = f.world.create_entity("wand");
    // Speed 30 gives 1 mana a tick: 50, 51, 52, then 53 is cut to the maximum 52.5 and stays
    // there.
    const int ability = f.world.create_component(
        wand, "AbilityComponent", {{"mana", "50"}, {"mana_max", "52.5"}, {"mana_charge_speed", "30"}});
    f.world.set_component_enabled(ability, false);  // a disabled ability still charges
    effect(player, "MANA_REGENERATION");
    // A creature with the same effect must not charge the player's wand; if it did, the first tick
    // would give 52 instead of 51.
    const int other = creature();
    effect(other, "MANA_REGENERATION");
    const char* after[] = {"51.000000", "52.000000", "52.500000", "52.500000"};
    for (int t = 0; t < 4; ++t) {
        tick(t + 1);
        EXPECT_EQ(field(ability, "mana"), after[t]) << "tick " << t + 1;
    }
    wand = 0;
    field(ability, "mana") = "10";
    tick(5);
    EXPECT_EQ(field(ability, "mana"), "10") << "no wand in the gun";

    // Empty fields exercise the fallbacks: mana counts as 0, and the default speed of 30 brings it
    // to 1 after one tick.
    const int fresh = f.world.create_entity("wand");
    const int defaults = f.world.create_component(
        fresh, "AbilityComponent", {{"mana", ""}, {"mana_max", ""}, {"mana_charge_speed", ""}});
    wand = fresh;
    tick(6);
    EXPECT_EQ(field(defaults, "mana"), "1.000000") << "speed 30 and maximum 100 when empty";
}

TEST_F(EffectsOverTimeTest, FartsCountTheirTicksAndBurstWhileTheNoiseAllows) {
    const int c = creature();
    // The effect sits on a child entity, as does the fart emitter, while the jetpack emitter is on
    // the creature itself. The pass therefore has to reach the parent to change the jetpack's
    // material.
    const int holder = f.world.create_entity("farts");
    f.world.add_child(c, holder);
    const int farts = effect(holder, "RAINBOW_FARTS");
    // The "x" is neither state the pass writes, so a tick that leaves the emitter alone would be
    // counted apart from on and off.
    const int fart = f.world.create_component(holder, "ParticleEmitterComponent", {{"is_emitting", "x"}});
    f.world.find_component(fart)->tags.insert("fart");
    const int jetpack = f.world.create_component(c, "ParticleEmitterComponent", {{"emitted_material_name", "smoke"}});
    f.world.find_component(jetpack)->tags.insert("jetpack");
    std::map<std::string, int> seen;
    for (int t = 1; t <= 2000; ++t) {
        tick(t);
        ++seen[field(fart, "is_emitting")];
    }
    EXPECT_EQ(field(farts, "mCounter"), "2000");
    EXPECT_GT(seen["1"], 0);
    EXPECT_GT(seen["0"], 0);
    EXPECT_EQ(field(jetpack, "emitted_material_name"), "rainbow_gas");
}

TEST_F(EffectsOverTimeTest, FoodPoisoningEmptiesTheStomachAndVomitsOutEveryStatusButThreeEvery120Ticks) {
    const int c = creature();
    // Facing is the sign of st.y. At -1 the vomit appears at 300 - 2 = 298, and 4 cells up at 200
    // - 4 = 196.
    rec(c).st.y = -1;
    // With no capacity given, 7500 applies and each vomit removes 750: 2000, 1250, 500, then 0
    // rather than -250. The second stomach loses a tenth of 100, so its 5 is gone after one.
    const int stomach = f.world.create_component(c, "IngestionComponent", {{"ingestion_size", "2000"}});
    const int second = f.world.create_component(c, "IngestionComponent",
                                                {{"ingestion_size", "5"}, {"ingestion_capacity", "100"}});
    effect(c, "FOOD_POISONING");
    for (const char* id : {"FOOD_POISONING", "INGESTION_DRUNK", "TRIP", "WET", "OILED"})
        statuses.state_of(c).ingestion[id] = 100;
    // Frames on either side of 120 must do nothing, whatever the generator would have drawn.
    tick(119);
    tick(121);
    EXPECT_EQ(field(stomach, "ingestion_size"), "2000") << "only on multiples of 120";
    int vomits = 0;
    // Sixty chances at two in five give about 24 vomits. The bounds of 12 and 40 are wide enough
    // not to depend on the exact draws, and more than 12 is plenty to empty both stomachs and
    // remove both other statuses.
    for (int period = 1; period <= 60; ++period) {
        tick(120 * period);
        const std::vector<int> children = f.world.get_children(c);
        // A vomit is recognised by a new child of the creature, so a period without one is
        // skipped.
        if (int(children.size()) == vomits) continue;
        ++vomits;
        const EntityRecord* vomit = f.world.find_entity(children.back());
        EXPECT_EQ(vomit->filename, "data/entities/particles/vomit.xml");
        EXPECT_DOUBLE_EQ(vomit->x, 298) << "two cells ahead of a creature facing left";
        EXPECT_DOUBLE_EQ(vomit->y, 196);
    }
    EXPECT_GT(vomits, 12) << "two times in five";
    EXPECT_LT(vomits, 40);
    EXPECT_EQ(field(stomach, "ingestion_size"), "0") << "750 of 7500 a time";
    EXPECT_EQ(field(second, "ingestion_size"), "0");
    const std::vector<std::string> kept = statuses.ingested_statuses(c);
    EXPECT_EQ(kept, (std::vector<std::string>{"FOOD_POISONING", "INGESTION_DRUNK", "TRIP"}))
        << "OILED and WET were vomited out, the other three never";
}

TEST_F(EffectsOverTimeTest, InternalFireBurnsAThousandthATickCarrying333Millionths) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> model;
        std::vector<int> pending;  // x.x after each tick
        const char* carried;
    };
    // Damage 0.2 burns 1333 millionths a tick. Whole thousandths go to x.x and the rest is
    // carried: 1333, 2666, 3999, 5332 give 1, 2, 3, 5 with 332 left. The multiplier is applied
    // before rounding, so 3 gives exactly 4000 a tick, not 3999. With no fire damage the carry is
    // never written and stays empty; a multiplier of 0 writes "0".
    const Case cases[] = {
        {"fire multiplier 1", {{"fire_damage_amount", "0.2"}}, {1, 2, 3, 5}, "332"},
        {"fire multiplier 3", {{"fire_damage_amount", "0.2"}, {"damage_multipliers.fire", "3"}}, {4, 8, 12, 16}, "0"},
        {"no fire damage", {{"fire_damage_amount", "0"}}, {0, 0, 0, 0}, ""},
        {"fire multiplier 0", {{"fire_damage_amount", "1"}, {"damage_multipliers.fire", "0"}}, {0, 0, 0, 0}, "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int c = creature();
        f.world.create_component(c, "DamageModelComponent", k.model);
        const int fire = effect(c, "INTERNAL_FIRE", {{"frames", "100"}});
        // Nothing in this fixture takes x.x away between ticks, so the expected numbers are
        // running totals.
        for (size_t t = 0; t < k.pending.size(); ++t) {
            tick(int(t) + 1);
            EXPECT_EQ(rec(c).x.x, k.pending[t]) << "tick " << t + 1;
        }
        EXPECT_EQ(field(fire, "_kr_burn"), k.carried);
        f.world.kill_entity(c);
    }
}

TEST_F(EffectsOverTimeTest, InternalFireSmokesNearItsEndAndALastingOneHardlyEver) {
    const int c = creature();
    // Every call makes a separate holder with its own effect and emitter, so the two fires on one
    // creature can be told apart.
    const auto smoking = [&](const char* frames) {
        const int holder = f.world.create_entity("fire");
        f.world.add_child(c, holder);
        effect(holder, "INTERNAL_FIRE", {{"frames", frames}});
        const int smoke = f.world.create_component(holder, "ParticleEmitterComponent", {{"is_emitting", "x"}});
        f.world.find_component(smoke)->tags.insert("smoke");
        return smoke;
    };
    const int near_end = smoking("79"), lasting = smoking("-1");
    tick(9);
    EXPECT_EQ(field(near_end, "is_emitting"), "x") << "only on multiples of 10";
    tick(10);
    EXPECT_EQ(field(near_end, "is_emitting"), "1");
    EXPECT_EQ(field(lasting, "is_emitting"), "0");
}

TEST_F(EffectsOverTimeTest, BlindnessDarkensByItsFramesTheStrongerOfTwoWinningAndLiftsBriefly) {
    const int creature_blind = creature();
    // At 600 frames this would give full darkness if creatures counted.
    effect(creature_blind, "BLINDNESS", {{"frames", "600"}});
    tick(0);
    EXPECT_EQ(f.ctrl[kCtrlBlindness], 0.0f) << "only the player's blindness counts";
    const int weak = effect(player, "BLINDNESS", {{"frames", "150"}});
    // Frame 0 is used because the sine is 0 there and nothing is lifted, which leaves the plain
    // strength: 150 / 300 = 0.5.
    tick(0);
    EXPECT_FLOAT_EQ(f.ctrl[kCtrlBlindness], 0.5f);
    // 90 / 300 is 0.3, so a sum of the two would read 0.8 where the larger alone reads 0.5.
    effect(player, "BLINDNESS", {{"frames", "90"}});
    tick(0);
    EXPECT_FLOAT_EQ(f.ctrl[kCtrlBlindness], 0.5f) << "the stronger of two";
    // 450 / 300 would be 1.5, which is capped at 1.
    field(weak, "frames") = "450";
    tick(0);
    EXPECT_FLOAT_EQ(f.ctrl[kCtrlBlindness], 1.0f) << "full from 300 frames";

    // (1 - max(0, 10 (sin(1.5 t / 60) - 0.95))) x blind
    for (const int t : {0, 30, 55, 63, 70, 314}) {
        // The lift is 0 until the sine passes 0.95. At tick 30 it is sin(0.75) = 0.68, so no lift;
        // at 63 the sine is almost 1, the lift 0.5 and the word 0.4. Tick 314 is one wave of about
        // 251 ticks later and gives nearly the same.
        const double lift = std::max(0.0, 10 * (std::sin(1.5 * t / 60) - 0.95));
        EXPECT_FLOAT_EQ(blindness_word(0.8f, t), float((1 - lift) * 0.8)) << "tick " << t;
    }
    EXPECT_FLOAT_EQ(blindness_word(1, 30), 1.0f);
    EXPECT_NEAR(blindness_word(1, 63), 0.5f, 0.001f) << "the lift at the top of the wave, about every 4.2 s";
    tick(63);
    EXPECT_FLOAT_EQ(f.ctrl[kCtrlBlindness], blindness_word(1, 63));
}

}  // namespace
}  // namespace kr
