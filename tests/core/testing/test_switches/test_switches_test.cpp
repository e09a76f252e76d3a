// The frame loop's test switches: their values parsed once, the cell reports
// on small fixtures of window cells, the tick's pass on states of the test,
// the late step's teleports and money, and the perk script's safe form.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "behaviours/player_state.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/testing/cell_reports.h"
#include "core/testing/late_switches.h"
#include "core/testing/test_switch_plan.h"
#include "core/testing/test_switches.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "gpu/cell_word.h"
#include "gpu/ctrl_record.h"
#include "gpu/recording.h"
#include "lua/lua_host.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr {
namespace {

// The tests run the switches on hand-built states: strings set in CoreSwitches go through
// parse_test_switches into a TestSwitchPlan, and that plan is handed with a chosen tick to the
// tick's pass, to body_switches or to the late step. Results are read from captured stdout, from
// the queued cell edits, from entity components or through the teleport callback; the cell reports
// and the perk script are called directly. The material numbers here serve as cell words, as
// positions in Window's name list and as indexes of TickFixture's material table, so the three
// have to keep one order.
constexpr int kAir = 0, kWater = 1, kMud = 2, kSand = 3;

// A window of cells read back at (ox, oy), air everywhere until set.
struct Window {
    // The whole grid is allocated whatever the origin; (ox, oy) only moves the world position of
    // the first cell.
    explicit Window(int ox = 0, int oy = 0) : cells(size_t(kGridW) * kGridH, 0u), ox(ox), oy(oy) {}
    // Takes world coordinates and has no bounds check: x must lie in ox..ox+kGridW-1, and y
    // likewise with oy and kGridH. With origin (1000, 2000), the cell (1010, 2010) is stored at
    // index 10 * kGridW + 10.
    void set(int x, int y, uint32_t word) { cells[size_t(y - oy) * kGridW + size_t(x - ox)] = word; }
    // The view points into this window's cells, so the window has to outlive it. Read-back and
    // view get the same origin, which is why the scan lines below print the window's own corner.
    CellReportView view() const {
        CellReportView v;
        v.cells.cells = cells.data();
        v.cells.cells_x = v.cells.view_x = ox;
        v.cells.cells_y = v.cells.view_y = oy;
        v.names = names;
        return v;
    }
    // The same cells in the form the tick's pass and the late step take. The pointer is borrowed,
    // so a later set() shows in a ReadBacks made earlier.
    ReadBacks reads() const {
        ReadBacks r;
        r.cells_read = true;
        r.cells = cells.data();
        r.cells_x = ox;
        r.cells_y = oy;
        return r;
    }
    std::vector<uint32_t> cells;
    int ox, oy;
    std::vector<std::string> names = {"air", "water", "mud", "sand"};
};

TEST(TestHooksSwitchesPlan, ValuesParsedOnceWithTheirFormats) {
    CoreSwitches sw;
    sw.teleport = "300:400";
    // The third part is a word and not a number, so the frame stays at the default 5, as it does
    // for the two-part text above.
    sw.teleport_second = "300:400:nocd";
    // The middle entry does not parse and is dropped alone: the entries of frames 12 and 14
    // remain, so index 1 is frame 14.
    sw.teleport_path = "12:1:2,bad,14:5.5:6";
    // An interval of 0 becomes 1, which counts at every tick; a text such as "every", tried
    // further down, leaves the count off.
    sw.material_count = "0";
    sw.pool = "lava";
    sw.conv_test = "1:2:3:sand";  // one number short
    // Four numbers without a tick give the default tick 30, as a pool without a radius gets 14.
    sw.region_rect = "10:20:5:4";
    sw.kill_player = "soon";
    TestSwitchPlan p = parse_test_switches(sw);
    ASSERT_TRUE(p.teleport);
    EXPECT_EQ(p.teleport->frame, 5);
    EXPECT_DOUBLE_EQ(p.teleport->x, 300);
    EXPECT_DOUBLE_EQ(p.teleport->y, 400);
    ASSERT_TRUE(p.teleport_second);
    EXPECT_EQ(p.teleport_second->frame, 5);
    ASSERT_EQ(p.teleport_path.size(), 2u);
    EXPECT_EQ(p.teleport_path[1].frame, 14);
    EXPECT_DOUBLE_EQ(p.teleport_path[1].x, 5.5);
    EXPECT_EQ(p.material_count_every, 1);
    EXPECT_EQ(p.material_count_of, "water,mud");
    ASSERT_TRUE(p.pool);
    EXPECT_EQ(p.pool->material, "lava");
    EXPECT_FLOAT_EQ(p.pool->radius, 14);
    EXPECT_FALSE(p.conv_test);
    ASSERT_TRUE(p.region);
    EXPECT_EQ(p.region->tick, 30);
    EXPECT_FALSE(p.kill_player);
    // No lua_frames was given, so the list holds the default tick 10. A given list replaces it,
    // and its unreadable entries are skipped: "3,x,8" gives 3 and 8.
    EXPECT_EQ(p.lua_ticks, std::vector<int>{10});
    EXPECT_TRUE(p.test_fx_on_player);

    // Here the third part is a number and becomes the frame. The plan is parsed anew from the same
    // switches, so values not reassigned keep their earlier text.
    sw.teleport = "9:9:7";
    sw.material_count = "every";
    sw.lua_frames = "3,x,8";
    sw.test_fx_on = "creatures";
    p = parse_test_switches(sw);
    EXPECT_EQ(p.teleport->frame, 7);
    EXPECT_FALSE(p.material_count_every);
    EXPECT_EQ(p.lua_ticks, (std::vector<int>{3, 8}));
    EXPECT_FALSE(p.test_fx_on_player);
}

// Partly outside the read-back: '?' there; letters by first appearance, '.' only
// for air met first; the legend lists them in the same order.
TEST(TestHooksSwitchesCellReports, RegionMarksOutsideAndLettersInOrder) {
    Window w(100, 50);
    w.set(100, 50, kSand);
    w.set(101, 50, kWater);
    w.set(100, 51, kAir);
    w.set(101, 51, kSand);
    // The region starts two columns left of the window and one row above it, so row 49 and columns
    // 98 and 99 are '?'. Sand is met first and takes A, water B; air comes third and gets the
    // letter C in place of the dot.
    EXPECT_EQ(region_text(w.view(), 98, 49, 4, 3), "????\n??AB\n??CA\nA=sand B=water C=air \n");

    Window air_first;
    air_first.set(1, 0, kMud);
    // The dot uses up the first place in the order, so mud, the second material met, is B and not
    // A.
    EXPECT_EQ(region_text(air_first.view(), 0, 0, 3, 1), ".B.\n.=air B=mud \n");

    CellReportView none = w.view();
    // With no read-back each cell is outside, and the legend is an empty line.
    none.cells.cells = nullptr;
    EXPECT_EQ(region_text(none, 0, 0, 2, 1), "??\n\n");
}

TEST(TestHooksSwitchesCellReports, CountsFindAndScans) {
    Window w(1000, 2000);
    w.set(1010, 2010, kWater);
    w.set(1012, 2014, kWater);
    w.set(1020, 2020, kSand | kCellBurning);
    w.set(1021, 2020, kAir | kCellBurning);  // no material: not counted as burning
    const CellReportView v = w.view();
    // A name missing from the list, here gold, is still printed with a count of 0. The burning
    // total covers the whole window, not just the named materials: the one burning cell is sand.
    EXPECT_EQ(material_count_line(v, 7, "water,mud,gold"), "frame 7: water 2 mud 0 gold 0 burning 1\n");
    // The star lists just the materials that occur, so mud is left out, and so is air although it
    // fills the window.
    EXPECT_EQ(material_count_line(v, 8, "*"), "frame 8: water 2 sand 1 burning 1\n");
    // The centre is the mean of the two cells: (1010 + 1012) / 2 = 1011 and (2010 + 2014) / 2 =
    // 2012.
    EXPECT_EQ(find_material_line(v, "water"), "water: 2 cells, centre (1011, 2012), x 1010..1012 y 2010..2014\n");
    // An absent material gives no text at all here, while the scan below still reports 0 cells.
    EXPECT_EQ(find_material_line(v, "mud"), "");
    EXPECT_EQ(material_scan_lines(v, "water"),
              "scan view (1000, 2000): 2 cells of water\n  centroid world (1011, 2012)\n");
    EXPECT_EQ(material_scan_lines(v, "mud"), "scan view (1000, 2000): 0 cells of mud\n");

    // A cell with five water cells around it is no stray; with six it is.
    Window s;
    // Fills x 9..11 on rows 10 and 11 with water; the sand then replaces the middle of row 11.
    // That leaves it three water cells above and one on each side, five in all.
    for (int dx = -1; dx <= 1; ++dx) {
        s.set(10 + dx, 10, kWater);
        s.set(10 + dx, 11, kWater);
    }
    s.set(10, 11, kSand);
    EXPECT_EQ(stray_cell_lines(s.view()), "");
    // The sixth water neighbour, diagonally below, reaches the limit.
    s.set(9, 12, kWater);
    EXPECT_EQ(stray_cell_lines(s.view()), "stray cell at (10, 11): sand (6 water neighbours)\n");
}

// States of one tick of the pass, over a window and a small material table.
struct TickFixture {
    // Each material's index is the table's size before it is appended, so indexes follow
    // window.names and match the cell words. The single water cell at (5, 5) is the "water 1" of
    // the count lines.
    TickFixture() {
        entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        entities.player_present = true;
        for (const std::string& name : window.names) {
            materials.by_name[name] = int(materials.materials.size());
            materials.materials.push_back({});
            materials.materials.back().name = name;
        }
        window.set(5, 5, kWater);
    }
    // Runs the pass once at the given tick and returns what it printed. The frame state is kept
    // between calls, so cell edits of earlier ticks stay queued and add up.
    std::string run_at(int tick) {
        frame.clock.tick = tick;
        TickContext t{options, nullptr, entities, player, world, view, frame, ctrl.data(), window.reads()};
        t.materials = &materials;
        // The context holds the address of the member, so a test may assign a newly parsed plan
        // between runs.
        t.test_switches = &plan;
        testing::internal::CaptureStdout();
        test_switches_pass(t);
        return testing::internal::GetCapturedStdout();
    }
    RunOptions options;
    EntityWorldState entities;
    PlayerState player;
    WorldState world;
    ViewState view;
    FrameState frame;
    std::vector<float> ctrl = std::vector<float>(kCtrlWords, 0.0f);
    Window window;
    MaterialTable materials;
    TestSwitchPlan plan;
};

TEST(TestHooksSwitchesPass, MatCountZeroCountsEveryTick) {
    TickFixture f;
    CoreSwitches sw;
    sw.material_count = "0";
    f.plan = parse_test_switches(sw);
    for (int tick = 1; tick <= 3; ++tick)
        EXPECT_EQ(f.run_at(tick), "frame " + std::to_string(tick) + ": water 1 mud 0 burning 0\n");
    sw.material_count = "4";
    // With an interval of 4, tick 6 is passed over and tick 8, a multiple of 4, is counted.
    f.plan = parse_test_switches(sw);
    EXPECT_EQ(f.run_at(6), "");
    EXPECT_EQ(f.run_at(8), "frame 8: water 1 mud 0 burning 0\n");
}

TEST(TestHooksSwitchesPass, BodyLinesOfJointsTracksAndLists) {
    TickFixture f;
    PhysicsState physics;
    // The host size is given in bytes and the storage is made of 32-bit words, hence the division
    // by 4.
    std::vector<uint32_t> host(kRigidHostBytes / 4), shape_words(kRigidShapeWords);
    physics.table = std::make_unique<RigidBodyTable>();
    physics.table->bind(host.data(), shape_words.data());
    const std::vector<uint32_t> px(4, 0xFF000000u);
    const int shape = physics.table->add_shape(*make_rigid_shape(px.data(), 2, 2));
    // Bodies a and b share slot 3 and the third body has slot 4, so tracking slot 3 has to find
    // two bodies and leave one out.
    const int a = physics.table->add_body(shape, 3, 1, 1, 10, 20);
    const int b = physics.table->add_body(shape, 3, 1, 1, 12, 20);
    physics.table->add_body(shape, 4, 1, 1, 50, 60);
    physics.table->add_joint(a, b, 1, 1, 0, 1, -1);
    CoreSwitches sw;
    sw.joint_count = true;
    sw.body_track = "3";
    sw.body_list = "40";
    f.plan = parse_test_switches(sw);
    const auto run = [&f, &physics](int tick) {
        f.frame.clock.tick = tick;
        TickContext t{f.options, nullptr, f.entities, f.player, f.world, f.view, f.frame, f.ctrl.data(), f.window.reads()};
        t.physics = &physics;
        testing::internal::CaptureStdout();
        body_switches(t, f.plan);
        return testing::internal::GetCapturedStdout();
    };
    // Both bodies of the slot are counted but one position is printed: x 12 is that of b, the
    // later one, and not the mean 11. Tick 21 prints neither the joint count nor the list.
    EXPECT_EQ(run(21), "track frame 21: slot 3 bodies 2 at (12.0, 20.0) ent (0.0, 0.0) dead 0 inst 0\n");
    const std::string at40 = run(40);
    // One joint between a and b counts at both of its bodies, hence 2 ends. This line has to come
    // first; the body line is searched for anywhere in the rest.
    EXPECT_EQ(at40.substr(0, at40.find('\n') + 1), "frame 40: 3 bodies, 2 joint ends\n");
    EXPECT_NE(at40.find("body 2 slot 4 (-) at (50, 60) dead 0 flags 0 density 1.000 nail (0.0, 0.0, 0.0) group 0"),
              std::string::npos)
        << at40;
}

TEST(TestHooksSwitchesPass, CellEditsAtTheirTicks) {
    TickFixture f;
    f.options.spawn_x = 256;
    f.options.spawn_y = 760;
    CoreSwitches sw;
    sw.conv_test = "1:2:3:4:sand";
    sw.pool = "mud:9";
    sw.elec_water = "7:8:6:5";
    f.plan = parse_test_switches(sw);
    EXPECT_EQ(f.run_at(4), "");
    EXPECT_TRUE(f.frame.cell_edits.empty());
    EXPECT_EQ(f.run_at(5), "");
    ASSERT_EQ(f.frame.cell_edits.size(), 2u);
    const EditRecord& elec = f.frame.cell_edits[0];  // KR_ELECWATER runs before KR_POOL
    EXPECT_EQ(std::vector<float>({elec.x, elec.y, elec.radius, elec.mode, elec.material, elec.rate}),
              std::vector<float>({7, 8, 6, 1, float(kWater), 1}));
    // The pool is centred four cells above the spawn: 760 - 4 = 756.
    const EditRecord& pool = f.frame.cell_edits[1];
    EXPECT_EQ(std::vector<float>({pool.x, pool.y, pool.radius, pool.material}),
              std::vector<float>({256, 756, 9, float(kMud)}));
    // The printed total covers the whole queue: the two edits left from tick 5 and the new one.
    EXPECT_EQ(f.run_at(30), "convtest queued, edits 3\n");
    const EditRecord& conv = f.frame.cell_edits[2];
    // The fourth number of the switch goes to mode_a. In this record the index of sand travels in
    // rate, while material is -1.
    EXPECT_EQ(std::vector<float>({conv.x, conv.y, conv.radius, conv.mode_a, conv.mode, conv.material, conv.rate,
                                  conv.mode_b}),
              std::vector<float>({1, 2, 3, 4, 6, -1, float(kSand), 1}));

    // A material the table lacks edits nothing.
    sw.conv_test = "1:2:3:4:gold";
    f.plan = parse_test_switches(sw);
    EXPECT_EQ(f.run_at(30), "");
    EXPECT_EQ(f.frame.cell_edits.size(), 3u);
}

TEST(TestHooksSwitchesPass, ScriptsAddedWithTheirFields) {
    TickFixture f;
    EntityRuntime& world = *f.entities.world;
    world.player = world.create_entity("player");
    world.inventory_list = {world.create_entity("wand"), world.create_entity("flask")};
    // The interactable is placed from these control words, so they have to be set before tick 5
    // runs.
    f.ctrl[kCtrlPlayerX] = 40;
    f.ctrl[kCtrlPlayerY] = 60;
    CoreSwitches sw;
    sw.throw_script = "data/scripts/throw.lua";
    sw.interact_script = "data/scripts/use.lua";
    sw.player_shot = "data/scripts/shot.lua";
    f.plan = parse_test_switches(sw);
    f.run_at(5);
    int interactable = 0;
    // The pass creates the entity itself, so its id is not known here and it is looked up by name.
    for (const auto& [id, e] : world.entities)
        if (e.name == "test_interactable") interactable = id;
    ASSERT_NE(interactable, 0);
    EXPECT_DOUBLE_EQ(world.entities[interactable].x, 40);
    EXPECT_DOUBLE_EQ(world.entities[interactable].y, 60);
    const std::vector<int> use = world.get_components(interactable, "LuaComponent", "", true);
    ASSERT_EQ(use.size(), 1u);
    const auto& fields = world.find_component(use[0])->fields;
    EXPECT_EQ(fields.at("script_interacting"), "data/scripts/use.lua");
    EXPECT_EQ(fields.at("execute_on_added"), "0");
    EXPECT_EQ(fields.at("execute_every_n_frame"), "-1");
    EXPECT_EQ(world.get_components(interactable, "InteractableComponent", "", true).size(), 1u);

    // The throw script goes on both inventory items and the shot script on the player. Each must
    // end up with exactly one LuaComponent, so a script added twice would fail.
    f.run_at(10);
    for (const int item : world.inventory_list) {
        const std::vector<int> lua = world.get_components(item, "LuaComponent", "", true);
        ASSERT_EQ(lua.size(), 1u);
        EXPECT_EQ(world.find_component(lua[0])->fields.at("script_throw_item"), "data/scripts/throw.lua");
    }
    const std::vector<int> shot = world.get_components(world.player, "LuaComponent", "", true);
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(world.find_component(shot[0])->fields.at("script_shot"), "data/scripts/shot.lua");
}

// The late step on a player with a wallet, its teleports observed.
struct LateFixture {
    LateFixture() {
        entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        EntityRuntime& world = *entities.world;
        world.player = world.create_entity("player");
        // The wallet starts at 0 so that the amount written by the money switch can be told from
        // the initial one.
        world.add_component(world.player, "WalletComponent", {{"money", "0"}});
    }
    // Runs frames 0 to last, last included, and notes each teleport as "tick:x,y" in call order,
    // with the coordinates cut to whole numbers.
    std::vector<std::string> run_frames(int last) {
        std::vector<std::string> seen;
        for (int tick = 0; tick <= last; ++tick) {
            const LateSwitchSources s{
                plan, tick, false, entities, ctrl.data(), {}, [&seen, tick](double x, double y) {
                    seen.push_back(std::to_string(tick) + ":" + std::to_string(int(x)) + "," + std::to_string(int(y)));
                }};
            run_late_switches(s);
        }
        return seen;
    }
    EntityWorldState entities;
    std::vector<float> ctrl = std::vector<float>(kCtrlWords, 0.0f);
    TestSwitchPlan plan;
};

TEST(TestHooksSwitchesLate, TeleportsAtTheirFramesAndMoneyAtFrameThree) {
    LateFixture f;
    CoreSwitches sw;
    sw.teleport = "300:400:nocd";  // no frame part: frame 5
    sw.teleport_path = "2:10:20,7:30:40";
    sw.teleport_second = "50:60:7";
    sw.money = "1234";
    f.plan = parse_test_switches(sw);
    // Two teleports fall on frame 7: the path's entry comes before the second teleport, so the
    // latter decides where the player ends up.
    EXPECT_EQ(f.run_frames(8), (std::vector<std::string>{"2:10,20", "5:300,400", "7:30,40", "7:50,60"}));
    EntityRuntime& world = *f.entities.world;
    const std::vector<int> wallet = world.get_components(world.player, "WalletComponent", "", true);
    EXPECT_EQ(world.find_component(wallet[0])->fields.at("money"), "1234");

    sw.root_list = "4";
    f.plan = parse_test_switches(sw);
    testing::internal::CaptureStdout();
    // The frames start again from 0 with the money switch still set, so "money 1234" of frame 3
    // precedes the root list of frame 4.
    f.run_frames(4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n')), "money 1234");
    EXPECT_NE(out.find(" (0, 0) gpu -1\n"), std::string::npos) << out;
}

// KR_BODIES prints the fragile bodies at frames 2, 6 and 10 and every N-th, every body with KR_BODIESALL;
// KR_EMBEDCHECK the bodies whose centre is in a solid cell of the read-back.
TEST(TestHooksSwitchesLate, BodyRecordsAndBodiesInsideSolidCells) {
    LateFixture f;
    std::vector<uint32_t> host(kRigidHostBytes / 4), shape_words(kRigidShapeWords);
    RigidBodyTable bodies;
    bodies.bind(host.data(), shape_words.data());
    const std::vector<uint32_t> px(4, 0xFF000000u);
    const int shape = bodies.add_shape(*make_rigid_shape(px.data(), 2, 2));
    // The speed threshold of 2 makes this body count as fragile. The next one keeps 0 and is
    // listed only once bodies_all is set.
    bodies.record(bodies.add_body(shape, 3, 1, 1, 10, 20)).speed_threshold = 2;
    bodies.add_body(shape, 4, 1, 1, 5.5, 7.5);
    MaterialTable materials;
    materials.materials.resize(2);
    materials.materials[1].name = "rock";
    materials.materials[1].cell_type = kCellSolid;
    Window w;
    // The centre (5.5, 7.5) of body 1 falls in this cell, which now holds rock; body 0 at (10, 20)
    // lies in a cell of material 0.
    w.set(5, 7, 1);
    CoreSwitches sw;
    sw.bodies = "4";
    sw.embed_check = "3";
    const auto run = [&](int tick) {
        // Parsed at each run, because the test changes the switches between runs.
        f.plan = parse_test_switches(sw);
        const LateSwitchSources s{f.plan, tick, true, f.entities, f.ctrl.data(), w.reads(), {}, &bodies, &materials};
        testing::internal::CaptureStdout();
        run_late_switches(s);
        return testing::internal::GetCapturedStdout();
    };
    const std::string fragile = " body 0 slot 3 pos (10.0,20.0) v (0.00,0.00) flags 0 thr 2.00 nail (0.0,0.0) joints -1 -1 -1 -1\n";
    const std::string loose = " body 1 slot 4 pos (5.5,7.5) v (0.00,0.00) flags 0 thr 0.00 nail (0.0,0.0) joints -1 -1 -1 -1\n";
    const std::string inside = ": body 1 slot 4 (-) centre (5.5, 7.5) inside rock, v (0.00, 0.00)\n";
    EXPECT_EQ(run(2), "f2" + fragile);
    // 7 is a multiple of neither 4 nor 3. Then 8 is due for the body records alone and 9 for the
    // embed check alone.
    EXPECT_EQ(run(7), "");
    EXPECT_EQ(run(8), "f8" + fragile);
    EXPECT_EQ(run(9), "frame 9" + inside);
    sw.bodies_all = true;
    // 12 is a multiple of both intervals, and the body records are printed before the embedded
    // body.
    EXPECT_EQ(run(12), "f12" + fragile + "f12" + loose + "frame 12" + inside);
    w.set(5, 7, 0);
    // The embed check is due at frame 3, but with the cell emptied no body is inside a solid and
    // nothing is printed.
    EXPECT_EQ(run(3), "");
}

// The perk list reaches the script beside the program as a string: a quote and a call in it stay text.
TEST(TestHooksSwitchesPerks, PerkListIsAGlobalNotSource) {
    const std::filesystem::path game = KR_TEST_GAME_DIR;
    const Wak wak(game / "data" / "data.wak");
    const std::filesystem::path script = std::filesystem::path(KR_TEST_BIN_DIR) / "tools" / "perk_test.lua";
    SeedState seed{0, 0};
    LuaHost lua(wak, &seed);
    // Placed between quotes in Lua source, this text would close the string and call os.exit,
    // ending the test program.
    const std::string hostile = "'; os.exit() --";
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_perk_test(lua, script, hostile, 7), "");
    const std::string out = testing::internal::GetCapturedStdout();
    lua_getglobal(lua.L, "PERKS_WANT");
    EXPECT_STREQ(lua_tostring(lua.L, -1), hostile.c_str());
    lua_getglobal(lua.L, "PLAYER_ID");
    EXPECT_EQ(lua_tonumber(lua.L, -1), 7);
    lua_getglobal(lua.L, "PERKS_GIVEN");
    // The text has no comma, so it counts as one perk. The three values read stay on the Lua stack
    // until the pop below, and index -1 is the one pushed last.
    EXPECT_EQ(lua_objlen(lua.L, -1), 1u);
    lua_pop(lua.L, 3);

    EXPECT_EQ(run_perk_test(lua, script, "swift,strong", 7), "");
    lua_getglobal(lua.L, "PERKS_GIVEN");
    // The same Lua state ran the script before, yet the length is 2 and not 3: the given perks are
    // listed anew at each run.
    EXPECT_EQ(lua_objlen(lua.L, -1), 2u);
    lua_pop(lua.L, 1);
}

}  // namespace
}  // namespace kr
