#pragma once
// The presented picture that the render copied into readback.
#include <cstdint>
#include <vector>

namespace kr {

struct GpuContext;

// Waits for the simulation and render fences of this frame.
void wait_for_both_fences(GpuContext& g);
// The picture as packed RGB rows, from the BGRA words of the read-back.
std::vector<uint8_t> picture_rgb(GpuContext& g, int width, int height);

}  // namespace kr
