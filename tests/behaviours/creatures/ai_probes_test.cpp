// The creatures' probes of last frame's cells, the grid line test and the
// readers of their entities.
#include "behaviours/ai_probes.h"

#include <gtest/gtest.h>

#include "behaviours/ai_readers.h"
#include "behaviours/path_grid.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_test_support.h"
#include "gpu/cell_word.h"

namespace kr {
namespace {

// The origin is off zero on purpose: a probe that forgot to subtract it would read another cell.
// World cell (150, 300) is column 50, row 100 of the window.
constexpr int kOx = 100, kOy = 200;

// Materials of the window, by index.
enum : uint32_t { air, rock, water, still_water, sand, smoke, oil };

// The view keeps raw pointers into the cell and body arrays, so a Window must outlive the views
// taken from it. The default contents are air everywhere and no bodies.
struct Window {
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<int32_t> bodies = std::vector<int32_t>(1024 * 576, 0);
    // One record for each of the seven materials, kMaterialRecordWords words long. Word 1 holds
    // the kind and flag bits, which flags() sets; the other words stay zero.
    std::vector<uint32_t> records = std::vector<uint32_t>(7 * kMaterialRecordWords, 0);
    std::vector<uint8_t> danger = std::vector<uint8_t>(7, 0);

    Window() {
        flags(rock, kMatKindStatic);
        flags(water, kMatKindLiquid | kMatFlagLiquidType);
        flags(still_water, kMatKindStatic | kMatFlagLiquidType);
        flags(sand, kMatKindSandLiquid | kMatFlagLiquidType | kMatFlagSand);
        flags(smoke, kMatKindGas);
        flags(oil, kMatKindLiquid | kMatFlagLiquidType);
        danger[water] = path_flag::water;
        danger[oil] = path_flag::fire;
    }
    void flags(uint32_t m, uint32_t f) { records[m * kMaterialRecordWords + 1] = f; }
    // There is no bounds check: x must lie in 100..1123 and y in 200..775. put(150, 300) writes
    // index 100 * 1024 + 50 = 102450.
    void put(int x, int y, uint32_t cell) { cells[size_t(y - kOy) * 1024 + size_t(x - kOx)] = cell; }
    // Both corners are included, so fill(200, 290, 220, 310) writes 21 x 21 cells.
    void fill(int x0, int y0, int x1, int y1, uint32_t cell) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, cell);
    }
    AiProbeView view() const {
        AiProbeView v;
        v.cells = cells.data();
        v.cells_x = kOx;
        v.cells_y = kOy;
        v.bodies = bodies.data();
        v.bodies_x = kOx + 8;  // the body copy is older than the cells
        v.bodies_y = kOy;
        v.material_records = records;
        v.danger = danger;
        return v;
    }
};

// The line is one cell long and its far end lies in the rock. Both sight tests accept it without
// testing that end, while line_all_liquid does test it and changes its answer once the cell is
// water.
TEST(AiProbes, ShortLinesAreClearButTheLiquidWalkerTestsItsEnd) {
    Window w;
    w.put(150, 300, rock);
    const AiProbeView v = w.view();
    EXPECT_TRUE(ai_line_of_sight(v, 149.5f, 300.5f, 150.5f, 300.5f));
    EXPECT_TRUE(limb_line_of_sight(v, 149.5f, 300.5f, 150.5f, 300.5f));
    EXPECT_FALSE(line_all_liquid(v, 149.5f, 300.5f, 150.5f, 300.5f));
    w.put(150, 300, water);
    EXPECT_TRUE(line_all_liquid(w.view(), 149.5f, 300.5f, 150.5f, 300.5f));

    // A longer line meets the rock in between.
    w.put(150, 300, rock);
    // Now the rock is ten cells from either end, so the walk has to sample it.
    EXPECT_FALSE(ai_line_of_sight(w.view(), 140.5f, 300.5f, 160.5f, 300.5f));
    EXPECT_FALSE(limb_line_of_sight(w.view(), 140.5f, 300.5f, 160.5f, 300.5f));
}

TEST(AiProbes, LeavingTheWindowBlocksOnlyTheCreaturesSight) {
    const Window w;
    const AiProbeView v = w.view();
    EXPECT_FALSE(ai_line_of_sight(v, 110.f, 300.f, 80.f, 300.f));
    EXPECT_TRUE(limb_line_of_sight(v, 110.f, 300.f, 80.f, 300.f));
    // Column 99 is one left of the window. Movement takes it as solid and so does the grid, the
    // in-view variant does not, and it is never liquid.
    EXPECT_TRUE(is_solid_cell(v, kOx - 1, kOy));
    EXPECT_FALSE(is_solid_cell_in_view(v, kOx - 1, kOy));
    EXPECT_FALSE(is_liquid_cell(v, kOx - 1, kOy));
    EXPECT_EQ(path_cell_flags(v, kOx - 1, kOy), path_flag::solid);
}

TEST(AiProbes, MaterialClassesForMovementRaysAndTheGrid) {
    // One cell word with the answers of four probes. They differ by design: sand is hard for rays
    // and solid for the grid, yet neither solid nor liquid for movement, and static water is
    // liquid for the grid alone.
    struct Case {
        const char* what;
        uint32_t cell;
        bool solid, liquid, hard;
        uint8_t grid;
    };
    // The grid flags join the material's class, its danger byte and the burning bit. Oil has the
    // fire danger even unlit; burning smoke gets fire from the bit alone, while the same bit on
    // air gives no flag. Material 40 lies past the seven records and must read as empty, not out
    // of bounds.
    const Case cases[] = {
        {"air", air, false, false, false, 0},
        {"rock", rock, true, false, true, path_flag::solid},
        {"water", water, false, true, false, path_flag::liquid | path_flag::water},
        {"static water", still_water, false, false, false, path_flag::liquid},
        {"sand", sand, false, false, true, path_flag::solid},
        {"smoke", smoke, false, false, false, 0},
        {"burning air", kCellBurning, false, false, false, 0},
        {"burning smoke", smoke | kCellBurning, false, false, false, path_flag::fire},
        {"burning oil", oil | kCellBurning, false, true, false, path_flag::liquid | path_flag::fire},
        {"unknown material", 40, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh window for each case leaves the tested cell as its only non-air one.
        Window w;
        w.put(300, 300, c.cell);
        const AiProbeView v = w.view();
        EXPECT_EQ(is_solid_cell(v, 300, 300), c.solid) << c.what;
        EXPECT_EQ(is_liquid_cell(v, 300, 300), c.liquid) << c.what;
        float hx = 0, hy = 0;
        // A ray of zero length still samples its one cell, so its result tells whether that cell
        // is hard.
        EXPECT_EQ(raycast_solid(v, 300.5f, 300.5f, 300.5f, 300.5f, hx, hy), c.hard) << c.what;
        EXPECT_EQ(path_cell_flags(v, 300, 300), c.grid) << c.what;
    }
}

TEST(AiProbes, RigidBodiesAreSolidForTheGridAtTheirOwnOrigin) {
    Window w;
    // The body copy starts at x 108, so world x 300 is its column 192. Read with the cells' origin
    // of 100, that column would be x 292, which the second check below requires to be clear.
    w.bodies[size_t(300 - kOy) * 1024 + size_t(300 - kOx - 8)] = 3;
    const AiProbeView v = w.view();
    EXPECT_EQ(path_cell_flags(v, 300, 300), path_flag::solid);
    EXPECT_EQ(path_cell_flags(v, 300 - 8, 300), 0);
}

TEST(AiProbes, RaycastReturnsTheFirstHardSample) {
    Window w;
    w.fill(200, 290, 220, 310, rock);
    const AiProbeView v = w.view();
    float hx = 0, hy = 0;
    // The start already lies in rock, so the hit is the start point itself, fractions kept.
    ASSERT_TRUE(raycast_solid(v, 205.25f, 300.75f, 260.f, 300.75f, hx, hy));
    EXPECT_FLOAT_EQ(hx, 205.25f);
    EXPECT_FLOAT_EQ(hy, 300.75f);
    // Going left from 250.5, the first sample in the block, whose last column is 220, is at 220.5.
    // The hit is the sample's position, not the cell's edge.
    ASSERT_TRUE(raycast_solid(v, 250.5f, 300.5f, 180.5f, 300.5f, hx, hy));
    EXPECT_FLOAT_EQ(hx, 220.5f);
    // Row 280 passes above the block, which begins at row 290.
    EXPECT_FALSE(raycast_solid(v, 250.5f, 280.5f, 180.5f, 280.5f, hx, hy));
    // Outside the window is skipped, not hard.
    EXPECT_FALSE(raycast_solid(v, 90.5f, 280.5f, 120.5f, 280.5f, hx, hy));
}

TEST(AiProbes, SolidRingProbeFindsAHoldOnEitherCircle) {
    Window w;
    const AiProbeView empty = w.view();
    EXPECT_FALSE(solid_ring_probe(empty, 400.f, 400.f, 10.f));
    // The cell is six to the right of the centre. Radius 10 finds it, but with radius 20 both
    // circles pass outside it: the probe samples circles, not the disc within.
    w.put(406, 400, rock);  // on the inner circle only
    EXPECT_TRUE(solid_ring_probe(w.view(), 400.f, 400.f, 10.f));
    EXPECT_FALSE(solid_ring_probe(w.view(), 400.f, 400.f, 20.f));
}

TEST(AiProbes, GridLineTakesEachPointsOwnCell) {
    PathGrid g;
    // Grid cells are 4 pixels wide, so x -8 is column (-8 + 64) / 4 = 14 and y 20 is row 5. The
    // solid patch is 4 x 2, 8 of that cell's 16 pixels: some solid, but not more than half.
    g.rebuild(-64, 0, 128, 64, [](int x, int y) {
        return (x >= -8 && x < -4 && y >= 20 && y < 22) ? path_flag::solid : uint8_t(0);
    });  // column 14 (x -8..-5), row 5 solid, not mostly solid
    // Both points in that one cell: nothing lies between them.
    EXPECT_TRUE(path_grid_line_clear(g, -6.f, 21.f, -7.f, 22.f, true));
    // x -1 is column 15: a walk from there to the right never meets column 14.
    EXPECT_TRUE(path_grid_line_clear(g, -1.f, 21.f, 40.f, 21.f, true));
    // The last argument picks the strictness: true blocks on a cell with any solid in it, false
    // only on a mostly solid one, so the half-filled cell stops the first walk and lets the second
    // through.
    EXPECT_FALSE(path_grid_line_clear(g, -30.f, 21.f, 40.f, 21.f, true));
    EXPECT_TRUE(path_grid_line_clear(g, -30.f, 21.f, 40.f, 21.f, false));
    // The second point's cell is not tested; a cell outside the grid blocks.
    EXPECT_TRUE(path_grid_line_clear(g, -30.f, 2.f, -6.f, 21.f, true));
    // The grid begins at x -64, so the starting point at -80 has no cell.
    EXPECT_FALSE(path_grid_line_clear(g, -80.f, 21.f, -30.f, 21.f, true));
}

TEST(AiProbes, VectorsAndTheTrackFilter) {
    float x = 3, y = 4;
    EXPECT_FLOAT_EQ(normalize_vec2(x, y), 5.f);
    EXPECT_FLOAT_EQ(x, 0.6f);
    // A zero vector has no direction: it comes back as zero with length 0, not as a division by
    // zero.
    x = y = 0;
    EXPECT_FLOAT_EQ(normalize_vec2(x, y), 0.f);
    EXPECT_EQ(x, 0.f);

    // Three numbers are a point and a radius: (10, 24) is 4 away and matches, (10, 25) is exactly
    // 5 away and does not. A lone number is compared with the last argument instead, wherever the
    // position is.
    EXPECT_TRUE(entity_track_filter_matches("10,20,5", 10, 24, 99));
    EXPECT_FALSE(entity_track_filter_matches("10,20,5", 10, 25, 99));
    EXPECT_TRUE(entity_track_filter_matches("7", 500, 500, 7));
    EXPECT_FALSE(entity_track_filter_matches("7", 500, 500, 8));
}

TEST(AiProbes, DangerBytesFollowTheMaterialCount) {
    MaterialTable t;
    t.load(R"(<Materials>
        <CellData name="air" cell_type="gas"/>
        <CellData name="acid" cell_type="liquid" danger_poison="1" danger_water="1"/>
        <CellData name="ember" cell_type="fire" danger_fire="1"/>
        <CellData name="glow" cell_type="solid" danger_radioactive="0.5"/>
    </Materials>)");
    MaterialDangerBytes d;
    rebuild_material_danger_bytes(d, t);
    // One byte for each material in table order, with several dangers joined in one byte. The 0.5
    // of glow is enough to set its bit.
    EXPECT_EQ(d, (MaterialDangerBytes{0, path_flag::poison | path_flag::water, path_flag::fire,
                                      path_flag::radioactive}));
    // The zeroed byte works as a marker: a rebuild would bring the acid's flags back, so its
    // survival shows that an equal count skips the work.
    d[1] = 0;  // same count: kept
    rebuild_material_danger_bytes(d, t);
    EXPECT_EQ(d[1], 0);
}

TEST(AiProbes, EntityReadersTakeTheirDefaults) {
    auto wak = test::make_archive({
        {"data/limbs/plain.xml", "<Entity><SpriteComponent/></Entity>"},
        {"data/limbs/empty.xml", R"(<Entity><IKLimbComponent length=""/></Entity>)"},
        {"data/limbs/long.xml", R"(<Entity><IKLimbComponent length="64"/></Entity>)"},
    });
    // The runtime is given a raw pointer to the archive, which is declared first and so is
    // destroyed after it.
    EntityRuntime world{wak.get(), nullptr};
    const std::vector<std::string> limbs = {"data/limbs/plain.xml", "data/limbs/empty.xml", "data/limbs/long.xml",
                                            "data/limbs/missing.xml"};
    // A missing component, an empty length and a missing file all give the default of 40; only the
    // third file sets its own.
    EXPECT_FLOAT_EQ(ik_limb_length(world.defs, limbs, 0), 40.f);
    EXPECT_FLOAT_EQ(ik_limb_length(world.defs, limbs, 1), 40.f);
    EXPECT_FLOAT_EQ(ik_limb_length(world.defs, limbs, 2), 64.f);
    EXPECT_FLOAT_EQ(ik_limb_length(world.defs, limbs, 3), 40.f);
    // template_param follows the same rule with the caller's default, here 1: an empty attribute
    // counts as not set.
    EXPECT_DOUBLE_EQ(template_param(world.defs.get("data/limbs/long.xml"), "IKLimbComponent", "length", 1), 64);
    EXPECT_DOUBLE_EQ(template_param(world.defs.get("data/limbs/empty.xml"), "IKLimbComponent", "length", 1), 1);

    const int player = world.create_entity("player");
    const int far = world.create_entity("far");
    const int near = world.create_entity("near");
    // Slots run from 0 to 4095, so 4096 is the first value out of range and must be reported as no
    // slot.
    world.find_entity(far)->gpu_slot = 4096;
    world.find_entity(near)->gpu_slot = 12;
    // The player resolves to slot 0 although no gpu_slot was set on it here. An id that names no
    // entity gives -1.
    EXPECT_EQ(gpu_slot_of_entity(world, player, player), 0);
    EXPECT_EQ(gpu_slot_of_entity(world, player, far), -1);
    EXPECT_EQ(gpu_slot_of_entity(world, player, near), 12);
    EXPECT_EQ(gpu_slot_of_entity(world, player, 9999), -1);

    std::vector<uint8_t> kinds(4096, 0);
    set_slot_kind_byte(kinds, 12, 1);
    // One past the end of the array: the write has to be dropped, not made.
    set_slot_kind_byte(kinds, 4096, 1);
    EXPECT_EQ(kinds[12], 1);
}

TEST(AiProbes, GenomeDataWithFriendsByEffect) {
    EntityRuntime world{nullptr, nullptr};
    const int plain = world.create_entity("plain");
    EXPECT_FALSE(read_genome_data(world, plain).has_genome);

    const int mage = world.create_entity("mage");
    const int genome = world.create_component(mage, "GenomeDataComponent",
                                              {{"food_chain_rank", "3"}, {"is_predator", "1"}});
    world.set_component_enabled(genome, false);  // read enabled or not
    GenomeInfo g = read_genome_data(world, mage);
    EXPECT_TRUE(g.has_genome);
    EXPECT_FLOAT_EQ(g.food_chain_rank, 3.f);
    EXPECT_TRUE(g.is_predator);
    EXPECT_FALSE(g.friend_thundermage);

    const int effect = world.create_entity("effect");
    // The effect sits on a child entity, so it reaches the mage's genome data only after
    // add_child. FRIEND_THUNDERMAGE sets its own flag and leaves the firemage one alone.
    world.create_component(effect, "GameEffectComponent", {{"effect", "FRIEND_THUNDERMAGE"}});
    world.add_child(mage, effect);
    g = read_genome_data(world, mage);
    EXPECT_TRUE(g.friend_thundermage);
    EXPECT_FALSE(g.friend_firemage);

    // Unlike read_genome_data, this reader skips disabled components, so the same component is
    // found again once enabled.
    EXPECT_EQ(first_component_fields(world, mage, "GenomeDataComponent"), nullptr);  // disabled
    world.set_component_enabled(genome, true);
    ASSERT_NE(first_component_fields(world, mage, "GenomeDataComponent"), nullptr);
}

}  // namespace
}  // namespace kr
