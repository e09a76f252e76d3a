#pragma once
// The buffer under each of the 68 binding numbers that kernels see.
#include <array>
#include <cstdint>

#include "gpu/gpu_buffer.h"

namespace kr {

inline constexpr uint32_t kBindingCount = 68;

using BindingTable = std::array<const GpuBuffer*, kBindingCount>;

}  // namespace kr
