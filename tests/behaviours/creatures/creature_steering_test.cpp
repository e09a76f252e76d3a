// The creature AI's paths and steering: the step's search budget, stuck marks,
// jump preparation and take-off, goals by state, the leash, the jump
// trajectories and the blocked-move key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_paths.h"
#include "behaviours/creature_turn.h"
#include "behaviours/jump_trajectories.h"
#include "creature_ai_fixture.h"
#include "data/material_gpu.h"

namespace kr {
namespace {

// The value serves both as the content of a cell and as the index of the rock's material record.
constexpr int kRock = 1;
constexpr float kFloorY = 400;  // top row of the rock floor

// The fixture's window with a rock floor from row 400 down, and rock
// wherever a test fills it.
struct SteeringWorld : test::AiFixture {
    SteeringWorld() {
        material_records.assign(2 * kMaterialRecordWords, 0);
        material_records[kRock * kMaterialRecordWords + 1] = kMatKindStatic;
        fill(0, int(kFloorY), kAiWindowWidth, kAiWindowHeight - int(kFloorY));
    }
    // The rectangle is not clipped, so the caller must keep it inside the window: the cells are
    // indexed directly.
    void fill(int x, int y, int w, int h) {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) cells[size_t(yy) * kAiWindowWidth + size_t(xx)] = kRock;
    }
    // A walker standing on the floor.
    int walker(float x, test::Fields ai = {}) {
        const int id = creature(x, kFloorY - 3, std::move(ai));
        // The tests run no physics that would set the flag, so it is set by hand; without it a due
        // jump is dropped.
        rec(id).st.w |= ent_flag::grounded;
        return id;
    }
    int flyer(float x, float y, test::Fields ai = {}) {
        const int id = creature(x, y, std::move(ai), EntityKind::flyer);
        rec(id).st.w |= ent_flag::can_fly;
        return id;
    }
    void path_finding(int entity, test::Fields pf) { f.world.create_component(entity, "PathFindingComponent", pf); }
    // One step with the context changed first.
    template <class Change>
    void step_with(Change change) {
        // This does the work of a step by hand, so it must advance the tick itself to stay in line
        // with step().
        CreatureAiContext c = context();
        change(c);
        run_creature_ai(c);
        ++tick;
    }
    std::string logged_step() {
        testing::internal::CaptureStdout();
        step_with([](CreatureAiContext& c) { c.log = true; });
        return testing::internal::GetCapturedStdout();
    }
};

struct CreatureSteering : ::testing::Test, SteeringWorld {};

// A helper without prey heads for the window centre, which gives each of these creatures a reason
// to search for a path.
const test::Fields kHelper = {{"preferred_job", "JobHelpOtherEntity"}};

TEST_F(CreatureSteering, TheSeventhSearcherWaitsAndTwentyThousandNodesStopTheSearches) {
    std::vector<int> helpers;
    for (int i = 0; i < 7; ++i) helpers.push_back(flyer(100 + 40 * float(i), 200, kHelper));
    step();
    // The first step gave each creature its state; now all seven are made due on one tick with no
    // path left, so they compete for the same budget.
    for (int id : helpers) {
        state(id).next_search = tick;
        state(id).clear_path();
    }
    const int now = tick;
    step();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(state(helpers[size_t(i)]).next_search > now, i < 6) << "helper " << i << " searched";
    EXPECT_EQ(creatures.search_budget.searches, 6);

    // A search that spends more than the step's nodes leaves the others for a later tick.
    SteeringWorld b;
    // The block covers x 490 to 533 and y 266 to 309, around the centre at (512, 288). With its
    // goal out of reach, a search goes on until a limit stops it.
    b.fill(490, 266, 44, 44);  // the window centre sealed in rock: never reached
    const int greedy = b.flyer(300, 200, kHelper);
    // The limit of 25000 lies above the step's 20000 nodes, so this one search can use up the
    // budget by itself. The depth limit is raised too, so that it does not end the search sooner.
    b.path_finding(greedy, {{"iterations_max_with_goal", "25000"}});
    b.f.world.find_component(b.f.world.get_components(greedy, "AnimalAIComponent", "", true).front())
        ->fields["pathfinding_max_depth_has_target"] = "100000";
    const int next = b.flyer(700, 200, kHelper);
    b.step();
    for (int id : {greedy, next}) {
        b.state(id).next_search = b.tick;
        b.state(id).clear_path();
    }
    const int at = b.tick;
    b.step();
    // A search that found nothing still counts as done: the creature gets a later search tick.
    EXPECT_GT(b.state(greedy).next_search, at);
    EXPECT_GE(b.creatures.search_budget.nodes, AiSearchBudget::kNodes);
    // The second creature stays due on the same tick, so its search is put off and not lost.
    EXPECT_EQ(b.state(next).next_search, at) << "no search past the node budget";
    EXPECT_TRUE(b.state(next).path.empty());
}

TEST_F(CreatureSteering, AStuckCreatureMarksItsCellAndSearchesAtOnce) {
    const int id = walker(500.5f, kHelper);
    step();
    CreatureAiState& s = state(id);
    s.path = {PathPoint{.x = 302, .y = 398}};
    s.path_index = 0;
    // The regular search is put far off, so a search on this tick can only come from being stuck.
    s.next_search = tick + 1000;
    s.stuck_ticks = 60;
    const int now = tick;
    step();
    ASSERT_EQ(s.avoid_marks.size(), 1u);
    // Path cells are 4 pixels wide: 500.5 / 4 gives column 125, and the lowest body pixel, 399,
    // gives row 99, just above the floor.
    const int column = int(std::floor(500.5f / 4)), row = int(std::floor((kFloorY - 3 + 3 - 1) / 4));
    EXPECT_EQ(s.avoid_marks[0].first, path_cell_key(grid, column, row));
    EXPECT_EQ(s.avoid_marks[0].second, path_block::left) << "the point lies left";
    EXPECT_EQ(s.avoid_expiry[0], now + kAvoidMarkTicks);
    EXPECT_GT(s.next_search, now) << "searched again on the same tick";
    EXPECT_EQ(s.stuck_ticks, 0);

    // Stuck again on the same cell: the mark gains the direction and a new expiry.
    s.path = {PathPoint{.x = 502, .y = 300}};
    s.path_index = 0;
    s.next_search = tick + 1000;
    s.stuck_ticks = 60;
    step();
    ASSERT_EQ(s.avoid_marks.size(), 1u);
    // The new point is 1.5 pixels to the right but almost 100 above, so the larger offset decides
    // and up joins the left already marked.
    EXPECT_EQ(s.avoid_marks[0].second, path_block::left | path_block::up);
    // The second step runs one tick later, and the expiry counts anew from there.
    EXPECT_EQ(s.avoid_expiry[0], now + 1 + kAvoidMarkTicks);
}

TEST_F(CreatureSteering, TwoPreparesWithinTwentyTicksActOnce) {
    const int id = walker(500.5f);
    step();
    CreatureAiContext c = context();
    CreatureTurn t{.slot = slot_of(id),
                   .entity = id,
                   .e = rec(id),
                   .s = state(id),
                   .ai = f.world.find_component(f.world.get_components(id, "AnimalAIComponent", "", true).front())->fields,
                   .pf = nullptr,
                   .flying = false,
                   .grounded = true,
                   .feet_y = rec(id).a.y + 2,
                   .steer = {},
                   .request = {},
                   .wants_path = false,
                   .npc_handled = false,
                   .aim_y = 0};
    // The tick is set on the context directly, so the spacing of the calls is exact and no step
    // runs between them.
    c.tick = 100;
    EXPECT_TRUE(prepare_jump(c, t, 90, -150, false));
    c.tick = 120;
    // Exactly 20 ticks after the first preparation is still too soon; 121 is the first tick that
    // is accepted.
    EXPECT_FALSE(prepare_jump(c, t, 10, -10, false));
    // A refused call changes nothing: the first velocity stays, and so does the take-off at 100 +
    // 20 = 120.
    EXPECT_EQ(t.s.jump_vx, 90.0f);
    EXPECT_EQ(t.s.jump_at, 120);
    // The component's field receives the jump velocity, not a position, written with six decimals.
    EXPECT_EQ(field(id, "mNextJumpTarget.x"), "90.000000");
    EXPECT_EQ(field(id, "mLastFrameJumped"), "100");
    c.tick = 121;
    EXPECT_TRUE(prepare_jump(c, t, 10, -10, false));
}

TEST_F(CreatureSteering, ADueJumpTakesOffFromTheGroundOnlyAndKeepsAStoredDashVelocityForANearTarget) {
    const int id = walker(500.5f);
    step();
    CreatureAiState& s = state(id);
    s.jump_vx = 90;
    s.jump_vy = -150;
    s.jump_at = tick;
    rec(id).st.w &= ~ent_flag::grounded;
    const int in_air = tick;
    EXPECT_NE(logged_step().find("frame " + std::to_string(in_air) + ": ai " + std::to_string(id) +
                                 ": the jump preparation ended in the air (no jump)\n"),
              std::string::npos);
    // A jump that falls due in the air is cancelled and not kept for the landing.
    EXPECT_EQ(s.jump_at, -1);
    EXPECT_EQ(rec(id).a.z, 0.0f);

    // A dash whose target lies on the creature keeps the stored velocity.
    rec(id).st.w |= ent_flag::grounded;
    s.jump_is_dash = true;
    s.dash_target_x = rec(id).a.x;
    s.dash_target_y = rec(id).a.y;
    s.jump_at = tick;
    s.jump_time = 12;
    const int now = tick;
    const std::string lines = logged_step();
    EXPECT_NE(lines.find("ai " + std::to_string(id) + " jumps (90, -150) (dash)"), std::string::npos) << lines;
    // The stored velocity is per second and the body's is per tick, at 60 ticks a second: 90 / 60
    // = 1.5 and -150 / 60 = -2.5.
    EXPECT_FLOAT_EQ(rec(id).a.z, 1.5f);
    EXPECT_FLOAT_EQ(rec(id).a.w, -2.5f);
    EXPECT_EQ(s.jump_tick, now);
    EXPECT_EQ(s.dash_until, now + 60);
    // The flight time of 12 ticks plus one gives the 13.
    EXPECT_EQ(s.dash_fly_until, now + 13);
    const auto writes = f.ent_writes();
    // Byte 8 of the record is a.z, and 8 bytes cover a.z and a.w, so only the velocity is uploaded
    // and not the position before it.
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<uint64_t, size_t>{test::ent_byte(slot_of(id), 8), 8}),
              writes.end())
        << "the take-off velocity uploaded";

    // A dash at a target away from it flies the dash's own arc there.
    s.dash_target_x = rec(id).a.x + 60;
    s.jump_at = tick;
    s.jump_prep_tick = -1000;
    logged_step();
    EXPECT_GT(s.jump_vx, 0.0f);
    // With the target 60 pixels to the right, the take-off works out its own velocity and replaces
    // the stored 90.
    EXPECT_NE(s.jump_vx, 90.0f);
}

TEST_F(CreatureSteering, AHelperWithoutPreyGoesToTheWindowCentre) {
    const int id = flyer(430, 230, kHelper);
    step();
    // The search is made due and the old path dropped, so the path read below comes from the next
    // step.
    state(id).next_search = tick;
    state(id).clear_path();
    step();
    const CreatureAiState& s = state(id);
    ASSERT_FALSE(s.path.empty());
    // The margin of 4 is the width of one path cell, since a path ends on a cell and not on the
    // exact pixel.
    EXPECT_NEAR(float(s.path.back().x), 512.0f, 4.0f);
    EXPECT_NEAR(float(s.path.back().y), 288.0f, 4.0f);
    EXPECT_EQ(rec(id).ex15.z, float(ai_steer_mode::towards));
    EXPECT_EQ(field(id, "mHasFoundPrey"), "1");
}

TEST_F(CreatureSteering, TheLeashTurnsAHunterBackAtThreeQuartersAndOthersNearItsEnd) {
    struct Case {
        const char* job;
        float away;
        bool fired_wand;
        bool returns;
    } cases[] = {
        {"x", 74, false, false},  {"x", 76, false, true},  {"x", 76, true, false}, {"x", 96, true, true},
        {"JobHelpOtherEntity", 94, false, false},          {"JobHelpOtherEntity", 96, false, true},
    };
    // With a leash of 100 a hunter turns back past 75, so 74 stays and 76 returns. After a recent
    // shot it stays at 76 and returns at 96, as the helper does between 94 and 96.
    for (const Case& k : cases) {
        SteeringWorld a;
        const int id = a.walker(100.5f, {{"preferred_job", k.job}, {"max_distance_to_move_from_home", "100"}});
        a.step();
        CreatureAiState& s = a.state(id);
        s.state = s.home_state;  // a first tick without prey sent the hunter wandering
        s.state_end = 0;
        s.found_prey = true;  // now it keeps hunting without prey
        // An item used 30 ticks ago still counts as recent and gives the hunter the longer limit.
        if (k.fired_wand) s.last_item_use = a.tick - 30;
        a.rec(id).a.x += k.away;
        a.step();
        EXPECT_EQ(s.state == ai_state::returning_home, k.returns) << k.job << " " << k.away;
        // The checks below follow the way home, so they apply only to the cases that turned back.
        if (!k.returns) continue;
        EXPECT_EQ(s.state_end, a.tick - 1 + kLeashReturnTicks);
        a.rec(id).a.x = s.home_x + 7;
        a.step();
        // Arriving sets the end of the state to the current tick instead of waiting out
        // kLeashReturnTicks.
        EXPECT_EQ(s.state_end, a.tick - 1) << "home within 8 pixels";
    }
}

TEST_F(CreatureSteering, TriplesSeparatedBySemicolonsWithUnreadNumbersAtTheirDefaults) {
    // The second group gives only its first number: y falls back to 0 and the lob to 1.
    const std::vector<PathRequest::Jump> j = parse_jump_trajectories("1,2,3;4");
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].x, 1.0f);
    EXPECT_EQ(j[0].y, 2.0f);
    EXPECT_EQ(j[0].lob, 3.0f);
    EXPECT_EQ(j[1].x, 4.0f);
    EXPECT_EQ(j[1].y, 0.0f);
    EXPECT_EQ(j[1].lob, 1.0f);
    EXPECT_TRUE(parse_jump_trajectories("").empty());
    // Equal addresses show that the second call returns the stored list for this text and does not
    // parse it again.
    EXPECT_EQ(&jump_trajectories_of("1,2,3;4"), &jump_trajectories_of("1,2,3;4")) << "parsed once";
}

TEST_F(CreatureSteering, ANegativeRowKeepsItsColumn) {
    PathGrid g;
    g.origin_x = 4000;
    g.origin_y = -800;
    const uint64_t key = path_cell_key(g, 3, 7);
    // The upper 32 bits hold the world column: the origin 4000 / 4 = 1000, plus 3.
    EXPECT_EQ(key >> 32, uint64_t(1000 + 3));
    // The row is -800 / 4 + 7 = -193. It must be cut to 32 bits before it joins the key, or its
    // sign bits would spill into the column.
    EXPECT_EQ(uint32_t(key), uint32_t(-200 + 7));
    EXPECT_NE(path_cell_key(g, 4, 7), key);
}

}  // namespace
}  // namespace kr
