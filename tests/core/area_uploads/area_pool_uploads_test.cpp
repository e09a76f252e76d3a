/*
 * Queues uploads of every kind in a pool residency, flushes them to real GPU buffers and reads the
 * words back. The buffers have to exist and be zeroed before the flush, since the checks also rely
 * on words that no upload touched. One flush has a small budget and the next has none, so the
 * result covers uploads split over two flushes.
 */
#include "core/recording/area_pool_uploads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/gpu_fixture.h"

namespace kr {
namespace {

// The buffer's byte size must be a multiple of four, as the word count comes from a division while
// the copy takes all bytes.
std::vector<uint32_t> words_of(GpuBuffer& b) {
    const std::vector<uint8_t> bytes = test::read_back(b);
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), bytes.size());
    return w;
}

// Queued pool uploads land in the buffer of their row at their word offset,
// over the budget's polls as over one unlimited flush.
TEST(Streaming, AreaUploadsReachTheirPoolBuffers) {
    GpuContext& g = test::gpu();
    PoolResidency r(64, 64, 64, 2);
    for (int row = 0; row < kPoolRows; ++row) {
        GpuBuffer& b = area_pool_buffer(g, row);
        g.make_buffer(b, pool_buffer_bytes(&r, row, 0), kUseStorage | kUseSrc | kUseDst, kMemDevice);
        g.zero_now(b, 0, VK_WHOLE_SIZE);
    }
    const std::vector<uint32_t> plane = {11, 12, 13}, mats = {21, 22}, background = {31};
    std::vector<uint32_t> layers[3];
    // Each layer has its own fill, 40, 41 or 42, so a layer sent to the wrong pool shows.
    for (int k = 0; k < 3; ++k) layers[k].assign(kSceneChunkWords, 40 + k);
    r.begin_pass();
    r.acquire_field("a", plane);
    r.acquire_field("b", plane);
    r.acquire_material("a", mats);
    r.acquire_background("a", background);
    r.place_scene_chunks("a", 0, layers[0].data(), layers[1].data(), layers[2].data());
    r.place_scene_chunks("a", 1, layers[0].data(), layers[1].data(), layers[2].data());
    const AreaUploadSink sink = area_pool_sink(g);
    flush_area_uploads(&r, 4, sink);  // the first plane only: the second passes the budget
    // Ten were queued: two planes, one material, one background and three layers for each of two
    // chunks.
    EXPECT_EQ(r.uploads.size(), 9u);
    flush_area_uploads(&r, kAllAreaUploads, sink);

    // Word 0 stays zero and data starts at word 1: plane "a" fills words 1 to 3, "b" words 4 to 6,
    // and word 7 is untouched.
    const auto field = words_of(g.areaPool0);
    EXPECT_EQ(std::vector<uint32_t>(field.begin(), field.begin() + 8),
              (std::vector<uint32_t>{0, 11, 12, 13, 11, 12, 13, 0}));
    EXPECT_EQ(words_of(g.areaPool1)[2], 22u);
    EXPECT_EQ(words_of(g.areaPool2)[1], 31u);
    const auto colours = words_of(g.areaPool4);
    EXPECT_EQ(colours[0], 41u);
    // Scene chunks start at word 0 and lie back to back, so this is the last word of the second
    // one.
    EXPECT_EQ(colours[2 * kSceneChunkWords - 1], 41u);
    EXPECT_EQ(words_of(g.areaPool5)[kSceneChunkWords], 42u);
    EXPECT_THROW(area_pool_buffer(g, 6), std::out_of_range);
    for (int row = 0; row < kPoolRows; ++row) g.destroy_buffer(area_pool_buffer(g, row));
}

}  // namespace
}  // namespace kr
