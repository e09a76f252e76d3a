#pragma once
// The scripts' material requests: whole-world conversions queued for the
// world-rule pass and an entity's sprite stamped into the cells.
namespace kr {

class MaterialTable;
struct EntityWorldState;
struct WorldState;

// Needs the world-cell hooks (set_cell) for the stamping.
void attach_material_conversion_hooks(const MaterialTable& materials, WorldState& world_state,
                                      EntityWorldState& entities);

}  // namespace kr
