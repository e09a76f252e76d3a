// Wang terrain planes: colours to density and codes, the gap fill, sampling,
// rules for unnamed solid cells and override codes.
#include <gtest/gtest.h>

#include "data/fixtures/scratch_archive.h"
#include "data/image.h"
#include "data/material_table.h"
#include "world/material_rules.h"
#include "world/scene_image.h"
#include "world/wang_terrain.h"

namespace kr {
namespace {

// These must equal the wang_color values in the table below without their leading ff byte, or the
// planes would hold colours that no material owns.
constexpr uint32_t kAir = 0x0a0a0a, kRock = 0x808080, kSoil = 0x6e4c30;

// Built once and shared, so material indices stay the same across the tests. Soil and twin carry
// one colour on purpose, to show which of them keeps it.
const MaterialTable& materials() {
    static const MaterialTable table = [] {
        MaterialTable t;
        t.load(R"(<Materials>
          <CellData name="air" wang_color="ff0a0a0a" />
          <CellData name="rock" cell_type="solid" wang_color="ff808080" wang_noise_percent="0" />
          <CellData name="soil" cell_type="solid" wang_color="ff6e4c30" />
          <CellData name="twin" cell_type="solid" wang_color="ff6e4c30" />
        </Materials>)");
        return t;
    }();
    return table;
}

// The name must exist in the table, as the result of find is dereferenced at once. Planes store
// this index plus one, which leaves code 0 free for "no material".
int index_of(const char* name) { return materials().find(name)->index; }

// Takes colours row by row as 0xRRGGBB and makes them opaque; the list must hold w * h entries.
Image plane(int w, int h, std::vector<uint32_t> rgb) {
    Image img;
    img.width = w;
    img.height = h;
    for (uint32_t c : rgb) img.pixels.push_back(argb_pixel(0xff000000u | c));
    return img;
}

TEST(WangTerrain, ColoursBecomeDensityAndCodes) {
    WangTerrain t;
    build_wang_terrain(t, plane(5, 1, {0xffffff, kAir, kSoil, 0x00ff80, 0x123456}), &materials(), {0x123456}, 0, 0);
    EXPECT_EQ(t.density[0], 1.0f);
    EXPECT_EQ(t.material[0], 0);
    EXPECT_EQ(t.density[1], -1.0f);
    EXPECT_EQ(t.material[1], index_of("air") + 1);
    EXPECT_EQ(t.material[2], index_of("soil") + 1);  // the first material of a colour keeps it
    EXPECT_FLOAT_EQ(t.density[3], (255 * 0.003921569f + 2 * 128 * 0.003921569f) / 3);
    EXPECT_EQ(t.density[4], 0.0f);  // a spawn colour is nothing
}

// Only the middle pixel of a 3 by 3 plane is looked at, with code 0 at the start. The first two
// cases are ties of two against two, and in both the winner is the colour of the upper pixel. A
// white neighbour has no code to give, so the last case stays 0.
TEST(WangTerrain, GapFillTakesTheMostSharedNeighbour) {
    const uint32_t A = kRock, B = kSoil;
    struct Case {
        uint32_t left, right, up, down, expect;
    } cases[] = {{A, B, B, A, B}, {A, B, A, B, A}, {0, 0, 0, B, B}, {0xffffff, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        WangTerrain t;
        // Row order puts the upper neighbour at index 1, left and right at 3 and 5, and the lower
        // one at 7. The corners stay black and cannot take part.
        build_wang_terrain(t, plane(3, 3, {0, c.up, 0, c.left, 0, c.right, 0, c.down, 0}), &materials(), {}, 0, 0);
        const int expect = c.expect == 0 ? 0 : c.expect == kRock ? index_of("rock") + 1 : index_of("soil") + 1;
        EXPECT_EQ(t.material[4], expect) << std::hex << c.left << " " << c.right << " " << c.up << " " << c.down;
    }
    // A white pixel keeps code 0: its density is 1.
    WangTerrain t;
    build_wang_terrain(t, plane(3, 1, {kRock, 0xffffff, kRock}), &materials(), {}, 0, 0);
    EXPECT_EQ(t.material[1], 0);
}

// With a single pixel each neighbour used for blending is that same pixel, so the density must be
// constant, also at negative and fractional positions. Code 0 comes back as material -1, and a
// terrain that was never built answers "not solid".
TEST(WangTerrain, OnePixelPlaneWrapsOntoItself) {
    WangTerrain t;
    build_wang_terrain(t, plane(1, 1, {0x00ff80}), &materials(), {}, 0, 0);
    const float d = t.density[0];
    for (float u : {-3.7f, 0.0f, 0.4f, 12.9f}) EXPECT_FLOAT_EQ(t.density_at(u, u * 0.5f), d);
    EXPECT_EQ(t.nearest_material(-5.5f, 7.2f), -1);
    WangTerrain empty;
    EXPECT_FALSE(empty.sample(3, 4).solid);
}

// The samples reach to both sides of the point 100, 200 given to the build, and so past the edges
// of the small plane, where it repeats.
TEST(WangTerrain, AirIsNeverSolid) {
    WangTerrain t;
    build_wang_terrain(t, plane(2, 2, {kAir, kAir, kAir, kAir}), &materials(), {}, 100, 200);
    for (int y = -40; y < 40; y += 3)
        for (int x = -40; x < 40; x += 3) ASSERT_FALSE(t.sample(100 + x, 200 + y).solid) << x << "," << y;
}

// White has density 1 and code 0, so the cell is solid but the plane names no material. The rule
// spans 0 to 10, which makes soil the answer wherever a white cell is asked.
TEST(WangTerrain, WhiteTakesItsMaterialFromTheRules) {
    test::ScratchArchive wak({{"data/biome/b.xml",
                               test::bytes_of("<Biome><Materials><MaterialComponent material_name=\"soil\" "
                                              "material_min=\"0\" material_max=\"10\"/></Materials></Biome>")}});
    const BiomeMaterialRules rules = load_biome_material_rules(wak.wak(), "data/biome/b.xml", materials(), nullptr);
    WangTerrain t;
    build_wang_terrain(t, plane(4, 4, std::vector<uint32_t>(16, 0xffffff)), &materials(), {}, 0, 0);
    EXPECT_EQ(t.sample(15, 15).material, -1);  // no rules: solid without a material
    EXPECT_TRUE(t.sample(15, 15).solid);
    // The terrain keeps a pointer, so the rules must live as long as it is sampled.
    t.rules = &rules;
    for (int x = 0; x < 40; x += 7) {
        const WangSample s = t.sample(x, 20);
        EXPECT_TRUE(s.solid);
        EXPECT_EQ(s.material, index_of("soil"));
    }
    // Rock carries no noise: its cells are solid rock right up to the pixel's middle.
    build_wang_terrain(t, plane(2, 1, {kRock, kRock}), &materials(), {}, 0, 0);
    // The rules are still about soil, so getting rock here shows that a code in the plane goes
    // before them.
    EXPECT_EQ(t.sample(4, 4).material, index_of("rock"));
}

// An override code is a material index plus one: 1 gives material 0, which is air and not solid,
// and 5 gives material 4. The black plane below has neither density nor code, so -1 in the last
// two checks means that the override stepped aside.
TEST(WangTerrain, OverrideCodesWin) {
    WangTerrain t;
    build_wang_terrain(t, plane(2, 2, {0, 0, 0, 0}), &materials(), {}, 0, 0);
    const uint16_t codes[4] = {1, 5, 0, 0xE003};
    // The array is not copied and has to outlive the sampling. Codes run row by row from 10, 20,
    // so index 1 is cell 11, 20 and index 2 is cell 10, 21. The position 10.5, 20.5 falls into the
    // first cell.
    t.override_cells = codes;
    t.override_x = 10;
    t.override_y = 20;
    t.override_w = 2;
    t.override_h = 2;
    EXPECT_FALSE(t.sample(10.5, 20.5).solid);
    EXPECT_EQ(t.sample(10.5, 20.5).material, 0);
    EXPECT_TRUE(t.sample(11, 20).solid);
    EXPECT_EQ(t.sample(11, 20).material, 4);
    EXPECT_EQ(t.sample(10, 21).material, -1);  // 0: the planes decide
    EXPECT_EQ(t.sample(11, 21).material, -1);  // a terrain code: the planes decide
}

}  // namespace
}  // namespace kr
