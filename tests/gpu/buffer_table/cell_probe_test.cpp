/*
 * Probes single cells by world position and checks where the answer comes from: the live window, a
 * far block, a stored cell or nowhere. ProbeWorld fills the shared demo table with cells whose
 * values give away their index, so a wrong address shows up as a wrong number. A probe goes
 * through probe_cells, which runs the terrain kernel and then lets the lookup replace some of the
 * answers in the list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

#include "gpu/cell_probe.h"
#include "gpu/far_map.h"
#include "table_fixture.h"

namespace kr {
namespace {

using test::demo_table;

// A window at (1000, 2000) whose cells are their index + 7, and one far block
// in slot 5 covering world blocks (-3, 10), its cells 0x50000 + cell index.
struct ProbeWorld {
    test::DemoTable& t = demo_table();
    PC pc;
    std::map<std::pair<int32_t, int32_t>, uint32_t> stored;
    // Returns false and leaves `cell` alone when nothing is stored at the position. It captures
    // `this`, so a ProbeWorld must not be copied or moved while its lookup is in use.
    StoredCellLookup lookup = [this](int32_t x, int32_t y, uint32_t& cell) {
        const auto it = stored.find({x, y});
        if (it == stored.end()) return false;
        cell = it->second;
        return true;
    };

    ProbeWorld() {
        pc.view_x = 1000;
        pc.view_y = 2000;
        std::vector<uint32_t> cells(1024 * 576);
        for (uint32_t i = 0; i < cells.size(); ++i) cells[i] = i + 7;
        t.g.upload_whole(t.g.cells, cells.data(), cells.size() * 4);
        std::vector<uint32_t> block(kFarBlockCells * kFarBlockCells);
        for (uint32_t i = 0; i < block.size(); ++i) block[i] = 0x50000 + i;
        // Blocks lie one after another in farCells, so slot 5 starts at five block sizes.
        t.g.upload(t.g.farCells, 5 * kFarBlockBytes, block.data(), kFarBlockBytes);
        auto* map = static_cast<uint32_t*>(t.mapped.farMapPtr);
        // Clears entries left by an earlier test; a stale one would answer for positions that are
        // meant to have no block.
        std::memset(map, 0, kFarMapBytes);
        map[kFarMapOriginX] = static_cast<uint32_t>(-4);
        map[kFarMapOriginY] = 8;
        map[kFarMapWidth] = kFarMapSide;
        map[kFarMapHeight] = kFarMapSide;
        // Entries run row by row from the origin (-4, 8): block (-3, 10) is row 2, column 1. The
        // entry holds the slot plus one, here 6, so that zero can mean no block.
        map[kFarMapBlocks + (10 - 8) * kFarMapSide + 1] = 5 + 1;  // block (-3, 10)
    }

    bool probe(std::vector<CellProbe>& list) {
        return probe_cells(t.mapped.probePtr, t.g.kernel(KernelId::terrain), t.g, pc, lookup, list);
    }
};

// Takes both corners of the window, a cell in the far block, the cell just left of the window and
// one far from everything.
TEST(CellProbe, AnswersFromTheWindowTheFarBlocksOrNotAtAll) {
    ProbeWorld w;
    // (-3 * 64 + 5, 10 * 64 + 2) lies in the far block, cell 2 * 64 + 5.
    std::vector<CellProbe> list = {
        {1000, 2000, 0, 0}, {2023, 2575, 0, 0}, {-187, 642, 0, 0}, {999, 2000, 0, 0}, {5000, 5000, 0, 0}};
    ASSERT_TRUE(w.probe(list));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].value, 7);
    EXPECT_EQ(list[0].flags, kProbeAnswered | kProbeLive);
    // The last cell of the window: column 1023 of row 575, so 589823 + 7 = 589830.
    EXPECT_EQ(list[1].value, 575 * 1024 + 1023 + 7);
    EXPECT_EQ(list[1].flags, kProbeAnswered | kProbeLive);
    EXPECT_EQ(list[2].value, 0x50000 + 2 * 64 + 5);
    // Answered but not live: the missing kProbeLive bit tells a far block's answer from the
    // window's.
    EXPECT_EQ(list[2].flags, kProbeAnswered);
    for (int i : {3, 4}) {
        EXPECT_EQ(list[i].value, 0) << i;
        EXPECT_EQ(list[i].flags, 0) << i;
    }
}

TEST(CellProbe, StoredCellOverridesOnlyAnswersFromOutsideTheWindow) {
    ProbeWorld w;
    // All three positions have a stored cell, so the flags of the answer alone decide whether it
    // is used.
    w.stored[{1000, 2000}] = 99;  // live window answer: kept
    w.stored[{-187, 642}] = 123;  // far block answer: replaced
    w.stored[{5000, 5000}] = 77;  // unanswered: not looked up
    std::vector<CellProbe> list = {{1000, 2000, 0, 0}, {-187, 642, 0, 0}, {5000, 5000, 0, 0}};
    ASSERT_TRUE(w.probe(list));
    EXPECT_EQ(list[0].value, 7);
    EXPECT_EQ(list[0].flags, kProbeAnswered | kProbeLive);
    EXPECT_EQ(list[1].value, 123);
    EXPECT_EQ(list[1].flags, kProbeAnswered);
    EXPECT_EQ(list[2].value, 0);
    EXPECT_EQ(list[2].flags, 0);
}

// The list itself is shortened, so a caller loses the entries past the limit and must ask for them
// again.
TEST(CellProbe, LongListIsCutTo8192) {
    ProbeWorld w;
    std::vector<CellProbe> list(10000);
    for (int i = 0; i < 10000; ++i) list[i] = {1000 + i % 1024, 2000 + i / 1024, 0, 0};
    ASSERT_TRUE(w.probe(list));
    ASSERT_EQ(list.size(), 8192u);
    EXPECT_EQ(static_cast<const uint32_t*>(w.t.mapped.probePtr)[0], 8192u);
    // Entry 8191 is column 1023 of row 7, so its value is 7 * 1024 + 1023 + 7.
    for (int i : {0, 4095, 8191}) {
        EXPECT_EQ(list[i].value, i + 7) << i;
        EXPECT_EQ(list[i].flags, kProbeAnswered | kProbeLive) << i;
    }
}

TEST(CellProbe, NothingToDoReturnsFalse) {
    ProbeWorld w;
    std::vector<CellProbe> empty;
    EXPECT_FALSE(w.probe(empty));
    std::vector<CellProbe> one = {{1000, 2000, 0, 0}};
    EXPECT_FALSE(probe_cells(nullptr, w.t.g.kernel(KernelId::terrain), w.t.g, w.pc, w.lookup, one));
    EXPECT_FALSE(probe_cells(w.t.mapped.probePtr, Kernel{}, w.t.g, w.pc, w.lookup, one));
    // A refused probe leaves the caller's records as they were.
    EXPECT_EQ(one[0].flags, 0);
}

}  // namespace
}  // namespace kr
