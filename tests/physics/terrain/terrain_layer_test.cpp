#include "physics/terrain_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/cpu/world.h"

namespace {

using kerva::cpu::Vec2;
using kr::phys::TerrainLayer;

double quad_area(const Vec2 q[4]) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += kerva::cpu::cross(q[i], q[(i + 1) % 4]);
    return sum / 2.0;
}

TEST(TerrainColliders, EdgeQuadThicknessByLayerAndPlace) {
    struct Case {
        const char* name;
        uint16_t kind;
        Vec2 p0, p1;
        bool link;
        double thickness;  // 0: no quad
    };
    const Case cases[] = {
        {"solid edge", 1, {0, 0}, {1, 0}, false, 0.1},
        {"solid edge towards -x", 1, {1, 2}, {0, 2}, false, 0.1},
        {"solid link", 1, {0, 0}, {1, 0}, true, 0.05},
        {"edge in the chunk's last rows", 1, {0, 6}, {1, 6.2}, false, 0.01},
        {"one end above the last rows", 1, {0, 5.9}, {1, 6}, false, 0.1},
        {"short edge", 1, {0, 0}, {0.4, 0}, false, 0.01},
        {"powder edge towards +x", 4, {0, 1}, {1, 1.5}, false, 0.1},
        {"powder edge towards -x", 4, {1, 1}, {0, 1}, false, 0.0},
        {"powder edge straight down", 4, {1, 1}, {1, 2}, false, 0.0},
        {"powder edge straight up", 4, {1, 2}, {1, 1}, false, 0.0},
        {"powder link towards -x", 4, {1, 1}, {0, 1}, true, 0.05},
        {"powder edge towards -x at the bottom", 4, {1, 6}, {0, 6}, false, 0.01},
        {"no length", 1, {1, 1}, {1, 1}, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 q[4];
        const bool made = kr::phys::terrain_edge_quad(c.kind, c.p0, c.p1, c.link, q);
        ASSERT_EQ(made, c.thickness > 0);
        if (!made) continue;
        const double len = kerva::cpu::length(c.p1 - c.p0);
        EXPECT_NEAR(quad_area(q), len * c.thickness, 1e-12);  // positive: handed to the world as is
    }
}

TEST(TerrainColliders, QuadsLieOnTheSolidSideOfTheEdge) {
    // A boundary with the solid below runs towards -x; its quad reaches down.
    Vec2 q[4];
    ASSERT_TRUE(kr::phys::terrain_edge_quad(1, {2, 1}, {0, 1}, false, q));
    for (const Vec2& v : q) EXPECT_GE(v.y, 1.0);
}

TEST(TerrainColliders, ChunkKeysAndFloors) {
    EXPECT_EQ(kr::phys::terrain_chunk_of(0), 0);
    EXPECT_EQ(kr::phys::terrain_chunk_of(63), 0);
    EXPECT_EQ(kr::phys::terrain_chunk_of(64), 1);
    EXPECT_EQ(kr::phys::terrain_chunk_of(-1), -1);
    EXPECT_EQ(kr::phys::terrain_chunk_of(-64), -1);
    EXPECT_EQ(kr::phys::terrain_chunk_of(-65), -2);
    EXPECT_EQ(kr::phys::terrain_chunk_key(-1, 2), 0xFFFFFFFF00000002ull);
    EXPECT_EQ(kr::phys::terrain_chunk_key(3, -1), 0x00000003FFFFFFFFull);
}

TEST(TerrainColliders, LayerBuildsReusesAndRemovesTheChunkBody) {
    kerva::cpu::WorldToi world;
    TerrainLayer layer(world, kr::phys::kTerrainSolidKind);
    // Solid from world row 138 down: one straight boundary through chunk (1, 2).
    const kr::phys::SolidTest solid = [](int, int y) { return y >= 138; };
    const kr::phys::TerrainCoefficientLookup coefficients = [](int x, int y) {
        return kr::phys::TerrainCoefficients{float(x) / 1000.0f, float(y) / 1000.0f};
    };
    ASSERT_EQ(layer.build_chunk(solid, coefficients, 1, 2), 1);
    const int body = layer.chunk_body(1, 2);
    ASSERT_GE(body, 0);
    EXPECT_EQ(layer.chunk_body(1, 1), -1);
    const kerva::cpu::WorldBody& b = world.bodies[size_t(body)];
    EXPECT_EQ(b.type, kerva::cpu::BodyType::static_body);
    EXPECT_DOUBLE_EQ(b.transform.x, 6.4);
    EXPECT_DOUBLE_EQ(b.transform.y, 12.8);
    ASSERT_EQ(b.fixture_list.size(), 1u);
    const kerva::cpu::WorldFixture& f = world.fixtures[size_t(b.fixture_list[0])];
    EXPECT_EQ(f.category_bits, 1);
    EXPECT_EQ(f.mask_bits, 0xFFFF);
    EXPECT_EQ(f.density, 0.0);
    EXPECT_EQ(f.pieces[0].radius, double(0.01f));
    // The cell half a pixel below the edge's midpoint (96, 138).
    EXPECT_EQ(f.friction, double(0.096f));
    EXPECT_EQ(f.restitution, double(0.138f));
    for (const Vec2& v : f.pieces[0].vertices) {
        EXPECT_GE(v.y, 1.0);  // 1.0 units below the chunk corner, reaching into the solid
        EXPECT_LE(v.y, 1.1 + 1e-12);
    }

    // A rebuild keeps the body and replaces its fixtures; an empty lookup gives (0.3, 0.2).
    ASSERT_EQ(layer.build_chunk(solid, {}, 1, 2), 1);
    EXPECT_EQ(layer.chunk_body(1, 2), body);
    ASSERT_EQ(world.bodies[size_t(body)].fixture_list.size(), 1u);
    EXPECT_EQ(world.fixtures[size_t(world.bodies[size_t(body)].fixture_list[0])].friction, double(0.3f));
    EXPECT_EQ(layer.build_chunk([](int, int) { return false; }, {}, 1, 2), 0);
    EXPECT_EQ(layer.chunk_body(1, 2), body);  // a body without fixtures still stands for the chunk

    layer.remove_chunk(1, 2);
    EXPECT_EQ(layer.chunk_body(1, 2), -1);
    EXPECT_FALSE(world.bodies[size_t(body)].alive);
    layer.remove_chunk(1, 2);  // nothing left to remove
    EXPECT_EQ(layer.chunk_count(), 0u);
}

TEST(TerrainColliders, PowderLayerKeepsTopBottomAndLinksOfASolidTile) {
    kerva::cpu::WorldToi world;
    TerrainLayer layer(world, kr::phys::kTerrainPowderKind);
    // A fully solid tile: the square shrunk 4 cells, two seam links at its top.
    // Its top runs towards +x, its bottom lies in the last rows; the sides go.
    EXPECT_EQ(layer.build_chunk([](int, int) { return true; }, {}, 0, 0), 4);
    const kerva::cpu::WorldBody& b = world.bodies[size_t(layer.chunk_body(0, 0))];
    for (const int fi : b.fixture_list) {
        EXPECT_EQ(world.fixtures[size_t(fi)].category_bits, 4);
        EXPECT_EQ(world.fixtures[size_t(fi)].mask_bits, 0xFFDF);
    }
}

}  // namespace
