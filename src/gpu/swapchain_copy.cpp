/*
 * Records three steps in fixed order: make the image a copy target, copy the buffer, make it
 * presentable.
 */
#include "gpu/swapchain_copy.h"

#include "gpu/command_sink.h"

namespace kr {

void record_picture_copy(CommandSink& sink, const GpuBuffer& picture, VkImage image, VkExtent2D extent) {
    // The undefined old layout discards the previous contents, which the full-size copy replaces.
    sink.image_barrier(image,
                       {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                        VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT});
    VkBufferImageCopy region{};
    // Counted in texels, not bytes.
    region.bufferRowLength = extent.width;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {extent.width, extent.height, 1};
    sink.copy_to_image(picture, image, region);
    // No later access is named, because presentation is synchronised by semaphore.
    sink.image_barrier(image, {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                               VK_ACCESS_TRANSFER_WRITE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                               VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT});
}

}  // namespace kr
