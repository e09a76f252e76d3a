#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gpu/world_cuts.h"
#include "table_fixture.h"

namespace kr {
namespace {

CutRecord cut(int i) {
    CutRecord r;
    r.x = 100 + i;
    r.row_begin = 10 * i;
    r.row_end = 10 * i + 5;
    r.radius = 3;
    r.edge = 2;
    r.x_low = -512;
    r.y_low = 0;
    r.x_high = 1024;
    r.y_high = 512;
    r.seed = 0x9e3779b1u * static_cast<uint32_t>(i);
    return r;
}

TEST(BufferTableWorldCuts, HeaderWordsOnlyWithTheArenaAndBothMaterials) {
    EXPECT_EQ(world_cuts_header_words(true, 5, 2, -104, 480, 616, 780),
              (std::array<uint32_t, 3>{(5u << 16) | 2u, (480u << 16) | 0xff98u, (780u << 16) | 616u}));
    EXPECT_EQ(world_cuts_header_words(false, 5, 2, 1, 2, 3, 4), (std::array<uint32_t, 3>{}));
    EXPECT_EQ(world_cuts_header_words(true, -1, 2, 1, 2, 3, 4), (std::array<uint32_t, 3>{}));
}

// Under the validation layers: a render submit still using the old buffer is
// in flight when the 65th cut asks for a regrowth; the rebuilt buffer holds
// all 65 records for a kernel reading binding 55, and no destroyed buffer is used.
TEST(BufferTableWorldCuts, RegrowthDoublesAndKernelsSeeTheNewBuffer) {
    // The layer reports on standard output.
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    testing::internal::CaptureStdout();
    test::DemoTable& t = test::demo_table();
    GpuContext& g = t.g;
    WorldCuts cuts(world_cuts_header_words(true, 5, 2, -104, 480, 616, 780));
    Kernel reader = g.load_pipeline(test::test_kernel("cuts_read"), "cuts_read");
    g.write_kernel_sets(reader, simulation_bindings(g), render_bindings(g));

    bool batching = false;
    std::vector<PendingUpload> pending;
    GpuWriteContext w{&batching, &g, &pending};
    for (int i = 0; i < 64; ++i) cuts.append(w, g.worldCuts, cut(i));
    EXPECT_FALSE(cuts.regrowth_requested());

    // A frame's render reading the old buffer, left in flight on the render fence.
    vkResetFences(g.dev, 1, &g.fenceR);
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(g.cmdR, &bi);
    vkCmdBindPipeline(g.cmdR, VK_PIPELINE_BIND_POINT_COMPUTE, reader.pipe);
    vkCmdBindDescriptorSets(g.cmdR, VK_PIPELINE_BIND_POINT_COMPUTE, reader.layout, 0, 1, &reader.dsetR, 0, nullptr);
    vkCmdDispatch(g.cmdR, 1, 1, 1);
    vkEndCommandBuffer(g.cmdR);
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &g.cmdR;
    ASSERT_EQ(vkQueueSubmit(g.queue, 1, &si, g.fenceR), VK_SUCCESS);

    const VkBuffer old = g.worldCuts.buf;
    batching = true;
    cuts.append(w, g.worldCuts, cut(64));
    EXPECT_TRUE(cuts.regrowth_requested());
    EXPECT_TRUE(pending.empty());  // a record that does not fit is not written
    pending.push_back({&g.worldCuts, 0, {1, 2, 3, 4}});
    pending.push_back({&g.cells, 0, {1, 2, 3, 4}});
    ASSERT_TRUE(cuts.regrow_if_requested(g, pending));
    EXPECT_FALSE(cuts.regrow_if_requested(g, pending));
    EXPECT_EQ(vkGetFenceStatus(g.dev, g.fenceR), VK_SUCCESS);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].dst, &g.cells);
    EXPECT_EQ(cuts.capacity(), 128u);
    EXPECT_EQ(g.worldCuts.size, world_cuts_bytes(128));
    EXPECT_NE(g.worldCuts.buf, old);
    EXPECT_EQ(simulation_bindings(g)[55], &g.worldCuts);

    g.write_kernel_sets(reader, simulation_bindings(g), render_bindings(g));
    test::run_once(g, reader);
    const auto* got = static_cast<const uint32_t*>(t.mapped.probePtr);
    EXPECT_EQ(got[0], 65u);
    const CutRecord last = cut(64);
    EXPECT_EQ(std::memcmp(got + 1, &last, sizeof last), 0);
    const std::vector<uint32_t> words = cuts.buffer_words();
    ASSERT_EQ(words.size(), 4u + 65 * 12);
    EXPECT_EQ(words[1], (5u << 16) | 2u);

    ASSERT_EQ(vkDeviceWaitIdle(g.dev), VK_SUCCESS);
    g.destroy_kernel(reader);
    test::expect_only_the_deliberate_fault(g);
}

}  // namespace
}  // namespace kr
