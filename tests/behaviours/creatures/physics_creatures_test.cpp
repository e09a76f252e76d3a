// The physics creatures' step over a body of our own in an empty window: its
// mass and mass death, the stun of a hit, sight and the remembered spot, the
// force and torque handed to the physics system, the volley; and the debug
// gold request.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/gold_request.h"
#include "data/wak.h"
#include "physics_creatures_fixture.h"

namespace kr {
namespace {

using test::Fields;

// Runs the physics creatures' step one tick at a time and checks what it leaves behind: string
// fields of the PhysicsAIComponent, force and torque on the body slot, pending damage in the
// entity record, and queued shots. A test places creatures and the player, calls step(), then may
// change an input before stepping again. The first step matters because it stores the starting
// mass and learns the hit points that later steps compare with. step() advances tick after the
// run, so tick - 1 is the tick just done. The last two tests check the gold request instead, with
// flags of their own.
struct PhysicsCreatures : ::testing::Test, test::PhysicsCreaturesFixture {};

TEST_F(PhysicsCreatures, TooLittleMassLeftGivesPendingDeathButNeverWithZero) {
    struct Case {
        const char* percentage;
        float density_left;
        bool dies;
    };
    for (const Case& k : {Case{"0.3", 0.25f, true}, Case{"0.3", 0.35f, false}, Case{"0", 0.01f, false}}) {
        SCOPED_TRACE(std::string(k.percentage) + " " + std::to_string(k.density_left));
        const int id = creature(200, 100, {{"die_on_remaining_mass_percentage", k.percentage}});
        EntityState& e = host[size_t(slot(id))];
        e.hp.x = 2.5f;
        step();
        EXPECT_EQ(pai(id)["_kr_mass0"], "1");
        EXPECT_NEAR(std::atof(pai(id)["mStartingMass"].c_str()), 0.64, 1e-6);  // 64 pixels / 100 x density 1
        EXPECT_EQ(e.x.x, 0);
        // Only the density changes once the starting mass is stored. At 0.25 the body keeps 0.16
        // of 0.64, below the 0.3 limit; at 0.35 it keeps 0.224 and lives.
        bodies.record(body_of[id]).density = k.density_left;
        pending.clear();
        step();
        // Pending damage counts in thousandths, so 3500 is more than the 2.5 hit points left.
        EXPECT_EQ(e.x.x, k.dies ? 3500 : 0);
        EXPECT_EQ(!ent_writes().empty(), k.dies);
        EXPECT_EQ(forced(id), !k.dies);  // a dying creature flies no more
        // The next case puts its creature at the same point, so this body has to go first.
        bodies.remove_owner(slot(id));
    }
}

TEST_F(PhysicsCreatures, AHitStunsFourTimesInFiveForThirtyToSixtyTicksNeverOnTheFirst) {
    const int id = creature(200, 100);
    EntityState& e = host[size_t(slot(id))];
    // A float holds whole numbers of this size exactly, so each of the 2000 losses of 1 is a real
    // change.
    e.hp.x = 1e6f;
    tick = 50;
    step();  // the first tick: no hit is known yet
    // contains comes first because operator[] on the map would add an empty field.
    EXPECT_FALSE(pai(id).contains("mNextFrameActive") && pai(id)["mNextFrameActive"] != "0");
    int stuns = 0, shortest = 1000, longest = 0;
    constexpr int kHits = 2000;
    for (int i = 0; i < kHits; ++i) {
        // With the increment in step() the hits are 101 ticks apart, longer than the longest stun
        // of 60, so one stun is over before the next hit.
        tick += 100;
        const int before = std::atoi(pai(id)["mNextFrameActive"].c_str());
        e.hp.x -= 1;
        step();
        const int until = std::atoi(pai(id)["mNextFrameActive"].c_str());
        // An unchanged end tick means this hit did not stun, and the force must have been handed
        // over as usual.
        if (until == before) {
            EXPECT_TRUE(forced(id));
            continue;
        }
        ++stuns;
        EXPECT_FALSE(forced(id));  // stunned: no force this tick
        // The length counts from the tick of the hit, which is tick - 1 by now.
        shortest = std::min(shortest, until - (tick - 1));
        longest = std::max(longest, until - (tick - 1));
    }
    EXPECT_NEAR(double(stuns) / kHits, 0.8, 0.04);
    // Both ends of the range must turn up exactly; some 1600 stuns over 31 possible lengths make
    // that practically certain, and the fixed seed makes it repeatable.
    EXPECT_EQ(shortest, 30);
    EXPECT_EQ(longest, 60);
    // The stored tick is the first one on which the creature may act again, not the last of the
    // stun.
    tick = std::atoi(pai(id)["mNextFrameActive"].c_str());
    step();
    EXPECT_TRUE(forced(id));
}

TEST_F(PhysicsCreatures, WithoutLevitationNoForceButItStillTurns) {
    // A rotation speed of 60 moves the target by 60 / 60 = 1 in a single tick.
    const int id = creature(200, 100, {{"levitate", "0"}, {"rotation_speed", "60"}});
    step();
    ASSERT_TRUE(forced(id));
    EXPECT_EQ(body(id).ai_fx, 0.0);
    EXPECT_EQ(body(id).ai_fy, 0.0);
    EXPECT_DOUBLE_EQ(body(id).ai_torque, 50.0);  // target 1 x torque_coeff 50, at the cap
}

TEST_F(PhysicsCreatures, AHoveringCreatureIsHeldAgainstGravityAndANumberlessFieldGivesNoForce) {
    const int hover = creature(200, 100);
    // Coefficients that are not finite must end as plain zeros, or they would carry into the
    // body's motion. This one is not even held against gravity.
    const int broken = creature(300, 100, {{"force_coeff", "nan"}, {"torque_coeff", "inf"}});
    host[0].a = {900, 500, 0, 0};  // far from both, and neither has eyes
    step();
    const double m = physics.body_mass(body_of[hover]);
    ASSERT_GT(m, 0);
    EXPECT_NEAR(body(hover).ai_fx, 0.0, 1e-9);
    // y grows downwards, so a negative force lifts: 12 for each unit of mass.
    EXPECT_NEAR(body(hover).ai_fy, -12 * m, 1e-9);
    EXPECT_EQ(body(broken).ai_fx, 0.0);
    EXPECT_EQ(body(broken).ai_fy, 0.0);
    EXPECT_EQ(body(broken).ai_torque, 0.0);
}

TEST_F(PhysicsCreatures, ASeenPlayersSpotIsKeptAfterItIsLostFromSight) {
    const Fields ai{{"creature_detection_range_x", "80"}, {"creature_detection_range_y", "40"}};
    const int id = creature(200, 100, {}, &ai);
    // The player at (240, 100) is 40 across from the first creature, inside its 80 x 40 reach, but
    // 100 above this one, beyond the 40 allowed.
    const int blind = creature(200, 200, {}, &ai);
    host[0].a = {240, 100, 0, 0};
    step();
    EXPECT_EQ(pai(id)["mHasLastPosition"], "1");
    EXPECT_EQ(pai(id)["mLastPositionWhenHadPath.x"], "240.000000");
    EXPECT_GT(body(id).ai_fx, 0);  // towards the player
    EXPECT_FALSE(pai(blind).contains("mHasLastPosition"));
    host[0].a = {200, 500, 0, 0};  // out of sight below both
    step();
    EXPECT_GT(body(id).ai_fx, 0);                                          // still towards the spot
    EXPECT_LT(body(id).ai_fy, 0);                                          // not down to the player
    EXPECT_NEAR(body(blind).ai_fx, 0.0, 1e-9);                             // never saw it: hovers
    EXPECT_EQ(creatures.physics_creatures[id].seen_x, 240.0f);
    // Both creatures come from the same kind of record and share this value. At (240, 200) the
    // player would be well within the second one's reach, so only the herd keeps it unseen.
    host[0].ex8.y = host[size_t(slot(id))].ex8.y;  // the same herd is never seen
    host[0].a = {240, 200, 0, 0};
    step();
    EXPECT_FALSE(creatures.physics_creatures[blind].has_seen);
}

TEST_F(PhysicsCreatures, RotationTargetGrowsBySixtiethsWrapsAndRunsBackwardsMovingLeft) {
    const int id = creature(200, 100, {{"rotation_speed", "1"}});
    step();
    EXPECT_NEAR(std::atof(pai(id)["mRotationTarget"].c_str()), 1.0 / 60, 1e-6);
    pai(id)["mRotationTarget"] = "6.26";
    step();
    EXPECT_NEAR(std::atof(pai(id)["mRotationTarget"].c_str()), 6.26 + 1.0 / 60, 1e-6);
    // 6.276667 + 0.016667 = 6.293333 passes the limit, and the target restarts at exactly 0
    // instead of keeping the 0.010 left over.
    step();  // past 6.2831855
    EXPECT_EQ(pai(id)["mRotationTarget"], "0.000000");
    physics.set_velocity(body_of[id], -1, 0, 0);
    step();
    EXPECT_NEAR(std::atof(pai(id)["mRotationTarget"].c_str()), -1.0 / 60, 1e-6);
}

TEST_F(PhysicsCreatures, ASeenPlayerInRangeGetsAVolleyAfterEveryRest) {
    // Equal least and greatest counts fix the volley at two shots. The player will stand 50 away,
    // between the distances of 20 and 100.
    const Fields ai{{"creature_detection_range_x", "120"}, {"creature_detection_range_y", "60"},
                    {"attack_ranged_enabled", "1"}, {"attack_ranged_min_distance", "20"},
                    {"attack_ranged_max_distance", "100"}, {"attack_ranged_frames_between", "30"},
                    {"attack_ranged_entity_count_min", "2"}, {"attack_ranged_entity_count_max", "2"},
                    {"attack_ranged_offset_y", "-4"}, {"attack_ranged_entity_file", "data/x/bolt.xml"}};
    const int id = creature(200, 100, {}, &ai);
    const double cy = physics.body_state(body_of[id]).y;
    // The player is level with the muzzle, which the offset raises by 4, so the line of fire is
    // flat.
    host[0].a = {250, float(cy - 4), 0, 0};
    step();
    ASSERT_EQ(shots.size(), 2u);
    const PendingShot& s = shots[0];
    EXPECT_EQ(s.file, "data/x/bolt.xml");
    EXPECT_EQ(s.shooter, id);
    EXPECT_NEAR(s.y, cy - 4, 1e-4);
    EXPECT_NEAR(s.target_x - s.x, 200, 1e-3);  // no ProjectileComponent: 200 along the line
    EXPECT_NEAR(s.target_y - s.y, 0, 1e-3);
    EXPECT_TRUE(s.send_message);
    // With a rest of 30 ticks the next 29 steps stay silent and the 30th fires again.
    for (int i = 0; i < 29; ++i) step();
    EXPECT_EQ(shots.size(), 2u);
    step();
    EXPECT_EQ(shots.size(), 4u);
    host[0].a = {210, float(cy), 0, 0};  // nearer than the least distance
    // The rest is long over by then, so only the distance of about 10, under the least of 20, can
    // hold the volley back.
    tick += 100;
    step();
    EXPECT_EQ(shots.size(), 4u);
}

TEST_F(PhysicsCreatures, TheGoldFlagSpawnsOneNuggetOverTheLivePlayerAndClears) {
    // Declared before the world that takes its address, so it is destroyed after it.
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    test::SlotsFixture f(&demo);
    bool request = true;
    EXPECT_EQ(serve_gold_request(request, f.world), 0);  // no player: none, and the flag clears
    EXPECT_FALSE(request);
    const int player = f.world.create_entity("player");
    f.world.set_player(player);
    f.world.set_transform(player, 120, 80, 0, 1, 1);
    EXPECT_EQ(serve_gold_request(request, f.world), 0);  // no request
    request = true;
    const int nugget = serve_gold_request(request, f.world);
    ASSERT_NE(nugget, 0);
    EXPECT_FALSE(request);
    EXPECT_EQ(f.world.get_filename(nugget), kGoldRequestFile);
    double x = 0, y = 0, r = 0, sx = 0, sy = 0;
    ASSERT_TRUE(f.world.get_transform(nugget, x, y, r, sx, sy));
    EXPECT_EQ(x, 120);
    // The nugget appears 6 above the player's y of 80.
    EXPECT_EQ(y, 74);
    EXPECT_EQ(f.world.entities_with_file_matching("goldnugget_10000").size(), 1u);
}

TEST_F(PhysicsCreatures, TheGoldKeyAndTheSpamScheduleSetTheRequest) {
    bool request = false, key = true;
    // Without a schedule the key alone sets the request, even on tick 3, and is used up by it.
    take_gold_request(request, key, std::nullopt, 3);
    EXPECT_TRUE(request);
    EXPECT_FALSE(key);
    for (const auto& [tick, set] : std::vector<std::pair<int, bool>>{{10, false}, {50, true}, {51, false},
                                                                     {100, true}}) {
        // Cleared before each call so that a request left from the tick before cannot pass for a
        // new one.
        request = false;
        take_gold_request(request, key, 50, tick);
        EXPECT_EQ(request, set) << tick;
    }
    request = false;
    // The key was used up by the first call, so the schedule alone must set this.
    take_gold_request(request, key, 0, 11);  // 0 counts as 1: every tick above 10
    EXPECT_TRUE(request);
}

}  // namespace
}  // namespace kr
