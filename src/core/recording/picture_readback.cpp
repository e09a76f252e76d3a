/*
 * Waits for the frame's two fences and turns the mapped BGRA picture into packed RGB. The wait
 * belongs before the conversion, which does not wait itself for the copy into readback to finish.
 */
#include "core/recording/picture_readback.h"

#include "gpu/buffer_table.h"
#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

void wait_for_both_fences(GpuContext& g) {
    VkFence bothF[2] = {g.fence, g.fenceR};
    KR_VK(vkWaitForFences(g.dev, 2, bothF, VK_TRUE, UINT64_MAX));
}

std::vector<uint8_t> picture_rgb(GpuContext& g, int width, int height) {
    const VkDeviceSize pixBytes = kPictureBytes;
    void* p = nullptr;
    KR_VK(vkMapMemory(g.dev, g.readback.mem, 0, pixBytes, 0, &p));
    const uint8_t* bgra = static_cast<const uint8_t*>(p);
    // Drops the fourth byte of each pixel; width * height * 4 must fit in the mapped
    // kPictureBytes.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgb[3 * i + 0] = bgra[4 * i + 2];
        rgb[3 * i + 1] = bgra[4 * i + 1];
        rgb[3 * i + 2] = bgra[4 * i + 0];
    }
    vkUnmapMemory(g.dev, g.readback.mem);
    return rgb;
}

}  // namespace kr
