/*
 * Checks that cells kept in chunks come back into a view-sized overlay, and that the list of
 * unloaded tiles is printed only when it changes. Both tests are chains: a restore fills the
 * fixture's words and the overlay's written list, a reset clears both for the next restore, and
 * one report object remembers its last list from call to call.
 */
#include "world/stored_cell_restore.h"
#include "world/window_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "region_table_fixture.h"

namespace kr {
namespace {

struct OverlayFixture {
    std::vector<int32_t> words = std::vector<int32_t>(kViewW * kViewH, kNoStoredCell);
    // Points into words, so words must be declared first and a copied fixture would still write to
    // the original.
    RestoreOverlay overlay{words.data(), {}};
    ChunkCells chunks;
    int32_t at(int column, int row) const { return words[row * kViewW + column]; }
};

TEST(WorldStore, StoredCellsReturnIntoTheOverlay) {
    OverlayFixture f;
    std::vector<int32_t>& chunk = f.chunks[chunk_key(16, 0)];  // x 1024 .. 1087
    chunk.assign(kChunkCellCount, 7);
    chunk[chunk_cell_index(1026, 5)] = kNoStoredCell;  // never restored: the generated cell stays

    // A scroll of (+3, 0) to the view at (3, 0) brings in x 1024 .. 1026.
    restore_scrolled(f.overlay, f.chunks, 3, 0, 3, 0);
    // Column is x minus the view's 3: x 1024 lands in column 1021, x 1026 in 1023.
    EXPECT_EQ(f.at(1021, 0), 7);
    EXPECT_EQ(f.at(1023, 4), 7);
    EXPECT_EQ(f.at(1023, 5), kNoStoredCell);
    EXPECT_EQ(f.at(1020, 0), kNoStoredCell);
    // Three columns by the chunk's 64 rows, less the unset cell: 191.
    EXPECT_EQ(f.overlay.written.size(), 3u * 64 - 1);

    reset_restore_overlay(f.overlay);
    EXPECT_EQ(std::count(f.words.begin(), f.words.end(), kNoStoredCell), kViewW * kViewH);
    EXPECT_TRUE(f.overlay.written.empty());

    // A full refill of the window at (100, -10) takes the chunk's part inside it.
    restore_window(f.overlay, f.chunks, 100, -10);
    // The window spans x 100 .. 1123 and y -10 .. 565, so the whole chunk fits.
    EXPECT_EQ(f.overlay.written.size(), 64u * 64 - 1);
    EXPECT_EQ(f.at(1024 - 100, 10), 7);
    EXPECT_EQ(f.at(1087 - 100, 63 + 10), 7);
    EXPECT_EQ(f.at(1024 - 100, 9), kNoStoredCell);  // y -1: above the chunk
}

TEST(WorldStore, WindowReportPrintsOnlyChanges) {
    const std::vector<uint32_t> table = test::region_table_marking({{35, 14}, {36, 14}});
    WindowReport report;
    auto biome = [](int tx, int ty) { return tx >= 35 && tx < 70 && ty >= 0 && ty < 48; };
    testing::internal::CaptureStdout();
    report_unloaded_tiles(report, table, -10, 0, biome);  // tiles 34 .. 36 by 14 .. 15; 34 has no biome
    report_unloaded_tiles(report, table, -5, 0, biome);   // the same list
    // Tile 37 starts at x 1024, just past the last column, and is still listed.
    report_unloaded_tiles(report, table, 0, -600, biome);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "window view (-10,0): tiles without a loaded area: (35,15) (36,15)\n"
              "window view (0,-600): tiles without a loaded area: (35,12) (36,12) (37,12) (35,13) (36,13) (37,13)\n");
    testing::internal::CaptureStdout();
    const std::vector<uint32_t> all =
        test::region_table_marking({{35, 12}, {36, 12}, {37, 12}, {35, 13}, {36, 13}, {37, 13}});
    // The view is unchanged; the list going from six tiles to none is what prints.
    report_unloaded_tiles(report, all, 0, -600, biome);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "window view (0,-600): tiles without a loaded area: none\n");
}

}  // namespace
}  // namespace kr
