#pragma once
// The scripts' rigid bodies: the host hooks of the body functions (body ids
// are record index + 1, valid for a live record), the runtime's bodies in a
// box, pushes and forces on an entity's bodies and the refresh of its body
// slot, the upload of a changed body image, and the deaths of creatures.
namespace kr {

class EntityRuntime;
class MaterialTable;
class Wak;
struct EntitySoundContext;
struct EntityWorldState;
struct PhysicsState;

void attach_body_hooks(PhysicsState& physics, EntityWorldState& entities, EntityRuntime& world);

// The death of a creature slot the death step finds dead: its sound, its held item, its scripts and its
// remains. sounds: the entity sounds; null for silence.
void attach_death_hooks(PhysicsState& physics, EntityWorldState& entities, const MaterialTable& materials,
                        const Wak& wak, const EntitySoundContext* sounds);

}  // namespace kr
