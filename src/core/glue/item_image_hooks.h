#pragma once
// The item pictures and names bound to the run's services, and the name the
// entity world's pick-up message gives an item.
#include "ui/item_images.h"

namespace kr {

class MaterialTable;
class Wak;
struct EntityWorldState;
struct HudState;
struct PlayerState;

// The item operations over the HUD's caches, the entity world and its Lua host, the player's gun and inventory;
// the entity world must exist.
ItemImages bound_item_images(HudState& hud, EntityWorldState& ent, const PlayerState& player,
                             const MaterialTable* materials, const Wak& wak);

void attach_item_image_hooks(HudState& hud, EntityWorldState& ent, PlayerState& player,
                             const MaterialTable* materials, const Wak& wak);

}  // namespace kr
