// The line probe over a cell read-back of our own, and the world-side
// requests that go to hooks the engine core leaves empty.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "entities/surface_cells.h"
#include "game_world_host.h"
#include "reference_walks.h"

namespace kr {
namespace {

using test::Results;

// Googletest builds a fresh fixture object for each test, so flags such as read_back and the hooks
// set in one test do not reach the next through these members.
struct LuaGameApiProbes : ::testing::Test, test::GameWorldHost {};

// The probe is 10 cells long and is sampled at x 0.5, 1.5 and so on up to 10.5, all in row 0. With
// rock in cell 5 the first sample inside it is 5.5, which is the point expected. A case without a
// hit gives the end point of the ray.
TEST_F(LuaGameApiProbes, LineProbeStopsAtSurfacesAndLiquids) {
    struct Case {
        const char* what;
        int x;
        uint32_t material;
        Results expected;  // of the probe (0.5, 0.5) -> (10.5, 0.5): samples one cell apart, both ends
    } cases[] = {
        {"empty", 3, test::kAir, {"false", "10.5", "0.5"}},
        {"rock at the end", 10, test::kRock, {"true", "10.5", "0.5"}},
        {"rock half-way", 5, test::kRock, {"true", "5.5", "0.5"}},
        {"rock at the start", 0, test::kRock, {"true", "0.5", "0.5"}},
        {"water", 4, test::kWater, {"true", "4.5", "0.5"}},
        {"sand", 4, test::kSand, {"true", "4.5", "0.5"}},
        {"unknown kind", 4, test::kUnknown, {"true", "4.5", "0.5"}},
        {"gas", 4, test::kSmoke, {"false", "10.5", "0.5"}},
        {"fire", 4, test::kFire, {"false", "10.5", "0.5"}},
    };
    for (const Case& c : cases) {
        // Cell 10 is part of the table because the end point is sampled too: a walk that stopped
        // one sample short would miss rock there.
        fill(c.x, 0, c.x, 0, c.material);
        EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(0.5, 0.5, 10.5, 0.5)"), c.expected) << c.what;
        // Back to air before the next case. Rock left at x 0 would stop the later rays at 0.5,
        // ahead of the cell they are about.
        fill(c.x, 0, c.x, 0, test::kAir);
    }
    // Row 7 keeps this rock apart from the cases above. The last ray below has four steps of 1
    // from 0.2: 0.2 and 1.2 lie in the empty cells 0 and 1, and 2.2 is the first sample in cell 2.
    fill(2, 7, 2, 7, test::kRock);
    // Length 0: the start sampled twice, the end point given back.
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(3.5, 7.5, 3.5, 7.5)"), (Results{"false", "3.5", "7.5"}));
    // The same zero-length ray inside the rock hits at its start, so a length of 0 must not skip
    // the sampling.
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(2.5, 7.5, 2.5, 7.5)"), (Results{"true", "2.5", "7.5"}));
    // A hit lies inside the blocking cell, up to one step past its edge.
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(0.2, 7.5, 4.2, 7.5)"), (Results{"true", "2.2", "7.5"}));
}

TEST_F(LuaGameApiProbes, CellsBeyondTheReadBackNeverBlock) {
    // The rock is filled while the read-back is off, so the first ray crosses its place without a
    // hit. It stays in place and stops the vertical ray further down.
    read_back = false;
    fill(5, 0, 5, 0, test::kRock);
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(0.5, 0.5, 10.5, 0.5)"), (Results{"false", "10.5", "0.5"}));
    read_back = true;
    // A ray that runs beside the read-back, and one that leaves it and comes back.
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(-300, 0.5, -201, 0.5)"), (Results{"false", "-201", "0.5"}));
    // The ray has 200 steps of 1 and starts above the read-back; sample 151 is at y -150.5 + 151 =
    // 0.5, inside the rock at (5, 0).
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(5.5, -150.5, 5.5, 49.5)"), (Results{"true", "5.5", "0.5"}));
    // Non-finite coordinates give no hit at the end point as read.
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(0/0, 0.5, 10.5, 0.5)"), (Results{"false", "10.5", "0.5"}));
    // Here the start is finite and the end is not; the end still comes back as given, printed as
    // "inf".
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(0.5, 0.5, 1/0, 0.5)"), (Results{"false", "inf", "0.5"}));
    // Both ends are finite, but their distance of 2e308 is past the largest double, so the length
    // overflows to infinity and must be treated like a non-finite coordinate.
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(-1e308, 0.5, 1e308, 0.5)"), (Results{"false", "1e+308", "0.5"}));
}

// A ray of 2 * 10^9 cells: only its samples inside the read-back are looked at, so it answers at once.
TEST_F(LuaGameApiProbes, AGiantRayVisitsOnlyTheReadBack) {
    EXPECT_EQ(call("RaytraceSurfacesAndLiquiform(-1e9, 0.5, 1e9, 0.5)"), (Results{"false", "1000000000", "0.5"}));
    fill(5, 0, 5, 0, test::kRock);
    // The rock lies about 10^9 samples from the start, so this answer too depends on skipping the
    // part of the ray before the read-back.
    const std::vector<double> hit = numbers("RaytraceSurfacesAndLiquiform(-1e9, 0.5, 1e9, 0.5)");
    ASSERT_EQ(hit.size(), 3u);
    EXPECT_EQ(hit[0], 1);
    // The check accepts a stop anywhere in cell 5, from 5.0 up to but not including 6.0, and so
    // does not fix which sample of the long ray was taken.
    EXPECT_GE(hit[1], 5.0);
    EXPECT_LT(hit[1], 6.0);
}

// Rays and surface probes from random points around the read-back's edges agree with the walk over every
// sample.
TEST_F(LuaGameApiProbes, ClippedWalksMatchTheFullWalk) {
    // A fixed seed repeats the same cells and rays on each run with one standard library; the
    // distributions may draw other values with another library.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> material(0, 9);
    // Random cells along the four edges of the read-back.
    for (int i = 0; i < 6000; ++i) {
        // b runs from 3 cells outside an edge to 40 cells inside it, and a starts 40 cells before
        // the corner, so cells on both sides of the border are filled.
        std::uniform_int_distribution<int> along(0, 1100), across(-3, 40);
        const int a = along(rng) - 40, b = across(rng);
        const int side = i % 4;
        // Sides 0 and 1 are the low and high y edges, sides 2 and 3 the low and high x edges. On
        // the high edges b counts backwards from the last cell, so b = 0 is the last column or row
        // itself.
        const int x = side < 2 ? origin_x + a : (side == 2 ? origin_x + b : origin_x + kReadbackW - 1 - b);
        // The remainder folds a into the shorter y range: 1060 becomes 460, while -40 stays -40
        // because C++ keeps the sign.
        const int y = side >= 2 ? origin_y + a % 600 : (side == 0 ? origin_y + b : origin_y + kReadbackH - 1 - b);
        fill(x, y, x, y, uint32_t(material(rng)));
    }
    std::uniform_real_distribution<double> edge_x(origin_x - 30.0, origin_x + 60.0);
    std::uniform_real_distribution<double> far_x(origin_x + kReadbackW - 60.0, origin_x + kReadbackW + 30.0);
    std::uniform_real_distribution<double> any_y(origin_y - 30.0, origin_y + kReadbackH + 30.0);
    // Rays start at most 30 cells outside in x and reach up to 70 cells in each direction, so some
    // cross the border, some stay outside and some stay within.
    std::uniform_real_distribution<double> offset(-70.0, 70.0);
    // Taken after the last fill, so that the reference walks look at the same cells as the host's
    // probes.
    const CellReadback cells = readback();
    for (int i = 0; i < 400; ++i) {
        const double x0 = i % 2 ? edge_x(rng) : far_x(rng), y0 = any_y(rng);
        const double x1 = x0 + offset(rng), y1 = y0 + offset(rng);
        const test::ReferenceHit want = test::reference_ray(cells, x0, y0, x1, y1);
        // The results are compared as exact doubles. The text therefore has to read back in Lua as
        // the same numbers the reference walk was given.
        const std::string args = test::lua_number_text(x0) + ", " + test::lua_number_text(y0) + ", " +
                                 test::lua_number_text(x1) + ", " + test::lua_number_text(y1);
        EXPECT_EQ(numbers("RaytraceSurfacesAndLiquiform(" + args + ")"),
                  (std::vector<double>{double(want.hit), want.x, want.y}))
            << args;
        // Lengths run from 1 to 40 and counts from 1 to 16. Their pairing repeats after 80 rounds,
        // so the 400 rounds use 80 pairs five times each, at different points.
        const double length = 1 + i % 40;
        const int count = 1 + i % 16;
        const test::ReferenceNormal normal = test::reference_normal(cells, x0, y0, length, count);
        const std::string probe = test::lua_number_text(x0) + ", " + test::lua_number_text(y0) + ", " +
                                  test::lua_number_text(length) + ", " + std::to_string(count);
        EXPECT_EQ(numbers("GetSurfaceNormal(" + probe + ")"),
                  (std::vector<double>{double(normal.found), normal.nx, normal.ny, normal.spread}))
            << probe;
    }
}

TEST_F(LuaGameApiProbes, MaterialKindsAreReadOnce) {
    int asked = 0;
    // Hands out the same briefs as the fixture while counting the calls. The kinds are kept for
    // the whole process, so other content here would leak into later tests.
    host.material_briefs = [&asked] {
        ++asked;
        return test::fixture_briefs();
    };
    fill(5, 0, 5, 0, test::kRock);
    for (int i = 0; i < 3; ++i) call("RaytraceSurfacesAndLiquiform(0.5, 0.5, 10.5, 0.5)");
    EXPECT_LE(asked, 1);  // filled by the first probe of the process, whichever test ran it
    EXPECT_EQ(surface_cell_types(host).size(), test::fixture_briefs().size());
    // The count is 0 or 1 depending on which tests ran before, so what is checked is that one more
    // probe does not raise it.
    const int before = asked;
    call("RaytraceSurfacesAndLiquiform(0.5, 0.5, 10.5, 0.5)");
    EXPECT_EQ(asked, before);
}

TEST_F(LuaGameApiProbes, WorldSideRequestsAndTheirDefaults) {
    test::WorldlessHost bare;
    // No hook is installed yet, so the host with a world has to give the same defaults as the one
    // without.
    for (LuaHost* on : {&host, &bare.host}) {
        EXPECT_EQ(test::lua_results(*on, "LooseChunk(1, 2, 'a.png')"), (Results{"0"}));
        EXPECT_EQ(test::lua_results(*on, "RemovePixelSceneBackgroundSprite('a.png', 1, 2)"), (Results{"false"}));
        EXPECT_EQ(test::lua_results(*on, "LoadBackgroundSprite('a.png', 1, 2)"), (Results{}));
        EXPECT_EQ(test::lua_results(*on, "LoadRagdoll('r.xml', 1, 2)"), (Results{}));
        EXPECT_EQ(test::lua_results(*on, "VerletApplyDirectionalForce(1, 2, 3, 4)"), (Results{}));
        EXPECT_EQ(test::lua_results(*on, "RaytraceSurfacesAndLiquiform(0, 0, 3, 4)"), (Results{"false", "3", "4"}));
    }
    std::vector<std::string> heard;
    auto text = [](double v) { return test::lua_number_text(v); };
    EntityHostHooks& h = rt->hooks;
    // The hooks hold heard and text by reference, so they may be called only while this test body
    // runs. The 7 returned here is what Lua must get back from LooseChunk.
    h.loose_chunk = [&](double x, double y, const std::string& image, int limit) {
        heard.push_back("chunk " + text(x) + " " + text(y) + " " + image + " " + std::to_string(limit));
        return 7;
    };
    h.load_background_sprite = [&](const std::string& f, double x, double y, double z, bool flag) {
        heard.push_back("background " + f + " " + text(x) + " " + text(y) + " " + text(z) + " " + std::to_string(flag));
    };
    h.load_ragdoll = [&](const std::string& f, double x, double y, double a, double b) {
        heard.push_back("ragdoll " + f + " " + text(x) + " " + text(y) + " " + text(a) + " " + text(b));
    };
    h.verlet_directional_force = [&](double x, double y, double a, double b) {
        heard.push_back("verlet " + text(x) + " " + text(y) + " " + text(a) + " " + text(b));
    };
    h.set_player_spawn_location = [&](double x, double y) { heard.push_back("spawn " + text(x) + " " + text(y)); };
    // Without a fourth argument the limit arrives as 2147483647, the largest int.
    EXPECT_EQ(call("LooseChunk(1, 2, 'a.png')"), (Results{"7"}));
    // The left-out z arrives as 40 and the flag as 0; the next call passes both.
    call("LoadBackgroundSprite('b.png', 3, 4)");
    call("LoadBackgroundSprite('b.png', 3, 4, 9, 1)");
    // The fourth and fifth arguments are not passed on: the hook gets the sixth and seventh, 6 and
    // 7.
    call("LoadRagdoll('r.xml', 1, 2, 'skipped', 'skipped', 6, 7)");
    // The position is cut towards zero, 1.9 to 1 and -2.9 to -2, while the force keeps its
    // fraction.
    call("VerletApplyDirectionalForce(1.9, -2.9, 3.5, 4)");
    call("SetPlayerSpawnLocation(10.5, -3.5)");
    EXPECT_EQ(heard, (std::vector<std::string>{"chunk 1 2 a.png 2147483647", "background b.png 3 4 40 0",
                                               "background b.png 3 4 9 1", "ragdoll r.xml 1 2 6 7", "verlet 1 -2 3.5 4",
                                               "spawn 10.5 -3.5"}));
}

}  // namespace
}  // namespace kr
