// The tick's damage events: floating numbers and their merging, blocks, the
// counter of host hit points, the hp text and the damage scripts.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "damage_fixture.h"
#include "entities/attacker_code.h"
#include "entities/entity_runtime.h"
#include "lua/random_unit.h"

namespace kr {
namespace {

using test::DamageFixture;
using test::record_of_kind;

// One tick that sees the slot first, then one that sees its hp drop by `lost`.
void hit(DamageFixture& f, int slot, float lost) {
    // Only one tick runs here, so the caller must have run one with the slot already in place; the
    // drop is measured against the hp that earlier tick saw.
    f.record(slot).hp.x -= lost;
    f.run();
}

TEST(DamageEvents, NumbersOfSmallHitsAndTheScale) {
    {
        DamageFixture f;
        f.creature();
        f.run();
        // One hp shows as 25 in the merge test below, so 0.02 hp is worth 0.5 and still has to
        // appear as 1, not as 0.
        hit(f, 1, 0.02f);
        ASSERT_EQ(f.numbers.size(), 1u);
        EXPECT_EQ(f.numbers[0].amount, 1);
    }
    // 0.01 shows "1" only when the draw is below a quarter.
    int shown = 0, hidden = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        DamageFixture f;
        f.creature();
        f.run();
        f.rng.seed(seed);
        // The copy lets the test look at the coming draw without using it up. It has to be taken
        // after seeding and before the hit, and it counts on the number's draw being the first one
        // of that tick.
        std::mt19937 copy = f.rng;
        const bool allows = 0.01f > random_unit(copy) * 0.04;
        hit(f, 1, 0.01f);
        EXPECT_EQ(f.numbers.size(), allows ? 1u : 0u) << "seed " << seed;
        (allows ? shown : hidden) += 1;
    }
    // Both outcomes must turn up among the twelve seeds, or the loop would have checked only one
    // side of the draw.
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);

    // The scale is held at both ends: 99 and even -5 give the lowest value, a million the highest.
    EXPECT_DOUBLE_EQ(damage_number_scale(99), 1.5);
    EXPECT_DOUBLE_EQ(damage_number_scale(-5), 1.5);
    EXPECT_DOUBLE_EQ(damage_number_scale(1000000), 5);
}

TEST(DamageEvents, HitsMergeWithinSixTenthsOfASecondAndTheListHolds256) {
    for (const double apart : {0.3, 0.7}) {
        SCOPED_TRACE(apart);
        DamageFixture f;
        f.creature();
        f.run();
        hit(f, 1, 1);
        ASSERT_EQ(f.numbers.size(), 1u);
        // The age is set by hand because no time passes between the two ticks here. At 0.3 the
        // second hit joins the first, 25 + 25 = 50; at 0.7 it gets an entry of its own and the
        // first stays at 25.
        f.numbers[0].age = apart;
        hit(f, 1, 1);
        // The 0.5 only tells the two loop cases apart and is not the merge limit.
        ASSERT_EQ(f.numbers.size(), apart < 0.5 ? 1u : 2u);
        EXPECT_EQ(f.numbers[0].amount, apart < 0.5 ? 50 : 25);
    }
    DamageFixture f;
    f.creature();
    f.run();
    // The entries belong to entity 999, so the creature's hit has none of its own to join and
    // would need a new one in a full list.
    f.numbers.assign(kDamageNumbersMax, DamageNumber{.entity = 999});
    hit(f, 1, 1);
    EXPECT_EQ(f.numbers.size(), kDamageNumbersMax) << "the 257th is dropped";
}

TEST(DamageEvents, NothingForANewOwnerOrAnIndestructibleThing) {
    DamageFixture f;
    f.creature();
    f.creature(2e8f);
    f.run();
    // Slot 1 handed to another entity in the same tick as its hp fell.
    f.s.slot_entities[1] = f.s.world.create_entity("other");
    // The drop is written directly because hit() below runs the tick, and that same tick must see
    // both the new owner and the lower hp.
    f.record(1).hp.x -= 3;
    hit(f, 2, 5);
    EXPECT_TRUE(f.numbers.empty());
    EXPECT_TRUE(f.calls_of("damage_received").empty());
}

TEST(DamageEvents, ABlockIsReportedAtMostOncePer30Ticks) {
    DamageFixture f;
    const int id = f.creature();
    const int effect = f.s.world.create_entity("effect");
    f.s.world.add_component(effect, "GameEffectComponent", {{"effect", "PROTECTION_ALL"}});
    f.s.world.add_child(id, effect);
    int blocks = 0;
    for (int tick = 0; tick < 40; ++tick) {
        // The word holds the frame of the hit, so it is written before run(), which advances the
        // frame once its pass is done.
        f.record(1).ex11.w = float(f.s.frame);  // a blockable hit every tick
        const size_t before = f.numbers.size();
        f.run();
        blocks += int(f.numbers.size() - before);
    }
    // The frame starts at 100, so the 40 ticks cover 100 to 139. The block at 100 holds back the
    // next until 131, and a third could come only at 162.
    ASSERT_EQ(blocks, 2) << "ticks 100 and 131";
    EXPECT_TRUE(f.numbers[0].block);
    EXPECT_EQ(f.numbers[0].amount, 0);
}

TEST(DamageEvents, TheHostCounterGoesThroughTheScriptsIntoTheHp) {
    DamageFixture f;
    f.creature();
    EntityState& e = f.record(1);
    e.ex8.x = ent_state_bit::host_hp;
    // The counter is an unsigned integer kept in the bits of a float, in thousandths of a hit
    // point. It starts 256 short of wrapping and the first run() only takes it as the baseline.
    e.ex14.w = std::bit_cast<float>(0xFFFFFF00u);
    f.run();
    // The new value is 2244 after the wrap, and only an unsigned difference gives 2500, which is
    // 2.5 hp off the 10.
    e.ex14.w = std::bit_cast<float>(0xFFFFFF00u + 2500u);  // wraps
    f.run();
    EXPECT_FLOAT_EQ(e.hp.x, 7.5f);
    // From 2500 down to 1500 is -1000, so 1 hp is given back: 7.5 becomes 8.5.
    e.ex14.w = std::bit_cast<float>(0xFFFFFF00u + 1500u);  // a falling counter: negative damage
    f.run();
    EXPECT_FLOAT_EQ(e.hp.x, 8.5f);
    EXPECT_EQ(f.numbers.size(), 1u) << "the rise shows no number";
}

TEST(DamageEvents, DamageScriptsGetTheFatalFlagAndOnlyARecentMessage) {
    DamageFixture f;
    const int victim = f.creature();
    const int shooter = f.creature();
    f.s.world.add_component(victim, "LuaComponent", {{"script_damage_received", "data/hurt.lua"}});
    f.run();
    f.notes.messages[1] = "ouch";
    f.notes.frames[1] = f.s.frame - 7;
    // Slot 2 is the shooter's; the script is expected to receive its entity id, not the slot.
    f.record(1).ex8.w = int32_t(attacker_code(f.s.frame, 2));
    hit(f, 1, 4);
    f.notes.messages[1] = "ouch";
    // At 6 ticks the message still reaches the script, while the 7 of the first hit is already too
    // old.
    f.notes.frames[1] = f.s.frame - 6;
    // The hp is still above zero after this hit (10 - 4 - 1 = 5), so the fatal argument can come
    // only from this bit.
    f.record(1).st.w |= ent_flag::freed;
    hit(f, 1, 1);
    const std::vector<test::ScriptCall> calls = f.calls_of("damage_received");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_DOUBLE_EQ(calls[0].args[0].num_value, 4);
    EXPECT_EQ(calls[0].args[1].str_value, "") << "7 ticks old";
    EXPECT_DOUBLE_EQ(calls[0].args[2].num_value, shooter);
    EXPECT_FALSE(calls[0].args[3].bool_value);
    EXPECT_EQ(calls[1].args[1].str_value, "ouch");
    EXPECT_TRUE(calls[1].args[3].bool_value) << "the dead bit makes it fatal";
    const int model = f.s.world.get_components(victim, "DamageModelComponent", "", true)[0];
    EXPECT_DOUBLE_EQ(std::atof(f.s.world.component_text_or(model, "hp", "").c_str()), 5);
}

}  // namespace
}  // namespace kr
