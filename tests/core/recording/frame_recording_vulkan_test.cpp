/*
 * Records one simulation frame and two render frames through VulkanCommandSink into the context's
 * command buffer, and submits and waits for each before the next is recorded. All three share one
 * GpuContext and one pc, so a later recording starts from what the earlier ones left there. The
 * checks look at the bookkeeping the recordings leave in their frame structs, and a helper judges
 * the context at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/recording/render_recording.h"
#include "core/recording/simulation_recording.h"
#include "gpu/buffer_table/table_fixture.h"
#include "gpu/far_map.h"
#include "gpu/timestamps.h"
#include "gpu/vk_check.h"

namespace kr {
namespace {

// Leaves the command buffer ready for the next sink to begin. The submit has no fence, so the wait
// for an idle queue is what makes the reset legal: a buffer still executing must not be reset.
void submit_and_wait(GpuContext& g) {
    KR_VK(vkEndCommandBuffer(g.cmd));
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &g.cmd;
    KR_VK(vkQueueSubmit(g.queue, 1, &si, VK_NULL_HANDLE));
    KR_VK(vkQueueWaitIdle(g.queue));
    KR_VK(vkResetCommandBuffer(g.cmd, 0));
}

// One simulation frame that takes every optional path the buffers allow,
// then two renders (a clip capture at half size, then a picture frame),
// through the Vulkan sink with the real buffer table, under the validation layer.
TEST(FrameRecordingVulkan, SimulationAndRenderSubmitCleanly) {
    // The Vulkan loader reads this variable when an instance is created, so it is set before
    // demo_table() is asked for the context.
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    testing::internal::CaptureStdout();
    test::DemoTable& t = test::demo_table();
    GpuContext& g = t.g;
    select_timestamp_pools(g, 1);

    PC pc;
    pc.gw = kGridW;
    pc.gh = kGridH;
    pc.ow = 1700;
    pc.oh = 900;
    pc.scale = 32;
    pc.brush_mat = 1;
    pc.brush_r = 4;
    pc.seed = 1234;
    pc.shift_x = -3;
    pc.shift_y = 2;
    pc.ent_count = 1;

    bool batching = true;
    // Queued before the recording, which has to drain the list: the check after the submit expects
    // it empty.
    std::vector<PendingUpload> pending{{&g.cells, 0, std::vector<uint8_t>(64, 7)}};
    GpuWriteContext uploads{&batching, &g, &pending};
    const std::vector<uint8_t> stored(kFarBlockBytes, 0);
    const FarCellsUpload far[] = {{2, stored}};
    const uint32_t far_reads[] = {2};

    SimulationInputs in;
    in.tick_due = true;
    in.tick = 0;
    in.speed = 2;
    in.entity_slots = 1;
    in.rigid_count = 1;
    in.gpu_rigid = true;
    in.edit_count = 3;
    in.far_jobs = true;
    in.far_map = true;
    in.far_new_blocks = 1;
    in.far_resident = true;
    in.far_stored = far;
    in.far_readback_slots = far_reads;
    in.uploads = &uploads;
    SimulationFrame frame;
    frame.regenerate = false;
    frame.overlay_regions = {{0, 0, 256}, {4096, 8192, 512}};

    VulkanCommandSink sim(g, SetRole::simulation);
    record_simulation(sim, g, pc, in, frame);
    submit_and_wait(g);
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(frame.strip.pending);

    RenderInputs rin;
    rin.tick_due = true;
    rin.tick = 0;
    rin.player = true;
    rin.entity_slots = 1;
    rin.clip_recorder = true;
    const LightSource lights[] = {{0, 512, 288, 30, 1, 1, 1}};
    rin.lights = lights;
    RenderFrame rframe;
    VulkanCommandSink render(g, SetRole::render);
    render.begin();
    record_render(render, g, pc, rin, rframe);
    submit_and_wait(g);
    EXPECT_TRUE(rframe.clip.pending);
    // A width of 1700 is captured at half size: 1700 / 2 = 850.
    EXPECT_EQ(rframe.clip.width, 850u);

    // The tick is still 0, so a run of 0 frames ends on it and the recording takes the last-frame
    // picture.
    rin.shot = "end.png";
    rin.frames = 0;
    VulkanCommandSink picture(g, SetRole::render);
    picture.begin();
    // In a frame the simulation resets the stamps the render writes.
    picture.reset_frame_stamps();
    record_render(picture, g, pc, rin, rframe);
    submit_and_wait(g);
    EXPECT_TRUE(rframe.picture.last_frame);

    test::expect_only_the_deliberate_fault(g);
}

}  // namespace
}  // namespace kr
