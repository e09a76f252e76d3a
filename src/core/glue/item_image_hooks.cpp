/*
 * Gathers the image caches, the world and the player's items into one ItemImages bundle, and uses
 * it to answer the world's requests for an item's display name.
 */
#include "core/glue/item_image_hooks.h"

#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/hud_state.h"
#include "entities/entity_runtime.h"
#include "spells/gun_runtime.h"

namespace kr {

// The world must exist, since it is dereferenced; the inventory, gun and Lua pointers are null
// while their owners are empty. Nothing is owned by those pointers, so the bundle is meant for
// immediate use.
ItemImages bound_item_images(HudState& hud, EntityWorldState& ent, const PlayerState& player,
                             const MaterialTable* materials, const Wak& wak) {
    return {.caches = hud.item_images,
            .ui = hud.images,
            .world = *ent.world,
            .wak = &wak,
            .materials = materials,
            .inventory = player.inventory.get(),
            .gun = player.gun.get(),
            .lua = ent.lua.get()};
}

void attach_item_image_hooks(HudState& hud, EntityWorldState& ent, PlayerState& player,
                             const MaterialTable* materials, const Wak& wak) {
    // The gun and the inventory are read at each call: the hook outlives neither, and either may come later.
    ent.world->callbacks.item_display_name = [&hud, &ent, &player, materials, &wak](int entity) {
        // Built anew for each name, whereas the materials pointer is the one given when the hook
        // was attached.
        ItemImages items = bound_item_images(hud, ent, player, materials, wak);
        return item_display_name(items, entity);
    };
}

}  // namespace kr
