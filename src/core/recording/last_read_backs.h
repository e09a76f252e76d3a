#pragma once
// The read-back views of the last frame's simulation, over the mapped buffers.
#include <cstdint>

#include "gpu/read_backs.h"

namespace kr {

struct MappedBuffers;
struct SimulationFrame;

ReadBacks last_read_backs(const MappedBuffers& mapped, const SimulationFrame& sim, uint32_t entity_slots);

}  // namespace kr
