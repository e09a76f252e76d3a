#include "gpu/kernel_passes.h"

#include <array>

#include "gpu/recording.h"

namespace kr {

namespace {

constexpr std::array<int32_t, 4> kRenderPasses{0, 1, 2, 3};
// The eight movement passes of a speed step, which pair the cells each its own way.
constexpr std::array<int32_t, 8> kPairPasses{0, 1, 2, 3, 4, 5, 6, 7};
// The vertical passes, two a dispatch: each pipeline is built for the first of its two.
constexpr std::array<int32_t, 2> kColumnPasses{0, 6};

}  // namespace

std::span<const int32_t> kernel_passes(KernelId id) {
    switch (id) {
    case KernelId::render: return kRenderPasses;
    case KernelId::glow: return kGlowPasses;
    case KernelId::entities: return kEntityPasses;
    case KernelId::intent:
    case KernelId::apply: return kPairPasses;
    case KernelId::column_moves: return kColumnPasses;
    case KernelId::react: return kReactPhases;
    default: return {};
    }
}

}  // namespace kr
