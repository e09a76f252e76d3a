// Creature attacks on a prey beside them: the melee strike and its reach at
// the hit, ranged volleys and their counts, the aim that turns, the laser
// sight, an AIAttackComponent's rest, the dash's one hit, the kernels' own
// attacks switched off and the attack counter.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_turn.h"
#include "behaviours/creature_volley.h"
#include "creature_ai_fixture.h"
#include "data/material_gpu.h"
#include "entities/attacker_code.h"

namespace kr {
namespace {

using test::AiFixture;
using test::Fields;

// A hunter at (100, 100) without a genome (its scans keep the prey it is given) and its prey.
struct Fight : AiFixture {
    int hunter = 0, prey = 0;
    // The constructor spends the first step, so a test's own first step runs on tick 1, the number
    // its expected ticks are built on.
    explicit Fight(Fields ai, float prey_x = 110, float prey_y = 100, EntityKind kind = EntityKind::walker) {
        // emplace leaves a preferred_job that the test passed itself as it is and adds one only
        // where none was given.
        ai.emplace("preferred_job", "x");
        hunter = AiFixture::hunter(100, 100, ai, kind);
        // The prey neither senses nor strikes, so the damage and attack counts the tests read come
        // from the hunter alone.
        prey = creature(prey_x, prey_y, {{"sense_creatures", "0"}, {"attack_melee_enabled", "0"}});
        rec(prey).ex8.y = 5;
        // The step has to come before the slot is planted, so that the hunter's state has been
        // through one turn when prey_slot is written.
        step();
        state(hunter).prey_slot = slot_of(prey);
    }
    // Steps until the hunter's shots reach the count; false when the ticks ran out.
    bool until_shots(size_t count, int ticks) {
        // The count is checked before each step, so shots already queued cost no further tick, and
        // the call returns right after the step that reached the count.
        for (int i = 0; i < ticks && shots.size() < count; ++i) step();
        return shots.size() >= count;
    }
};

// The strike begins on tick 1 and lands on tick 13. Moving the prey between the two shows that
// reach is measured again at the hit and not just at the start.
TEST(CreatureAttacks, AMeleeStrikeLandsOnlyOnAPreyStillInReach) {
    for (const bool stays : {true, false}) {
        Fight f({});
        f.step();  // a fresh state decides: the strike starts
        const CreatureAiState& s = f.state(f.hunter);
        // Two animation frames of 6 ticks after the start on tick 1 give 1 + 12 = 13.
        ASSERT_EQ(s.melee_hit_tick, 1 + 2 * 6) << "the action frame of a 4 x 6 tick attack";
        EXPECT_EQ(f.played.back(), "attack");
        EXPECT_EQ(f.rec(f.hunter).x.z, 1) << "one attack counted";
        EXPECT_EQ(f.rec(f.hunter).ex15.z, 2.0f) << "it stands while it strikes";
        // The prey jumps from 10 to 100 pixels away after the strike has begun, so only a check at
        // the hit can spare it.
        if (!stays) f.rec(f.prey).a.x = 200;
        while (f.tick <= 13) f.step();
        const EntityState& p = f.rec(f.prey);
        if (stays) {
            // The damage lane counts thousandths as an integer: a drawn damage of 0.4 to 0.6
            // arrives as 400 to 600.
            EXPECT_EQ(p.x.x, int32_t(std::lround(s.melee_damage * 1000)));
            EXPECT_GE(s.melee_damage, 0.4f);
            EXPECT_LE(s.melee_damage, 0.6f);
            EXPECT_EQ(p.ex3.z, kDamageTypeMelee);
            // The code is built from the tick of the hit, 13, and not from tick 1 when the strike
            // began.
            EXPECT_EQ(uint32_t(p.ex8.w), attacker_code(13, f.slot_of(f.hunter)));
        } else {
            EXPECT_EQ(p.x.x, 0) << "spared";
        }
        // The pending hit is cleared whether it landed or missed, so one strike cannot land again
        // on a later tick.
        EXPECT_EQ(s.melee_hit_tick, -1);
    }
}

TEST(CreatureAttacks, VolleyCounts) {
    struct Case {
        const char* min;
        const char* max;
        size_t queued;
    };
    // A minimum of 3 above a maximum of 1 still gives 3 shots, and a count of a billion is held at
    // 256.
    for (const Case& k : {Case{"3", "1", 3}, Case{"1000000000", "1000000000", 256}}) {
        Fight f({{"attack_melee_enabled", "0"},
                 {"attack_ranged_enabled", "1"},
                 {"attack_ranged_entity_count_min", k.min},
                 {"attack_ranged_entity_count_max", k.max}},
                130);
        ASSERT_TRUE(f.until_shots(1, 40)) << k.min;
        // until_shots returns right after the step that queued the first shot, so an equal count
        // here means that the whole volley was queued on one tick.
        EXPECT_EQ(f.shots.size(), k.queued) << k.min;
        const PendingShot& s = f.shots.front();
        EXPECT_EQ(s.file, "data/entities/projectiles/spear.xml");
        EXPECT_EQ(s.shooter, f.hunter);
        EXPECT_TRUE(s.send_message);
        // The prey stands only 30 pixels away, so a difference of about 200 cannot be the distance
        // to it: the target fields carry a velocity added to the muzzle position.
        EXPECT_NEAR(s.target_x - s.x, 200, 20) << "a muzzle-to-target vector of the shot's speed";
    }
    EXPECT_EQ(volley_size(-4), 0);
}

// The rotation speed is far too small for a quarter turn within 30 ticks, so it is the state
// duration that releases the shot, not an aim that has arrived.
TEST(CreatureAttacks, ATurningAimFiresAfterTheStateDurationAtTheLatest) {
    Fight f({{"attack_melee_enabled", "0"},
             {"attack_ranged_enabled", "1"},
             {"attack_ranged_aim_rotation_enabled", "1"},
             {"attack_ranged_aim_rotation_speed", "0.001"},
             {"attack_ranged_state_duration_frames", "30"}},
            100, 50);  // straight above: a quarter turn away
    f.step();
    const int start = f.state(f.hunter).ranged_start;
    ASSERT_EQ(start, 1);
    while (f.shots.empty() && f.tick < 100) f.step();
    // step() advances the tick after its work, so tick - 1 is the tick that fired: 1 + 30 = 31.
    EXPECT_EQ(f.tick - 1, start + 30);
    const PendingShot& s = f.shots.front();
    // An aim on the prey straight above would leave almost no horizontal part. Nearly the full 200
    // along x shows that the shot follows the aim, not the prey.
    EXPECT_GT(s.target_x - s.x, 190) << "along the aim it still had";
}

struct Laser : Fight {
    explicit Laser(bool rock)
        : Fight({{"attack_melee_enabled", "0"}, {"attack_ranged_enabled", "1"}, {"attack_ranged_use_laser_sight", "1"}},
                140) {
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="rock" cell_type="solid" wang_color="ff808080" />
            <CellData name="spark_red_bright" cell_type="gas" wang_color="ffff2020" />
        </Materials>)");
        // One record for each of the three materials, in the order of the list above: air 0, rock
        // 1, spark 2. Word 1 of a record holds its kind, and only rock is made static.
        material_records.assign(3 * kMaterialRecordWords, 0);
        material_records[1 * kMaterialRecordWords + 1] = kMatKindStatic;
        // The rock lies on the hunter's row at x 120, halfway between the hunter at 100 and the
        // prey at 140.
        if (rock) cells[100 * kAiWindowWidth + 120] = 1;
    }
};

TEST(CreatureAttacks, TheLaserSightStopsAtTheFirstSolidCellAndNeverPassesThePrey) {
    for (const bool rock : {true, false}) {
        Laser l(rock);
        l.step();  // tick 1: the attack starts
        // Emptying the list drops what tick 1 emitted, so the count and the farthest x below
        // belong to the sight alone.
        l.particles->count = 0;
        l.step();  // tick 2: the sight is drawn
        ASSERT_GT(l.particles->count, 0u);
        float far = 0;
        for (uint32_t i = 0; i < l.particles->count; ++i) far = std::max(far, l.particles->requests[i].x);
        EXPECT_LT(far, rock ? 120.0f : 140.0f);
        EXPECT_EQ(l.particles->count, rock ? 16u : 36u);
        EXPECT_EQ(l.particles->requests[0].material, 2);
    }
}

TEST(CreatureAttacks, AnAttackComponentRests180TicksByDefault) {
    for (const char* rest : std::vector<const char*>{"", nullptr}) {
        Fight f({{"attack_melee_enabled", "0"}}, 130);
        Fields attack = {{"frames_between_global", "10"}};
        // With a null entry the field is left out of the component altogether, and the same rest
        // of 180 ticks is expected.
        if (rest) attack["frames_between"] = rest;
        const int c = f.f.world.create_component(f.hunter, "AIAttackComponent", attack);
        ASSERT_TRUE(f.until_shots(1, 40));
        // The start tick is copied, because the second attack overwrites ranged_start in the
        // state.
        const int chose = f.state(f.hunter).ranged_start;
        // The rest counts from the tick the attack was chosen, not from the tick its shot left.
        EXPECT_EQ(f.f.world.component_text_or(c, "mNextFrameUsable", ""), std::to_string(chose + 180));
        ASSERT_TRUE(f.until_shots(2, 400));
        EXPECT_GE(f.state(f.hunter).ranged_start, chose + 180);
    }
}

// The loop runs for 20 ticks, so a dash that hit again on a further tick of contact would show in
// the exact total of 250 thousandths.
TEST(CreatureAttacks, ADashHitsOnce) {
    Fight f({{"attack_melee_enabled", "0"}, {"attack_dash_enabled", "1"}}, 115, 100, EntityKind::flyer);
    for (int i = 0; i < 20; ++i) f.step();
    EXPECT_EQ(f.rec(f.prey).x.x, 250);
    EXPECT_EQ(f.rec(f.prey).ex8.w, 0) << "a dash stamps no attacker";
    EXPECT_EQ(f.fired.front(), "attack_dash");
    EXPECT_EQ(f.rec(f.hunter).x.z, 1);
}

TEST(CreatureAttacks, AWalkersLeapPreparesADashJump) {
    Fight f({{"attack_melee_enabled", "0"}, {"attack_dash_enabled", "1"}}, 130);
    // The flag is set by hand, since a walker jumps from the ground only.
    f.rec(f.hunter).st.w |= ent_flag::grounded;
    f.step();
    const CreatureAiState& s = f.state(f.hunter);
    ASSERT_EQ(s.jump_prep_tick, 1);
    // The preparation takes 20 ticks: begun on tick 1, the take-off is due on tick 21.
    EXPECT_EQ(s.jump_at, 21);
    EXPECT_TRUE(s.jump_is_dash);
    EXPECT_EQ(s.dash_target_x, 130.0f);
    EXPECT_GT(s.jump_vx, 0.0f);
    EXPECT_LT(s.jump_vy, 0.0f) << "lobbed against gravity";
    // The sum is 141, which is 120 ticks after the take-off due on tick 21.
    EXPECT_EQ(s.dash_ready, 1 + 120 + 20);
    EXPECT_EQ(f.field(f.hunter, "mNextJumpHasVelocity"), "1");
    // The component records the tick of the preparation, 1, although the creature has not left the
    // ground yet.
    EXPECT_EQ(f.field(f.hunter, "mLastFrameJumped"), "1");
    EXPECT_EQ(f.fired, std::vector<std::string>{"attack_dash"});
    // The attack is counted when the leap is prepared, before any take-off or hit.
    EXPECT_EQ(f.rec(f.hunter).x.z, 1);
}

// The turn is filled in by hand, so each helper can be called by itself and its result read
// without the rest of the AI step.
TEST(CreatureAttacks, TheHelpersAimMeasureAndFlee) {
    Fight f({{"attack_melee_enabled", "0"}, {"attack_melee_offset_x", "4"}, {"hide_from_prey_target_distance", "90"}},
            90);
    EntityState& prey = f.rec(f.prey);
    prey.box = {-2, 2, -6, 2};
    CreatureAiContext c = f.context();
    CreatureTurn t{.slot = f.slot_of(f.hunter),
                   .entity = f.hunter,
                   .e = f.rec(f.hunter),
                   .s = f.state(f.hunter),
                   .ai = f.f.world.find_component(
                              f.f.world.get_components(f.hunter, "AnimalAIComponent", "", false).front())
                             ->fields,
                   .pf = nullptr,
                   .flying = false,
                   .grounded = false,
                   .feet_y = 0,
                   .steer = {},
                   .request = {},
                   .wants_path = false,
                   .npc_handled = false,
                   .aim_y = 0};
    t.e.st.y = -1;
    // The offset is mirrored by the facing: the strike starts at 100 - 4 = 96, and the prey at 90
    // is 6 pixels from there.
    EXPECT_FLOAT_EQ(melee_target_distance(c, t), 6) << "from 4 pixels along its facing, left";
    int middle = 0;
    for (int i = 0; i < 1000; ++i) {
        const float y = target_aim_y(f.rng, f.f.slots.ents, t.s.prey_slot, -1);
        // The box reaches from 6 above to 2 below the prey's position, so its middle is 100 - 2 =
        // 98. The other aim, 96, lies halfway from that middle to the top at 94.
        EXPECT_TRUE(y == 98 || y == 96) << y;
        middle += y == 98;
    }
    // In 1000 draws at four in five the spread is about 13, so a margin of 60 leaves room for
    // chance and still tells the ratio from an even split.
    EXPECT_NEAR(middle, 800, 60) << "four in five at the middle";
    // Without a prey slot the fallback passed as the last argument comes back unchanged.
    EXPECT_EQ(target_aim_y(f.rng, f.f.slots.ents, -1, 7), 7);
    plan_flee_from_target(c, t);
    EXPECT_TRUE(t.wants_path);
    EXPECT_EQ(t.request.goal_mode, 6);
    // This 90 is the prey's x, while the goal distance of 90 below comes from
    // hide_from_prey_target_distance; the two are equal by the choice of numbers only.
    EXPECT_EQ(t.request.goal_x, 90.0f);
    EXPECT_EQ(t.request.goal_distance, 90.0f);
    EXPECT_EQ(t.request.max_depth, 50);
    prey.st.w |= ent_flag::freed;
    CreatureTurn u = t;
    // The copy carries the request flag of the first call, so it is cleared to show that the
    // second call does not set it.
    u.wants_path = false;
    plan_flee_from_target(c, u);
    EXPECT_FALSE(u.wants_path) << "nothing to flee from a freed slot";
}

TEST(CreatureAttacks, ASteeredCreatureLeavesTheKernelsNoAttacks) {
    AiFixture a;
    const int id = a.creature(100, 100);
    // Both lanes start out armed, so the values read after the step can only come from the AI
    // switching them off.
    a.rec(id).ex.z = 1;
    a.rec(id).rg.x = 7;
    a.step();
    EXPECT_EQ(a.rec(id).ex.z, 0.0f);
    EXPECT_EQ(a.rec(id).rg.x, -1);
    // The list of writes keeps growing over the steps, so an unchanged size after the second step
    // means that lanes already off are not uploaded again.
    const size_t writes = a.f.ent_writes().size();
    a.step();
    EXPECT_EQ(a.f.ent_writes().size(), writes) << "written once";
}

}  // namespace
}  // namespace kr
