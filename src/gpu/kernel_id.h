#pragma once
// The compute kernels by name, from the one list the build compiles them from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kr {

enum class KernelId : uint32_t {
#define KR_KERNEL(name) name,
#define KR_GPU_LUA_SLOT()
#include "kernels/kernel_list.inc"
#undef KR_KERNEL
#undef KR_GPU_LUA_SLOT
};

inline constexpr std::array kKernelNames = {
#define KR_KERNEL(name) std::string_view(#name),
#define KR_GPU_LUA_SLOT()
#include "kernels/kernel_list.inc"
#undef KR_KERNEL
#undef KR_GPU_LUA_SLOT
};

inline constexpr std::size_t kKernelCount = kKernelNames.size();
static_assert(kKernelCount == 33);

// One step of the start-up load order: a file kernel, or the GPU-Lua slot.
struct KernelLoadStep {
    std::string_view name;  // empty for the GPU-Lua slot
    KernelId id;
};

inline constexpr std::array kKernelLoadOrder = {
#define KR_KERNEL(name) KernelLoadStep{#name, KernelId::name},
#define KR_GPU_LUA_SLOT() KernelLoadStep{{}, KernelId{}},
#include "kernels/kernel_list.inc"
#undef KR_KERNEL
#undef KR_GPU_LUA_SLOT
};

}  // namespace kr
