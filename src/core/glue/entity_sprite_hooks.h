#pragma once
// The entity world's sprite services in the engine: an item's sprite re-skinned
// when its SpriteComponent's picture fields change or once a spawned item has
// its slot, and the short-lived sprite entities of the scripts.
namespace kr {

struct EntityWorldState;
struct UiImageCache;

// Nothing without the GPU slots.
void attach_entity_sprite_hooks(EntityWorldState& entities, UiImageCache& images);

}  // namespace kr
