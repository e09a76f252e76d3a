// What a steered creature senses: the scan's range, herd relations against its
// aggressiveness, creatures without a genome, the freed player, berserk
// creatures that spare their herd, and the notice of a player projectile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "creature_ai_fixture.h"
#include "data/wak.h"
#include "gpu/projectile_table.h"
#include "lua/genome_relations.h"

namespace kr {
namespace {

using test::AiFixture;
using test::Fields;

// The demo's herds: 1 kr_mossback regards 3 kr_slime at 20 and 4 kr_grub at 0, its own herd at 100.
void load_demo_herds() {
    // The archive is opened once for the whole run, while the relations are loaded again for each
    // Hunt.
    static const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    load_genome_relations(demo);
    // The aggressiveness test is built around this 20, so a change in the game data shows up here
    // first.
    ASSERT_EQ(herd_relation(1, 3), 20);
}

struct Hunt : AiFixture {
    int hunter = 0;
    explicit Hunt(Fields ai = {{"preferred_job", "x"}}) {
        load_demo_herds();
        hunter = creature(100, 100, ai);
        // The hunter gets rank 0, below the default rank 1 of the creatures made by other().
        prey_like(hunter, 0, true);
    }
    // A mortal creature with a genome, of the herd, at (x, y).
    int other(float x, float y, int herd, float rank = 1) {
        const int id = creature(x, y);
        // The lane holds the herd plus one: herd 4 is stored as 5.
        rec(id).ex8.y = herd + 1;
        prey_like(id, rank);
        return id;
    }
    void rescan() {
        // Making the scan due on the current tick lets the next step sense at once instead of
        // waiting for its interval.
        state(hunter).next_sense = tick;
        step();
    }
};

TEST(CreatureSensing, TheRangeIsStrict) {
    // The first distance lies exactly on the range of 50 and must not count; the second is half a
    // pixel inside it.
    for (const float dx : {50.0f, 49.5f}) {
        Hunt h;
        h.rec(h.hunter).ai.x = 50;
        const int grub = h.other(100 + dx, 100, 4);
        h.step();
        EXPECT_EQ(h.state(h.hunter).prey_slot, dx < 50 ? h.slot_of(grub) : -1) << dx;
        // The component names the prey by entity, with 0 for none, whereas the state holds its
        // slot, with -1 for none, since slot 0 is the player's.
        EXPECT_EQ(h.field(h.hunter, "mGreatestPrey"), dx < 50 ? std::to_string(grub) : "0");
        EXPECT_EQ(h.state(h.hunter).found_prey, dx < 50);
    }
}

TEST(CreatureSensing, ARelationAtLeastTheAggressivenessIsNeverHostile) {
    for (const int aggressiveness : {20, 21}) {
        const std::string a = std::to_string(aggressiveness);
        // Equal bounds fix the drawn aggressiveness to one value. Against the relation of 20, a
        // value of 20 spares the slime and 21 makes it prey.
        Hunt h({{"aggressiveness_min", a}, {"aggressiveness_max", a}});
        const int slime = h.other(120, 100, 3);
        // It stands nearer than the slime, so picking by distance alone would choose it.
        h.other(110, 100, 1);  // its own herd: 100
        h.step();
        EXPECT_EQ(h.state(h.hunter).prey_slot, aggressiveness > 20 ? h.slot_of(slime) : -1) << aggressiveness;
    }
}

TEST(CreatureSensing, WithoutAGenomeItKeepsThePreyOfAHit) {
    Hunt h;
    h.player();
    const int plain = h.creature(100, 100, {{"preferred_job", "x"}});  // no GenomeDataComponent
    h.other(110, 100, 4);
    h.step();
    h.hit(plain, 0);
    h.step();
    // Slot 0 is the player named in the hit, a valid prey and not an empty value.
    ASSERT_EQ(h.state(plain).prey_slot, 0);
    h.tick += 200;  // past the scan the hit put off
    h.step();
    // The grub stands 10 pixels away, yet the overdue scan neither replaces the prey nor drops it.
    EXPECT_EQ(h.state(plain).prey_slot, 0);
    // The grub was created right after the plain creature, so it has the next slot.
    EXPECT_EQ(h.state(h.hunter).prey_slot, h.slot_of(plain) + 1) << "the hunter's scan found the grub";
}

TEST(CreatureSensing, AFreedPlayerIsNoCandidate) {
    Hunt h;
    h.player(5);
    h.f.host[0].a = {110, 100, 0, 0};
    h.step();
    EXPECT_EQ(h.state(h.hunter).prey_slot, 0);
    // Only the flag changes: position and herd stay in the slot, so the scan has to look at the
    // flag to pass it over.
    h.f.host[0].st.w |= ent_flag::freed;
    h.rescan();
    EXPECT_EQ(h.state(h.hunter).prey_slot, -1);
}

TEST(CreatureSensing, ABerserkCreatureSparingFriendsFleesTheNearestOfAnotherHerd) {
    for (const bool spares : {true, false}) {
        Hunt h;
        h.f.world.create_component(h.hunter, "GameEffectComponent", {{"effect", "BERSERK"}});
        if (spares) h.f.world.create_component(h.hunter, "GenomeDataComponent", {{"berserk_dont_attack_friends", "1"}});
        const int mate = h.other(104, 100, 1);
        const int near = h.other(110, 100, 4);
        h.other(120, 100, 3);
        h.step();
        // The mate is nearest at 4 pixels and is the threat unless friends are spared; then it is
        // the grub at 10. The slime at 20 is the nearest in neither case.
        EXPECT_EQ(h.state(h.hunter).threat_slot, h.slot_of(spares ? near : mate)) << spares;
        // A berserk creature takes the one it finds as a threat to flee, so no prey is set.
        EXPECT_EQ(h.state(h.hunter).prey_slot, -1);
    }
}

// A projectile slot of last frame's copy: its position, serial and shooter lanes.
void put_projectile(AiFixture& a, uint32_t slot, float x, float y, int32_t serial, float shooter) {
    // The buffer is sized in 4-byte words for the whole table. Resizing again to the same size
    // keeps the slots written before, so a test can place several projectiles.
    a.projectiles.resize(size_t(kProjectileSlots) * sizeof(FProj) / 4);
    FProj p;
    p.a.x = x;
    p.a.y = y;
    p.d.w = serial;
    p.e.z = shooter;
    std::memcpy(reinterpret_cast<uint8_t*>(a.projectiles.data()) + size_t(slot) * sizeof(FProj), &p, sizeof p);
}

TEST(CreatureSensing, APlayerProjectileWithin128PixelsAlerts) {
    struct Case {
        float dx;
        int32_t serial;
        float shooter;
        bool alerts;
    };
    // The limit of 128 is inclusive, unlike the range of the scan. A serial of 0 marks no live
    // projectile, and a shooter of 2 is not the player.
    for (const Case& k : {Case{128, 7, 1, true}, Case{128.5f, 7, 1, false}, Case{10, 0, 1, false},
                          Case{10, 7, 2, false}}) {
        AiFixture a;
        const int id = a.creature(100, 100);
        put_projectile(a, 300, 100 + k.dx, 100, k.serial, k.shooter);
        a.step();
        const CreatureAiState& s = a.state(id);
        EXPECT_EQ(s.state == ai_state::alert, k.alerts) << k.dx << " " << k.shooter;
        EXPECT_EQ(s.noticed_player, k.alerts);
        EXPECT_EQ(a.field(id, "mHasNoticedPlayer"), k.alerts ? "1" : "");
        if (k.alerts) {
            EXPECT_TRUE(s.found_prey);
            // The alert begins on tick 0, the first step, and lasts 24 ticks.
            EXPECT_EQ(s.state_end, 24);
            EXPECT_EQ(a.played, std::vector<std::string>{"alert"});
        }
    }
}

TEST(CreatureSensing, OnlyTheFirstProjectileIsNoticed) {
    AiFixture a;
    const int id = a.creature(100, 100);
    put_projectile(a, 3, 120, 100, 1, 1);
    put_projectile(a, 4, 90, 100, 2, 1);
    // Both projectiles lie within 128 pixels for all 60 steps, well past the 24 ticks of an alert.
    // A second serial still raises no second alert.
    for (int i = 0; i < 60; ++i) a.step();
    EXPECT_NE(a.state(id).state, ai_state::alert) << "the alert ended";
    EXPECT_EQ(std::count(a.played.begin(), a.played.end(), "alert"), 1);
}

}  // namespace
}  // namespace kr
