// The end of the materials step: what the player picked up goes into the
// inventory, once the gun runtime is ready.
#include "behaviours/picked_up_items.h"
#include "behaviours/behaviour_switches.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "spells/gun_runtime.h"

namespace kr {

void picked_up_items_pass(TickContext& t) {
    GunRuntime* gun = t.player.gun.get();
    if (!t.entities.world || !gun || !gun->ready() || !t.player.inventory) return;
    PickedUpItems p{.world = *t.entities.world,
                    .inventory = *t.player.inventory,
                    .active_wand_slot = t.player.selected_wand_slot,
                    .active_item_slot = t.player.selected_item_slot,
                    .reserved_wand_slots = t.entities.reserved_wand_slots};
    p.equipped_wand = [gun] { return int(gun->equipped_wand()); };
    p.equip = [gun](int wand) { gun->equip(wand); };
    p.frame = t.frame.clock.tick;
    p.log = behaviour_switches().inventory_log;
    place_picked_up_items(p);
}

}  // namespace kr
