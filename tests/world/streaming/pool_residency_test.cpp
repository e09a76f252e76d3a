#include "world/pool_residency.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kr {
namespace {

std::vector<uint32_t> words(uint32_t n, uint32_t value = 7) { return std::vector<uint32_t>(n, value); }

std::vector<std::pair<uint32_t, uint32_t>> runs(const PoolResidency& r, int row) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const FreeRange& f : r.free_ranges[row]) out.emplace_back(f.start, f.length);
    return out;
}

void expect_throws_full(const std::function<void()>& call) {
    try {
        call();
        FAIL() << "expected \"a GPU pool is full\"";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "a GPU pool is full");
    }
}

TEST(PoolResidency, FirstPlacesAndRepeatedKeys) {
    PoolResidency r(100, 100, 100, 4);
    const auto plane = words(10), cave = words(5), empty = words(0);
    const std::vector<uint32_t> layer(kSceneChunkWords, 3);
    r.begin_pass();
    EXPECT_EQ(r.acquire_field("a@1,1,1,1", plane), 1u);
    EXPECT_EQ(r.acquire_material("a@1,1,1,1", plane), 1u);
    EXPECT_EQ(r.acquire_background("a@1,1,1,1", plane), 1u);
    EXPECT_EQ(r.place_scene_chunks("a@1,1,1,1", 12, layer.data(), layer.data(), layer.data()), 0u);
    EXPECT_EQ(r.chunks.count("a@1,1,1,1#12"), 1u);
    // Cave grids share row 0 with the density planes.
    EXPECT_EQ(r.acquire_cave("a", cave), 11u);
    ASSERT_EQ(r.uploads.size(), 7u);
    EXPECT_EQ(r.uploads[3].row, 3);
    EXPECT_EQ(r.uploads[5].row, 5);
    EXPECT_EQ(r.uploads[6].offset, 11u);
    EXPECT_EQ(r.uploads[6].data, cave.data());

    // The same key again, in this pass or the next: its offset, nothing queued.
    EXPECT_EQ(r.acquire_field("a@1,1,1,1", plane), 1u);
    r.begin_pass();
    EXPECT_EQ(r.acquire_field("a@1,1,1,1", empty), 1u);
    EXPECT_EQ(r.place_scene_chunks("a@1,1,1,1", 12, layer.data(), layer.data(), layer.data()), 0u);
    EXPECT_EQ(r.place_scene_chunks("a@1,1,1,1", 13, layer.data(), layer.data(), layer.data()), kSceneChunkWords);
    // An empty plane under a new key is no data and no entry.
    EXPECT_EQ(r.acquire_field("b@2,2,2,2", empty), 0u);
    EXPECT_EQ(r.entries.count("f:b@2,2,2,2"), 0u);
    EXPECT_EQ(r.uploads.size(), 10u);
    EXPECT_EQ(pool_buffer_bytes(&r, 0, 9), 400u);
    EXPECT_EQ(pool_buffer_bytes(&r, 4, 9), 4u * 4 * kSceneChunkWords);
    EXPECT_EQ(pool_buffer_bytes(nullptr, 4, 9), 36u);
}

TEST(PoolResidency, FreedRunsMergeWithBothNeighbours) {
    PoolResidency r(100, 100, 100, 3);
    const auto plane = words(10);
    r.begin_pass();
    for (const char* key : {"a", "b", "c"}) r.acquire_field(key, plane);  // 1, 11, 21
    r.begin_pass();
    r.acquire_field("b", plane);
    r.evict_unused();
    EXPECT_EQ(runs(r, 0), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 10}, {21, 79}}));
    // b lies between the two runs and joins both.
    r.begin_pass();
    r.evict_unused();
    EXPECT_EQ(runs(r, 0), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 99}}));
    for (int row = 1; row < 3; ++row) EXPECT_EQ(runs(r, row), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 99}}));
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.free_chunks.size(), 3u);
}

TEST(PoolResidency, FullRowEvictsWhatThePassDidNotUseThenThrows) {
    PoolResidency r(31, 31, 31, 1);
    const auto plane = words(10), large = words(20);
    r.begin_pass();
    for (const char* key : {"a", "b", "c"}) r.acquire_field(key, plane);
    r.uploads.clear();
    r.begin_pass();
    EXPECT_EQ(r.acquire_field("c", plane), 21u);
    EXPECT_FALSE(r.evicted);
    // Full: a and b go, c (used in this pass) stays; the retry fits first.
    EXPECT_EQ(r.acquire_field("d", plane), 1u);
    EXPECT_TRUE(r.evicted);
    EXPECT_EQ(r.entries.count("f:a") + r.entries.count("f:b"), 0u);
    EXPECT_EQ(r.entries.at("f:c").offset, 21u);
    ASSERT_EQ(r.uploads.size(), 1u);
    expect_throws_full([&] { r.acquire_field("e", large); });
}

TEST(PoolResidency, FullChunkPoolReportsOncePerPass) {
    PoolResidency r(100, 100, 100, 2);
    const std::vector<uint32_t> layer(kSceneChunkWords);
    const uint32_t* l = layer.data();
    for (int pass = 0; pass < 2; ++pass) {
        r.begin_pass();
        testing::internal::CaptureStderr();
        EXPECT_EQ(r.place_scene_chunks("b@0,0,0,0", 0, l, l, l), 0u);
        EXPECT_EQ(r.place_scene_chunks("a@0,0,0,0", 5, l, l, l), kSceneChunkWords);
        EXPECT_EQ(r.place_scene_chunks("a@0,0,0,0", 6, l, l, l), kNoSceneChunk);
        EXPECT_EQ(r.place_scene_chunks("b@0,0,0,0", 1, l, l, l), kNoSceneChunk);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "the scene chunk pool is full, chunks left out: a@0,0,0,0 1 b@0,0,0,0 1\n");
    }
    EXPECT_EQ(r.uploads.size(), 6u);  // the second pass found both chunks resident
}

// A range the GPU may still read through a region table (the one in the
// table buffer, or one a frame in flight was recorded with) is not given out
// again, even when the pass that packs a new table did not use it.
TEST(PoolResidency, EvictionSparesRangesTheGpuMayRead) {
    PoolResidency r(31, 31, 31, 1);
    const auto plane = words(10);
    r.begin_pass();
    r.acquire_field("a", plane);
    r.acquire_field("b", plane);
    r.show_latest_pass();
    r.frame_submitted(1);  // reads a and b

    r.begin_pass();
    r.acquire_field("a", plane);
    r.acquire_field("c", plane);
    r.show_latest_pass();  // a and c from now on; frame 1 still runs
    r.evict_unused();
    EXPECT_EQ(r.entries.count("f:b"), 1u);

    r.begin_pass();
    r.acquire_field("a", plane);
    expect_throws_full([&] { r.acquire_field("d", plane); });

    r.frame_done(1);
    r.begin_pass();
    r.acquire_field("a", plane);
    EXPECT_EQ(r.acquire_field("d", plane), 11u);  // b's range, free now
    EXPECT_EQ(r.entries.at("f:c").offset, 21u);   // the shown table still points at c
    EXPECT_EQ(r.entries.count("f:b"), 0u);

    // Once the next table is shown and no frame reads the old one, c can go.
    r.show_latest_pass();
    r.evict_unused();
    EXPECT_EQ(r.entries.count("f:c"), 0u);
    EXPECT_TRUE(r.held.size() == 1 && r.in_flight.empty());
}

}  // namespace
}  // namespace kr
