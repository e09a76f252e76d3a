#pragma once
// The tick's burning bodies: the pixels bodies lost cut out of them, over the
// engine's slots, body table and materials, the reactions' entity files, and
// the per-body burn blocks on the device (copied through the spare block,
// read back for KR_BURNDUMP).
#include "bodies/burning_bodies.h"

namespace kr {

struct EntityWorldState;
struct GpuContext;
struct MaterialState;
struct PhysicsState;

// The burn blocks of work41: copied on the device, read back through the read-back buffer.
BurnBlocks device_burn_blocks(GpuContext& g);

void attach_burning_body_hooks(PhysicsState& physics, EntityWorldState& entities, const MaterialState& materials,
                               GpuContext& g, bool automated);

}  // namespace kr
