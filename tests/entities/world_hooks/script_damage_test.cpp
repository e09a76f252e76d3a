// Script damage into GPU entity slots over a host copy of the records: the
// pending thousandths, host hit points, blood, knockback, the attacker stamp,
// the last message per slot and the requests that change nothing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/script_damage_hook.h"

namespace kr {
namespace {

// Not slot 0, because that is the number the player is stamped with as an attacker.
constexpr int kVictimSlot = 1;

// Keeps the arguments of one bleed_on_damage call; the last two floats of the callback are
// dropped.
struct Bleed {
    int slot;
    float amount, x, y, dx, dy;
    int blood;
};

// A hit goes from hit() through the target into ents, notes and the callbacks, and each callback
// only writes down what it was told. A test then compares the record fields with these lists.
struct LuaWorldHooksDamage : ::testing::Test {
    EntityRuntime world{nullptr, nullptr};
    std::vector<EntityState> ents = std::vector<EntityState>(kEntitySlots);
    // One test lowers this after the target has been built, so the target must see the variable
    // itself and not a copy.
    uint32_t live = kEntitySlots;
    ScriptDamageNotes notes;
    std::vector<std::tuple<int, size_t, size_t>> uploads;
    std::vector<Bleed> bleeds;
    std::vector<std::pair<int, double>> host_hp;
    std::vector<int> loops;
    ScriptDamageTarget target{world, ents, live, notes, [this](int slot, size_t offset, size_t size) {
                                  uploads.emplace_back(slot, offset, size);
                              }};
    int victim = 0;

    LuaWorldHooksDamage() {
        // Fire counts double, so a test can tell whether an amount was taken before or after the
        // multiplier.
        target.damage_multiplier_of = [](const EntityState&, const std::string& type) {
            return type == "DAMAGE_FIRE" ? 2.0f : 1.0f;
        };
        target.bleed_on_damage = [this](int slot, float amount, float x, float y, float dx, float dy, int blood, float,
                                        float) {
            bleeds.push_back({slot, amount, x, y, dx, dy, blood});
        };
        target.subtract_slot_hp = [this](int slot, double amount) { host_hp.emplace_back(slot, amount); };
        target.update_audio_loop = [this](int component, double, double) { loops.push_back(component); };
        victim = creature(kVictimSlot);
        world.set_frame(7);
    }

    // An entity with an enabled DamageModelComponent in the slot, a walker at (30, 40) with 1 hit point.
    int creature(int slot) {
        // Joins the two halves of a creature, the runtime entity and the host record, through
        // gpu_slot. The damage model is what makes it a valid victim; without an enabled one the
        // hit is ignored.
        const int id = world.create_entity("creature");
        world.find_entity(id)->gpu_slot = slot;
        world.add_component(id, "DamageModelComponent", {});
        EntityState& s = ents[size_t(slot)];
        s.st.x = int32_t(EntityKind::walker);
        s.a.x = 30;
        s.a.y = 40;
        return id;
    }
    // The defaults stand for no impulse, nobody responsible, no hit position and no knockback, so
    // a test names only what it is about.
    void hit(double amount, const std::string& type = "DAMAGE_MELEE", const std::string& ragdoll = "", double ix = 0,
             double iy = 0, int responsible = 0, double x = 0, double y = 0, double knockback = 0) {
        inflict_script_damage(target, victim, amount, type, "why", ragdoll, ix, iy, responsible, x, y, knockback);
    }
    EntityState& slot() { return ents[kVictimSlot]; }
};

TEST_F(LuaWorldHooksDamage, GpuSideDamageGoesIntoThePendingThousandths) {
    slot().x.x = 100;
    // 0.0123 * 2 = 0.0246 hit points; the new thousandths are added to the 100 already pending and
    // do not replace them.
    hit(0.0123, "DAMAGE_FIRE");  // 24.6 thousandths round to 25
    EXPECT_EQ(slot().x.x, 125);
    ASSERT_EQ(uploads.size(), 1u);
    // Only the four bytes of the counter are sent, not the whole record.
    EXPECT_EQ(uploads[0], std::make_tuple(kVictimSlot, ent_offset::x, size_t(4)));
    ASSERT_EQ(bleeds.size(), 1u);
    // Blood gets the scaled amount before it is rounded to thousandths.
    EXPECT_FLOAT_EQ(bleeds[0].amount, 0.0246f);
    EXPECT_EQ(notes.messages[kVictimSlot], "why");
    EXPECT_EQ(notes.frames[kVictimSlot], 7);

    // Healing lowers the counter, bleeds a negative amount and leaves no message.
    notes.frames[kVictimSlot] = -1000;
    // -0.5 is -500 thousandths, so the counter goes from 125 to -375, and it may be negative.
    hit(-0.5, "DAMAGE_HEALING");
    EXPECT_EQ(slot().x.x, 125 - 500);
    EXPECT_FLOAT_EQ(bleeds.back().amount, -0.5f);
    // The marker frame is still there, so healing did not overwrite the last damage message.
    EXPECT_EQ(notes.frames[kVictimSlot], -1000);

    // Host-side hit points are taken on the host; the counter stays.
    slot().ex8.x = ent_state_bit::host_hp;
    hit(0.25, "DAMAGE_FIRE");
    ASSERT_EQ(host_hp.size(), 1u);
    // 0.25 * 2: the host too is given the amount after the multiplier, but in hit points and not
    // in thousandths.
    EXPECT_EQ(host_hp[0], std::make_pair(kVictimSlot, 0.5));
    EXPECT_EQ(slot().x.x, 125 - 500);
}

TEST_F(LuaWorldHooksDamage, BloodHitPointAndAmountsWithoutSense) {
    struct Case {
        std::string ragdoll;
        double x, y;
        int blood;
        float hit_x, hit_y;
    };
    // "NONE" alone stops the blood, and the comparison is case-sensitive, as "none" still bleeds.
    // A position of (0, 0) means none was given and falls back to the walker at (30, 40); one
    // coordinate other than zero is enough to use the given point.
    for (const Case& c : std::vector<Case>{{"NONE", 0, 0, 0, 30, 40}, {"none", 0, 5, 1, 0, 5}, {"", 8, 0, 1, 8, 0}}) {
        hit(0.1, "DAMAGE_MELEE", c.ragdoll, 0, 0, 0, c.x, c.y);
        EXPECT_EQ(bleeds.back().blood, c.blood) << c.ragdoll;
        EXPECT_EQ(bleeds.back().x, c.hit_x) << c.ragdoll;
        EXPECT_EQ(bleeds.back().y, c.hit_y) << c.ragdoll;
    }

    // The counter saturates; a NaN or an infinity changes nothing at all.
    slot().x.x = 0;
    hit(1e300);
    // The sum has to be limited before it becomes an int32_t, since converting a double that does
    // not fit is undefined in C++.
    EXPECT_EQ(slot().x.x, std::numeric_limits<int32_t>::max());
    // Two hits, because the largest int32 plus the smallest is only -1: a single hit limited to
    // that range would not reach the bottom.
    hit(-1e300);
    hit(-1e300);
    EXPECT_EQ(slot().x.x, std::numeric_limits<int32_t>::min());
    const size_t seen = bleeds.size();
    // NaN fails every ordered comparison, so range limits alone might let it through; it needs a
    // check of its own.
    for (double bad : {std::nan(""), double(INFINITY)}) hit(bad);
    EXPECT_EQ(bleeds.size(), seen);
    EXPECT_EQ(slot().x.x, std::numeric_limits<int32_t>::min());
}

TEST_F(LuaWorldHooksDamage, KnockbackThrowsUpwardsUnlessTheHitKills) {
    // The record field is an integer holding the bits of a float, here 2, by which the knockback
    // is divided.
    slot().rg2.w = std::bit_cast<int32_t>(2.0f);
    for (double iy : {4.0, -4.0}) {
        slot().ex11 = {};
        hit(0.1, "DAMAGE_MELEE", "", 3, iy, 0, 0, 0, 10);
        EXPECT_FLOAT_EQ(slot().ex11.y, 0.05f);
        // The impulse (3, 4) has length 5, so a knockback of 10 gives (6, 8). Divided by 2 and by
        // 60 that is 0.05 sideways and 0.0667 vertically. The vertical part is negative, which is
        // upwards, for both signs of iy.
        EXPECT_FLOAT_EQ(slot().ex11.z, float(-8.0 / 2 / 60));
        // Both knockback floats go up in one piece of 8 bytes, starting at the second member of
        // ex11.
        EXPECT_EQ(uploads.back(), std::make_tuple(kVictimSlot, ent_offset::ex11 + ent_offset::ly, size_t(8)));
    }
    slot().ex11 = {};
    slot().hp.x = 0.05f;
    hit(0.1, "DAMAGE_MELEE", "", 3, 4, 0, 0, 0, 10);  // leaves no hit points
    EXPECT_EQ(slot().ex11.y, 0);
    // Hit points are back at 1, so only the flag set below can hold the knockback off.
    slot().hp.x = 1;
    slot().ex11 = {};
    slot().ex8.x = 0x40;  // takes no knockback
    hit(0.1, "DAMAGE_MELEE", "", 3, 4, 0, 0, 0, 10);
    EXPECT_EQ(slot().ex11.y, 0);
}

// The stamp is the frame shifted left by 12 with the attacker's slot + 1 in the low bits, so that
// 0 can mean no attacker. Slot 3 in frame 7 gives 7 << 12 | 4. Slot 4094 just fits as 4095; slot
// 4095 would need 4096 and spill into the frame, so it leaves no stamp.
TEST_F(LuaWorldHooksDamage, TheAttackerStampFitsItsTwelveBits) {
    struct Case {
        int attacker_slot;
        int32_t stamp;
    };
    for (const Case& c :
         std::vector<Case>{{3, (7 << 12) | 4}, {0, (7 << 12) | 1}, {4094, (7 << 12) | 4095}, {4095, 0}}) {
        // The player gets no gpu_slot here and is still stamped as slot 0, so it is recognised
        // through set_player.
        const int attacker = c.attacker_slot == 0 ? world.create_entity("player") : creature(c.attacker_slot);
        if (c.attacker_slot == 0) world.set_player(attacker);
        // Cleared before each hit, or the case without a stamp would show the one before it.
        slot().ex8.w = 0;
        hit(0.1, "DAMAGE_MELEE", "", 0, 0, attacker);
        EXPECT_EQ(slot().ex8.w, c.stamp) << c.attacker_slot;
    }
    // No stamp for a hit that does no damage.
    hit(0, "DAMAGE_MELEE", "", 0, 0, world.player);
    // The word is still 0 from the last case, so a stamp by the player would show.
    EXPECT_EQ(slot().ex8.w, 0);
}

TEST_F(LuaWorldHooksDamage, NoSlotNoDamageModelOrADeadSlotChangeNothing) {
    // Each entity fails one condition: no slot, a disabled damage model, a slot not below live, a
    // freed record, and an id that was never created.
    const int slotless = world.create_entity("slotless");
    world.add_component(slotless, "DamageModelComponent", {});
    const int disabled = creature(5);
    world.set_component_enabled(world.get_components(disabled, "DamageModelComponent", "", true).front(), false);
    const int beyond = creature(6);
    // Slots 0 to 5 are live now. Slot 6 is the first one outside, while the disabled creature in
    // slot 5 stays inside, so only its component rules it out.
    live = 6;
    const int dead = creature(2);
    ents[2].st.w = ent_flag::freed;
    for (int entity : {slotless, disabled, beyond, dead, 424242})
        inflict_script_damage(target, entity, 1, "DAMAGE_MELEE", "", "", 1, 1, 0, 0, 0, 1);
    EXPECT_TRUE(uploads.empty());
    EXPECT_TRUE(bleeds.empty());
}

TEST_F(LuaWorldHooksDamage, CurseLoopsAndTheLogLine) {
    const int tagged = world.add_component(victim, "AudioLoopComponent", {});
    world.add_component_tag(tagged, "sound_damage_curse");
    // A second loop without the tag, which the curse must leave alone.
    world.add_component(victim, "AudioLoopComponent", {});
    hit(0.1, "DAMAGE_CURSE");
    EXPECT_EQ(loops, std::vector<int>{tagged});

    target.log = true;
    testing::internal::CaptureStdout();
    inflict_script_damage(target, victim, 0.5, "DAMAGE_FIRE", "burnt", "", 0, 0, 0, 0, 0, 0);
    inflict_script_damage(target, victim, 0, "DAMAGE_FIRE", "zero", "", 0, 0, 0, 0, 0, 0);
    // The amount is logged before the multiplier, 0.500 and not 1.000. A hit of zero is logged
    // too, with x0.00 although fire would count double.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 7: EntityInflictDamage " + std::to_string(victim) +
                                                          " (slot 1) 0.500 DAMAGE_FIRE x2.00 by 0 \"burnt\"\n"
                                                          "frame 7: EntityInflictDamage " +
                                                          std::to_string(victim) +
                                                          " (slot 1) 0.000 DAMAGE_FIRE x0.00 by 0 \"zero\"\n");
}

}  // namespace
}  // namespace kr
