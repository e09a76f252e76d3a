// The worms: the window they move in and its edge, the repellers, the ground
// bits of a long body, the hunt's give-up and pause, herds, the bite, and the
// eat records under the cell-edit list's cap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "data/material_gpu.h"
#include "spells/cell_eater.h"
#include "worm_fixture.h"

namespace kr {
namespace {

using test::Components;
using test::WormFixture;

// A worm that keeps still: no speed of its own, no gravity, no burst; and one with more of its AI's fields.
Components still_worm(const test::Fields& ai = {}) {
    test::Fields all = {{"speed", "0"}, {"speed_hunt", "0"}};
    all.insert(ai.begin(), ai.end());
    return {{"WormComponent", {{"gravity", "0"}, {"part_distance", "10"}}}, {"WormAIComponent", all}};
}

TEST(WormPass, AHeadOutsideTheWindowNeitherMovesBitesNorEats) {
    WormFixture w;
    w.view_x = 100;
    w.fill(100, 0, 1123, 575, w.soil);
    for (const float x : {99.5f, 1124.0f}) {
        const int id = w.worm(x, 300, 3, {{"WormComponent", {{"target_kill_radius", "20"}}},
                                          {"CellEaterComponent", {}}});
        const int prey = w.creature(x, 305);
        w.steps(3);
        EXPECT_EQ(w.rec(id).a.x, x);
        EXPECT_EQ(w.rec(id).a.y, 300.0f);
        EXPECT_EQ(w.rec(prey).x.x, 0);
        EXPECT_TRUE(w.cell_edits.empty());
        EXPECT_EQ(w.creatures.worm_states.count(id), 0u);
    }
}

// Heading left at speed 1 two and a half cells inside the window's left edge: the head stops dead there.
TEST(WormPass, AtTheBandItStopsDead) {
    WormFixture w;
    w.fill(0, 0, 1023, 575, w.soil);
    const int id = w.worm(2.5f, 300, 2, {{"WormComponent", {{"acceleration", "0"}}}});
    w.step();
    WormState& s = w.state(id);
    s.dir_x = -1;
    s.dir_y = 0;
    s.speed = 1;
    s.target_speed = 1;
    s.fall_speed = 0.5f;
    s.wander_x = 0;
    s.wander_y = 300;
    s.next_hunt_check = 1000;
    const float x = w.rec(id).a.x, y = w.rec(id).a.y;
    w.step();
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(s.fall_speed, 0.0f);
    EXPECT_EQ(w.rec(id).a.x, x);
    EXPECT_EQ(w.rec(id).a.y, y);
}

// One repeller over the head only moves the goal; two drop the prey for a new wander point and a search next tick.
TEST(WormPass, TwoRepellersOnTheHeadDropThePreyForAWanderPoint) {
    for (const int repellers : {1, 2}) {
        WormFixture w;
        w.fill(0, 0, 1023, 575, w.soil);
        const int id = w.worm(300, 300, 2, still_worm());
        const int prey = w.creature(350, 300);
        w.step();
        ASSERT_EQ(w.state(id).target, prey);
        for (int i = 0; i < repellers; ++i) {
            const int r = w.f.world.create_entity("repeller");
            w.f.world.find_entity(r)->x = 290 + 4 * i;
            w.f.world.find_entity(r)->y = 300;
            w.f.world.create_component(r, "WormAttractorComponent", {{"direction", "-1"}, {"radius", "30"}});
        }
        const float wander_x = w.state(id).wander_x;
        w.step();
        const WormState& s = w.state(id);
        EXPECT_EQ(s.target, repellers == 2 ? 0 : prey) << repellers;
        if (repellers == 2) {
            EXPECT_EQ(s.next_hunt_check, w.tick - 1);
            EXPECT_NE(s.wander_x, wander_x);
        }
        // The goal on the last repeller's circle, on the head's side of it.
        EXPECT_NEAR(s.goal_x, 290 + 4 * (repellers - 1) + 30, 1e-3) << repellers;
    }
}

// A straight body of 34 segments lying to the right of the head: only the cell under segment 33 is solid (it
// also reaches segment 32's right probe), so segment 1 keeps bit 1 and does not sag while segment 2 does.
TEST(WormPass, Segment33SharesBit1) {
    for (const bool rock : {false, true}) {
        WormFixture w;
        const int id = w.worm(100, 300, 34, still_worm());
        w.step();
        WormState& s = w.state(id);
        for (int i = 0; i < 34; ++i) {
            s.part_x[size_t(i)] = 100 + 10.0f * float(i);
            s.part_y[size_t(i)] = 300;
        }
        if (rock) w.put(430, 300, w.rock);
        w.step();
        EXPECT_EQ(s.part_y[1] == 300.0f, rock) << s.part_y[1];
        EXPECT_GT(s.part_y[2], 300.0f);
        EXPECT_EQ(w.part(id, 1).a.y, s.part_y[1]);
        if (rock) {
            EXPECT_FLOAT_EQ(w.part(id, 1).ex7.x, std::numbers::pi_v<float>);
        }
    }
}

// A hunt of 10 ticks in a still head's box of one cell: given up on the first tick after the time is over plus
// at most one, then 4 x 5 ticks of wander picks before the next hunt.
TEST(WormPass, AfterAGiveUpNoHuntForFourChecks) {
    WormFixture w;
    w.fill(0, 0, 1023, 575, w.rock);
    const int id = w.worm(
        300, 300, 2,
        still_worm({{"give_up_time_frames", "10"}, {"new_hunt_target_check_every", "5"}, {"give_up_area_radius", "50"}}));
    const int prey = w.creature(330, 300);
    w.step();
    ASSERT_EQ(w.state(id).target, prey);
    int gave_up = -1;
    while (w.tick < 40 && gave_up < 0) {
        w.step();
        if (w.state(id).target == 0) gave_up = w.tick - 1;
    }
    ASSERT_GE(gave_up, 11);
    EXPECT_LE(gave_up, 12);
    EXPECT_EQ(w.state(id).hunt_pause_until, gave_up + 20);
    int hunted_again = -1;
    while (w.tick < 60 && hunted_again < 0) {
        w.step();
        if (w.state(id).target == prey) hunted_again = w.tick - 1;
    }
    EXPECT_GE(hunted_again, gave_up + 20);
    EXPECT_LT(hunted_again, gave_up + 25);
}

// Of two creatures under the head, the one of the worm's own herd is neither hunted nor bitten; the other takes
// the bite by its melee multiplier, once in 30 ticks, with the bite animation.
TEST(WormPass, AnOwnHerdPreyIsNeverHuntedOrBitten) {
    WormFixture w;
    w.fill(0, 0, 1023, 575, w.soil);
    const int id = w.worm(300, 300, 2, {{"WormComponent", {{"target_kill_radius", "5"}, {"bite_damage", "1.5"}}},
                                        {"WormAIComponent", {{"speed", "0"}, {"speed_hunt", "0"}}}});
    const int own = w.creature(301, 300, 2);
    w.steps(40);
    EXPECT_EQ(w.state(id).target, 0);
    EXPECT_EQ(w.rec(own).x.x, 0);
    EXPECT_TRUE(w.fired.empty());

    const int other = w.creature(302, 301);
    w.rec(other).ex9.w = 2;  // melee multiplier
    w.steps(31);
    EXPECT_EQ(w.rec(other).x.x, 2 * 3000);
    EXPECT_EQ(w.rec(other).ex3.z, kDamageTypeMelee);
    EXPECT_EQ(w.fired, (std::vector<std::string>{"attack_bite", "attack_bite"}));
    EXPECT_EQ(w.rec(own).x.x, 0);
}

// A bite whose damage passes what the pending-damage lane holds leaves the lane at its greatest value.
TEST(WormPass, AnEndlessBiteHoldsThePendingDamageInRange) {
    WormFixture w;
    w.fill(0, 0, 1023, 575, w.soil);
    w.worm(300, 300, 2, {{"WormComponent", {{"target_kill_radius", "5"}, {"bite_damage", "1e30"}}},
                         {"WormAIComponent", {{"speed", "0"}, {"speed_hunt", "0"}}}});
    const int prey = w.creature(301, 300);
    w.rec(prey).x.x = 5;
    w.step();
    EXPECT_EQ(w.rec(prey).x.x, std::numeric_limits<int32_t>::max());
}

TEST(WormPass, WithTwoHundredFiftyEditsItEatsNothing) {
    for (const size_t queued : {249u, 250u}) {
        WormFixture w;
        w.fill(0, 0, 1023, 575, w.soil);
        w.worm(300, 300, 2, {{"WormComponent", {}}, {"CellEaterComponent", {}}});
        w.cell_edits.assign(queued, EditRecord{});
        w.step();
        EXPECT_EQ(w.cell_edits.size(), 250u) << queued;
    }
}

TEST(WormPass, TheEatRecordsFlagsMaterialAndTag) {
    WormFixture w;
    w.fill(0, 0, 1023, 575, w.soil);
    const int id = w.worm(300, 300, 2, {{"WormComponent", {}},
                                        {"WormAIComponent", {{"speed", "0"}}},
                                        {"CellEaterComponent",
                                         {{"radius", "7"},
                                          {"only_stain", "1"},
                                          {"ignored_material", "rock"},
                                          {"ignored_material_tag", "[indestructible]"},
                                          {"eat_probability", "50"}}},
                                        {"CellEaterComponent", {{"ignored_material", "granite"}}}});
    w.step();
    ASSERT_EQ(w.cell_edits.size(), 2u);
    const EditRecord& e = w.cell_edits[0];
    EXPECT_EQ(e.x, w.rec(id).a.x);
    EXPECT_EQ(e.y, w.rec(id).a.y);
    EXPECT_EQ(e.radius, 7.0f);
    EXPECT_EQ(e.mode_a, float(kEatOnlyStain | kEatSparesIndestructible));
    EXPECT_EQ(e.mode, 5.0f);
    EXPECT_EQ(e.material, float(w.rock));
    EXPECT_FLOAT_EQ(e.rate, 0.5f);
    EXPECT_EQ(e.mode_b, float(material_tag_bit("[indestructible]") + 1));
    const EditRecord& plain = w.cell_edits[1];
    EXPECT_EQ(plain.radius, 10.0f);
    EXPECT_EQ(plain.mode_a, 0.0f);
    EXPECT_EQ(plain.material, -1.0f) << "a name of no material spares nothing";
    EXPECT_FLOAT_EQ(plain.rate, 1.0f);
    EXPECT_EQ(plain.mode_b, 0.0f);
}

// Out of the ground the head falls under gravity and the segments sag; breaking into the ground near the player
// shakes the screen and sprays 20 particles of the ground's material against the move.
TEST(WormPass, EnteringTheGroundShakesAndSprays) {
    WormFixture w;
    w.player();
    w.fill(0, 305, 1023, 575, w.soil);
    const int id = w.worm(300, 300, 3, {{"WormComponent", {{"gravity", "60"}}},
                                        {"WormAIComponent", {{"speed", "0"}}}});
    w.f.ctrl[kCtrlPlayerX] = 320;
    w.f.ctrl[kCtrlPlayerY] = 300;
    int entered = -1;
    for (int i = 0; i < 20 && entered < 0; ++i) {
        w.step();
        if (w.state(id).in_ground) entered = w.tick - 1;
    }
    ASSERT_GE(entered, 0);
    EXPECT_GT(w.rec(id).a.y, 300.0f);
    EXPECT_EQ(w.shakes, std::vector<double>{4});
    ASSERT_EQ(w.particles->count, 20u);
    const ParticleRequest& p = w.particles->requests[0];
    EXPECT_EQ(p.material, w.soil);
    EXPECT_LT(p.vy, 0.0f) << "thrown back up, against the fall";
    EXPECT_FLOAT_EQ(p.gravity, 1.0f / 36.0f);
    EXPECT_EQ(w.state(id).ground_material, w.soil);
}

}  // namespace
}  // namespace kr
