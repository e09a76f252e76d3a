#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <memory>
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

// The window, the context and a fill kernel that paints the picture buffer
// one colour; frames go through the engine's handshake, the presents and
// acquires on the context's present thread.
struct PresentWorld {
    std::unique_ptr<kr::Window> window;
    kr::GpuContext g;
    kr::GpuBuffer picture;
    kr::Kernel fill;
    int frame = 0;

    PresentWorld() {
        std::optional<std::string> size = std::string("640x360");
        kr::test::SwitchGuard win(kr::core_switches().window_size, size);
        window = kr::create_main_window("kerva_castprobe present test");
        g.init(kr::window_surface_source(*window), KR_TEST_BIN_DIR, {});
        // Large enough for every size the window takes here.
        g.make_buffer(picture, uint64_t(1280) * 720 * 4, kr::kUseStorage | kr::kUseSrc, kr::kMemDevice);
        fill = g.load_pipeline(KR_PRESENT_KERNEL, "fill");
        kr::BindingTable table{};
        table[2] = &picture;
        g.write_kernel_sets(fill, table, table);
    }
    ~PresentWorld() {
        g.wait_idle();
        g.destroy_kernel(fill);
        g.destroy_buffer(picture);
    }

    void present_frames(uint32_t colour, int count) {
        const uint32_t push[2] = {g.extent.width * g.extent.height, colour};
        for (int i = 0; i < count; ++i) {
            kr::pump_main_window(*window);
            g.begin_frame(uint64_t(++frame));
            VkCommandBufferBeginInfo bi{};
            bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
            bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
            KR_VK(vkResetCommandBuffer(g.cmd, 0));
            KR_VK(vkBeginCommandBuffer(g.cmd, &bi));
            g.submit_simulation();
            ASSERT_TRUE(g.take_image());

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
    }

    // Whether the window shows colour at (x, y) once the X server has served
    // the driver's requests, which a loaded machine may take a moment for.
    bool shows(int x, int y, unsigned long colour) {
        g.wait_idle();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            kr::pump_main_window(*window);
            if (screen_pixel(window->handle(), x, y) == colour) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < give_up);
        return false;
    }
};

TEST(Present, FramesReachTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PresentWorld w;
    ASSERT_EQ(w.g.extent.width, 640u);
    ASSERT_EQ(w.g.extent.height, 360u);
    ASSERT_GE(w.g.images.size(), 2u);
    w.present_frames(kColour, 30);
    EXPECT_TRUE(w.shows(320, 180, 0x2080c0ul));
    EXPECT_TRUE(w.shows(3, 3, 0x2080c0ul));
}

// A resized window gets a new swapchain between two frames, as the frame
// loop makes it, while the present thread still has frames of the old one.
TEST(Present, FramesGoOnInANewSwapchainAfterAResize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PresentWorld w;
    w.present_frames(kColour, 10);
    SDL_SetWindowSize(w.window->handle(), 800, 450);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        kr::pump_main_window(*w.window);
        w.g.wait_idle();
        w.g.recreate_swapchain();
        if (w.g.extent.width == 800u) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    ASSERT_EQ(w.g.extent.width, 800u);
    ASSERT_EQ(w.g.extent.height, 450u);
    w.present_frames(0xff40c020u, 10);
    EXPECT_TRUE(w.shows(780, 440, 0x40c020ul));
}

}  // namespace
