/*
 * Sends buffer writes through the test device and reads the memory back. With batching off
 * gpu_write uploads at once; with it on the write joins the pending list, which is emptied by
 * flush_oversized_frame_uploads, by record_frame_uploads inside a submission, or by
 * flush_gpu_writes. The fixture's two buffers start zeroed, so a byte that no write was meant to
 * touch must read back as 0.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "gpu/frame_uploads.h"
#include "gpu/gpu_switches.h"
#include "gpu/gpu_write.h"
#include "gpu_fixture.h"
#include "switch_guard.h"

namespace kr {
namespace {

using test::gpu;

std::vector<uint8_t> pattern(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // 31 is odd, so the bytes pass through all 256 values before they repeat, and data shifted by
    // fewer than 256 bytes does not compare equal.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 31);
    return v;
}

struct Uploads : testing::Test {
    GpuBuffer a, b;
    bool batching = true;
    std::vector<PendingUpload> pending;
    // The context holds the address of batching, so a test changes mode by assigning the member,
    // even between two writes.
    GpuWriteContext w{&batching, &gpu(), &pending};

    void SetUp() override {
        gpu().make_buffer(a, 16384, kUseStorage | kUseSrc | kUseDst, kMemDevice);
        gpu().make_buffer(b, 16384, kUseStorage | kUseSrc | kUseDst, kMemDevice);
        // New device memory has no defined contents; the checks for untouched bytes rely on this
        // fill.
        gpu().zero_now(a, 0, VK_WHOLE_SIZE);
        gpu().zero_now(b, 0, VK_WHOLE_SIZE);
    }
    void TearDown() override {
        gpu().destroy_buffer(a);
        gpu().destroy_buffer(b);
    }
    void record_frame() {
        // This has to come before recording: a batch too large for the staging frame is uploaded
        // here and leaves the list empty, so the recording step only meets what fits.
        flush_oversized_frame_uploads(w);
        test::submit_now([&] { record_frame_uploads(w); });
    }
};

TEST_F(Uploads, UnbatchedWriteLargerThanStagingArrivesWhole) {
    batching = false;
    // One byte more than staging holds, so the write cannot go in a single piece. The zeros on
    // both sides show that the pieces do not spill over.
    const auto bytes = pattern(gpu().staging.size + 1, 3);
    gpu_write(w, a, 100, bytes.data(), bytes.size());
    EXPECT_TRUE(pending.empty());
    const auto got = test::read_back(a);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin() + 100));
    EXPECT_EQ(got[99], 0);
    EXPECT_EQ(got[100 + bytes.size()], 0);
}

TEST_F(Uploads, BatchedWritesRecordedWithTheFrame) {
    const auto x = pattern(64, 1), y = pattern(32, 2), z = pattern(16, 3);
    gpu_write(w, a, 0, x.data(), x.size());
    gpu_write(w, b, 128, y.data(), y.size());
    gpu_write(w, a, 1024, z.data(), z.size());
    ASSERT_EQ(pending.size(), 3u);
    const FrameUploadPlan plan = plan_frame_uploads(pending);
    ASSERT_EQ(plan.copies.size(), 3u);
    // Only the return to a follows an earlier copy into the same buffer, so only that one needs a
    // barrier.
    EXPECT_EQ(std::count_if(plan.copies.begin(), plan.copies.end(), [](auto& c) { return c.barrier_before; }), 1);

    record_frame();
    EXPECT_TRUE(pending.empty());
    const auto ga = test::read_back(a), gb = test::read_back(b);
    EXPECT_TRUE(std::equal(x.begin(), x.end(), ga.begin()));
    EXPECT_TRUE(std::equal(z.begin(), z.end(), ga.begin() + 1024));
    EXPECT_TRUE(std::equal(y.begin(), y.end(), gb.begin() + 128));
}

TEST_F(Uploads, OverlappingSecondWriteWins) {
    const std::vector<uint8_t> first(100, 0x11), second(100, 0x22);
    gpu_write(w, a, 200, first.data(), first.size());
    gpu_write(w, a, 150, second.data(), second.size());
    record_frame();
    // The first write covers 200 to 299 and the second 150 to 249. Bytes 200 to 249 are written
    // twice and must keep the later value, while 250 to 299 keep the first.
    const auto got = test::read_back(a);
    EXPECT_EQ(got[149], 0);
    EXPECT_EQ(got[150], 0x22);
    EXPECT_EQ(got[249], 0x22);
    EXPECT_EQ(got[250], 0x11);
    EXPECT_EQ(got[299], 0x11);
}

TEST_F(Uploads, BatchLargerThanStagingFrameGoesBeforeRecording) {
    GpuBuffer big;
    gpu().make_buffer(big, kStagingFrameBytes + 4096, kUseStorage | kUseSrc | kUseDst, kMemDevice);
    const auto bytes = pattern(kStagingFrameBytes + 4096, 7);
    gpu_write(w, big, 0, bytes.data(), bytes.size());
    // No recording follows: the flush alone has to deliver the bytes and empty the list.
    flush_oversized_frame_uploads(w);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(test::read_back(big), bytes);
    gpu().destroy_buffer(big);
}

TEST_F(Uploads, ZeroLengthAndOutOfRangeWrites) {
    const auto bytes = pattern(32, 1);
    gpu_write(w, a, 0, bytes.data(), 0);
    EXPECT_TRUE(pending.empty());
    // The range is checked when the write is made, not when the batch is flushed: 16368 + 32 is
    // 16400, past the end at 16384.
    EXPECT_THROW(gpu_write(w, a, 16384 - 16, bytes.data(), 32), std::runtime_error);
    batching = false;
    // A zero length does not excuse an offset beyond the buffer.
    EXPECT_THROW(gpu_write(w, a, 16385, bytes.data(), 0), std::runtime_error);
}

TEST_F(Uploads, FillAndCopyNow) {
    const auto bytes = pattern(4096, 9);
    gpu().upload_whole(a, bytes.data(), bytes.size());
    gpu().copy_now(a, 1024, b, 0, 1024);
    // The fill comes after the copy and stays clear of the copied range, 1024 to 2047. Byte 512
    // shows that it ends exactly where asked.
    gpu().zero_now(a, 0, 512);
    const auto ga = test::read_back(a), gb = test::read_back(b);
    EXPECT_EQ(ga[0], 0);
    EXPECT_EQ(ga[511], 0);
    EXPECT_EQ(ga[512], bytes[512]);
    EXPECT_TRUE(std::equal(bytes.begin() + 1024, bytes.begin() + 2048, gb.begin()));
}

TEST_F(Uploads, UploadLogLine) {
    const auto bytes = pattern(64, 1);
    gpu().make_buffer(gpu().ents, 4096, kUseStorage | kUseDst, kMemDevice);
    gpu_write_ent(w, gpu(), 2, 16, bytes.data(), 8);  // ents at 2 x 464 + 16
    gpu_write(w, a, 0, bytes.data(), 64);
    gpu_write_ent(w, gpu(), 0, 0, bytes.data(), 4);
    gpu_write(w, b, 0, bytes.data(), 10);
    EXPECT_EQ(pending[0].offset, 944u);

    test::SwitchGuard upload_log(gpu_switches().upload_log, true);
    testing::internal::CaptureStdout();
    flush_gpu_writes(w);
    std::vector<PendingUpload> none;
    // Flushing an empty list must print nothing, so the captured text stays a single line.
    GpuWriteContext empty{&batching, &gpu(), &none};
    flush_gpu_writes(empty);
    const std::string out = testing::internal::GetCapturedStdout();
    // The two writes to ents are summed, 8 + 4 = 12 bytes, although a write to a came between
    // them. Writes to a and b are both labelled other but keep separate entries.
    EXPECT_EQ(out, "uploads: 4 items | ents 12 bytes x2 | other 64 bytes x1 | other 10 bytes x1\n");
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(test::read_back(a)[5], bytes[5]);
    gpu().destroy_buffer(gpu().ents);
}

}  // namespace
}  // namespace kr
