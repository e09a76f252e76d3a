// The terrain colliders as the physics step keeps them: when chunks are
// built, which cells make colliders, rebuilds near bodies and eviction.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "physics/phys_system.h"
#include "physics/rigid_shape.h"
#include "physics/system/phys_world_fixture.h"

namespace {

using kr::phys::ColliderPolygon;
using kr::phys::MaterialPhys;
using kr::phys::PhysSystem;

constexpr uint32_t kRock = kr::test::kRock;
constexpr uint32_t kFineSand = kr::test::kLooseSand;  // never becomes a collider
constexpr uint32_t kSand = 4;
constexpr uint16_t kPowderCategory = 4;

// The physics tests' materials and a sand that settles.
std::vector<MaterialPhys> materials() {
    std::vector<MaterialPhys> m = kr::test::test_materials();
    MaterialPhys sand;
    sand.collides = 1;
    sand.powder = 1;
    m.push_back(sand);
    return m;
}

// A 256 x 256 window over a world described cell by cell.
struct Terrain {
    static constexpr int kW = 256, kH = 256;
    PhysSystem sys;
    std::function<uint32_t(int, int)> cell = [](int, int) { return 0u; };
    std::function<uint32_t(int, int)> age = [](int, int) { return 0u; };
    int x0 = 0, y0 = 0;

    Terrain() {
        sys.switches = {};
        sys.set_materials(materials());
    }
    void step(int ticks = 1) {
        std::vector<uint32_t> cells(size_t(kW) * kH), ages(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                cells[size_t(y) * kW + size_t(x)] = cell(x0 + x, y0 + y);
                ages[size_t(y) * kW + size_t(x)] = age(x0 + x, y0 + y);
            }
        for (int i = 0; i < ticks; ++i) sys.step(cells.data(), x0, y0, kW, kH, ages.data());
    }
    // The chunks rebuilt by one step, from the profile line.
    size_t step_counting_rebuilds() {
        sys.switches.phys_prof = true;
        testing::internal::CaptureStdout();
        step();
        const std::string out = testing::internal::GetCapturedStdout();
        sys.switches.phys_prof = false;
        const size_t at = out.find("rebuilt ");
        EXPECT_NE(at, std::string::npos) << out;
        return at == std::string::npos ? 0 : std::stoul(out.substr(at + 8));
    }
    size_t terrain_pieces(uint16_t category) const {
        size_t n = 0;
        for (const ColliderPolygon& p : sys.list_colliders())
            if (p.body == -1 && p.category == category) ++n;
        return n;
    }
    // A static 8 x 8 body with its top-left corner at (x, y).
    void add_static_body(int slot, double x, double y) {
        const std::vector<uint32_t> argb(64, 0xFF000000u);
        const int shape = sys.add_shape(*kr::make_rigid_shape(argb.data(), 8, 8), -1);
        sys.set_body(slot, shape, 0, 0, x, y);
        sys.set_static(slot, true);
    }
};

uint32_t rested(uint32_t material, uint32_t ticks) { return (material << 16) | ticks; }

TEST(TerrainColliders, ChunksInViewWaitFifteenTicks) {
    Terrain t;
    t.cell = [](int, int y) { return y >= 200 ? kRock : 0u; };
    t.step(15);  // the first step saw the chunks; 14 ticks have passed since
    EXPECT_EQ(t.sys.built_chunk_count(), 0u);
    EXPECT_EQ(t.terrain_pieces(1), 0u);
    t.step();
    EXPECT_EQ(t.sys.built_chunk_count(), 16u);
    EXPECT_TRUE(t.sys.is_chunk_built(3, 3));
    // The rock's top, one piece per chunk column, and its side at the window's
    // left edge, since cells outside the window count as empty.
    EXPECT_EQ(t.terrain_pieces(1), 5u);
    for (const ColliderPolygon& p : t.sys.list_colliders()) EXPECT_EQ(p.mask, 0xFFFF);
}

TEST(TerrainColliders, SandBecomesAColliderAtRestAge20OnceABodyIsNear) {
    Terrain t;
    t.cell = [](int, int y) { return y >= 100 ? kSand : 0u; };
    t.age = [](int, int) { return rested(kSand, 19); };
    t.step(16);
    ASSERT_EQ(t.sys.built_chunk_count(), 16u);
    EXPECT_EQ(t.terrain_pieces(kPowderCategory), 0u);

    // Age 20: the chunks along the surface are pending but no body is near.
    t.age = [](int, int) { return rested(kSand, 20); };
    t.step(3);
    EXPECT_EQ(t.terrain_pieces(kPowderCategory), 0u);

    // A body over chunk (1, 1) gets the sand under it built, nothing else.
    t.add_static_body(0, 90, 80);
    EXPECT_EQ(t.step_counting_rebuilds(), 1u);
    EXPECT_GT(t.terrain_pieces(kPowderCategory), 0u);
    for (const ColliderPolygon& p : t.sys.list_colliders())
        if (p.category == kPowderCategory) {
            EXPECT_EQ(p.mask, 0xFFDF);
        }

    // Sand that rested as another material has not settled yet.
    Terrain other;
    other.cell = [](int, int y) { return y >= 100 ? kSand : 0u; };
    other.age = [](int, int) { return rested(kRock, 40); };
    other.step(16);
    EXPECT_EQ(other.terrain_pieces(kPowderCategory), 0u);
}

TEST(TerrainColliders, PowderThatIsNeverABodyMakesNoCollider) {
    Terrain t;
    t.cell = [](int, int y) { return y >= 100 ? kFineSand : 0u; };
    t.age = [](int, int) { return rested(kFineSand, 255); };
    t.add_static_body(0, 90, 80);
    t.step(20);
    EXPECT_EQ(t.sys.built_chunk_count(), 16u);
    EXPECT_TRUE(t.sys.list_colliders().size() == 1u);  // the body's own piece only
}

TEST(TerrainColliders, OnePixelScrollRebuildsEdgeChunksOnlyNearABody) {
    Terrain t;
    t.cell = [](int, int y) { return y >= 200 ? kRock : 0u; };
    t.add_static_body(0, 40, 150);  // over chunks (0, 2) and (1, 2)
    t.step(16);
    ASSERT_EQ(t.sys.built_chunk_count(), 16u);
    EXPECT_EQ(t.step_counting_rebuilds(), 0u);

    // Columns 0 and 3 get new clipped rectangles; only (0, 2) has a body near.
    t.x0 = 1;
    EXPECT_EQ(t.step_counting_rebuilds(), 1u);
    EXPECT_EQ(t.step_counting_rebuilds(), 0u);
    // The other edge chunks wait until a body comes: one over (3, 2) gets it rebuilt.
    t.add_static_body(1, 220, 150);
    EXPECT_EQ(t.step_counting_rebuilds(), 1u);
    EXPECT_EQ(t.terrain_pieces(1), 5u);  // the rock surface is there all the same
}

TEST(TerrainColliders, ChunksMoreThanThreeOutsideTheWindowAreEvicted) {
    Terrain t;
    t.cell = [](int, int y) { return y >= 200 ? kRock : 0u; };
    t.step(16);
    ASSERT_TRUE(t.sys.is_chunk_built(0, 0));
    t.x0 = 192;  // chunk column 0 lies three chunks left of the first one
    t.step();
    EXPECT_TRUE(t.sys.is_chunk_built(0, 0));
    t.x0 = 256;  // now four
    t.step();
    EXPECT_FALSE(t.sys.is_chunk_built(0, 3));
    EXPECT_FALSE(t.sys.is_chunk_built(0, 0));
    EXPECT_TRUE(t.sys.is_chunk_built(1, 0));
    for (const ColliderPolygon& p : t.sys.list_colliders()) EXPECT_GT(p.vertices[0].x, 64.0);
}

}  // namespace
