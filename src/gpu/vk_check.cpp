/*
 * Throws with the result as a signed number; VK_ERROR_DEVICE_LOST ends in -4.
 */
#include "gpu/vk_check.h"

#include <stdexcept>
#include <string>

namespace kr {

void throw_vk_failure(const char* call, VkResult result) {
    throw std::runtime_error(std::string(call) + " failed: " + std::to_string(static_cast<int>(result)));
}

}  // namespace kr
