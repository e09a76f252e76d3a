#pragma once
// The bodies of the other images of an entity drawn from several: each part
// slot's body made by a nested makeRigid, in one collision group with the
// main body, with the part's material and damping, and joined to the body its
// record names (the main body when it names none).
namespace kr {

class RigidBodyTable;
struct EntityDef;
struct MakeRigidContext;
struct MaterialDef;

void make_part_bodies(MakeRigidContext& ctx, const EntityDef* def, int slot, int main_body);

// Shared with the main body: a material's not-platform flag, friction, restitution and density.
void apply_material_coefficients(RigidBodyTable& table, int body, const MaterialDef& m);
// The slot's fire state from its material (fire hit points + 1 or 1e9, autoignition, material + 1); a part's
// slot (whole_body false) gets it only from a burnable material.
void set_fire_state(MakeRigidContext& ctx, int slot, const MaterialDef& m, bool whole_body);

}  // namespace kr
