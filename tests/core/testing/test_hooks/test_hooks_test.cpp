// The test hooks of the materials step: their switches as parsed once, the
// cell counts over a read-back of the test's own, the bounce test's schedule,
// and the hooks that spawn, shoot and hit entities.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/testing/test_hook_switches.h"
#include "core/testing/test_hooks.h"
#include "data/material_table.h"
#include "entity_test_support.h"
#include "gpu/cell_word.h"
#include "gpu/recording.h"

namespace kr {
namespace {

// Feeds the parser from a map instead of the process environment. A missing name gives nullopt
// while an empty value stays a present string, a difference that KR_FIRECOUNT relies on.
TestHookSwitches parsed(const std::map<std::string, std::string>& env) {
    return parse_test_hook_switches([&env](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
}

// A malformed value counts as no value: too few numbers, or a word where a number belongs, leaves
// the switch empty instead of half filled with defaults. fire_count is false because its name is
// not in the map.
TEST(TestHooksParse, ValuesThatMissTheirFormatLeaveTheSwitchUnset) {
    const TestHookSwitches none = parsed({{"KR_MATBOX", "1:2:3"},
                                          {"KR_BOUNCEFXAT", "100:0"},
                                          {"KR_CELLHIST", "1:2:3"},
                                          {"KR_TESTSHOT", "soon"},
                                          {"KR_BOMBAT", "5:1"},
                                          {"KR_TESTHIT", "x"}});
    EXPECT_FALSE(none.mat_box);
    EXPECT_FALSE(none.bounce_fx);
    EXPECT_FALSE(none.cell_hist);
    EXPECT_FALSE(none.test_shot);
    EXPECT_FALSE(none.bomb_at);
    EXPECT_FALSE(none.test_hit);
    EXPECT_FALSE(none.fire_count);
}

TEST(TestHooksParse, DefaultsAndOptionalValues) {
    const TestHookSwitches s = parsed({{"KR_MATBOX", "1:2:3:4"},
                                       {"KR_BOUNCEFXAT", "100:0:0"},
                                       {"KR_TESTHIT", "7:2.5:data/entities/a.xml"},
                                       {"KR_SOLIDCOUNT", "0"},
                                       {"KR_SOLIDBOX", "1:2"},
                                       {"KR_TESTSHOT", "40"},
                                       {"KR_TESTSHOTAT", "10.5:-3"},
                                       {"KR_TESTSPAWN", "a.xml,,b.xml"},
                                       {"KR_TESTSPAWN_UP", "2"},
                                       {"KR_FIRECOUNT", ""}});
    // The checks below dereference these optionals, so the test has to stop here if one is empty.
    ASSERT_TRUE(s.mat_box && s.bounce_fx && s.test_hit && s.solid_count && s.test_shot && s.test_spawn);
    EXPECT_EQ(s.mat_box->every, 30);
    EXPECT_FALSE(s.mat_box->map);
    // Without a fourth number, or with a negative one such as -4, the second shot falls at frame
    // 110; a given 130 is taken as it stands.
    EXPECT_EQ(s.bounce_fx->second, 110);
    EXPECT_EQ(parsed({{"KR_BOUNCEFXAT", "100:0:0:-4"}}).bounce_fx->second, 110);
    EXPECT_EQ(parsed({{"KR_BOUNCEFXAT", "100:0:0:130"}}).bounce_fx->second, 130);
    EXPECT_DOUBLE_EQ(s.test_hit->damage, 2.5);
    EXPECT_EQ(s.test_hit->file, "data/entities/a.xml");
    EXPECT_DOUBLE_EQ(parsed({{"KR_TESTHIT", "7"}}).test_hit->damage, 1.0);
    EXPECT_EQ(s.solid_count->box.x0, -(1 << 30)) << "a short KR_SOLIDBOX keeps the whole world";
    EXPECT_EQ(s.test_shot->file, "data/entities/projectiles/ice.xml");
    EXPECT_DOUBLE_EQ(s.test_shot->dx, 900);
    ASSERT_TRUE(s.test_shot->at);
    EXPECT_DOUBLE_EQ(s.test_shot->at->first, 10.5);
    // The empty piece between two commas stays in the list as an empty name, so the later files
    // keep their positions.
    EXPECT_EQ(s.test_spawn->files, (std::vector<std::string>{"a.xml", "", "b.xml"}));
    EXPECT_DOUBLE_EQ(s.test_spawn->up, 2);
    // An empty value is enough to turn the fire count on.
    EXPECT_TRUE(s.fire_count);
}

// Materials 0 air, 1 rock (solid), 2 sand (powder), 3 water, 4 fire, 5 oil, 6 steam.
MaterialTable materials() {
    // A material's id is its position in this list, and the tests write these ids straight into
    // the cell words, so a new entry belongs at the end. Water gives neither hp nor durability;
    // the bounce report test expects the defaults 100 and 0 for it.
    MaterialTable t;
    t.load(R"(<Materials>
        <CellData name="air" />
        <CellData name="rock" cell_type="solid" hp="500" durability="3" />
        <CellData name="sand" cell_type="liquid" liquid_sand="1" />
        <CellData name="water" cell_type="liquid" />
        <CellData name="fire" cell_type="fire" />
        <CellData name="oil" cell_type="liquid" />
        <CellData name="steam" cell_type="gas" />
      </Materials>)");
    return t;
}

// The window starts away from zero so that world and grid coordinates differ and a hook that mixes
// them up reads the wrong cell.
constexpr int kOriginX = 1000, kOriginY = 2000;

// Gives the hooks a read-back that lives in ordinary memory: a grid of zero words, which is all
// air, with its corner at the origin above. The read-back keeps a raw pointer into the vector, so
// cells must not be resized once SetUp has run. Copies of reads, such as the one in w.reads, see
// the same cells.
struct TestHooksCells : ::testing::Test {
    MaterialTable table = materials();
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kGridW) * kGridH, 0);
    ReadBacks reads;

    void SetUp() override {
        reads.cells_read = true;
        reads.cells = cells.data();
        reads.cells_x = kOriginX;
        reads.cells_y = kOriginY;
    }
    // Takes world coordinates: (1001, 2001) becomes row 1, column 1, index kGridW + 1. Nothing
    // checks the range, so x and y have to lie inside the window.
    void set(int x, int y, uint32_t word) { cells[size_t(y - kOriginY) * kGridW + size_t(x - kOriginX)] = word; }
};

TEST_F(TestHooksCells, MatBoxCountsByNameWithBit26AndDrawsItsMap) {
    set(1000, 2000, 1);
    set(1001, 2000, 2 | (1u << 26));
    set(1001, 2001, 2);
    // Both corners belong to the box, giving three columns by two rows. Column 999 lies left of
    // the window: it is drawn as a dot, like air, but not counted, which leaves air 1, rock 1 and
    // sand 2. The 1 after "(bit 26)" is the single sand cell that carries the bit.
    const MatBoxSwitch s{{999, 2000, 1001, 2001}, 30, true};
    EXPECT_EQ(mat_box_text(reads, table, s, 90),
              " 2000 .rs\n"
              " 2001 ..s\n"
              "frame 90: box (bit 26) 1 air 1 rock 1 sand 2\n");
}

TEST_F(TestHooksCells, SolidCountTakesSolidsAndPowdersInsideTheBoxOnly) {
    set(1000, 2000, 1);
    set(1001, 2000, 2);
    set(1002, 2000, 3);
    set(1003, 2000, 6);
    set(1500, 2300, 1);
    // The default box spans the whole world and finds two rocks and one sand; water and steam do
    // not count.
    EXPECT_EQ(count_solid_cells(reads, table, SolidCountSwitch{}.box), 3);
    // The right edge is part of the box, so the sand at 1001 is counted along with the rock at
    // 1000.
    EXPECT_EQ(count_solid_cells(reads, table, {1000, 2000, 1001, 2000}), 2);
    EXPECT_EQ(count_solid_cells(reads, table, {1001, 2000, 1000, 2000}), 0) << "an inverted box is empty";
}

TEST_F(TestHooksCells, SolidCountZeroCountsEveryFrame) {
    set(1000, 2000, 1);
    TestHookSwitches sw;
    sw.solid_count = SolidCountSwitch{};
    TestHookState state;
    TestHookWorld w;
    w.reads = reads;
    w.materials = &table;
    testing::internal::CaptureStdout();
    // The frame number lives in w, so the loop advances the very field the hooks read, and state
    // carries over from one frame to the next.
    for (w.frame = 1; w.frame <= 3; ++w.frame) run_test_hooks(sw, state, w, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 1: 1 solid / powder cells in the box\n"
              "frame 2: 1 solid / powder cells in the box\n"
              "frame 3: 1 solid / powder cells in the box\n");
}

TEST_F(TestHooksCells, FireCountsAndCellHistory) {
    set(1000, 2000, 4);
    set(1001, 2000, 4 | kCellBurning);
    set(1002, 2000, 5 | kCellBurning);
    set(1003, 2000, kCellBurning);  // burning air: counted by the fire count, not by the history
    set(1700, 2500, 5);
    // Burning goes by the bit, whatever the material: the second, third and fourth cells make 3.
    // Flames go by the material fire, lit or not: the first two cells make 2.
    const FireCounts f = count_fire_cells(reads, table);
    EXPECT_EQ(f.burning, 3);
    EXPECT_EQ(f.flames, 2);
    // The last two numbers are a width and a height, not a second corner: four cells from x 1000
    // in one row. The oil at 1700 stays outside.
    const CellHistCounts h = cell_hist_counts(reads, table, {1000, 2000, 4, 1});
    EXPECT_EQ(h.fire, 2);
    EXPECT_EQ(h.oil, 1);
    EXPECT_EQ(h.burning, 2);
    // A width of 0 covers no cell, even though a fire cell stands at the box's corner.
    const CellHistCounts empty = cell_hist_counts(reads, table, {1000, 2000, 0, 5});
    EXPECT_EQ(empty.fire + empty.oil + empty.burning, 0);
}

TEST_F(TestHooksCells, BounceReportCountsNeitherGasNorFireWithin16) {
    set(1100, 2100, 1);
    set(1116, 2084, 1);
    set(1101, 2100, 3);
    set(1102, 2100, 4);
    set(1103, 2100, 6);
    set(1117, 2100, 1);  // 17 away
    // The centre drops its fraction to (1100, 2100). The reach is measured per axis, so the rock
    // 16 away on both axes counts although it is farther than 16 in a straight line, and the one
    // at 1117 does not. Water counts as solid here; fire and steam do not, which leaves two rocks
    // and one water.
    EXPECT_EQ(bounce_fx_text(reads, table, 1100.4, 2100.2, 100),
              "frame 100: bounce fx test at (1100, 2100): 3 solid cells within 16\n"
              "   rock hp 500 dur 3 x 2\n"
              "   water hp 100 dur 0 x 1\n");
}

// KR_BOUNCEFXAT=100:0:0 while the player walks one cell per frame.
TEST_F(TestHooksCells, BounceTestPrintsAt100_109_120AndShootsAt100And110) {
    TestHookSwitches sw = parsed({{"KR_BOUNCEFXAT", "100:0:0"}});
    TestHookState state;
    TestHookWorld w;
    w.reads = reads;
    w.materials = &table;
    std::vector<std::string> shots;
    // Each shot is written down with the frame at which it was fired, read from w through the
    // reference. The sum of the velocities is 0 for a shot at rest, and the last three digits are
    // mode, slot and herd.
    w.shoot_single = [&](const std::string& file, float x, float y, float vx, float vy, int mode, int slot, int herd) {
        shots.push_back(std::to_string(w.frame) + " " + file + " " + std::to_string(int(x)) + " " +
                        std::to_string(int(y)) + " " + std::to_string(int(vx + vy)) + " " + std::to_string(mode) +
                        std::to_string(slot) + std::to_string(herd));
    };
    testing::internal::CaptureStdout();
    for (w.frame = 90; w.frame <= 130; ++w.frame) {
        // The player stands at x 1100 at frame 100 and at 1110 when the second shot falls.
        w.player_x = float(1000 + w.frame);
        w.player_y = 2200;
        run_test_hooks(sw, state, w, false);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> printed;
    const std::regex line("frame (\\d+): bounce fx test at \\((\\d+), 2200\\)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        printed.push_back((*it)[1].str() + "@" + (*it)[2].str());
    // The later reports and the second shot keep the place of frame 100 although the player has
    // moved on, so state must be the same object for the whole loop.
    EXPECT_EQ(printed, (std::vector<std::string>{"100@1100", "109@1100", "120@1100"}));
    const std::string file = "data/entities/projectiles/deck/bounce_explosion.xml";
    EXPECT_EQ(shots,
              (std::vector<std::string>{"100 " + file + " 1100 2200 0 111", "110 " + file + " 1100 2200 0 111"}));
}

TEST_F(TestHooksCells, ShotHooksNeedTheShotServiceAndCellHooksTheMaterials) {
    TestHookSwitches sw = parsed({{"KR_BOUNCEFXAT", "5:0:0"}, {"KR_BOMBAT", "5:1:2"}, {"KR_FIRECOUNT", "1"}});
    TestHookState state;
    TestHookWorld w;
    w.reads = reads;
    w.frame = 5;
    testing::internal::CaptureStdout();
    // At frame 5 the bounce test and the bomb are both due, but w has no shoot_single and no
    // materials. At frame 20 the fire count is due and lacks the materials as well. Each hook has
    // to stay silent instead of calling an empty function or using a null table.
    run_test_hooks(sw, state, w, false);
    w.frame = 20;
    run_test_hooks(sw, state, w, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TestHooksCells, BombShootsFromTheSpawnPointWithVelocityPerFrame) {
    TestHookSwitches sw = parsed({{"KR_BOMBAT", "12:4:-6:120:-60"}});
    TestHookState state;
    TestHookWorld w;
    w.spawn_x = 256;
    w.spawn_y = 760;
    std::vector<std::vector<float>> shots;
    w.shoot_single = [&](const std::string& file, float x, float y, float vx, float vy, int mode, int slot, int herd) {
        EXPECT_EQ(file, "data/entities/projectiles/bomb.xml");
        shots.push_back({x, y, vx, vy, float(mode), float(slot), float(herd)});
    };
    for (w.frame = 10; w.frame < 15; ++w.frame) run_test_hooks(sw, state, w, false);
    // The offset is added to the spawn point, 256 + 4 and 760 - 6, and the velocity is divided by
    // 60, so 120 and -60 become 2 and -1. The single entry also shows that the bomb falls at frame
    // 12 alone.
    EXPECT_EQ(shots, (std::vector<std::vector<float>>{{260, 754, 2, -1, 1, 1, 0}}));
}

// Entity hooks over a recording entity world; the player is entity 1.
struct TestHooksEntities : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/entities/dummy.xml", "<Entity><Entity name=\"arm\"/><Entity name=\"leg\"/></Entity>"},
        {"data/entities/crate.xml", "<Entity/>"},
        {"data/entities/projectiles/ice.xml", "<Entity/>"},
    });
    test::RecordingScriptHost host;
    // The runtime is built from the archive and the host, so both are declared before it and
    // outlive it.
    EntityRuntime runtime{wak.get(), &host};
    std::vector<std::string> hits;
    TestHookState state;
    TestHookWorld w;

    void SetUp() override {
        // The player is itself a crate.xml entity at (0, 0), so tests that look entities up by
        // that file have to reckon with it.
        runtime.set_player(runtime.load_entity("data/entities/crate.xml", 0, 0));
        w.world = &runtime;
        w.spawn_x = 100;
        w.spawn_y = 200;
        // Writes every hit as one line in the order of the arguments, with the amount to one
        // decimal and coordinates without decimals, so a test can compare whole hits as text.
        runtime.callbacks.inflict_damage = [this](int entity, double amount, const std::string& type,
                                                  const std::string& description, const std::string& ragdoll, double ix,
                                                  double iy, int responsible, double x, double y, double knockback) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "%d %.1f %s %s '%s' %.0f %.0f %d %.0f %.0f %.0f", entity, amount,
                          type.c_str(), description.c_str(), ragdoll.c_str(), ix, iy, responsible, x, y, knockback);
            hits.push_back(buf);
        };
    }
};

TEST_F(TestHooksEntities, TestSpawnAtFrame60TagsAndListsChildren) {
    TestHookSwitches sw =
        parsed({{"KR_TESTSPAWN", "data/entities/dummy.xml,data/entities/none.xml,data/entities/crate.xml"},
                {"KR_TESTSPAWN_DX", "10"},
                {"KR_TESTSPAWN_UP", "1"}});
    testing::internal::CaptureStdout();
    // The spawn is due at frame 60; the frames on either side show that it happens neither early
    // nor twice.
    for (w.frame = 59; w.frame <= 61; ++w.frame) run_spawn_test_hooks(sw, w);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<int> spawned = runtime.entities_with_tag("kr_testspawn");
    // none.xml is not in the archive, so two of the three files give an entity. The size is
    // checked before the list is indexed.
    ASSERT_EQ(spawned.size(), 2u);
    const std::vector<int> children = runtime.get_children(spawned[0]);
    ASSERT_EQ(children.size(), 2u);
    // Spawned entities step 4 to the right of the spawn point, at 104 and 108, and the missing
    // file takes up no step. The height is 200 - 3.
    EXPECT_EQ(out, "test spawn " + std::to_string(spawned[0]) + " at (104.0, 197.0): 2 children\n  child " +
                       std::to_string(children[0]) + " gpu -1\n  child " + std::to_string(children[1]) +
                       " gpu -1\ntest spawn " + std::to_string(spawned[1]) + " at (108.0, 197.0): 0 children\n");
    double x, y, r, sx, sy;
    runtime.get_transform(spawned[1], x, y, r, sx, sy);
    // The entity itself stands where the two offset switches put it: 108 + 10 across and 197 - 1
    // up. The printed line gives the point without them.
    EXPECT_DOUBLE_EQ(x, 118);
    EXPECT_DOUBLE_EQ(y, 196);
}

TEST_F(TestHooksEntities, TestShotSpawnsTheFileAndShootsItAtThePlayersSide) {
    std::vector<std::string> shots;
    // The hook loads the projectile first and passes its id, which is why the file name can be
    // asked from the runtime here.
    runtime.callbacks.shoot_projectile = [&](int shooter, double x, double y, double tx, double ty, int projectile,
                                             bool message) {
        shots.push_back(std::to_string(shooter) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " -> " +
                        std::to_string(int(tx)) + "," + std::to_string(int(ty)) + " " +
                        runtime.get_filename(projectile) + (message ? " message" : ""));
    };
    TestHookSwitches sw = parsed({{"KR_TESTSHOT", "15"}, {"KR_TESTSHOTDY", "-50"}});
    for (w.frame = 14; w.frame <= 16; ++w.frame) run_spawn_test_hooks(sw, w);
    // Without KR_TESTSHOTAT the shot starts at the spawn point, 6 higher: (100, 194). The target
    // is the default 900 across and the given -50 from there, so (1000, 144).
    EXPECT_EQ(shots, std::vector<std::string>{std::to_string(runtime.player) +
                                              " 100,194 -> 1000,144 data/entities/projectiles/ice.xml message"});
}

TEST_F(TestHooksEntities, TestHitTargetsTestEntitiesOrTheNearestOfAFile) {
    // Two crates at different distances, so that the file search has a nearer one to prefer over
    // the one at x 300.
    const int near = runtime.load_entity("data/entities/crate.xml", 110, 200);
    runtime.load_entity("data/entities/crate.xml", 300, 200);
    const int tagged = runtime.load_entity("data/entities/dummy.xml", 5, 6);
    runtime.add_tag(tagged, "kr_testspawn");
    const std::string p = std::to_string(runtime.player);
    struct Case {
        const char* value;
        std::vector<std::string> hits;
    };
    // A bare frame number hits the entity tagged kr_testspawn, the tag the spawn hook gives, with
    // damage 1.0. With a file name the tag plays no part and the nearest entity of exactly that
    // file is hit. The player is named as the one responsible, and the hit lands at the target's
    // own position.
    for (const Case& c : {
             Case{"30", {std::to_string(tagged) + " 1.0 DAMAGE_PROJECTILE test '' 0 0 " + p + " 5 6 0"}},
             Case{"30:4:data/entities/crate.xml",
                  {std::to_string(near) + " 4.0 DAMAGE_PROJECTILE test '' 0 0 " + p + " 110 200 0"}},
             Case{"30:4:data/entities/nobody.xml", {}},
             Case{"30:4:crate.xml", {}},  // a part of the file name is not the file
         }) {
        // The hits of the case before would otherwise add to this one.
        hits.clear();
        TestHookSwitches sw = parsed({{"KR_TESTHIT", c.value}});
        testing::internal::CaptureStdout();
        for (w.frame = 29; w.frame <= 31; ++w.frame) run_test_hooks(sw, state, w, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(hits, c.hits) << c.value;
        // A line is printed exactly when something was hit.
        EXPECT_EQ(out.empty(), c.hits.empty()) << out;
    }
    // Without the runtime's damage hook nothing is hit or printed.
    runtime.callbacks.inflict_damage = nullptr;
    testing::internal::CaptureStdout();
    w.frame = 30;
    run_test_hooks(parsed({{"KR_TESTHIT", "30"}}), state, w, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TestHooksEntities, ListFileAndFireTestAndScriptRunCount) {
    const int crate = runtime.load_entity("data/entities/crate.xml", 12.25, -3.5);
    std::vector<std::pair<double, double>> ignited;
    runtime.callbacks.ignite_at = [&](double x, double y) { ignited.emplace_back(x, y); };
    runtime.periodic_script_runs = 17;
    // Unlike KR_TESTHIT, the list takes a part of the file name, so "crate" finds the player as
    // well as the new crate. An interval of 0 is accepted and still lists at frame 300.
    TestHookSwitches sw = parsed({{"KR_LISTFILE", "crate"}, {"KR_LISTFILE_EVERY", "0"}, {"KR_FIRETEST", "300:2:-1"}});
    w.player_x = 50;
    w.player_y = 60;
    testing::internal::CaptureStdout();
    w.frame = 300;
    run_test_hooks(sw, state, w, true);
    const std::string out = testing::internal::GetCapturedStdout();
    // 12.25 lies exactly between two tenths and prints as 12.2, since the rounding goes to the
    // even digit.
    EXPECT_EQ(out, "frame 300: crate entity " + std::to_string(runtime.player) +
                       " at (0.0, 0.0)\nframe 300: crate entity " + std::to_string(crate) +
                       " at (12.2, -3.5)\nframe 300: 17 periodic script runs, " +
                       std::to_string(runtime.entities.size()) + " entities\n");
    // The row of flames begins at the player plus the offset, 50 + 2 and 60 - 1. Its 16 points end
    // at x 112, 60 farther on, which is a step of 4 when they are evenly spaced.
    ASSERT_EQ(ignited.size(), 16u);
    EXPECT_EQ(ignited.front(), std::make_pair(52.0, 59.0));
    EXPECT_EQ(ignited.back(), std::make_pair(112.0, 59.0));
}

}  // namespace
}  // namespace kr
