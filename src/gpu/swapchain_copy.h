#pragma once
#include <vulkan/vulkan.h>

#include "gpu/gpu_buffer.h"

namespace kr {

class CommandSink;

// Records the copy of the rendered picture (extent.width x extent.height
// words, B8G8R8A8 byte order, row pitch the width) into a swapchain image,
// leaving the image ready to present. The kernels' writes of the picture
// must already be made visible to transfer reads.
void record_picture_copy(CommandSink& sink, const GpuBuffer& picture, VkImage image, VkExtent2D extent);

}  // namespace kr
