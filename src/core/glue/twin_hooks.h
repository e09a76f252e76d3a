#pragma once
// The CPU twins' hooks: what the twin operations reach (the entity world, the
// twin list, the projectile read-back and fxState uploads, the GPU entity
// slots, the window cells), a twin's field changes into its projectile, the
// lazy twins of the scripts' queries and the sprites scripts add.
#include <cstdint>

namespace kr {

struct CellTestView;
struct ProjectileState;
struct EntityWorldState;
struct FrameState;
struct MappedBuffers;
struct GpuContext;
struct WindowView;

// The material of the read-back cell at world (x, y) as the twins' effects read it: 0 outside the
// window or before the first read-back.
int window_material_or_air(const CellTestView& view, int32_t x, int32_t y);

void attach_twin_hooks(ProjectileState& p, EntityWorldState& ent, FrameState& frame, const MappedBuffers& mapped,
                       GpuContext& g, const WindowView& window);

}  // namespace kr
