#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "sky/sky_exposure.h"
#include "world/world_store.h"

namespace kr {
namespace {

constexpr uint32_t kRock = 1, kWater = 2;  // a static and a liquid material
constexpr float kLoss = kSkySolidityLoss;

// Fake sky functions with per-block kinds and default solidities, a window of
// cells and three materials: air, rock and water.
struct SkyWorld {
    std::map<std::pair<int, int>, int32_t> kinds, defaults;
    SkyFunctions functions{[](double, int) { return 1.0f; },
                           [this](int bx, int by) {
                               const auto it = kinds.find({bx, by});
                               return it == kinds.end() ? kSkyBlockNormal : it->second;
                           },
                           [this](int bx, int by) {
                               const auto it = defaults.find({bx, by});
                               return it == defaults.end() ? 0 : it->second;
                           }};
    std::vector<uint32_t> records = std::vector<uint32_t>(3 * 12);
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kViewW) * kViewH);
    SkyExposure e;

    SkyWorld() {
        records[kRock * 12 + 1] = 0x01;
        records[kWater * 12 + 1] = 0x02;
    }
    SkyMaterials materials() const { return {records, 3}; }

    // n cells of the material in window block (c, r) of a window at the origin, row by row.
    void fill(int c, int r, int n, uint32_t material = kRock) {
        for (int i = 0; i < n; ++i) cells[size_t(r * 64 + i / 64) * kViewW + size_t(c * 64 + i % 64)] = material;
    }
    void update(int x = 0, int y = 0, int tick = 0) {
        SkyGridInputs in;
        in.functions = &functions;
        in.cells = cells.data();
        in.cells_x = x;
        in.cells_y = y;
        in.materials = materials();
        in.tick = tick;
        update_sky_grid(e, in);
    }
    float at(int c, int r) const { return std::bit_cast<float>(e.grid[size_t(2 + r * kSkyGridColumns + c)]); }
};

TEST(SkyExposure, OpenBlocksResetTheExposureAndClosedOnesDoNotReduceIt) {
    SkyWorld w;
    // Column 0: a solid block two above the window, an open one right above, a solid row 0, an open row 1.
    w.e.solidity[chunk_key(0, -2)] = 255;
    w.kinds[{0, -1}] = kSkyBlockOpen;
    w.fill(0, 0, 4096);
    w.kinds[{0, 1}] = kSkyBlockOpen;
    // Column 1: the same solid block above, nothing opens it again.
    w.e.solidity[chunk_key(1, -2)] = 255;
    // Column 2: solid blocks above and in row 0, both closed.
    w.e.solidity[chunk_key(2, -3)] = 255;
    w.kinds[{2, -3}] = kSkyBlockClosed;
    w.fill(2, 0, 4096);
    w.kinds[{2, 0}] = kSkyBlockClosed;
    w.update();

    const float through_solid = 1.0f - 255 * kLoss;
    EXPECT_FLOAT_EQ(w.at(0, 0), through_solid);
    EXPECT_FLOAT_EQ(w.at(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(w.at(0, 5), 1.0f);
    EXPECT_FLOAT_EQ(w.at(1, 0), through_solid);
    EXPECT_FLOAT_EQ(w.at(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(w.at(2, 10), 1.0f);
}

TEST(SkyExposure, BlockSolidityIsTheSolidShareCappedAt255) {
    SkyWorld w;
    const std::vector<std::pair<int, int32_t>> cases = {{1, 1}, {16, 16}, {249, 249}, {300, 255}, {4096, 255}};
    for (size_t c = 0; c < cases.size(); ++c) w.fill(int(c), 0, cases[c].first);
    w.fill(int(cases.size()), 0, 3000, kWater);  // liquid does not block the sky
    w.update();
    for (size_t c = 0; c < cases.size(); ++c) {
        EXPECT_EQ(w.e.solidity.at(chunk_key(int(c), 0)), cases[c].second) << cases[c].first << " cells";
        EXPECT_FLOAT_EQ(w.at(int(c), 0), 1.0f - float(cases[c].second) * kLoss) << cases[c].first << " cells";
    }
    EXPECT_EQ(w.e.solidity.at(chunk_key(int(cases.size()), 0)), 0);
    // Row 9 lies below the 576 rows of the window: no cells, no entry, no loss.
    EXPECT_FALSE(w.e.solidity.contains(chunk_key(0, 9)));
    EXPECT_FLOAT_EQ(w.at(0, 9), w.at(0, 8));
}

TEST(SkyExposure, PartlyVisibleBlocksCountTheirVisibleCellsOnly) {
    SkyWorld w;
    // At x 32 window block 0 shows the right half of world block 0: 16 solid cells of 2,048.
    for (int i = 0; i < 16; ++i) w.cells[size_t(i) * kViewW] = kRock;
    w.update(32, 0);
    EXPECT_FLOAT_EQ(w.at(0, 0), 1.0f - 32 * kLoss);
    EXPECT_FALSE(w.e.solidity.contains(chunk_key(0, 0)));
}

TEST(SkyExposure, ProbesAnswerTheBlocksAboveTheWindow) {
    SkyWorld w;
    w.update();
    ASSERT_EQ(w.e.probe_queue.size(), size_t(kSkyGridColumns * kSkyBlocksAbove));
    EXPECT_EQ(w.e.probe_queue.front(), std::make_pair(0, -1));

    std::vector<CellProbe> asked;
    // Block (0, -1) all rock, (0, -2) one rock probe, (0, -3) one probe unanswered, the rest air.
    const SkyProbeAnswer answer = [&asked](std::vector<CellProbe>& probes) {
        for (CellProbe& p : probes) p.flags = kProbeAnswered;
        for (int i = 0; i < kSkyProbesPerBlock; ++i) probes[size_t(i)].value = int32_t(kRock | 0x00120000u);
        probes[kSkyProbesPerBlock].value = kRock;
        probes[2 * kSkyProbesPerBlock + 7].flags = 0;
        asked = probes;
        return true;
    };
    run_sky_probes(w.e, w.materials(), answer);
    ASSERT_EQ(asked.size(), size_t(kSkyGridColumns * kSkyBlocksAbove * kSkyProbesPerBlock));
    EXPECT_EQ(asked[0].x, 5);
    EXPECT_EQ(asked[0].y, -64 + 5);
    EXPECT_EQ(asked[1].x, 16);
    EXPECT_EQ(asked[6].y, -64 + 16);
    EXPECT_EQ(asked[35].x, 60);
    EXPECT_EQ(asked[35].y, -64 + 60);
    EXPECT_TRUE(w.e.probe_queue.empty());
    EXPECT_EQ(w.e.solidity.at(chunk_key(0, -1)), 255);
    EXPECT_EQ(w.e.solidity.at(chunk_key(0, -2)), 4096 / 36);
    EXPECT_EQ(w.e.solidity.at(chunk_key(0, -3)), kSkyUnanswered);
    EXPECT_EQ(w.e.solidity.at(chunk_key(0, -4)), 0);

    // The unanswered block takes its default; answered blocks are not asked again.
    w.defaults[{0, -3}] = 100;
    w.defaults[{0, -1}] = 7;  // answered: the default does not count
    w.update();
    EXPECT_TRUE(w.e.probe_queue.empty());
    const float s = std::max(std::max(1.0f - 100 * kLoss, 0.0f) - float(4096 / 36) * kLoss, 0.0f);
    EXPECT_FLOAT_EQ(w.at(0, 0), std::max(s - 255 * kLoss, 0.0f));
    // A negative default opens the sky again.
    w.defaults[{0, -3}] = -1;
    w.update();
    EXPECT_FLOAT_EQ(w.at(0, 0), std::max(1.0f - float(4096 / 36) * kLoss - 255 * kLoss, 0.0f));

    // A call that answers nothing stores nothing and still empties the queue.
    w.e.probe_queue = {{40, -1}};
    run_sky_probes(w.e, w.materials(), [](std::vector<CellProbe>&) { return false; });
    EXPECT_TRUE(w.e.probe_queue.empty());
    EXPECT_FALSE(w.e.solidity.contains(chunk_key(40, -1)));
}

TEST(SkyExposure, OnlyAnEighthOfTheColumnsIsRecountedUntilTheViewMovesABlock) {
    SkyWorld w;
    w.update(0, 0, 0);
    w.fill(1, 0, 4096);  // window block (1, 0)
    w.update(0, 0, 0);   // column 1 is not this tick's
    EXPECT_FLOAT_EQ(w.at(1, 0), 1.0f);
    w.update(0, 0, 1);  // but the next tick's
    EXPECT_FLOAT_EQ(w.at(1, 0), 1.0f - 255 * kLoss);

    w.fill(2, 0, 4096);  // window block (2, 0), not this tick's column either
    w.update(0, 0, 1);
    EXPECT_FLOAT_EQ(w.at(2, 0), 1.0f);
    w.update(64, 0, 0);  // one block right, with the same window cells: every column is counted again
    EXPECT_FLOAT_EQ(w.at(2, 0), 1.0f - 255 * kLoss);
    EXPECT_FLOAT_EQ(w.at(1, 0), 1.0f - 255 * kLoss);
    EXPECT_FLOAT_EQ(w.at(0, 0), 1.0f);
}

TEST(SkyExposure, OpenSkyEverywhereWithoutFunctionsCellsOrWithTheSwitch) {
    SkyWorld w;
    w.fill(0, 0, 4096);
    SkyFunctions none;
    for (int variant = 0; variant < 3; ++variant) {
        SkyGridInputs in;
        in.functions = variant == 0 ? &none : &w.functions;
        in.cells = variant == 1 ? nullptr : w.cells.data();
        in.open = variant == 2;
        in.cells_x = -130;
        in.cells_y = 70;
        in.materials = w.materials();
        in.print = true;  // the grid prints only where it was computed
        in.tick = 1;
        std::FILE* out = std::tmpfile();
        in.out = out;
        w.e = SkyExposure{};
        update_sky_grid(w.e, in);
        EXPECT_EQ(std::ftell(out), 0) << variant;
        std::fclose(out);
        EXPECT_EQ(int32_t(w.e.grid[0]), -3) << variant;
        EXPECT_EQ(int32_t(w.e.grid[1]), 1) << variant;
        for (int b = 0; b < kSkyGridBlocks; ++b) ASSERT_EQ(w.at(b % 18, b / 18), 1.0f) << variant;
        EXPECT_TRUE(w.e.probe_queue.empty()) << variant;
    }
}

}  // namespace
}  // namespace kr
