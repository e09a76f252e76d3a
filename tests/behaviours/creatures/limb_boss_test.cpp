// The limb bosses' bodies and limbs over a small world of our own.
#include "behaviours/limb_boss_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "limb_boss_fixture.h"

namespace kr::test {
namespace {

// State 3 gives the body no steering force, as the case for rest checks, so the limb cases can
// measure feet, knees and reach against a body that stays where it was put.
const std::map<std::string, Fields> kHold{{"LimbBossComponent", {{"state", "3"}}}};

TEST(LimbBossBody, ABossOutsideTheWindowNeitherMovesNorAnimates) {
    LimbWorld w;
    const std::string leg = w.limb_def("leg", {{"length", "40"}});
    const int id = w.boss(-1, 300, {{"LimbBossComponent", {{"state", "4"}, {"mMoveToPositionX", "200"}}}}, {leg});
    w.step();
    EXPECT_EQ(w.rec(id).a.x, -1.0f);
    EXPECT_EQ(w.writes(), 0u);
    // Outside the window the step leaves before it makes a state entry. The map itself is checked
    // because state(id) looks up with at() and would throw here.
    EXPECT_TRUE(w.creatures.limb_bosses.empty());
    // One cell further in it moves and poses its leg.
    w.rec(id).a.x = 2.5f;
    w.step();
    EXPECT_GT(w.rec(id).a.x, 2.5f);
    EXPECT_GT(w.writes(), 0u);
}

// One body holds still and the other is pulled right with a small force_max, so the cap and the
// hover can be told apart in one tick.
TEST(LimbBossBody, SteeringForceIsZeroAtRestAndCappedBeforeTheHoverReturns) {
    LimbWorld w;
    const int still = w.boss(300, 300, kHold);
    // Straight right with force_max 5: (30, -12) is cut to 5 long before the 12 comes back.
    const int capped = w.boss(300, 400,
                              {{"LimbBossComponent", {{"state", "4"}, {"mMoveToPositionX", "500"},
                                                      {"mMoveToPositionY", "400"}}},
                               {"PhysicsAIComponent", {{"force_max", "5"}}}});
    w.step();
    EXPECT_EQ(w.state(still).v.x, 0.0f);
    EXPECT_EQ(w.state(still).v.y, 0.0f);
    EXPECT_EQ(w.rec(still).a.x, 300.0f);
    EXPECT_EQ(w.rec(still).a.y, 300.0f);
    // The length of (30, -12) is about 32.31, so k is about 0.155. The cut force is about (4.64,
    // -1.86), and adding 12 back to y leaves 10.14 downwards. Over 60 that is a velocity of about
    // (0.077, 0.169): a capped boss sinks, because the cap also takes from the force that held it
    // up.
    const float k = 5 / std::hypot(30.0f, 12.0f);
    EXPECT_NEAR(w.state(capped).v.x, 30 * k / 60, 1e-5);
    EXPECT_NEAR(w.state(capped).v.y, (12 - 12 * k) / 60, 1e-5);
}

TEST(LimbBossBody, TheWindowBandStopsItDead) {
    LimbWorld w;
    const int id = w.boss(2.05f, 300, {{"LimbBossComponent", {{"state", "4"}, {"mMoveToPositionX", "-300"},
                                                             {"mMoveToPositionY", "300"}}}});
    w.step();
    // The move is refused as a whole: x keeps its old 2.05 instead of being clamped to a border,
    // and both parts of the velocity are zeroed, so no speed is left over for the next tick.
    EXPECT_EQ(w.rec(id).a.x, 2.05f);
    EXPECT_EQ(w.state(id).v.x, 0.0f);
    EXPECT_EQ(w.state(id).v.y, 0.0f);
}

TEST(LimbBossBody, FleeingFromThePlayerAtTheBodyGoesStraightUp) {
    LimbWorld w;
    w.player();
    // The fixture puts slot 0 at (900, 500). Moved onto the boss, it leaves no direction to flee
    // along, since the difference of the two positions is zero. The case pins the fallback: full
    // force 30 upwards, thus -30 / 60 = -0.5, with no NaN from a division by the zero distance.
    w.f.host[0].a.x = 300;
    w.f.host[0].a.y = 300;
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "2"}}}});
    w.step();
    EXPECT_EQ(w.state(id).v.x, 0.0f);
    EXPECT_NEAR(w.state(id).v.y, -30.0f / 60, 1e-6);
    EXPECT_LT(w.rec(id).a.y, 300.0f);
}

TEST(LimbBossBody, AWanderTargetLastsItsTicksUnlessReachedAndSolidDrawsKeepIt) {
    LimbWorld w;
    // force_coeff 0: the boss hovers where it is while its target is watched.
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "0"}}}, {"PhysicsAIComponent", {{"force_coeff", "0"}}}});
    w.step();
    const LimbVec first = w.state(id).target;
    // A target nearer than 20 would count as reached and be redrawn on the next tick, and the
    // count of 239 unchanged ticks below would then measure nothing.
    ASSERT_GE(std::hypot(first.x - 300, first.y - 300), 20.0f);
    for (int i = 0; i < 239; ++i) w.step();
    EXPECT_EQ(w.state(id).target.x, first.x);
    w.step();  // the 240th tick after the draw
    EXPECT_NE(w.state(id).target.x, first.x);
    // Within 20 cells of its target it draws another at once.
    const LimbVec second = w.state(id).target;
    // Only the record is moved, to 5 cells from the target. The new draw therefore comes from the
    // distance and not from the timer, which was restarted one tick ago.
    w.rec(id).a.x = second.x + 5;
    w.rec(id).a.y = second.y;
    w.step();
    const LimbVec third = w.state(id).target;
    EXPECT_NE(third.x, second.x);
    // With every cell solid the 16 draws all fail and the old target stays.
    w.rock(0, 0, kLimbWindowWidth - 1, kLimbWindowHeight - 1);
    // Standing on the target forces a new draw this tick; without it the old target would stay for
    // lack of a reason to draw, and the case would pass without trying the solid cells.
    w.rec(id).a.x = third.x;
    w.rec(id).a.y = third.y;
    const std::mt19937 before = w.rng;
    w.step();
    EXPECT_EQ(w.state(id).target.x, third.x);
    EXPECT_EQ(w.state(id).target.y, third.y);
    // Comparing whole generator states checks the exact number of draws, 16 * 2 * 2 = 64. It fails
    // if a try is skipped after a failure, and also if other code in the tick starts to use the
    // generator.
    std::mt19937 expected = before;
    expected.discard(16 * 2 * 2);  // 16 points of two floats, each two draws
    EXPECT_EQ(w.rng, expected);
}

TEST(LimbBossBody, StatePrevIsWrittenOnlyWhenTheStateChanges) {
    LimbWorld w;
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "3"}}}});
    w.step();
    FieldMap& boss = w.fields(id, "LimbBossComponent");
    EXPECT_EQ(boss["mStatePrev"], "3");
    // A marker the step would not write itself: it survives a tick in which the state stays 3, and
    // gives way to the new state once that becomes 1. The first tick counts as a change, so the
    // field starts out as "3".
    boss["mStatePrev"] = "mine";
    w.step();
    EXPECT_EQ(boss["mStatePrev"], "mine");
    boss["state"] = "1";
    w.step();
    EXPECT_EQ(boss["mStatePrev"], "1");
}

TEST(LimbBossBody, CellEatersEatUnderTheFramesCap) {
    LimbWorld w;
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "3"}}},
                                     {"CellEaterComponent", {{"radius", "7"}, {"eat_probability", "40"},
                                                             {"only_stain", "1"}}}});
    // With 249 entries already in the list there is room for one more below the cap of 250. The
    // fixture does not empty the list between steps, so the second tick finds it full and the
    // eater adds nothing.
    w.edits.resize(249);
    w.step();
    ASSERT_EQ(w.edits.size(), 250u);
    const EditRecord& r = w.edits.back();
    EXPECT_EQ(r.x, 300.0f);
    EXPECT_EQ(r.radius, 7.0f);
    EXPECT_EQ(r.mode_a, 1.0f);
    EXPECT_EQ(r.mode, 5.0f);
    EXPECT_EQ(r.material, -1.0f);
    // The probability is given in percent and the record takes a fraction: 40 becomes 0.4.
    EXPECT_NEAR(r.rate, 0.4f, 1e-6);
    EXPECT_EQ(r.mode_b, 0.0f);
    w.step();
    EXPECT_EQ(w.edits.size(), 250u);
    // An eater that never eats adds nothing.
    w.edits.clear();
    w.fields(id, "CellEaterComponent")["eat_probability"] = "0";
    w.step();
    EXPECT_TRUE(w.edits.empty());
}

TEST(LimbBossBody, ADeadBossHidesItsSegmentsAndChains) {
    LimbWorld w;
    const std::string leg = w.limb_def("leg", {{"length", "40"}});
    const int id = w.boss(300, 300, kHold, {leg});
    const int head = w.chain(id, 4, 6);
    w.step();
    // The slot is read while the boss is alive, because slot_of goes through find_entity, which
    // cannot be relied on after the kill.
    const int first = w.f.table.limbs[w.slot_of(id)][0].first;
    w.f.world.kill_entity(id);
    w.step();
    EXPECT_EQ(w.f.host[size_t(first)].st.w, ent_flag::not_self_moving | ent_flag::freed);
    EXPECT_EQ(w.f.host[size_t(first + 1)].st.w, ent_flag::not_self_moving | ent_flag::freed);
    // A chain takes four records in a row, its head and then its three points, so the slots from
    // head to head + 3 must all carry the freed flag.
    for (int s = head; s <= head + 3; ++s) EXPECT_TRUE(w.f.host[size_t(s)].st.w & ent_flag::freed) << s;
    // Hidden once: nothing more is written.
    const size_t writes = w.writes();
    w.step();
    EXPECT_EQ(w.writes(), writes);
}

TEST(LimbBossBody, AChainsPinFollowsTheBody) {
    LimbWorld w;
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "4"}, {"mMoveToPositionX", "400"},
                                                            {"mMoveToPositionY", "300"}}}});
    const int head = w.chain(id, 4, 6);
    for (int i = 0; i < 5; ++i) w.step();
    const EntityState& h = w.f.host[size_t(head)];
    const EntityState& b = w.rec(id);
    EXPECT_GT(b.a.x, 300.0f);
    EXPECT_EQ(h.ex2.x, b.a.x + 4);
    EXPECT_EQ(h.ex2.y, b.a.y + 6);
    EXPECT_EQ(h.a.x, b.a.x + 4);
    EXPECT_EQ(int(h.ex7.z) & 1, 1);
    // The pin moves with the body, but the ex7.z lane with its low bit set is uploaded once in the
    // five ticks. A second write would mean that it is sent again without a change.
    const auto writes = w.f.ent_writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(),
                         std::pair<uint64_t, size_t>{ent_byte(head, ent_offset::ex7 + ent_offset::lz), 4}),
              1);
}

// Writes of the flag lane of the boss's segment records.
long flag_writes(LimbWorld& w, int id) {
    long n = 0;
    for (const auto& [offset, len] : w.f.ent_writes())
        for (const LimbDef& d : w.f.table.limbs[w.slot_of(id)])
            for (int s = d.first; s < d.first + d.count; ++s)
                n += offset == ent_byte(s, ent_offset::st + ent_offset::lw) && len == 4;
    return n;
}

// At a leg velocity of zero the feet do not travel by themselves, so a foot that a case places by
// hand is still there when the next step poses the leg.
const std::map<std::string, Attrs> kStillWalker{{"IKLimbWalkerComponent", {{"leg_velocity_coeff", "0"}}}};

TEST(LimbBossLimbs, LimpFeetFallFasterEachTickWithinTheirLength) {
    LimbWorld w;
    const std::string leg = w.limb_def("leg", {{"length", "40"}});
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "3"}}},
                                     {"IKLimbsAnimatorComponent", {{"is_limp", "1"}}}},
                          {leg, leg});
    w.step();
    // The first tick's fall depends on the limb's index: 0.9 / 12 = 0.075 for limb 0 and 0.88 /
    // 12, about 0.0733, for limb 1. Y grows downwards, so falling adds to it.
    EXPECT_NEAR(w.state(id).limbs[0].foot.y, 300 + 0.9f / 12, 1e-4);
    EXPECT_NEAR(w.state(id).limbs[1].foot.y, 300 + 0.88f / 12, 1e-4);
    float last_fall = 0.9f / 12;
    for (int i = 0; i < 5; ++i) {
        const float before = w.state(id).limbs[0].foot.y;
        w.step();
        const float fall = w.state(id).limbs[0].foot.y - before;
        EXPECT_GT(fall, last_fall);
        last_fall = fall;
    }
    // Long enough for the growing fall to use up the whole length. The foot must then hang almost
    // straight down, below y = 339, and still be no more than 40 from the body.
    for (int i = 0; i < 300; ++i) w.step();
    const LimbState& l = w.state(id).limbs[0];
    EXPECT_LE(std::hypot(l.foot.x - 300, l.foot.y - 300), 40.0f + 1e-3f);
    EXPECT_GT(l.foot.y, 339.0f);
    EXPECT_EQ(w.fields(id, "IKLimbsAnimatorComponent")["mHasGroundAttachmentOnAnyLeg"], "0");
}

TEST(LimbBossLimbs, TheAnimatorRestsOneTickOfThree) {
    LimbWorld w;
    w.rock(200, 325, 400, 340);
    const std::string leg = w.limb_def("leg", {{"length", "40"}});
    const int id = w.boss(300, 300, {{"LimbBossComponent", {{"state", "3"}}}, {"IKLimbsAnimatorComponent", {}}},
                          {leg, leg, leg, leg});
    // The first ticks create the limb states, which the loop below copies and compares by index.
    for (int i = 0; i < 4; ++i) w.step();
    int moved_ticks = 0;
    for (int i = 0; i < 9; ++i) {
        const std::vector<LimbState> before = w.state(id).limbs;
        const std::mt19937 rng = w.rng;
        // Worked out before the step, which advances w.tick at its end. The id shifts the rest, so
        // bosses with different ids can rest on different ticks. Any nine ticks in a row hold
        // three rests whatever the id, hence 6 ticks with movement. A resting tick must not draw
        // random numbers either.
        const bool rest = (w.tick + id) % 3 == 0;
        w.step();
        bool moved = false;
        for (size_t j = 0; j < before.size(); ++j)
            moved = moved || before[j].foot.x != w.state(id).limbs[j].foot.x ||
                    before[j].foot.y != w.state(id).limbs[j].foot.y;
        if (rest) {
            EXPECT_FALSE(moved) << "tick " << w.tick - 1;
            EXPECT_EQ(w.rng, rng);
        }
        moved_ticks += moved;
    }
    EXPECT_EQ(moved_ticks, 6);
    EXPECT_EQ(w.fields(id, "IKLimbsAnimatorComponent")["mHasGroundAttachmentOnAnyLeg"], "1");
}

TEST(LimbBossLimbs, AWalkersFootholdOnItsLastTryDoesNotAttach) {
    for (const int tries : {1, 2}) {
        LimbWorld w;
        w.rock(300, 300, 300, 300);  // under the body itself: every ray of a still body hits it
        const std::string leg = w.limb_def(
            "leg", {{"length", "40"}}, {{"IKLimbWalkerComponent", {{"ground_attachment_max_tries", std::to_string(tries)}}}});
        const int id = w.boss(300.5f, 300.5f, kHold, {leg});
        w.step();
        const LimbState& l = w.state(id).limbs[0];
        // The ray finds rock on the first try in both rounds. With a maximum of 1 that try is also
        // the last, and the foot stays in mode 0; with 2 a try is left over, and it attaches in
        // mode 1.
        EXPECT_EQ(l.mode, tries == 1 ? 0 : 1) << tries;
        if (tries == 2) {
            EXPECT_EQ(l.target.x, 300.5f);
        }
    }
}

TEST(LimbBossLimbs, AWindUpGivesUpBeyondItsReach) {
    LimbWorld w;
    w.player();
    // At 44 from the body the player is inside the search radius of 45 and inside the 48 at which
    // a wind-up is dropped, although the arm itself is only 40 long.
    w.f.host[0].a = {344, 300, 0, 0};
    const std::string arm = w.limb_def("arm", {{"length", "40"}}, {{"IKLimbAttackerComponent", {{"radius", "45"}}}});
    const int id = w.boss(300, 300, kHold, {arm}, {true});
    w.step();
    ASSERT_EQ(w.state(id).limbs[0].mode, kLimbWindUp);
    EXPECT_EQ(w.state(id).limbs[0].attack_slot, 0);
    w.step();
    EXPECT_EQ(w.state(id).limbs[0].mode, kLimbWindUp);
    // 49 is also beyond the search radius of 45, so the arm cannot pick the player again in the
    // same tick and ends up idle.
    w.f.host[0].a.x = 349;  // beyond 1.2 x 40
    w.step();
    EXPECT_EQ(w.state(id).limbs[0].mode, kLimbIdle);
}

TEST(LimbBossLimbs, AStrikeLastsTwentyTicksAndEndsAtItsFirstHitOncePerVictim) {
    {
        LimbWorld w;  // a victim just out of the foot's reach
        w.player();
        // 119 away is within the radius of 120, so the arm attacks, but the small box keeps the
        // player clear of a foot on an arm of 100. With no hit to end it early, the strike runs
        // its full time.
        w.f.host[0].a = {419, 300, 0, 0};
        w.f.host[0].box = {-1, 1, -1, 1};
        const std::string arm =
            w.limb_def("arm", {{"length", "100"}}, {{"IKLimbAttackerComponent", {{"radius", "120"}}}});
        const int id = w.boss(300, 300, kHold, {arm}, {true});
        w.step();
        int guard = 0;
        while (w.state(id).limbs[0].mode != kLimbStrike) {
            w.step();
            ASSERT_LT(++guard, 100);
        }
        // Starts at 1 because the loop above stops after the tick that began the strike. The
        // guards turn a strike that does not begin or end into a failure instead of a hang.
        int strike_ticks = 1;
        while (w.state(id).limbs[0].mode == kLimbStrike) {
            w.step();
            strike_ticks += w.state(id).limbs[0].mode == kLimbStrike;
            ASSERT_LT(strike_ticks, 40);
        }
        EXPECT_EQ(strike_ticks, 20);
        EXPECT_EQ(w.f.host[0].x.x, 0);
        EXPECT_EQ(std::count(w.sounds.begin(), w.sounds.end(), "limb_attack"), 1);
    }
    LimbWorld w;  // two victims in reach: each hurt once, and the strike is over
    w.player();
    w.f.host[0].a = {330, 300, 0, 0};
    w.f.host[0].ex9.w = 1;
    EntityState other = record_of_kind(EntityKind::walker, 330, 300);
    other.ex8.y = 3;
    other.ex9.w = 2;
    const int other_id = w.f.add_entity(other);
    // Without this tag the second creature would not be a victim, as the next case shows for the
    // player.
    w.f.world.add_tag(other_id, "mortal");
    const std::string arm = w.limb_def("arm", {{"length", "40"}}, {{"IKLimbAttackerComponent", {}}});
    const int id = w.boss(300, 300, kHold, {arm}, {true});
    int guard = 0;
    // Stops on the tick of the first hit, so the sums below hold one strike. The damage grows with
    // ex9.w: 1 gives 500 and 2 gives 1000.
    while (w.f.host[0].x.x == 0) {
        w.step();
        ASSERT_LT(++guard, 120);
    }
    EXPECT_EQ(w.f.host[0].x.x, 500);
    EXPECT_EQ(w.rec(other_id).x.x, 1000);
    EXPECT_TRUE(w.rec(other_id).ex3.z & kDamageTypeMelee);
    // The strike is over: with the victims still in reach a new wind-up begins at once.
    EXPECT_EQ(w.state(id).limbs[0].mode, kLimbWindUp);
    EXPECT_EQ(w.state(id).limbs[0].timer, 0.0f);
    w.step();
    EXPECT_EQ(w.f.host[0].x.x, 500);
}

TEST(LimbBossLimbs, ACreatureThatIsNotMortalIsNeverTargeted) {
    LimbWorld w;
    // Built by hand because w.player() would add the mortal tag, the very thing this case leaves
    // out.
    const int player = w.f.world.create_entity("player");
    w.f.world.set_player(player);
    w.f.slot_entities[0] = player;
    w.f.host[0].a = {330, 300, 0, 0};
    const std::string arm = w.limb_def("arm", {{"length", "40"}}, {{"IKLimbAttackerComponent", {}}});
    const int id = w.boss(300, 300, kHold, {arm}, {true});
    for (int i = 0; i < 30; ++i) w.step();
    const LimbState& l = w.state(id).limbs[0];
    EXPECT_EQ(l.mode, kLimbIdle);
    // The idle arm aims 3 to the left of its body at 300, not at the player standing at 330 within
    // its reach.
    EXPECT_EQ(l.target.x, 297.0f);
    EXPECT_EQ(l.target.y, 300.0f);
}

TEST(LimbBossLimbs, TheKneeAtFullStretchBeyondItAndTheLeastScale) {
    struct Case {
        LimbVec foot;
        float knee_x, knee_y;   // where segment 1 starts
        float thigh_scale;
    };
    // Length 40: r = 10; a foot 40 away gives D = 2r, one knee on the line; 50 away the knee is the middle.
    const Case cases[] = {{{340, 300}, 320, 300, 2.0f}, {{350, 300}, 325, 300, 2.5f}, {{300, 300}, 300, 300, 0.05f}};
    for (const Case& k : cases) {
        LimbWorld w;
        const std::string leg = w.limb_def("leg", {{"length", "40"}, {"thigh_extra_lenght", "0"}}, kStillWalker);
        const int id = w.boss(300, 300, kHold, {leg});
        w.step();
        // This reference is read again after the next step, so the case relies on the step keeping
        // the limbs vector in place.
        LimbState& l = w.state(id).limbs[0];
        l.foot = k.foot;
        l.bend = 1;
        w.step();
        EXPECT_FLOAT_EQ(w.segment(id, 0, 1).a.x, k.knee_x) << k.foot.x;
        EXPECT_FLOAT_EQ(w.segment(id, 0, 1).a.y, k.knee_y) << k.foot.x;
        // With no extra thigh length the scale is the distance from body to knee over the segment
        // width of 10: 20 / 10 = 2 and 25 / 10 = 2.5. A foot on the body gives 0, which is raised
        // to 0.05.
        EXPECT_FLOAT_EQ(w.segment(id, 0, 0).ex7.y, k.thigh_scale) << k.foot.x;
        EXPECT_FLOAT_EQ(w.segment(id, 0, 0).a.x, 300);
        EXPECT_NEAR(l.bend, 1 - 10.0f / 60, 1e-6) << k.foot.x;  // one solution or none: the bend eases to 0
    }
    // A bent leg: two solutions, the knee off the line between body and foot.
    LimbWorld w;
    const std::string leg = w.limb_def("leg", {{"length", "40"}}, kStillWalker);
    const int id = w.boss(300, 300, kHold, {leg});
    w.step();
    w.state(id).limbs[0].foot = {300, 330};
    w.step();
    // The foot is 30 away on a leg of 40, so the knee has to leave the line. It may go to either
    // side, hence the absolute value; the second segment must then point from the knee to the
    // foot.
    EXPECT_GT(std::abs(w.segment(id, 0, 1).a.x - 300), 1.0f);
    EXPECT_NEAR(w.segment(id, 0, 1).ex7.x, std::atan2(330 - w.segment(id, 0, 1).a.y, 300 - w.segment(id, 0, 1).a.x),
                1e-5);
}

TEST(LimbBossLimbs, SegmentFlagsAreUploadedOnlyWhenTheyChange) {
    LimbWorld w;
    const std::string leg = w.limb_def("leg", {{"length", "40"}}, kStillWalker);
    const int id = w.boss(300, 300, kHold, {leg});
    w.step();
    // The fixture creates the segments with the flags the step wants, so there is nothing to
    // upload.
    EXPECT_EQ(flag_writes(w, id), 0);
    // An armed child disarms the boss's attacking limb: hidden once, then left alone.
    LimbWorld v;
    const std::string leg2 = v.limb_def("leg", {{"length", "40"}}, kStillWalker);
    const std::string arm2 = v.limb_def("arm", {{"length", "40"}}, {{"IKLimbAttackerComponent", {}}});
    const int boss = v.boss(300, 300, kHold, {leg2, arm2}, {false, true});
    const int child = v.f.world.create_entity("claw");
    v.f.world.create_component(child, "IKLimbAttackerComponent", {});
    v.f.world.add_child(boss, child);
    v.step();
    // One write for each of the arm's two segments; the leg beside it keeps its flags and adds
    // none.
    EXPECT_EQ(flag_writes(v, boss), 2);
    EXPECT_EQ(v.segment(boss, 1, 0).st.w, ent_flag::not_self_moving | ent_flag::freed);
    EXPECT_EQ(v.segment(boss, 0, 0).st.w, ent_flag::not_self_moving);
    v.step();
    EXPECT_EQ(flag_writes(v, boss), 2);
}

}  // namespace
}  // namespace kr::test
