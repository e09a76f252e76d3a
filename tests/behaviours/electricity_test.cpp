// Electricity over a small grid of cells: the walkers' generator and the
// marks, pruning, sources, walkers along a wire and off it, and receivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "behaviours/electricity.h"
#include "data/fnv_hash.h"
#include "entities/entity_test_support.h"
#include "switch_guard.h"

namespace kr {
namespace {

// Runs the electricity update over a hand-built grid of characters and checks the entities,
// component fields and marks it leaves. Each test fills cells, places sources, receivers or
// walkers, then steps frames in rising order, because the state carries its marks from one frame
// to the next. Those marks tie the parts together: walkers leave them, sources pass over freshly
// marked cells, and receivers switch on when one lies in reach. The walker's XML is archived under
// this path, so each world can choose its own.
constexpr const char* kWalkerXml = "data/entities/misc/electricity.xml";

// Cells by position: 'c' conductive, 'r' rock (occupied, not conductive), 'w' wood (burns).
struct ElectricWorld {
    // The default walker has speed 0, so a spark stays where its source put it and a test can read
    // that cell later. Its energy of 1000 outlasts the frames run here.
    explicit ElectricWorld(const std::string& walker =
                               R"(<Entity name="spark"><ElectricityComponent speed="0" energy="1000" /></Entity>)")
        : wak(test::make_archive({{kWalkerXml, walker}})), rt(wak.get(), &scripts) {}

    // The order of these members matters: rt is built from wak and scripts, so both must be
    // declared before it and are destroyed after it.
    std::unique_ptr<Wak> wak;
    test::RecordingScriptHost scripts;
    EntityRuntime rt;
    ElectricityState state;
    std::map<std::pair<int, int>, char> cells;
    std::vector<std::pair<int, int>> ignited;
    // A position absent from the map is empty space. The callbacks test count before at, which
    // would throw for a missing key, and unlike operator[] they add no cells. They hold this, so a
    // world must stay where it was built.
    ElectricityCellOps ops{
        [this](int x, int y) { return cells.count({x, y}) != 0; },
        [this](int x, int y) { return cells.count({x, y}) && cells.at({x, y}) == 'c'; },
        [this](int x, int y) { return cells.count({x, y}) && cells.at({x, y}) == 'w'; },
        [this](int x, int y, int chance) {
            EXPECT_EQ(chance, 100);
            ignited.emplace_back(x, y);
        },
    };

    // Both corners are included, and a later fill overwrites an earlier one, so rock goes down
    // first and special cells after it.
    void fill(int x0, int y0, int x1, int y1, char c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cells[{x, y}] = c;
    }
    int entity(double x, double y, const char* type, std::map<std::string, std::string> fields,
               const char* name = "thing") {
        const int id = rt.create_entity(name);
        rt.find_entity(id)->x = x;
        rt.find_entity(id)->y = y;
        rt.create_component(id, type, std::move(fields));
        return id;
    }
    // Gives -12345 when the field has no number, which lets a test tell a field not yet written
    // from a real value. The entity must have a component of that type, as front() is taken
    // unchecked.
    int field_of(int entity, const char* type, const char* field) {
        return int(component_number(rt, rt.get_components(entity, type, "", true).front(), field, -12345));
    }
    std::vector<int> walkers() { return rt.entities_with_component("ElectricityComponent"); }
    // The runtime's frame and the state's are set from the same number, since intervals and the
    // age of marks are measured against it.
    void run(int frame) {
        rt.set_frame(frame);
        state.update(rt, frame, ops);
    }
};

TEST(Electricity, TheGeneratorAndTheMarksKeepTheirNumbers) {
    ElectricityState s;
    EXPECT_EQ(s.marked_cells.max_load_factor(), 1.0f);
    // The expected values are the first three draws of a fresh state, so an extra draw before them
    // would shift the sequence.
    for (const float expected : {0.361033967f, 0.658803064f, 0.011017182f}) EXPECT_FLOAT_EQ(s.random_unit(), expected);
    // FNV-1a over the key's bytes, least significant first.
    const uint64_t key = ElectricityState::cell_key(-3, 7);
    // x fills the high 32 bits and y the low: -3 is fffffffd, 7 is 00000007.
    EXPECT_EQ(key, 0xfffffffd00000007ull);
    const uint8_t bytes[8] = {7, 0, 0, 0, 0xfd, 0xff, 0xff, 0xff};
    EXPECT_EQ(ElectricityState::cell_key_hash(key), size_t(fnv1a64(bytes, 8)));
    s.mark(-3, 7, 100);
    // A mark counts as recent for ten frames, its own included: at 109 it is 9 frames old, at 110
    // it is 10 and no longer counts.
    EXPECT_TRUE(s.recently_marked(-3, 7, 109));
    EXPECT_FALSE(s.recently_marked(-3, 7, 110));
    EXPECT_FALSE(s.recently_marked(-3, 8, 100));
}

TEST(Electricity, PruningStartsAbove200000EntriesAndKeeps60Frames) {
    for (const size_t extra : {size_t(0), size_t(1)}) {
        ElectricWorld w;
        // Adds 199998 + extra entries, and the two marks below bring the total to 200000 or
        // 200001. These keys have x = 0, so they can't collide with the negative cells.
        for (size_t i = 0; i + 2 < 200000 + extra; ++i) w.state.marked_cells[i] = 1000;
        w.state.mark(-1, -1, 940);  // 60 frames before
        w.state.mark(-2, -2, 939);  // 61 frames before
        w.run(1000);
        EXPECT_TRUE(w.state.marked_cells.count(ElectricityState::cell_key(-1, -1))) << extra;
        // With exactly 200000 entries nothing is pruned and the old mark stays (1 - 0 = 1); with
        // one more it goes (1 - 1 = 0).
        EXPECT_EQ(w.state.marked_cells.count(ElectricityState::cell_key(-2, -2)), 1u - extra);
    }
}

TEST(Electricity, ASourceEmitsOneWalkerARowIntoUnmarkedConductiveCells) {
    ElectricWorld own;
    own.fill(-5, -5, 5, 5, 'c');
    const int coil = own.entity(0.7, 0.2, "ElectricitySourceComponent", {{"emission_interval_frames", "30"}});
    // The source at (0.7, 0.2) stands in cell (0, 0). The mark of frame 1 blocks it through frame
    // 10, and at frame 11 it is 10 frames old and lets the source emit.
    own.state.mark(0, 0, 1);
    for (int frame = 1; frame <= 10; ++frame) own.run(frame);  // its only cell marked: it tries every frame
    EXPECT_TRUE(own.walkers().empty());
    EXPECT_EQ(own.field_of(coil, "ElectricitySourceComponent", "mNextEmission"), -12345);
    own.run(11);
    ASSERT_EQ(own.walkers().size(), 1u);
    EXPECT_EQ(own.rt.find_entity(own.walkers()[0])->x, 0);
    // Emission at frame 11 plus the interval of 30. The field is written only on an emission, so
    // the blocked tries before it didn't delay the first spark.
    EXPECT_EQ(own.field_of(coil, "ElectricitySourceComponent", "mNextEmission"), 41);
    own.run(40);
    EXPECT_EQ(own.walkers().size(), 1u);

    ElectricWorld disc;
    disc.fill(-5, -5, 5, 5, 'c');
    disc.cells.erase({0, -2});  // the top row's only cell: that row gives none
    disc.entity(0, 0, "ElectricitySourceComponent", {{"radius", "2"}});
    disc.run(1);
    std::set<std::pair<double, double>> at;
    for (const int id : disc.walkers()) at.emplace(disc.rt.find_entity(id)->x, disc.rt.find_entity(id)->y);
    // The first conductive cell from the left in each row of the disc: with radius 2, rows -1 and
    // 1 span x -1..1, since 1 + 1 <= 4 but 4 + 1 is not. Row 0 starts at -2.
    EXPECT_EQ(at, (std::set<std::pair<double, double>>{{-1, -1}, {-2, 0}, {-1, 1}, {0, 2}}));

    ElectricWorld far;  // a huge radius counts as 1024 and the tick returns
    far.entity(0, 0, "ElectricitySourceComponent", {{"radius", "1e9"}});
    far.run(1);
    EXPECT_TRUE(far.walkers().empty());
}

TEST(Electricity, AWalkerRunsAlongAWireMarkingItAndDiesAtItsEnd) {
    ElectricWorld w(R"(<Entity name="spark"><ElectricityComponent speed="16" energy="40">)"
                    R"(<mAvgDir x="1" y="0" /></ElectricityComponent></Entity>)");
    w.fill(0, 10, 59, 11, 'c');  // two rows deep, nothing around them
    const int spark = w.rt.load_entity(kWalkerXml, 0, 10);
    int frame = 1;
    // The frame limit keeps a walker that never dies from hanging the test. The position is read
    // again only while the walker lives.
    for (; frame < 20 && w.rt.is_alive(spark); ++frame) {
        const double x = w.rt.find_entity(spark)->x;
        w.run(frame);
        if (w.rt.is_alive(spark)) {
            EXPECT_GT(w.rt.find_entity(spark)->x, x) << frame;  // heading right
        }
    }
    EXPECT_FALSE(w.rt.is_alive(spark));  // nowhere left to go long before its energy runs out
    EXPECT_LT(frame, 20);
    for (const auto& [key, marked] : w.state.marked_cells) {
        const int x = int(int32_t(key >> 32)), y = int(int32_t(uint32_t(key)));
        // operator[] yields a zero character for a cell that isn't in the map, so a mark off the
        // wire fails here too.
        EXPECT_EQ(w.cells[std::make_pair(x, y)], 'c') << x << "," << y;
    }
    EXPECT_GE(w.state.marked_cells.size(), 60u);  // every column at least once
}

// The demo hall's wire: one row of conductive cells in the top of a rock floor, a coil over its left end and a
// lamp over its right. The coil's spark strays into the rock and jumps back, and reaches the lamp 60 cells on.
TEST(Electricity, TheCoilsSparkRunsAlongTheFloorsWireToTheLamp) {
    ElectricWorld w(R"(<Entity name="electricity"><ElectricityComponent speed="16" energy="40">)"
                    R"(<mAvgDir x="1" y="0" /></ElectricityComponent></Entity>)");
    w.fill(-110, 780, 20, 800, 'r');
    // Must follow the rock fill, which would otherwise overwrite the wire.
    w.fill(-80, 780, -21, 780, 'c');
    w.entity(-80, 779, "ElectricitySourceComponent", {{"radius", "2"}, {"emission_interval_frames", "30"}});
    // The receiver's square reaches 3 cells to each side, so the first wire cell that can switch
    // it on is x = -25.
    const int lamp =
        w.entity(-22, 779, "ElectricityReceiverComponent", {{"radius", "3"}, {"active_time_frames", "20"}}, "kr_lamp");
    w.rt.create_component(lamp, "LuaComponent", {{"script_electricity_receiver_switched", "data/scripts/lamp.lua"}});
    w.run(1);
    EXPECT_EQ(w.walkers().size(), 1u);  // one row within the coil's reach: one spark
    int on = 0;
    // Recorded calls pile up over the frames, so the loop ends at the first switch on. The coil's
    // next spark isn't due until frame 31, so the first one must do it.
    for (int frame = 2; frame <= 12 && on == 0; ++frame) {
        w.run(frame);
        for (const auto& c : w.scripts.calls)
            if (c.function == "electricity_receiver_switched" && c.args.at(0).bool_value) on = frame;
    }
    EXPECT_GT(on, 0);
}

TEST(Electricity, OffTheWireAWalkerJumpsBackHeatsAndDiesWithNothingNear) {
    ElectricWorld w(R"(<Entity name="spark"><ElectricityComponent speed="1" probability_to_heat="1" /></Entity>)");
    w.fill(0, 0, 2, 2, 'r');
    w.cells[{0, 0}] = 'w';
    w.cells[{3, 1}] = 'c';  // two cells right of the walker: found in the square of half size 2
    const int spark = w.rt.load_entity(kWalkerXml, 1.5, 1.5);
    w.run(1);
    ASSERT_TRUE(w.rt.is_alive(spark));
    // The jump adds the whole cell offset, 3 - 1 = 2, and keeps the fraction: 1.5 becomes 3.5. The
    // same offset shows up as the heading below.
    EXPECT_EQ(w.rt.find_entity(spark)->x, 3.5);
    EXPECT_EQ(w.field_of(spark, "ElectricityComponent", "mAvgDir.x"), 2);
    EXPECT_EQ(w.field_of(spark, "ElectricityComponent", "energy"), 999);
    // Without this check the loop below would pass on an empty list. The wood at (0, 0) is the one
    // cell that burns, so each ignition must be there.
    EXPECT_FALSE(w.ignited.empty());
    for (const auto& cell : w.ignited) EXPECT_EQ(cell, std::make_pair(0, 0));

    ElectricWorld lost(R"(<Entity name="spark"><ElectricityComponent speed="1" /></Entity>)");
    lost.fill(-10, -10, 10, 10, 'r');
    lost.cells[{5, 0}] = 'c';  // five away: beyond the last square
    const int stuck = lost.rt.load_entity(kWalkerXml, 0, 0);
    lost.run(1);
    EXPECT_FALSE(lost.rt.is_alive(stuck));
}

TEST(Electricity, AStillWalkerLosesEnergyEachFrameAndHugeSpeedsAreBounded) {
    ElectricWorld w(R"(<Entity name="spark"><ElectricityComponent speed="0" energy="2" /></Entity>)");
    const int spark = w.rt.load_entity(kWalkerXml, 4, 4);
    // No cells lie around this walker, yet it survives the first frame: at speed 0 it pays one
    // energy a frame and dies when the 2 are spent.
    w.run(1);
    EXPECT_TRUE(w.rt.is_alive(spark));
    EXPECT_EQ(w.field_of(spark, "ElectricityComponent", "energy"), 1);
    w.run(2);
    EXPECT_FALSE(w.rt.is_alive(spark));

    ElectricWorld fast(R"(<Entity name="spark"><ElectricityComponent speed="1e9">)"
                       R"(<mAvgDir x="1" y="0" /></ElectricityComponent></Entity>)");
    fast.ops.cell_occupied = fast.ops.cell_conducts = [](int, int) { return true; };  // conductive everywhere
    const int racer = fast.rt.load_entity(kWalkerXml, 0, 0);
    fast.run(1);  // returns: at most 1024 steps, each marking at most one new cell
    ASSERT_TRUE(fast.rt.is_alive(racer));
    EXPECT_LE(fast.state.marked_cells.size(), 1024u);
    // The map holds one entry per cell, so revisits don't add to it. More than 512 entries shows
    // that over half of the permitted steps reached new cells.
    EXPECT_GT(fast.state.marked_cells.size(), 512u);
    EXPECT_GT(fast.rt.find_entity(racer)->x, 100);  // along its heading
}

TEST(Electricity, AReceiverReportsOnAndOffOnceAndItsElectrifiedEventsByInterval) {
    ElectricWorld w;
    w.fill(-3, -3, 3, 3, 'r');
    const int lamp = w.entity(0, 0, "ElectricityReceiverComponent", {{"radius", "3"}}, "kr_lamp");
    w.rt.create_component(lamp, "LuaComponent", {{"script_electricity_receiver_switched", "data/scripts/lamp.lua"},
                                                 {"script_electricity_receiver_electrified", "data/scripts/lamp.lua"}});
    const int every = w.entity(0, 0, "ElectricityReceiverComponent",
                               {{"radius", "3"}, {"electrified_msg_interval_frames", "2"}, {"active_time_frames", "50"}});
    w.rt.create_component(every, "LuaComponent", {{"script_electricity_receiver_electrified", "data/scripts/hum.lua"}});
    w.run(1);
    EXPECT_TRUE(w.scripts.calls.empty());
    // The corner is about 4.2 cells away, beyond a circle of radius 3, so this passes only if the
    // receiver looks at a square, unlike the source's disc.
    w.state.mark(3, -3, 2);  // the square's corner
    test::SwitchGuard log(behaviour_switches().electricity_log, true);
    testing::internal::CaptureStdout();
    for (int frame = 2; frame <= 14; ++frame) w.run(frame);
    const std::string out = testing::internal::GetCapturedStdout();
    // The mark of frame 2 is recent through frame 11, so the lamp goes off at 12. The other
    // receiver stays active for 50 frames and has no off line by frame 14.
    EXPECT_EQ(out, "frame 2: receiver of entity " + std::to_string(lamp) + " (kr_lamp) switched on\n" +
                       "frame 2: receiver of entity " + std::to_string(every) + " (thing) switched on\n" +
                       "frame 12: receiver of entity " + std::to_string(lamp) + " (kr_lamp) switched off\n");
    std::vector<std::pair<std::string, std::string>> calls;
    std::vector<bool> switched;
    for (const auto& c : w.scripts.calls) {
        calls.emplace_back(c.file, c.function);
        if (c.function == "electricity_receiver_switched") switched.push_back(c.args.at(0).bool_value);
    }
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));  // the lamp's: active 1 frame, electrified -1: none
    // The messages go on at frames 12 and 14, after the mark has aged out, because they depend on
    // the receiver being active and not on a fresh mark.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(std::string("data/scripts/hum.lua"),
                                                                     std::string("electricity_receiver_electrified"))),
              7);  // frames 2, 4, ..., 14
    EXPECT_EQ(w.field_of(lamp, "ElectricityReceiverComponent", "mLastFrameElectrified"), 11);
}

}  // namespace
}  // namespace kr
