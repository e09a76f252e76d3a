// The path search over small grids drawn as text: '#' solid, '~' full liquid,
// 'f' fire, '.' free; one character a grid cell of 4 x 4 pixels, origin (0, 0).
#include "behaviours/path_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/path_grid.h"

namespace kr {
namespace {

PathGrid grid_of(const std::vector<std::string>& rows) {
    PathGrid g;
    g.rebuild(0, 0, int(rows[0].size()) * 4, int(rows.size()) * 4, [&](int x, int y) -> uint8_t {
        switch (rows[size_t(y / 4)][size_t(x / 4)]) {
        case '#': return path_flag::solid;
        case '~': return path_flag::liquid;
        case 'f': return path_flag::fire;
        default: return 0;
        }
    });
    return g;
}

// The centre of a cell, as a path point or a start.
float at(int cell) { return float(cell * 4 + 2); }

// A wall two cells high that a walker cannot climb, with room on top.
const std::vector<std::string> kWall = {"........................", "........................",
                                        "........................", "........................",
                                        "........................", "......##################",
                                        "......##################", "########################"};

PathRequest to_cell(int c, int r) {
    PathRequest q;
    q.goal_mode = 3;
    q.goal_x = float(c * 4);
    q.goal_y = float(r * 4);
    return q;
}

std::vector<std::pair<int, int>> cells_of(const std::vector<PathPoint>& path) {
    std::vector<std::pair<int, int>> out;
    for (const PathPoint& p : path) out.emplace_back(p.x / 4, p.y / 4);
    return out;
}

TEST(PathSearch, AStartInRockTakesLeftRightThenUpAtEachDistance) {
    PathRequest q = to_cell(4, 2);
    q.can_fly = 1;
    // One to the right and one up are free; only the right one leads on.
    const PathGrid right = grid_of({"#######", "##.####", "##...##", "#######"});
    PathGrid g = right;
    g.cell_flags[size_t(g.index(2, 2))] = path_flag::solid;
    PathSearchResult r = search_path(g, at(2), at(2), q);
    EXPECT_EQ(r.outcome, PathSearchOutcome::complete);
    EXPECT_EQ(cells_of(r.path), (std::vector<std::pair<int, int>>{{4, 2}}));

    // Two to the right and one up: up comes first.
    const PathGrid up = grid_of({"##..###", "##.####", "####.##", "#######"});
    PathRequest q_up = to_cell(3, 0);
    q_up.can_fly = 1;
    r = search_path(up, at(2), at(2), q_up);
    ASSERT_EQ(r.outcome, PathSearchOutcome::complete);
    EXPECT_EQ(cells_of(r.path).front(), (std::pair<int, int>{2, 0}));

    // No free cell within three: nothing.
    const PathGrid shut = grid_of({"#########", "#########", "#########"});
    EXPECT_EQ(search_path(shut, at(4), at(1), q).outcome, PathSearchOutcome::none);
    EXPECT_EQ(search_path(shut, -3.f, at(1), q).outcome, PathSearchOutcome::none);
}

TEST(PathSearch, AWalkerInMidAirStartsJustAboveTheGround) {
    const PathGrid g = grid_of({".....", ".....", ".....", ".....", "#####"});
    const PathSearchResult r = search_path(g, at(2), at(1), to_cell(0, 3));
    EXPECT_EQ(cells_of(r.path), (std::vector<std::pair<int, int>>{{1, 3}, {0, 3}}));
}

TEST(PathSearch, BlockedMovesAreNeverTaken) {
    PathGrid g = grid_of({"#######", "#.....#", "#######"});
    PathRequest q = to_cell(5, 1);
    q.can_fly = 1;
    ASSERT_EQ(search_path(g, at(1), at(1), q).outcome, PathSearchOutcome::complete);

    const std::vector<std::pair<uint64_t, uint8_t>> blocked = {{path_cell_key(g, 3, 1), path_block::right}};
    q.blocked_moves = &blocked;
    EXPECT_EQ(search_path(g, at(1), at(1), q).outcome, PathSearchOutcome::none);

    q.blocked_moves = nullptr;
    g.timed_marks[size_t(g.index(2, 1))] = path_block::right;
    EXPECT_EQ(search_path(g, at(1), at(1), q).outcome, PathSearchOutcome::none);
}

TEST(PathSearch, TheCellKeyIsTheWorldCellColumnAboveTheRow) {
    PathGrid g;
    g.rebuild(-8, -4, 16, 16, [](int, int) { return uint8_t(0); });
    EXPECT_EQ(path_cell_key(g, 1, 0), (uint64_t(int64_t(-1)) << 32) ^ uint64_t(uint32_t(-1)));
    EXPECT_EQ(path_cell_key(g, 3, 2), (uint64_t(1) << 32) ^ 1u);
}

TEST(PathSearch, MoveCostsChooseTheRoute) {
    // A flyer crosses a pit's mouth rather than going down and up its floor.
    const PathGrid g = grid_of({"........", "........", "##....##", "##....##", "##....##", "########"});
    PathRequest q = to_cell(6, 1);
    q.can_fly = 1;
    q.cost_of_flying = 20;  // across: 10 + 4 x 30 = 130; down and up the pit: more moves, as dear
    std::vector<std::pair<int, int>> path = cells_of(search_path(g, at(1), at(1), q).path);
    EXPECT_EQ(path, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));

    // Swimming: along a pool's surface (10010 a move) rather than below it (13010).
    const PathGrid pool = grid_of({"..........", "..........", "##~~~~~~##", "##~~~~~~##", "##~~~~~~##",
                                   "##########"});
    PathRequest s = to_cell(7, 2);
    s.can_walk = 0;
    s.can_swim_on_surface = 1;
    s.can_dive = 1;
    path = cells_of(search_path(pool, at(2), at(2), s).path);
    EXPECT_EQ(path, (std::vector<std::pair<int, int>>{{3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}));
    // A diver alone goes the same way at its own price; a walker finds no way in.
    s.can_swim_on_surface = 0;
    EXPECT_EQ(search_path(pool, at(2), at(2), s).outcome, PathSearchOutcome::complete);
    EXPECT_EQ(search_path(pool, at(1), at(1), to_cell(4, 3)).outcome, PathSearchOutcome::none);
}

TEST(PathSearch, TheNodeLimitGivesAPartialResult) {
    const PathGrid g = grid_of({"#########", "#.......#", "#########"});
    PathRequest q = to_cell(7, 1);
    q.can_fly = 1;
    q.iterations_max = 1;
    int counted = 0;
    q.iteration_counter = &counted;
    PathSearchResult r = search_path(g, at(1), at(1), q);
    EXPECT_EQ(r.outcome, PathSearchOutcome::partial);
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(counted, 1);

    q.iterations_max = 4;  // tracking the goal: the closest node so far
    r = search_path(g, at(1), at(1), q);
    EXPECT_EQ(r.outcome, PathSearchOutcome::partial);
    EXPECT_EQ(cells_of(r.path), (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 1}}));

    q.max_depth = 0;  // nothing expanded beyond the start: the heap runs empty
    EXPECT_EQ(search_path(g, at(1), at(1), q).outcome, PathSearchOutcome::none);
}

TEST(PathSearch, GoalModes) {
    PathGrid g = grid_of({"..........", "..........", "##########"});
    g.set_marker(at(6), at(1), 2, 50);
    struct Case {
        const char* what;
        PathRequest q;
        std::pair<int, int> goal;  // the path's last cell, (-1, -1) for none
    };
    PathRequest hostile;
    hostile.goal_mode = 1;  // herd -1: every marked creature
    hostile.can_fly = 1;
    PathRequest same_herd = hostile;
    same_herd.herd = 2;
    PathRequest by_target = same_herd;
    by_target.target_entity = 50;
    PathRequest flee;
    flee.goal_mode = 2;
    flee.flee_distance = 10;
    PathRequest away;
    away.goal_mode = 6;
    away.goal_x = at(1);
    away.goal_y = at(1);
    away.goal_distance = 12;
    PathRequest in_area = away;
    in_area.goal_mode = 7;
    in_area.area_x = at(1);
    in_area.area_y = at(1);
    in_area.area_radius = 20;
    PathRequest four = to_cell(8, 1);
    four.goal_mode = 4;
    four.goal_y = -100;
    const Case cases[] = {
        {"hostile marker", hostile, {6, 1}},
        {"own herd", same_herd, {-1, -1}},
        {"own herd, the target", by_target, {6, 1}},
        {"flee by Manhattan distance", flee, {4, 1}},
        {"away from the goal point", away, {4, 1}},
        {"away, inside the area", in_area, {-1, -1}},
        {"column goal, within 8 px", four, {7, 1}},
    };
    for (const Case& c : cases) {
        const PathSearchResult r = search_path(g, at(1), at(1), c.q);
        if (c.goal.first < 0) {
            EXPECT_NE(r.outcome, PathSearchOutcome::complete) << c.what;
        } else {
            ASSERT_EQ(r.outcome, PathSearchOutcome::complete) << c.what;
            EXPECT_EQ(cells_of(r.path).back(), c.goal) << c.what;
        }
    }

    PathGrid water = grid_of({"..........", "~~~~~~~~~~", "~~~~~~~~~~", "##########"});
    PathRequest dive;
    dive.goal_mode = 5;
    dive.can_dive = 1;
    const PathSearchResult r = search_path(water, at(1), at(0), dive);
    ASSERT_EQ(r.outcome, PathSearchOutcome::complete);
    EXPECT_EQ(cells_of(r.path).back().second, 2);  // the surface row has air above it

    g.clear_markers();
    g.mark_player_rays(at(1), at(1), 40, 0);
    PathRequest seen;
    seen.goal_mode = 8;
    seen.can_fly = 1;
    const PathSearchResult s = search_path(g, at(1), at(1), seen);
    ASSERT_EQ(s.outcome, PathSearchOutcome::complete);
    EXPECT_GT(std::abs(s.path.back().x - int(at(1))) + std::abs(s.path.back().y - int(at(1))), 16);
}

TEST(PathSearch, AJumpFirstPathStartsAtTheStart) {
    // A wall the walker cannot climb; a jump carries it over onto the ledge.
    const PathGrid g = grid_of(kWall);
    PathRequest q = to_cell(14, 4);
    q.can_jump = 1;
    const PathSearchResult r = search_path(g, at(1), at(6), q);
    ASSERT_EQ(r.outcome, PathSearchOutcome::complete);
    ASSERT_GE(r.path.size(), 2u);
    EXPECT_EQ(cells_of(r.path).front(), (std::pair<int, int>{1, 6}));
    EXPECT_EQ(cells_of(r.path).back(), (std::pair<int, int>{14, 4}));
    EXPECT_EQ(search_path(g, at(1), at(6), to_cell(14, 4)).outcome, PathSearchOutcome::none);
    EXPECT_FALSE(r.path.front().is_jump);
    EXPECT_TRUE(r.path.front().next_is_jump);
    EXPECT_TRUE(r.path[1].is_jump);
    EXPECT_GT(r.path[1].jump_vx, 0);
    EXPECT_LT(r.path[1].jump_vy, 0);
}

TEST(PathSearch, FindPathPrefersWalkingThenFlyingThenJumping) {
    const PathGrid open = grid_of({"........", "........", "........", "########"});
    PathRequest all = to_cell(5, 2);
    all.can_fly = 1;
    all.can_jump = 1;
    // Walking reaches the goal along the ground.
    std::vector<PathPoint> p = find_path(open, at(1), at(2), all);
    for (const PathPoint& pt : p) EXPECT_FALSE(pt.is_jump);
    EXPECT_EQ(cells_of(p).front(), (std::pair<int, int>{2, 2}));

    // A goal in the air: walking cannot reach it, flying can.
    const PathRequest air = [&] {
        PathRequest q = to_cell(5, 0);
        q.can_fly = 1;
        q.can_jump = 1;
        return q;
    }();
    p = find_path(open, at(1), at(2), air);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(cells_of(p).back(), (std::pair<int, int>{5, 0}));
    for (const PathPoint& pt : p) EXPECT_FALSE(pt.is_jump);

    // Only a jump gets over the wall.
    const PathGrid wall = grid_of(kWall);
    PathRequest hop = to_cell(14, 4);
    hop.can_jump = 1;
    p = find_path(wall, at(1), at(6), hop);
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(p.front().next_is_jump);
}

TEST(PathSearch, NextWaypointReplansAndAdvances) {
    // Room enough that the search stops at its node limit, on the cell nearest the target.
    std::vector<std::string> rows(20, std::string(100, '.'));
    rows.back() = std::string(100, '#');
    const PathGrid g = grid_of(rows);
    CreaturePath mover;
    CreaturePath::Waypoint w = mover.next_waypoint(g, at(5), at(10), at(25), at(10), 0, 0, 120);
    ASSERT_FALSE(mover.path.empty());
    EXPECT_EQ(cells_of(mover.path).back(), (std::pair<int, int>{25, 10}));
    EXPECT_EQ(mover.replan_frame, 30);
    EXPECT_FLOAT_EQ(w.x, at(7));  // the first point, 4 px away, is reached already
    EXPECT_EQ(mover.next, 1u);

    // Within 30 frames and a target moved by 16 px: the same path, followed on.
    w = mover.next_waypoint(g, at(7), at(10), at(25) + 16, at(10), 29, 0, 120);
    EXPECT_EQ(mover.replan_frame, 30);
    EXPECT_FLOAT_EQ(w.x, at(9));
    // Moved by 17 px, or 30 frames later: planned again.
    mover.next_waypoint(g, at(7), at(10), at(25) + 17, at(10), 29, 0, 120);
    EXPECT_EQ(mover.replan_frame, 59);
    mover.next_waypoint(g, at(7), at(10), at(25) + 17, at(10), 59, 0, 120);
    EXPECT_EQ(mover.replan_frame, 89);

    const PathGrid none;
    CreaturePath idle;
    w = idle.next_waypoint(none, 0, 0, 40, 50, 0, 0, 120);
    EXPECT_FLOAT_EQ(w.x, 40);
    EXPECT_FLOAT_EQ(w.y, 50);
}

}  // namespace
}  // namespace kr
