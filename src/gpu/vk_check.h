#pragma once
// Failure reporting for Vulkan calls: every failing call throws a runtime
// error that names the call as written in the source, then " failed: " and
// the result code in decimal.
#include <vulkan/vulkan.h>

namespace kr {

[[noreturn]] void throw_vk_failure(const char* call, VkResult result);

inline void vk_check(VkResult result, const char* call) {
    if (result != VK_SUCCESS) throw_vk_failure(call, result);
}

}  // namespace kr

#define KR_VK(call) ::kr::vk_check((call), #call)
