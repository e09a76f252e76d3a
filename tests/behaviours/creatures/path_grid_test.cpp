/*
 * Checks the grid that turns world pixels into cells of 4 x 4 for path finding. Pixels plays the
 * world: rebuild asks a probe about the pixels and derives cell flags, liquid counts and
 * clearance, which the tests read through index() or flags_at(). Creature markers, player rays and
 * timed marks are laid over a built grid, so a rebuild has to come first. Markers are wiped by
 * clear_markers, whereas timed marks run out by tick and keep their place in the world across a
 * rebuild.
 */
#include "behaviours/path_grid.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace kr {
namespace {

// A probe over a few marked pixels; every other pixel is free.
struct Pixels {
    std::map<std::pair<int, int>, uint8_t> marks;
    // Fills rows of four from (x, y): i = 5 lands on (x + 1, y + 1). A count of 16 covers exactly
    // one cell if x and y are multiples of 4.
    void fill(int x, int y, int count, uint8_t flags) {
        for (int i = 0; i < count; ++i) marks[{x + i % 4, y + i / 4}] = flags;
    }
    PathPixelProbe probe() const {
        // The probe points back at this object, so the Pixels must outlive it.
        return [this](int x, int y) {
            auto it = marks.find({x, y});
            return it == marks.end() ? uint8_t(0) : it->second;
        };
    }
};

TEST(PathGrid, OriginRoundsUpToFourAndKeepsTheWindowsWidth) {
    PathGrid g;
    std::vector<std::pair<int, int>> seen;
    g.rebuild(-3, 0, 1024, 8, [&](int x, int y) {
        if (y == 0) seen.emplace_back(x, y);
        return uint8_t(0);
    });
    // -3 rounds up to 0, and further down 5 goes to 8. The width stays 1024 / 4 = 256 cells, since
    // the window shifts instead of shrinking.
    EXPECT_EQ(g.origin_x, 0);
    EXPECT_EQ(g.width, 256);
    EXPECT_EQ(g.height, 2);
    EXPECT_EQ(seen.front().first, 0);

    seen.clear();
    g.rebuild(5, 0, 1024, 8, [&](int x, int y) {
        if (y == 0) seen.emplace_back(x, y);
        return uint8_t(0);
    });
    EXPECT_EQ(g.origin_x, 8);
    EXPECT_EQ(g.width, 256);
    // 8 + 1024 - 1 = 1031. The last cell, 255, begins at 8 + 255 x 4 = 1028, so the row's last
    // four probes are its pixels.
    EXPECT_EQ(seen.back().first, 1031);
    EXPECT_EQ(seen[seen.size() - 4].first, 1028);
}

TEST(PathGrid, PixelCountsSetTheFlagsAtTheirThresholds) {
    struct Case {
        const char* what;
        int solid, liquid, danger;
        uint8_t flags, liquid_count;
    };
    // Counts are out of the 16 pixels of a cell. A single solid pixel is enough for the solid flag
    // and keeps the liquid flag off, yet liquid_count still reports the 11.
    const Case cases[] = {
        {"14 solid", 14, 0, 0, path_flag::solid, 0},
        {"15 solid", 15, 0, 0, path_flag::solid | path_flag::mostly_solid, 0},
        {"11 liquid and 1 solid", 1, 11, 0, path_flag::solid, 11},
        {"11 liquid", 0, 11, 0, path_flag::liquid, 11},
        {"10 liquid", 0, 10, 0, 0, 10},
        {"danger on 2", 0, 0, 2, 0, 0},
        {"danger on 3", 0, 0, 3, path_flag::poison, 0},
    };
    for (const Case& c : cases) {
        Pixels p;
        // Solid first, then liquid, then danger pixels, in reading order of the cell.
        int at = 0;
        // The position at runs on between calls, so no pixel gets two kinds. With 1 solid and 11
        // liquid, the solid one is (4, 4) and the liquid runs from (5, 4) to (7, 6). The three
        // counts may not add up to more than 16.
        auto put = [&](int n, uint8_t f) {
            for (int i = 0; i < n; ++i, ++at) p.marks[{4 + at % 4, 4 + at / 4}] = f;
        };
        put(c.solid, path_flag::solid);
        put(c.liquid, path_flag::liquid);
        put(c.danger, path_flag::poison);
        PathGrid g;
        g.rebuild(0, 0, 16, 16, p.probe());
        EXPECT_EQ(g.flags_at(1, 1), c.flags) << c.what;
        EXPECT_EQ(g.liquid_count[size_t(g.index(1, 1))], c.liquid_count) << c.what;
    }
}

TEST(PathGrid, ClearanceCountsRingsToSolidOrTheEdge) {
    Pixels p;
    p.fill(40, 40, 16, path_flag::solid);  // cell (10, 10)
    PathGrid g;
    g.rebuild(0, 0, 80, 80, p.probe());
    EXPECT_EQ(g.clearance[size_t(g.index(0, 5))], 1);    // next to the left edge
    EXPECT_EQ(g.clearance[size_t(g.index(10, 10))], 0);  // solid
    EXPECT_EQ(g.clearance[size_t(g.index(12, 10))], 2);
    EXPECT_EQ(g.clearance[size_t(g.index(10, 13))], 3);
    // The rock is five rings away and the outside six, yet the value is 4: the count stops there.
    EXPECT_EQ(g.clearance[size_t(g.index(5, 5))], 4);
    EXPECT_EQ(g.flags_at(-1, 0), path_flag::solid);
    // 80 pixels make columns 0 to 19, so 20 is already outside. Reading the outside as solid lets
    // callers look at neighbours without a range check.
    EXPECT_EQ(g.flags_at(20, 0), path_flag::solid);
}

TEST(PathGrid, MarkersKeepSmallHerdsAndStayInsideTheGrid) {
    PathGrid g;
    g.rebuild(0, 0, 64, 64, [](int, int) { return uint8_t(0); });
    g.set_marker(9.5f, 9.f, 200, 7);
    // 9.5 / 4 puts the marker in cell 2. Herd 200 is not kept and reads -1, but the entity is
    // stored all the same.
    EXPECT_EQ(g.marker_herd[size_t(g.index(2, 2))], -1);
    EXPECT_EQ(g.marker_entity[size_t(g.index(2, 2))], 7);
    g.set_marker(9.5f, 9.f, 3, 8);
    EXPECT_EQ(g.marker_herd[size_t(g.index(2, 2))], 3);
    EXPECT_EQ(g.marker_entity[size_t(g.index(2, 2))], 8);

    // -0.5 / 4 cut towards zero would give column 0, so a plain cast would wrongly place this
    // marker inside the grid.
    g.set_marker(-0.5f, 9.f, 3, 9);  // left of the grid
    for (int e : g.marker_entity) EXPECT_NE(e, 9);

    g.clear_markers();
    for (int16_t h : g.marker_herd) EXPECT_EQ(h, -1);
    for (int e : g.marker_entity) EXPECT_EQ(e, 0);
}

TEST(PathGrid, SightRaysStopAtSolidAndMarkNothingFromInsideRock) {
    Pixels p;
    for (int y = 28; y < 36; ++y)
        for (int x = 28; x < 36; ++x) p.marks[{x, y}] = path_flag::solid;  // cells (7..8, 7..8)
    PathGrid g;
    g.rebuild(0, 0, 128, 128, p.probe());
    g.mark_player_rays(30.f, 30.f, 40.f, 0.f);
    for (uint8_t m : g.ray_marks) EXPECT_EQ(m, 0);

    g.mark_player_rays(80.f, 30.f, 60.f, 0.f);
    EXPECT_EQ(g.ray_marks[size_t(g.index(20, 7))], 1);  // the ray's own start
    EXPECT_EQ(g.ray_marks[size_t(g.index(31, 7))], 1);  // 0 degrees, up to the grid's edge
    EXPECT_EQ(g.ray_marks[size_t(g.index(9, 7))], 1);   // 180 degrees, up to the rock's right side
    // This cell's pixels, 24 to 27, are at most 56 from x = 80 and so within the length of 60; it
    // is the rock that stops the ray, not the range.
    EXPECT_EQ(g.ray_marks[size_t(g.index(6, 7))], 0);   // behind the rock

    g.clear_markers();
    // A length of zero marks nothing, not even the start cell.
    g.mark_player_rays(80.f, 30.f, 0.f, 0.f);
    for (uint8_t m : g.ray_marks) EXPECT_EQ(m, 0);
}

TEST(PathGrid, TimedMarksSurviveARebuildWhereCellsCoincideAndExpire) {
    PathGrid g;
    const auto free = [](int, int) { return uint8_t(0); };
    g.rebuild(0, 0, 64, 64, free);
    g.timed_marks[size_t(g.index(5, 3))] = path_block::left;
    g.mark_expiry[size_t(g.index(5, 3))] = 100;

    // The origin moves by 8 and 4 pixels, which is two columns and one row, so a mark must shift
    // by (-2, -1) to stay on the same piece of world.
    g.rebuild(8, 4, 64, 64, free);  // the old cell (5, 3) is now (3, 2)
    EXPECT_EQ(g.timed_marks[size_t(g.index(3, 2))], path_block::left);
    EXPECT_EQ(g.mark_expiry[size_t(g.index(3, 2))], 100);

    g.expire_timed_marks(99);
    EXPECT_EQ(g.timed_marks[size_t(g.index(3, 2))], path_block::left);
    // The expiry tick itself already clears the mark; 99 is the last tick on which it holds.
    g.expire_timed_marks(100);
    EXPECT_EQ(g.timed_marks[size_t(g.index(3, 2))], 0);
}

TEST(PathGrid, StandingSpotNeedsTwoFreeCellsAboveAndGroundBelow) {
    Pixels p;
    p.fill(8, 16, 16, path_flag::solid);  // cell (2, 4)
    p.fill(20, 8, 16, path_flag::solid);  // cell (5, 2)
    PathGrid g;
    g.rebuild(0, 0, 32, 32, p.probe());
    // Rows 3, 2 and 1 are free and row 4 is solid. The spot's own cell must be free as well, so a
    // column needs three free cells over its ground.
    EXPECT_TRUE(g.standing_spot(2, 3));
    EXPECT_FALSE(g.standing_spot(2, 2));  // the cell below is free
    EXPECT_FALSE(g.standing_spot(5, 1));  // two above lies outside, which is solid
    EXPECT_TRUE(g.standing_spot(5, 7));   // the bottom row stands on the edge
}

}  // namespace
}  // namespace kr
