/*
 * Checks how world cells are filed into 64 x 64 chunks and which of them are kept. Single cells,
 * whole views and scroll strips go in through the store calls and are read back with
 * chunk_cell_at, which gives kNoStoredCell both for an unset cell and for an absent chunk. When
 * the store has a region table, cells of unmarked tiles are dropped.
 */
#include "world/world_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "region_table_fixture.h"

namespace kr {
namespace {

TEST(WorldStore, ChunkCoordinates) {
    const int cases[][2] = {{-1, -1}, {-64, -1}, {-65, -2}, {0, 0}, {63, 0}, {64, 1}};
    // Division rounds down, not toward zero: -1 / 64 must give -1, or cells on both sides of 0
    // would share a chunk.
    for (const auto& [v, chunk] : cases) EXPECT_EQ(chunk_index(v), chunk) << v;
    EXPECT_EQ(chunk_key(-1, -2), 0xFFFFFFFFFFFFFFFEull);
    // x fills the high 32 bits and y the low; a sign-extended y of -1 would wipe out the 3.
    EXPECT_EQ(chunk_key(3, -1), 0x00000003FFFFFFFFull);

    WorldStore store;
    store_world_cell(store, -1, -1, 77);
    ASSERT_EQ(store.chunks.size(), 1u);
    const std::vector<int32_t>& chunk = store.chunks.at(chunk_key(-1, -1));
    // Cell -1 is the last of its chunk: row 63, column 63.
    EXPECT_EQ(chunk[63 * 64 + 63], 77);
    EXPECT_EQ(std::count(chunk.begin(), chunk.end(), kNoStoredCell), 4095);
    EXPECT_EQ(chunk_cell_at(store.chunks, -1, -1), 77);
    EXPECT_EQ(chunk_cell_at(store.chunks, -2, -1), kNoStoredCell);
    EXPECT_EQ(chunk_cell_at(store.chunks, 0, 0), kNoStoredCell);  // no chunk there
}

TEST(WorldStore, GeneratedWorldKeepsOnlyTheRegionsTiles) {
    const std::vector<uint32_t> table = test::region_table_marking({{35, 14}});
    const std::vector<uint32_t> short_table(7, 0);
    WorldStore store{{}, true, &table};
    EXPECT_TRUE(world_mask_test(table, 35, 14));
    EXPECT_FALSE(world_mask_test(table, 36, 14));
    EXPECT_FALSE(world_mask_test(table, 70, 14));
    EXPECT_FALSE(world_mask_test(table, -1, 14));
    store_world_cell(store, 511, 511, 1);  // tile (35, 14)
    store_world_cell(store, 512, 0, 2);    // tile (36, 14): not in the region
    EXPECT_EQ(chunk_cell_at(store.chunks, 511, 511), 1);
    // A dropped cell must not leave an empty chunk behind.
    EXPECT_EQ(store.chunks.count(chunk_key(8, 0)), 0u);

    store.region_table = &short_table;  // no table header yet: everything is kept
    store_world_cell(store, 512, 0, 2);
    EXPECT_EQ(chunk_cell_at(store.chunks, 512, 0), 2);
}

TEST(WorldStore, ViewCellsAndScrollStrips) {
    const std::vector<uint32_t> table = test::region_table_marking({{35, 14}, {36, 14}, {35, 15}, {36, 15}});
    WorldStore store{{}, true, &table};
    std::vector<int32_t> view(kViewW * kViewH);
    for (int i = 0; i < int(view.size()); ++i) view[i] = i;
    // The window at (-32, 100) reaches into tile (34, 14), which is not kept.
    store_view_cells(store, view.data(), -32, 100);
    // Each value is its view index, so x 0 reads column 32 of row 0.
    EXPECT_EQ(chunk_cell_at(store.chunks, 0, 100), 32);
    EXPECT_EQ(chunk_cell_at(store.chunks, 991, 675), 575 * kViewW + 1023);
    EXPECT_EQ(chunk_cell_at(store.chunks, 5, 99), kNoStoredCell);  // above the window in a kept chunk
    EXPECT_EQ(store.chunks.count(chunk_key(-1, 1)), 0u);

    // Scroll strips: (+3, 0) leaves old columns 0..2, (0, -5) old rows 571..575.
    store.chunks.clear();
    std::vector<int32_t> strip(3 * kViewH);
    for (int r = 0; r < kViewH; ++r)
        for (int c = 0; c < 3; ++c) strip[r * 3 + c] = 1000 * r + c;
    store_strip_cells(store, strip.data(), 64, 0, 3, 0);
    // Strips are packed row by row at their own width, here 3, and placed from the view's position
    // before the scroll.
    EXPECT_EQ(chunk_cell_at(store.chunks, 64, 10), 10000);
    EXPECT_EQ(chunk_cell_at(store.chunks, 66, 575), 575002);
    EXPECT_EQ(chunk_cell_at(store.chunks, 67, 10), kNoStoredCell);

    std::vector<int32_t> rows(5 * kViewW);
    for (int r = 0; r < 5; ++r) rows[r * kViewW + 7] = 100 + r;
    store_strip_cells(store, rows.data(), 0, 0, 0, -5);
    // Moving up by 5 drops the bottom rows, so strip row 0 belongs at y 571.
    EXPECT_EQ(chunk_cell_at(store.chunks, 7, 571), 100);
    EXPECT_EQ(chunk_cell_at(store.chunks, 7, 575), 104);
    EXPECT_EQ(chunk_cell_at(store.chunks, 7, 570), kNoStoredCell);
}

}  // namespace
}  // namespace kr
