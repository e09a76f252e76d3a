/*
 * Checks how uploads are planned, without sending anything to a device. upload_pieces cuts one
 * long write by staging size, pack_upload_batch lays several spans into staging steps, and
 * plan_frame_uploads turns a frame's pending writes into copies with barriers. The buffers are
 * default-constructed and never created, so the plans are judged by destination, offset and length
 * alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gpu/frame_uploads.h"
#include "gpu/uploads.h"

namespace kr {
namespace {

PendingUpload write_of(GpuBuffer& dst, uint64_t offset, std::size_t len) {
    return PendingUpload{&dst, offset, std::vector<uint8_t>(len, 0xAB)};
}

std::size_t barriers(const FrameUploadPlan& plan) {
    std::size_t n = 0;
    // barrier_before is a flag, so adding it counts one for each copy that has a barrier in front
    // of it.
    for (const FrameCopy& c : plan.copies) n += c.barrier_before;
    return n;
}

TEST(UploadPlan, PiecesOfStagingSize) {
    const auto two = upload_pieces(4097, 4096);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].start, 0u);
    EXPECT_EQ(two[0].len, 4096u);
    EXPECT_EQ(two[1].start, 4096u);
    EXPECT_EQ(two[1].len, 1u);
    // An exact multiple leaves no empty tail piece, and a length of zero gives no piece at all.
    EXPECT_EQ(upload_pieces(8192, 4096).size(), 2u);
    EXPECT_TRUE(upload_pieces(0, 4096).empty());
}

TEST(UploadPlan, BatchPacksUntilStagingIsFull) {
    GpuBuffer a, b;
    const std::vector<uint8_t> bytes(5000);
    const std::vector<UploadSpan> spans = {
        {&a, 0, bytes.data(), 3000},   {&b, 0, bytes.data(), 1000},
        {&a, 3000, bytes.data(), 200}, {&b, 0, bytes.data(), 5000},  // larger than staging: alone, after what is packed
        {&a, 0, bytes.data(), 100},
    };
    const auto steps = pack_upload_batch(spans, 4096);
    ASSERT_EQ(steps.size(), 4u);
    ASSERT_EQ(steps[0].packed.size(), 2u);  // 3000 + 1000 fit, + 200 does not
    EXPECT_EQ(steps[0].packed[1].staging_offset, 3000u);
    ASSERT_EQ(steps[1].packed.size(), 1u);
    // 3000 + 1000 + 200 is 4200, over 4096, so span 2 opens a new step and staging starts again at
    // 0.
    EXPECT_EQ(steps[1].packed[0].span, 2u);
    EXPECT_EQ(steps[1].packed[0].staging_offset, 0u);
    EXPECT_TRUE(steps[2].packed.empty());
    // An empty packed list marks a step that carries one span by itself, named by alone. Span 4
    // would still fit beside span 2, yet it comes after the large one: steps keep the order of the
    // spans.
    EXPECT_EQ(steps[2].alone, 3u);
    ASSERT_EQ(steps[3].packed.size(), 1u);
    EXPECT_EQ(steps[3].packed[0].span, 4u);
}

TEST(UploadPlan, FrameCopiesAndBarriers) {
    GpuBuffer a, b;
    {
        // A, B, A: three copies, a barrier only before the second copy into A.
        const FrameUploadPlan plan = plan_frame_uploads({write_of(a, 0, 16), write_of(b, 0, 8), write_of(a, 64, 4)});
        ASSERT_EQ(plan.copies.size(), 3u);
        EXPECT_EQ(barriers(plan), 1u);
        EXPECT_TRUE(plan.copies[2].barrier_before);
        // Staging is filled in write order, so the third write's bytes start at 16 + 8 = 24 and
        // the total is 28.
        EXPECT_EQ(plan.copies[2].regions[0].srcOffset, 24u);
        EXPECT_EQ(plan.staging_bytes, 28u);
        EXPECT_TRUE(plan.final_barrier);
    }
    {
        // Ascending writes into one buffer: one copy with many regions.
        const FrameUploadPlan plan = plan_frame_uploads({write_of(a, 0, 16), write_of(a, 16, 16), write_of(a, 100, 4)});
        ASSERT_EQ(plan.copies.size(), 1u);
        // The gap from 32 to 100 does not split the copy.
        EXPECT_EQ(plan.copies[0].regions.size(), 3u);
        EXPECT_EQ(barriers(plan), 0u);
    }
    {
        // A second write below the end of the first: two copies, barrier between.
        const FrameUploadPlan plan = plan_frame_uploads({write_of(a, 100, 100), write_of(a, 50, 100)});
        // The writes cover 100 to 199 and 50 to 149. Regions of one copy command have no order
        // among themselves, so the shared bytes 100 to 149 need two copies to end up with the
        // later data.
        ASSERT_EQ(plan.copies.size(), 2u);
        EXPECT_FALSE(plan.copies[0].barrier_before);
        EXPECT_TRUE(plan.copies[1].barrier_before);
    }
    {
        const FrameUploadPlan plan = plan_frame_uploads({});
        EXPECT_TRUE(plan.copies.empty());
        EXPECT_FALSE(plan.final_barrier);
    }
}

}  // namespace
}  // namespace kr
