#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "core/loop/main_window.h"
#include "core/loop/window_surface.h"
#include "core/startup/core_switches.h"
#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"
#include "gpu/swapchain_copy.h"
#include "gpu/vk_check.h"
#include "switch_guard.h"

namespace {

// The colour as the picture buffer holds it: bytes blue, green, red, alpha.
constexpr uint32_t kColour = 0xff2080c0u;

unsigned long screen_pixel(SDL_Window* window, int x, int y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return ~0ul;
    XImage* img = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p & 0xffffff;
}

TEST(Present, FramesReachTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::optional<std::string> size = std::string("640x360");
    kr::test::SwitchGuard win(kr::core_switches().window_size, size);
    auto window = kr::create_main_window("kerva_castprobe present test");

    kr::GpuContext g;
    g.init(kr::window_surface_source(*window), KR_TEST_BIN_DIR, {});
    ASSERT_EQ(g.extent.width, 640u);
    ASSERT_EQ(g.extent.height, 360u);
    ASSERT_GE(g.images.size(), 2u);

    kr::GpuBuffer picture;
    g.make_buffer(picture, uint64_t(g.extent.width) * g.extent.height * 4, kr::kUseStorage | kr::kUseSrc,
                  kr::kMemDevice);
    kr::Kernel fill = g.load_pipeline(KR_PRESENT_KERNEL, "fill");
    kr::BindingTable table{};
    table[2] = &picture;
    g.write_kernel_sets(fill, table, table);

    const uint32_t push[2] = {g.extent.width * g.extent.height, kColour};
    for (int frame = 1; frame <= 30; ++frame) {
        kr::pump_main_window(*window);
        ASSERT_TRUE(g.begin_frame(uint64_t(frame)));
        VkCommandBufferBeginInfo bi{};
        bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        KR_VK(vkResetCommandBuffer(g.cmd, 0));
        KR_VK(vkBeginCommandBuffer(g.cmd, &bi));
        g.submit_simulation();

        vkCmdBindPipeline(g.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, fill.pipe);
        VkDescriptorSet set = fill.set(kr::SetRole::render);
        vkCmdBindDescriptorSets(g.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, fill.layout, 0, 1, &set, 0, nullptr);
        vkCmdPushConstants(g.cmd, fill.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, push);
        vkCmdDispatch(g.cmd, (push[0] + 63) / 64, 1, 1);
        kr::VulkanCommandSink sink(g, kr::SetRole::render);
        sink.barrier(kr::BarrierKind::before_readback);
        kr::record_picture_copy(sink, picture, g.images[g.image_index], g.extent);
        g.submit_render();
        g.present(frame);
    }
    KR_VK(vkDeviceWaitIdle(g.dev));
    // The X server shows the last presented image once it has served the
    // driver's requests, which a loaded machine may take a moment for.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        kr::pump_main_window(*window);
        if (screen_pixel(window->handle(), 320, 180) == 0x2080c0ul) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    EXPECT_EQ(screen_pixel(window->handle(), 320, 180), 0x2080c0ul);
    EXPECT_EQ(screen_pixel(window->handle(), 3, 3), 0x2080c0ul);
    g.destroy_kernel(fill);
    g.destroy_buffer(picture);
}

}  // namespace
