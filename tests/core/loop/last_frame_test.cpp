/*
 * Checks the pure helpers around the end of a run: which frame is the last, which ticks get a
 * picture, how pictures are named and what the closing line says. It also covers the text dumps of
 * the cell window and the numbering of start entities. The picture choice keeps no memory of its
 * own, so the caller passes in the last sequence tick taken and updates it after each picture. The
 * dump tests share a fixture whose small window has known contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diagnostics/cell_dumps.h"
#include "core/recording/render_recording.h"
#include "core/stages/last_frame.h"
#include "core/startup/start_entity_ids.h"

namespace {

// The frames the render recording takes a picture of, as the last-frame
// work of the loop relies on them.
kr::PictureChoice choose(int frames, const char* shot, int tick, bool time_limit,
                         const std::optional<kr::ShotSequence>& seq = std::nullopt, int last_seq = -1) {
    // A negative frame count turns into an empty optional, meaning a run without a frame limit.
    return kr::choose_picture(seq, shot, frames >= 0 ? std::optional<int>(frames) : std::nullopt, time_limit, tick,
                              last_seq);
}

TEST(LastFrame, EndsAtTheFrameCountOrTheTimeLimitWithAPicture) {
    struct Case {
        int frames;
        const char* shot;
        int tick;
        bool time_limit;
        bool last;
    };
    const std::vector<Case> cases = {
        {0, "o.png", 0, false, true},                                   // the first frame is also the last
        {100, "", 99, false, false},      {100, "", 100, false, true},  // no picture, still the last frame
        {-1, "o.png", 100, false, false},                               // interactive runs never end by count
        {-1, "o.png", 3, true, true},                                   // the limit with a picture ends in this frame
        {-1, "", 3, true, false},                                       // without one the quit flag ends the run
    };
    for (const Case& c : cases) {
        const kr::PictureChoice f = choose(c.frames, c.shot, c.tick, c.time_limit);
        EXPECT_EQ(f.last_frame, c.last) << c.frames << " " << c.tick;
        EXPECT_FALSE(f.sequence_shot);
    }
}

TEST(LastFrame, SequenceTakesItsTicksOnceAndNeedsAShotPath) {
    // First tick 10, step 5, count 3, so 10, 15 and 20 are taken and 25 is already past the
    // sequence.
    const kr::ShotSequence seq{10, 5, 3};
    std::vector<int> taken;
    int last_seq = -1;
    for (int tick = 0; tick <= 25; ++tick) {
        const kr::PictureChoice f = choose(25, "s.png", tick, false, seq, last_seq);
        // The last frame is left out, as its picture goes to the plain shot path.
        if (f.sequence_shot && !f.last_frame) {
            taken.push_back(tick);
            // Must be remembered by the caller; a tick equal to it is refused, so a tick drawn in
            // several frames gives one picture.
            last_seq = tick;
        }
    }
    EXPECT_EQ(taken, (std::vector<int>{10, 15, 20}));
    EXPECT_FALSE(choose(25, "s.png", 15, false, seq, 15).sequence_shot);  // same tick again
    EXPECT_FALSE(choose(25, "", 10, false, seq).sequence_shot);
    EXPECT_TRUE(choose(25, "s.png", 3, false, kr::ShotSequence{2, 0, 5}, 2).sequence_shot);  // every 0 is every 1
}

// A dot counts as an extension only after the last slash or backslash, so the one in run.v2 is
// left alone. A name without an extension gets .png.
TEST(LastFrame, SequenceNamesReplaceOnlyTheLastComponentsExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"out.png", "out_10.png"},
        {"out", "out_10.png"},
        {"shots/run.v2/out", "shots/run.v2/out_10.png"},
        {"shots/run.v2/out.final.png", "shots/run.v2/out.final_10.png"},
        {"C:\\a.b\\out", "C:\\a.b\\out_10.png"},
    };
    for (const auto& [shot, want] : cases) EXPECT_EQ(kr::sequence_picture_path(shot, 10), want) << shot;
}

TEST(LastFrame, RanLineCountsTheFirstFrame) {
    // The first frame is number 0, so a last frame of 10 makes 11 frames, and 2.2 s / 11 = 200 ms.
    EXPECT_EQ(kr::ran_line(10, 1, 2.2), "ran 11 frames at simulation speed x1 in 2.20 s (200.00 ms per frame)\n");
    EXPECT_EQ(kr::ran_line(0, 4, 0.5), "ran 1 frames at simulation speed x4 in 0.50 s (500.00 ms per frame)\n");
}

// A window of air with a short column of water (1) over sand (2) at world
// x = 110 (window column 10), the window's origin at (100, 50).
struct DumpFixture : ::testing::Test {
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<std::string> names{"air", "water", "sand", "lava"};
    // Indexed by material number like the names, and printed in decimal by the column dump: 0x02 |
    // 0x80 is 130 and 0x0a is 10.
    std::vector<uint32_t> flags{0x10, 0x02 | 0x80, 0x0a, 0x02};
    kr::CellDumpWorld world() const { return {cells.data(), 100, 50, &names, &flags}; }
    void SetUp() override {
        // Cells are stored row by row, 1024 to a row. The water cells carry extra high bits that
        // the dumps must ignore: 0x12340001 still reads as material 1.
        for (int y = 0; y < 40; ++y) cells[size_t(y) * 1024 + 10] = y < 20 ? 0x12340001u : 2u;
    }
};

TEST_F(DumpFixture, ColumnRunsAndCellsAround) {
    // The range starts at y 45, above the window, so the first run begins at its top, 50. The end,
    // 95, is included.
    EXPECT_EQ(kr::column_dump(world(), "110,45,95"),
              "column x=110 y 50..69: water (1, flags 130)\n"
              "column x=110 y 70..89: sand (2, flags 10)\n"
              "column x=110 y 90..95: air (0, flags 16)\n");
    const std::string around = kr::cells_around_dump(world(), "102,50");
    EXPECT_EQ(around.substr(0, around.find('\n') + 1),
              "  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  -1  y=44\n");
    // The row covers x 94 to 110, eight to either side of 102: six cells left of the window, ten
    // of air and then the water at 110.
    const std::string row50 = "  -1  -1  -1  -1  -1  -1   0   0   0   0   0   0   0   0   0   0   1  y=50\n";
    EXPECT_NE(around.find(row50), std::string::npos) << around;
    // Without the third number the request is incomplete and gives no text.
    EXPECT_EQ(kr::column_dump(world(), "110,45"), "");
}

TEST_F(DumpFixture, HistogramShowsLiquidsAndNamedMaterials) {
    for (int i = 0; i < 30; ++i) cells[500 * 1024 + i] = 3;  // 30 lava cells: below the threshold
    for (int i = 0; i < 11; ++i) cells[510 * 1024 + i] = 2;  // sand: 31 cells, not a liquid
    // Sand has 20 + 11 = 31 cells, yet a name filter does not list it as liquid; "all" does. Lava
    // with 30 cells is listed only once the next line adds the 31st.
    EXPECT_EQ(kr::material_histogram_dump(world(), "wat"), "window: water x 20\n");
    cells[501 * 1024] = 3;
    EXPECT_EQ(kr::material_histogram_dump(world(), "all"), "liquid sand: 31\nliquid lava: 31\n");
    // The filter matches any part of a name, and all four contain an "a". Air is 1024 * 576 - 20 -
    // 31 - 31 = 589742.
    EXPECT_EQ(kr::material_histogram_dump(world(), "a"),
              "liquid lava: 31\nwindow: air x 589742\nwindow: water x 20\nwindow: sand x 31\nwindow: lava x 31\n");
}

TEST_F(DumpFixture, DumpsWithoutAReadBackSaySo) {
    kr::CellDumpWorld w = world();
    w.cells = nullptr;
    EXPECT_EQ(kr::material_histogram_dump(w, "all"), "KR_MATHIST: no cell read-back yet\n");
    EXPECT_EQ(kr::column_dump(w, "1,2,3"), "KR_COLUMN: no cell read-back yet\n");
    EXPECT_EQ(kr::cells_around_dump(w, "1,2"), "KR_CELLS: no cell read-back yet\n");
    // A missing request is checked before the missing cells, so it stays silent.
    EXPECT_EQ(kr::cells_around_dump(w, nullptr), "");
}

TEST(StartEntityIds, SlotsGiveSlotPlusOneAndSlotlessSpawnsFreshIds) {
    int counter = 1;  // the player holds id 1 in slot 0
    const auto ids = kr::assign_start_entity_ids({-1, 1, 2, -1, 5}, counter);
    // Fresh ids start above the highest slot id, here 5 + 1 = 6, so the first entity gets 7
    // although it comes before the slotted ones. The counter ends at the last id given, 8.
    const std::vector<std::pair<int, int>> want = {{7, -1}, {2, 1}, {3, 2}, {8, -1}, {6, 5}};
    ASSERT_EQ(ids.size(), want.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i].id, want[i].first) << i;
        EXPECT_EQ(ids[i].slot, want[i].second) << i;
    }
    EXPECT_EQ(counter, 8);
    int none = 1;
    EXPECT_TRUE(kr::assign_start_entity_ids({}, none).empty());
    EXPECT_EQ(none, 1);
}

}  // namespace
