#include "gpu/kernel_passes.h"

#include <array>

#include "gpu/recording.h"

namespace kr {

namespace {

constexpr std::array<int32_t, 2> kRenderPasses{0, 1};

}  // namespace

std::span<const int32_t> kernel_passes(KernelId id) {
    switch (id) {
    case KernelId::render: return kRenderPasses;
    case KernelId::glow: return kGlowPasses;
    default: return {};
    }
}

}  // namespace kr
