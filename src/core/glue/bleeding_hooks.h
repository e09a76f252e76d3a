#pragma once
// The bleeding of hits on GPU entity slots: the slot hooks' bleed_on_damage and
// the effect pass's bleeding of projectile hits reach the same target.
namespace kr {

class MaterialTable;
struct EntityWorldState;
struct MappedBuffers;
struct ViewState;

// Needs the slot hooks (the GPU slots); nothing without them.
void attach_bleeding_hooks(EntityWorldState& entities, const MaterialTable& materials, const MappedBuffers& mapped,
                           const ViewState& view);

}  // namespace kr
