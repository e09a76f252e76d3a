// Damage to GPU entity slots: multipliers, pending damage, hit points, explosions, point hits and new
// damageable slots, checked in the host copy and in the queued uploads.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "behaviours/damageable_prop.h"
#include "behaviours/slot_damage.h"
#include "gpu_slots_fixture.h"

namespace kr {
namespace {

using test::ent_byte;
using test::record_of_kind;
using Writes = std::vector<std::pair<uint64_t, size_t>>;

// These tests put entity records into GPU slots, run the damage functions on them, and compare the
// host copy with the uploads queued in pending. The fixture replaces the bleed hook with one that
// records its calls, so a test can also see which hits were reported. Slots are numbered in the
// order of the add calls, and the tests rely on that for slot 0, the player's place, and for
// finding each record again. Uploads pile up over a test, so pending is cleared before a step
// whose writes are compared on their own. The last test needs no slots and checks only how a
// record is built from text fields.
struct SlotDamage : testing::Test, test::SlotsFixture {
    struct Bleed {
        int slot;
        float damage, x, y;
    };
    std::vector<Bleed> bleeds;

    SlotDamage() {
        // The expectations in the hook run for every reported hit in every test of this fixture,
        // so a changed default for direction, count or speed fails wherever damage is dealt.
        slots.bleed_on_damage = [this](int slot, float damage, float x, float y, float dx, float dy, int bleed,
                                       float count, float speed) {
            EXPECT_EQ(dx, 0.0f);
            EXPECT_EQ(dy, 0.0f);
            EXPECT_EQ(bleed, 1);
            EXPECT_EQ(count, 1.0f);
            EXPECT_EQ(speed, 1.0f);
            bleeds.push_back({slot, damage, x, y});
        };
    }

    // A creature that explosions may push: in a herd, no minimum force.
    EntityState herd_member(EntityKind kind, float x, float y) {
        EntityState e = record_of_kind(kind, x, y);
        // Hp 10 lies above the raw damage of the explosion tests; a creature with hp 1.5 hit for 2
        // is not pushed.
        e.hp.x = 10;
        e.ex8.y = 1;
        return e;
    }
};

TEST_F(SlotDamage, MultiplierLanesByExactName) {
    const char* names[] = {"DAMAGE_PROJECTILE",  "DAMAGE_EXPLOSION",   "DAMAGE_FIRE",        "DAMAGE_MELEE",
                           "DAMAGE_ELECTRICITY", "DAMAGE_DRILL",       "DAMAGE_SLICE",       "DAMAGE_ICE",
                           "DAMAGE_HEALING",     "DAMAGE_PHYSICS_HIT", "DAMAGE_RADIOACTIVE", "DAMAGE_POISON",
                           "DAMAGE_OVEREATING",  "DAMAGE_CURSE",       "DAMAGE_HOLY"};
    EntityState e;
    e.ex9 = {2, 3, 4, 5};
    e.ex12 = {6, 7, 8, 9};
    e.ex13 = {10, 11, 12, 13};
    // The lanes count up from 2 in the order of the names, so the fifteenth, DAMAGE_HOLY, reads 16
    // from ex14.z. The 99 sits in the one lane that no name selects.
    e.ex14 = {14, 15, 16, 99};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(damage_multiplier_of(e, names[i]), float(i + 2)) << names[i];
    // A name must match in case and length, otherwise the multiplier is 1. No lane holds 1 here,
    // so a wrong match cannot pass for the default.
    for (const char* other : {"damage_melee", "DAMAGE_MELEE ", "DAMAGE", ""})
        EXPECT_EQ(damage_multiplier_of(e, other), 1.0f) << other;
}

TEST_F(SlotDamage, PendingDamageRoundsToThousandthsAndStampsTheAttacker) {
    EntityState e = record_of_kind(EntityKind::walker, 3, 4);
    e.ex8.w = 77;
    const int slot = add(e);
    frame = 9;
    // 0.0004 is 0.4 thousandths and rounds to 0, while 0.0005 rounds up to 1. The first call still
    // queues its upload and reports a bleed.
    damage_slot(slots, slot, 0.0004);
    EXPECT_EQ(host[slot].x.x, 0);
    damage_slot(slots, slot, 0.0005);
    EXPECT_EQ(host[slot].x.x, 1);
    EXPECT_EQ(host[slot].ex8.w, 77);  // no attacker: the last one stays
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(slot, 96), 4}, {ent_byte(slot, 96), 4}}));

    pending.clear();
    attacker = 3;
    damage_slot(slots, slot, 2.5);
    EXPECT_EQ(host[slot].x.x, 2501);
    // The attacker sits in the low bits and the frame starts at bit 12: 3 + 9 x 4096 = 36867.
    EXPECT_EQ(host[slot].ex8.w, 3 | (9 << 12));
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(slot, 96), 4}, {ent_byte(slot, 284), 4}}));
    int32_t uploaded;
    std::memcpy(&uploaded, pending[0].bytes.data(), 4);
    EXPECT_EQ(uploaded, 2501);

    // Each of the three calls reported its own amount, so the last entry holds 2.5 and not the
    // running total of 2.501.
    ASSERT_EQ(bleeds.size(), 3u);
    EXPECT_EQ(bleeds[2].slot, slot);
    EXPECT_EQ(bleeds[2].damage, 2.5f);
    EXPECT_EQ(bleeds[2].x, 3.0f);
    EXPECT_EQ(bleeds[2].y, 4.0f);

    pending.clear();
    // Both ends of the slot range are tried: kEntitySlots is one past the last slot.
    damage_slot(slots, int(kEntitySlots), 1.0);
    damage_slot(slots, -1, 1.0);
    EXPECT_TRUE(pending.empty());
}

TEST_F(SlotDamage, SubtractedHpOfThePlayerReachesTheControlBlock) {
    EntityState player = record_of_kind(EntityKind::player);
    player.hp.x = 10;
    add(player);
    for (int i = 1; i < 6; ++i) add(record_of_kind(EntityKind::walker));
    subtract_slot_hp(slots, 0, 2.5);
    EXPECT_EQ(host[0].hp.x, 7.5f);
    EXPECT_EQ(ctrl[kCtrlPlayerHp], 7.5f);
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(0, 80), 4}}));

    pending.clear();
    // An amount of zero and a slot out of range both return without queueing anything.
    subtract_slot_hp(slots, 5, 0.0);
    subtract_slot_hp(slots, int(kEntitySlots), 1.0);
    EXPECT_TRUE(pending.empty());
    subtract_slot_hp(slots, 5, 0.25);
    // record_of_kind starts with hp 1, so 0.25 leaves 0.75. The player's value in the control
    // block must not follow another slot's hp.
    EXPECT_EQ(host[5].hp.x, 0.75f);
    EXPECT_EQ(ctrl[kCtrlPlayerHp], 7.5f);
}

TEST_F(SlotDamage, ZeroDamageExplosionPushesWalkersAndThePlayerOnly) {
    // Radius 10, each at distance 5: strength 10 x 10 x 0.75 = 75.
    EntityState player = herd_member(EntityKind::player, 100, 105);
    EntityState walker = herd_member(EntityKind::walker, 105, 100);
    // The lane is an integer that carries the bits of a float, so a plain assignment of 2 would be
    // read as a tiny number. The push is divided by it: 75 / 2 / 60 = 0.625, against 1.25 for the
    // player.
    walker.rg2.w = std::bit_cast<int32_t>(2.0f);
    const int p = add(player);
    const int w = add(walker);
    const int f = add(herd_member(EntityKind::flyer, 95, 100));
    EntityState body = herd_member(EntityKind::body, 100, 95);
    const int b = add(body);

    explosion_damage_in_radius(slots, 100, 100, 10, 0, 1);
    EXPECT_FLOAT_EQ(host[p].ex11.y, 0.0f);
    EXPECT_FLOAT_EQ(host[p].ex11.z, -1.25f);  // pushed downwards, yet stored upwards
    EXPECT_FLOAT_EQ(host[w].ex11.y, 75.0f / 2 / 60);
    EXPECT_FLOAT_EQ(host[w].ex11.z, 0.0f);
    EXPECT_EQ(host[f].ex11.y, 0.0f);
    EXPECT_EQ(host[b].ex11.y, 0.0f);
    EXPECT_EQ(host[b].ex11.z, 0.0f);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(host[s].x.x, 0) << s;
    EXPECT_TRUE(bleeds.empty());
    // Only the two push lanes, ex11.y and ex11.z, go up for each pushed slot; with no damage there
    // is no write to x.x.
    EXPECT_EQ(ent_writes(), (Writes{{ent_byte(p, 324), 8}, {ent_byte(w, 324), 8}}));
}

TEST_F(SlotDamage, ExplosionDamagesByOwnMultiplierAndPushesOnlyWhenAllowed) {
    struct Case {
        const char* what;
        EntityState e;
        int32_t pending;
        bool pushed;
    };
    // Every case lies on the x axis through the explosion, so a push shows up in ex11.y alone.
    auto with = [&](float x, auto change) {
        EntityState e = herd_member(EntityKind::walker, x, 0);
        change(e);
        return e;
    };
    auto none = [](EntityState&) {};
    // Raw damage 2 becomes 2000 thousandths at any distance up to and including the radius. At the
    // centre there is damage but no direction to push in. The hp case shows that the push compares
    // hp 1.5 with the raw 2, although the multiplier 0.1 lets only 200 through.
    const std::vector<Case> cases = {
        {"inside", with(4, none), 2000, true},
        {"on the edge", with(10, none), 2000, true},
        {"outside", with(10.01f, none), 0, false},
        {"at the centre", with(0, none), 2000, false},
        {"hp below the raw damage", with(4, [](EntityState& e) { e.hp.x = 1.5f, e.ex9.y = 0.1f; }), 200, false},
        {"no herd", with(4, [](EntityState& e) { e.ex8.y = 0; }), 2000, false},
        {"state bit 0x20", with(4, [](EntityState& e) { e.ex8.x = 0x20; }), 2000, false},
        {"state bit 0x40", with(4, [](EntityState& e) { e.ex8.x = 0x40; }), 2000, false},
        {"force below the minimum", with(4, [](EntityState& e) { e.ex11.x = 1000; }), 2000, false},
        {"freed", with(4, [](EntityState& e) { e.st.w = ent_flag::freed; }), 0, false},
        {"flyer", with(4, [](EntityState& e) { e.st.x = int32_t(EntityKind::flyer); }), 2000, false},
        {"body with a damage model", with(4, [](EntityState& e) { e.st.x = int32_t(EntityKind::body); }), 2000, false},
        {"body without one", with(4, [](EntityState& e) { e.st.x = int32_t(EntityKind::body), e.hp.x = 1e9f; }), 0,
         false},
        {"decoration", with(4, [](EntityState& e) { e.st.x = int32_t(EntityKind::part); }), 0, false},
    };
    // Adding the cases in order makes host[i] the result of cases[i].
    for (const Case& c : cases) add(c.e);
    explosion_damage_in_radius(slots, 0, 0, 10, 2, 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(host[i].x.x, cases[i].pending) << cases[i].what;
        EXPECT_EQ(host[i].ex11.y != 0, cases[i].pushed) << cases[i].what;
    }
}

TEST_F(SlotDamage, PointHitTakesTheFirstHittableSlotAfterThePlayer) {
    EntityState player = record_of_kind(EntityKind::player, 50, 50);
    add(player);
    EXPECT_FALSE(hit_entity_at(slots, 50, 50, 0, 1));

    EntityState inert = record_of_kind(EntityKind::body, 50, 50);
    // An hp of 1e9 marks a body without a damage model, which cannot be hit.
    inert.hp.x = 1e9f;
    add(inert);
    // A player record outside slot 0 is passed over too, so the kind matters and not just the
    // slot.
    add(record_of_kind(EntityKind::player, 50, 50));
    EntityState freed = record_of_kind(EntityKind::walker, 50, 50);
    freed.st.w = ent_flag::freed;
    add(freed);
    EXPECT_FALSE(hit_entity_at(slots, 50, 50, 0, 1));

    // The box (-2..2, -3..3) grown by radius 1 reaches x 53.
    EntityState flyer = record_of_kind(EntityKind::flyer, 50, 50);
    flyer.ex9.x = 0.5f;
    const int f = add(flyer);
    const int w = add(record_of_kind(EntityKind::walker, 50, 50));
    // The miss comes first: had it done damage, the flyer would hold more than the 2000 expected
    // below. The edge itself counts as a hit.
    EXPECT_FALSE(hit_entity_at(slots, 53.1, 50, 1, 4));
    EXPECT_TRUE(hit_entity_at(slots, 53, 50, 1, 4));
    // Damage 4 times the projectile multiplier 0.5 gives 2, or 2000 thousandths. The walker at the
    // same point stays unhurt because the search ends at the first hit.
    EXPECT_EQ(host[f].x.x, 2000);
    EXPECT_EQ(host[w].x.x, 0);
    for (int s = 0; s < f; ++s) EXPECT_EQ(host[s].x.x, 0) << s;
}

TEST_F(SlotDamage, DamageableEntityGetsTheNextSlot) {
    add(record_of_kind(EntityKind::player));
    const int prop = world.create_entity("crate");
    world.find_entity(prop)->x = 12;
    world.find_entity(prop)->y = -7;
    // The disabled component comes first with another hp, so the 3 found below proves that it was
    // skipped.
    world.create_component(prop, "DamageModelComponent", {{"_enabled", "0"}, {"hp", "9"}});
    world.create_component(prop, "DamageModelComponent", {{"hp", "3"}, {"damage_multipliers.fire", "0.5"}});
    const int plain = world.create_entity("rock");
    world.create_component(plain, "DamageModelComponent", {{"_enabled", "0"}});

    give_damageable_gpu_slot(slots, plain, 5);
    give_damageable_gpu_slot(slots, 99999, 5);
    EXPECT_TRUE(pending.empty());

    give_damageable_gpu_slot(slots, prop, 5);
    ASSERT_EQ(table.ents.size(), 2u);
    EXPECT_EQ(live, 2u);
    EXPECT_EQ(world.find_entity(prop)->gpu_slot, 1);
    EXPECT_EQ(slot_entities[1], prop);
    EXPECT_EQ(kill_marks[0][1], 0);
    EXPECT_EQ(kill_marks[1][1], 0);
    // The neighbour's mark is still set, so only the new slot's marks were cleared.
    EXPECT_EQ(kill_marks[0][2], 1);
    EXPECT_EQ(host[1].a.x, 12.0f);
    EXPECT_EQ(host[1].a.y, -7.0f);
    EXPECT_EQ(host[1].hp.x, 3.0f);
    EXPECT_EQ(host[1].ex9.z, 0.5f);
    // The last argument is stored as -(5 + 1); the record test below gets -42 from 41 in the same
    // way.
    EXPECT_EQ(host[1].ex19.w, -6.0f);
    // The table, the host copy and the upload must hold the same bytes, or later partial writes
    // would build on different records.
    EXPECT_EQ(std::memcmp(&host[1], &table.ents[1], sizeof(EntityState)), 0);
    ASSERT_EQ(ent_writes(), (Writes{{ent_byte(1, 0), 464}}));
    EXPECT_EQ(std::memcmp(pending[0].bytes.data(), &host[1], 464), 0);

    pending.clear();
    give_damageable_gpu_slot(slots, prop, 5);  // it has a slot now
    EXPECT_TRUE(pending.empty());
}

TEST_F(SlotDamage, FullTableGivesNoSlot) {
    table.ents.resize(kEntitySlots);
    live = kEntitySlots;
    const int prop = world.create_entity("crate");
    // Even an empty damage model qualifies for a slot, so the full table is the only reason for
    // the refusal.
    world.create_component(prop, "DamageModelComponent", {});
    give_damageable_gpu_slot(slots, prop, 0);
    EXPECT_EQ(table.ents.size(), size_t(kEntitySlots));
    EXPECT_EQ(world.find_entity(prop)->gpu_slot, -1);
    EXPECT_TRUE(pending.empty());
}

TEST(DamageableProp, RecordFromTheDamageModelFields) {
    // Hp is left out and falls back to 1. A missing multiplier becomes 1 but an empty one becomes
    // 0, so the two cases must stay apart.
    const FieldMap fields = {
        {"damage_multipliers.projectile", "0.25"}, {"damage_multipliers.holy", "3"}, {"damage_multipliers.ice", ""}};
    const EntityState e = make_damageable_ent(fields, 1.5, -2.0, 41);
    EXPECT_EQ(e.a.x, 1.5f);
    EXPECT_EQ(e.a.y, -2.0f);
    EXPECT_EQ(e.st.x, int32_t(EntityKind::body));
    EXPECT_EQ(e.st.w, 32);
    EXPECT_EQ(e.hp.x, 1.0f);
    EXPECT_EQ(e.x.w, 1000);
    EXPECT_EQ(e.ex7.x, 0.0f);
    EXPECT_EQ(e.ex9.x, 0.25f);
    EXPECT_EQ(e.ex9.z, 1.0f);   // fire missing
    EXPECT_EQ(e.ex12.w, 0.0f);  // ice empty
    EXPECT_EQ(e.ex14.z, 3.0f);
    EXPECT_EQ(e.ex19.w, -42.0f);

    EXPECT_EQ(make_damageable_ent({{"hp", "2.5"}}, 0, 0, 0).x.w, 2500);
    // 1.9 thousandths become 1 here, whereas pending damage is rounded to the nearest thousandth.
    EXPECT_EQ(make_damageable_ent({{"hp", "0.0019"}}, 0, 0, 0).x.w, 1);  // truncated
}

}  // namespace
}  // namespace kr
