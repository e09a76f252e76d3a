// Material suckers: which materials a MaterialSuckerComponent takes, the rows
// and draws of its attempts, what it counts, and a flask sucking liquids.
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

#include "cell_step_fixture.h"
#include "data/material_gpu.h"
#include "entities/material_inventory.h"
#include "spells/material_sucker.h"

namespace kr {
namespace {

using test::CellStepFixture;

// Puts an empty inventory on the entity before a test adds its sucker, so counts() shows what the
// sucker alone has stored. A test that wants earlier contents writes them in first.
struct SuckerFixture : CellStepFixture {
    int inventory = 0;
    SuckerFixture() { inventory = add("MaterialInventoryComponent", {}); }
    int sucker(std::map<std::string, std::string> fields) { return add("MaterialSuckerComponent", fields); }
    void pass() { update_material_sucker_components(ctx, twin, entity()); }
    MaterialCounts counts() { return read_material_counts(world, inventory); }
};

TEST(MaterialSucker, TakesOnlyTheSelectedKindOfMaterial) {
    struct Case {
        const char* type;
        const char* static_materials;
        const char* tag;
        const char* cell;
        bool taken;
    };
    // Type 0 took the liquid, 1 the powder, and 2, 5 and -1 the gas. With suck_static_materials
    // on, the choice turns to static cells: type 1 takes soil and no longer sand, and type 0 takes
    // slime. A tag narrows the choice further and works with or without its brackets.
    const Case cases[] = {
        {"0", "0", "", "water", true},        {"0", "0", "", "sand", false},  // powders are liquids, never taken by 0
        {"0", "0", "", "steam", false},       {"1", "0", "", "sand", true},       {"1", "0", "", "water", false},
        {"2", "0", "", "steam", true},        {"5", "0", "", "steam", true},      {"-1", "0", "", "steam", true},
        {"2", "0", "", "water", false},       {"1", "1", "", "soil", true},       {"1", "1", "", "sand", false},
        {"1", "0", "", "soil", false},        {"0", "1", "", "slime", true},      {"0", "0", "", "slime", false},
        {"0", "0", "[water]", "water", true}, {"0", "0", "water", "water", true}, {"0", "0", "[water]", "oil", false},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no cell, count or edit is carried into the next.
        SuckerFixture f;
        f.paint(200, 300, c.cell);
        const int s =
            f.sucker({{"material_type", c.type}, {"suck_static_materials", c.static_materials}, {"suck_tag", c.tag}});
        f.pass();
        const std::string what = std::string(c.type) + "/" + c.static_materials + "/" + c.tag + " on " + c.cell;
        // Has to be an ASSERT: the checks below index the first record.
        ASSERT_EQ(f.edits.size(), c.taken ? 1u : 0u) << what;
        EXPECT_EQ(f.field(s, "mAmountUsed"), c.taken ? "1" : "0") << what;
        if (!c.taken) continue;
        const EditRecord& r = f.edits[0];
        EXPECT_EQ(r.x, 200.5f);
        EXPECT_EQ(r.y, 300.5f);
        // The record sits on the centre of the cell. Neighbouring centres are 1 away, beyond the
        // radius of 0.6.
        EXPECT_EQ(r.radius, 0.6f);
        EXPECT_EQ(r.mode, 4);
        EXPECT_EQ(r.material, float(f.material(c.cell)));
        // A sucker component writes rate 0 where the flask further down writes 1, although both
        // records remove a material.
        EXPECT_EQ(r.rate, 0);
        ASSERT_EQ(f.counts().size(), 1u);
        EXPECT_EQ(f.counts()[0].material, c.cell);
    }
}

TEST(MaterialSucker, ANarrowAreaKeepsEveryAttemptOnItsFirstRow) {
    // The row is the drawn value modulo max_y - min_y. For 3 to 4 that is modulo 1, so it stays on
    // the first row, and for 3 to 3 the span of 0 has to give the same row.
    for (const int max_y : {3, 4}) {
        SuckerFixture f;
        // The box covers x and y from 190 and 290 up to 210 and 310, wider than the sucker's area,
        // so no attempt can miss for want of water.
        f.paint_box(190, 290, 21, 21, "water");
        f.sucker({{"num_cells_sucked_per_frame", "8"},
                  {"randomized_position.min_x", "-5"},
                  {"randomized_position.max_x", "5"},
                  {"randomized_position.min_y", "3"},
                  {"randomized_position.max_y", std::to_string(max_y)}});
        f.pass();
        ASSERT_EQ(f.edits.size(), 8u) << max_y;
        for (const EditRecord& r : f.edits) {
            EXPECT_EQ(r.y, 303.5f) << max_y;
            EXPECT_GE(r.x, 195.5f);
            EXPECT_LE(r.x, 205.5f);
        }
    }
    // A taller area walks its rows from the drawn one on.
    SuckerFixture f;
    f.paint_box(190, 290, 21, 21, "water");
    f.sucker({{"num_cells_sucked_per_frame", "4"},
              {"randomized_position.min_y", "-2"},
              {"randomized_position.max_y", "2"}});
    // A copy of the generator foretells the draw without advancing the one that the pass uses.
    EffectIntRandom expected = f.int_random;
    // Matches only while the row is the first number drawn in a pass; a draw placed before it
    // would shift the expected rows.
    const int r0 = expected.between(-2, 2);
    f.pass();
    ASSERT_EQ(f.edits.size(), 4u);
    // The span is 4, so the rows are 298 to 301 and max_y itself is not reached. With r0 = -2 the
    // attempts fall on 300, 301, 298, 299; the added 4 keeps the remainder from being negative.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.edits[size_t(i)].y, 298 + ((r0 + i) % 4 + 4) % 4 + 0.5f) << i;
}

TEST(MaterialSucker, AFullBarrelOnlyDrawsTheRow) {
    SuckerFixture f;
    f.paint(200, 300, "water");
    // No barrel_size is given, so the 50 already used fills the default barrel.
    const int s = f.sucker({{"mAmountUsed", "50"}, {"num_cells_sucked_per_frame", "3"}});
    EffectIntRandom expected = f.int_random;
    // Exactly one draw is expected. Skipping it for a full barrel, or drawing for the three
    // attempts, would shift the numbers of whatever uses the generator next.
    expected.draw();
    f.pass();
    EXPECT_EQ(f.int_random.state, expected.state);
    EXPECT_TRUE(f.edits.empty());
    EXPECT_EQ(f.field(s, "mAmountUsed"), "50");
}

TEST(MaterialSucker, CountsIntoMAmountUsedAndTheInventoryUpToTheBarrel) {
    SuckerFixture f;
    f.paint_box(195, 295, 11, 11, "water");
    // The 7 sand already exceed the barrel of 5, yet water is still taken: the limit is checked
    // against mAmountUsed, not against the inventory.
    write_material_counts(f.world, f.inventory, {{"sand", 7}});
    const int s = f.sucker({{"barrel_size", "5"},
                            {"mAmountUsed", "2"},
                            {"num_cells_sucked_per_frame", "10"},
                            {"randomized_position.min_x", "-3"},
                            {"randomized_position.max_x", "3"}});
    f.pass();
    // 5 - 2 leaves room for 3, so the ten attempts stop after three records.
    EXPECT_EQ(f.edits.size(), 3u);
    EXPECT_EQ(f.field(s, "mAmountUsed"), "5");
    const MaterialCounts c = f.counts();
    ASSERT_EQ(c.size(), 2u);
    // The stored sand keeps its place and its entry, and water is added behind it.
    EXPECT_EQ(c[0].material, "sand");
    EXPECT_EQ(c[1].material, "water");
    EXPECT_EQ(c[1].amount, 3);
}

TEST(MaterialSucker, AFullEditListTakesAndCountsNothing) {
    SuckerFixture f;
    f.paint(200, 300, "water");
    const int s = f.sucker({});
    // At 250 records there is no room for one more. The cell must then stay uncounted, or the
    // inventory would gain water that was not removed from the world.
    f.fill_edits(250);
    f.pass();
    EXPECT_EQ(f.edits.size(), 250u);
    EXPECT_EQ(f.field(s, "mAmountUsed"), "0");
    EXPECT_TRUE(f.counts().empty());
    // Without an inventory the cells are still taken and counted.
    SuckerFixture g;
    g.world.remove_component(g.inventory);
    g.paint(200, 300, "water");
    const int t = g.sucker({});
    g.pass();
    EXPECT_EQ(g.edits.size(), 1u);
    EXPECT_EQ(g.field(t, "mAmountUsed"), "1");
}

// A flask is an entity of its own with an inventory and, at first, no sucker component. The edits,
// claimed cells and generator live in the fixture and are shared by its calls to suck(), which is
// how a second call knows what the first one took.
struct FlaskFixture : CellStepFixture {
    std::vector<uint32_t> records;
    std::unordered_set<uint32_t> claimed;
    std::mt19937 rng{99};
    int flask = 0, inventory = 0;
    FlaskFixture() {
        records = build_material_gpu_table(materials);
        flask = world.create_entity("flask");
        inventory = world.add_component(flask, "MaterialInventoryComponent", {});
    }
    FlaskSuckerWorld sucker_world() {
        return {world, materials, records, window.data(), 0, 0, edits, claimed, rng, false};
    }
    void suck(double x, double y) {
        FlaskSuckerWorld w = sucker_world();
        update_material_sucker(w, flask, x, y, 3);
    }
    double total() { return material_counts_total(read_material_counts(world, inventory)); }
};

TEST(MaterialSucker, AFlaskTakesLiquidsUpToItsBarrel) {
    FlaskFixture f;
    // The order matters: the next three lines paint over rows 97 to 99, which leaves water on rows
    // 100 to 103 only.
    f.paint_box(97, 97, 7, 7, "water");
    f.paint_box(97, 97, 7, 1, "sand");   // powder
    f.paint_box(97, 98, 7, 1, "slime");  // static liquid
    f.paint_box(97, 99, 7, 1, "steam");
    f.suck(100.7, 100.2);
    EXPECT_EQ(f.edits.size(), 5u);  // num_cells_sucked_per_frame defaults to 5
    for (const EditRecord& e : f.edits) {
        EXPECT_EQ(e.material, float(f.material("water")));
        EXPECT_EQ(e.rate, 1.0f);
        // Row 100 is the first with water, so a record above it would have come from the powder,
        // static liquid or gas rows.
        EXPECT_GE(e.y, 100.5f);
    }
    EXPECT_EQ(f.total(), 5);
    EXPECT_EQ(f.claimed.size(), 5u);

    // Claimed cells are not taken again in the frame: 4 rows of 7 water cells, 5 claimed.
    f.world.add_component(f.flask, "MaterialSuckerComponent", {{"num_cells_sucked_per_frame", "40"}});
    // 40 are asked for but only 28 - 5 = 23 unclaimed cells remain. The edits were not cleared, so
    // the list ends at 28.
    f.suck(100, 100);
    EXPECT_EQ(f.edits.size(), 28u);
    EXPECT_EQ(f.total(), 28);

    // 998 of 1000: at most 2 more.
    FlaskFixture g;
    g.paint_box(90, 90, 20, 20, "water");
    write_material_counts(g.world, g.inventory, {{"water", 998}});
    g.suck(100, 100);
    EXPECT_EQ(g.edits.size(), 2u);
    EXPECT_EQ(g.total(), 1000);
    g.suck(100, 100);
    EXPECT_EQ(g.edits.size(), 2u) << "a full flask takes nothing";
}

TEST(MaterialSucker, AFlaskStopsAtSixtyRecordsAndWithoutAnInventory) {
    FlaskFixture f;
    f.paint_box(90, 90, 20, 20, "water");
    // A flask stops at 60 records in the list, far below the 250 used above, so 58 leaves room for
    // two.
    f.fill_edits(58);
    FlaskSuckerWorld w = f.sucker_world();
    w.debug = true;
    testing::internal::CaptureStdout();
    update_material_sucker(w, f.flask, 100, 100, 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.edits.size(), 60u);
    // Only cells that got a record are added to the inventory.
    EXPECT_EQ(f.total(), 2);
    EXPECT_EQ(out, "flask " + std::to_string(f.flask) + " sucked 2: 2\n");

    FlaskFixture g;
    g.paint_box(90, 90, 20, 20, "water");
    g.world.remove_component(g.inventory);
    // Unlike a sucker component, a flask without an inventory takes no cells, as there is nowhere
    // to put them.
    g.suck(100, 100);
    EXPECT_TRUE(g.edits.empty());
}

}  // namespace
}  // namespace kr
