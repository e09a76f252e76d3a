// The window-cell hooks of the entity world and the Lua host's ray test: the
// read-back's edges, the scroll between the view and the read-back, the box
// counts, the materials present, ignition and the ray walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/glue/cell_hooks.h"
#include "core/loop/world_state.h"
#include "entities/entity_host_hooks.h"
#include "entities/runtime_callbacks.h"
#include "gpu/window_cells.h"
#include "window_fixture.h"

namespace kr {
namespace {

constexpr int kRx = 3000, kRy = -200;  // the read-back origin

struct HostCallbacksCells : ::testing::Test, test::WindowFixture {
    WorldState world;
    std::vector<EditRecord> edits;
    EntityHostHooks hooks;
    RuntimeCallbacks callbacks;

    HostCallbacksCells() { attach_cell_hooks(window, world, edits, hooks, callbacks); }
};

TEST_F(HostCallbacksCells, BeforeTheFirstReadBackTheWindowIsEmpty) {
    EXPECT_EQ(hooks.cell_material_at(0, 0), -1);
    EXPECT_FALSE(hooks.window_contains(0, 0, 1, 1));
    EXPECT_TRUE(hooks.materials_in_window().empty());
    EXPECT_EQ(callbacks.count_cells_in_box(0, 0, 100, 100), 0);
    EXPECT_EQ(hooks.sky_visibility_at(0, 0), 0.0);  // no world generation
}

TEST_F(HostCallbacksCells, MaterialAtAndContainsStopAtTheReadBacksEdges) {
    look_at(kRx, kRy);
    put(kRx, kRy, kWater);
    put(kRx + 1023, kRy + 575, kRock);
    struct Case {
        int x, y, material;
    };
    for (const Case& c : std::vector<Case>{{kRx, kRy, kWater},
                                           {kRx + 1023, kRy + 575, kRock},
                                           {kRx + 1024, kRy, -1},
                                           {kRx - 1, kRy, -1},
                                           {kRx, kRy + 576, -1},
                                           {kRx, kRy - 1, -1},
                                           {std::numeric_limits<int>::min(), kRy, -1},
                                           {std::numeric_limits<int>::max(), kRy, -1}})
        EXPECT_EQ(hooks.cell_material_at(c.x, c.y), c.material) << c.x << "," << c.y;

    struct Box {
        int x0, y0, x1, y1;
        bool inside;
    };
    for (const Box& b : std::vector<Box>{{kRx, kRy, kRx + 1023, kRy + 575, true},
                                         {kRx, kRy, kRx + 1024, kRy + 575, false},
                                         {kRx, kRy, kRx + 1023, kRy + 576, false},
                                         {kRx - 1, kRy, kRx + 10, kRy + 10, false},
                                         {kRx, kRy - 1, kRx + 10, kRy + 10, false},
                                         {kRx + 5, kRy + 5, std::numeric_limits<int>::max(), kRy + 6, false}})
        EXPECT_EQ(hooks.window_contains(b.x0, b.y0, b.x1, b.y1), b.inside) << b.x0 << "," << b.x1 << "," << b.y1;
}

TEST_F(HostCallbacksCells, MaterialsInTheWindowComeOnceInTheOrderFirstMet) {
    look_at(kRx, kRy);
    put(kRx + 5, kRy + 1, kRock);
    put(kRx + 9, kRy, kSand);
    put(kRx + 2, kRy + 3, kSand);
    put(kRx + 7, kRy + 2, 999);  // beyond the material count
    EXPECT_EQ(hooks.materials_in_window(), (std::vector<int>{kAir, kSand, kRock}));
}

TEST_F(HostCallbacksCells, CountInBoxTakesSolidAndLiquidCellsInsideTheViewBoundsIncluded) {
    look_at(kRx, kRy);
    put(kRx, kRy, kRock);
    put(kRx + 1, kRy, kWater);
    put(kRx + 2, kRy, kSteam);  // a gas is not counted
    put(kRx + 3, kRy, kSand);
    put(kRx + 1023, kRy + 575, kRock);
    struct Case {
        int x0, y0, x1, y1, count;
    };
    for (const Case& c : std::vector<Case>{{kRx, kRy, kRx + 3, kRy, 3},
                                           {kRx + 3, kRy, kRx, kRy, 0},  // x0 > x1
                                           {kRx - 50, kRy - 50, kRx + 1, kRy, 2},
                                           {kRx + 1000, kRy + 500, kRx + 5000, kRy + 5000, 1},
                                           {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 4}})
        EXPECT_EQ(callbacks.count_cells_in_box(c.x0, c.y0, c.x1, c.y1), c.count) << c.x0 << "," << c.x1;

    // The window is the view's: after a scroll the cells the read-back does not hold yet count as air.
    view.view_x = kRx + 2;
    EXPECT_EQ(callbacks.count_cells_in_box(kRx, kRy, kRx + 3, kRy), 1);
    EXPECT_EQ(callbacks.count_cells_in_box(kRx + 1024, kRy + 575, kRx + 1025, kRy + 575), 0);
}

TEST_F(HostCallbacksCells, IgnitionAppendsOneFireEditUpToTheCap) {
    callbacks.ignite_at(12.5, -3);
    ASSERT_EQ(edits.size(), 1u);
    const EditRecord& r = edits[0];
    EXPECT_EQ(std::vector<float>({r.x, r.y, r.radius, r.mode_a, r.mode, r.material, r.rate, r.mode_b}),
              std::vector<float>({12.5f, -3, 0, 0, 11, 127, 1, 0}));
    edits.resize(kIgniteEditCap - 1);
    callbacks.ignite_at(1, 1);
    callbacks.ignite_at(2, 2);
    EXPECT_EQ(edits.size(), kIgniteEditCap);
    EXPECT_EQ(edits.back().x, 1);
}

// The ray walk of the Raytrace functions.
struct HostCallbacksRaycast : ::testing::Test, test::WindowFixture {
    HostCallbacksRaycast() { look_at(0, 0); }
    RayHit cast(double x0, double y0, double x1, double y1) { return raycast_cells(window.now(), x0, y0, x1, y1); }
};

TEST_F(HostCallbacksRaycast, StopsBeforeTheFirstSolidCell) {
    put(20, 10, kWater);  // liquids let the ray through
    put(30, 10, kRock);
    RayHit hit = cast(10.5, 10.5, 40.5, 10.5);
    EXPECT_TRUE(hit.hit);
    EXPECT_DOUBLE_EQ(hit.x, 29.5);  // half-cell steps: the last free point before the rock
    EXPECT_DOUBLE_EQ(hit.y, 10.5);

    put(30, 10, kSand);
    EXPECT_TRUE(cast(10.5, 10.5, 40.5, 10.5).hit);
    put(30, 10, kSteam);
    hit = cast(10.5, 10.5, 40.5, 10.5);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.x, 40.5);
}

TEST_F(HostCallbacksRaycast, TheSameCellIsOneStepToTheEnd) {
    RayHit hit = cast(5.2, 5.2, 5.7, 5.9);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.x, 5.7);
    EXPECT_EQ(hit.y, 5.9);
    // Inside a rock cell the one step lands in it and the start is the last free point.
    put(5, 5, kRock);
    hit = cast(5.2, 5.2, 5.7, 5.9);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.x, 5.2);
    EXPECT_EQ(hit.y, 5.2);
}

TEST_F(HostCallbacksRaycast, LeavingTheWindowHitsAtTheLastPointInside) {
    RayHit hit = cast(1020.5, 100.5, 1030.5, 100.5);
    EXPECT_TRUE(hit.hit);
    EXPECT_DOUBLE_EQ(hit.x, 1023.5);
    // A ray that starts outside hits at its start.
    hit = cast(-5.5, 3, 10, 3);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.x, -5.5);
}

TEST_F(HostCallbacksRaycast, HugeAndNonFiniteRaysEnd) {
    // A ray of 1e300 cells is walked in half-cell steps to the window's edge, past a rock on its way.
    RayHit hit = cast(500.5, 300.5, 1e300, 300.5);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.x, 1023.5);
    put(700, 300, kRock);
    EXPECT_EQ(cast(500.5, 300.5, 1e300, 300.5).x, 699.5);
    // Coordinates whose difference overflows: the walk goes up and left to the window's edge.
    hit = cast(500.5, 300.5, -1.7e308, -1.7e308);
    EXPECT_TRUE(hit.hit);
    EXPECT_LT(hit.y, 1.0);
    EXPECT_GE(hit.y, 0.0);
    EXPECT_NEAR(hit.x, 200.5, 1.0);

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    hit = cast(nan, 1, 20, 30);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.x, 20);
    EXPECT_EQ(hit.y, 30);
    hit = cast(1, 1, 20, inf);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.y, inf);
}

}  // namespace
}  // namespace kr
