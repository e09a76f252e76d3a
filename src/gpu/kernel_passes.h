#pragma once
// The kernels built once per pass_ value as well: each of those pipelines
// holds the code of its own pass alone, which a CPU driver, running every
// compiled instruction of a kernel, would otherwise pay for in every pass.
#include <cstdint>
#include <span>

#include "gpu/kernel_id.h"

namespace kr {

// The pass_ values the kernel gets pipelines of its own for (none for most).
std::span<const int32_t> kernel_passes(KernelId id);

}  // namespace kr
