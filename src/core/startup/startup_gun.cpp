// Start-up steps 21 and 24: the player's gun runtime, and the starting
// inventory with its first wand equipped.
#include <cstdio>

#include "behaviours/player_inventory.h"
#include "core/loop/engine_state.h"
#include "core/startup/starting_inventory.h"
#include "core/startup/startup_steps.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "spells/gun_runtime.h"

namespace kr {

void start_gun(Engine& e) {
    EntityWorldState& ent = e.entities;
    if (!ent.world) return;
    ent.gun = std::make_unique<GunRuntime>(*e.wak, *ent.world);
    ent.gun->set_world_seed(int32_t(e.options.world_seed));
    if (!ent.gun->ready()) std::fprintf(stderr, "gun.lua failed: %s\n", ent.gun->error().c_str());
}

void start_inventory(Engine& e) {
    EntityWorldState& ent = e.entities;
    if (!ent.world || !ent.gun || !ent.player_present || !ent.gun->ready()) return;
    give_starting_inventory(*e.wak, *ent.world, *ent.gun, ent.world->player, ent.inventory);
    if (ent.inventory) install_reequip_on_wand_change(*ent.inventory, *ent.gun);
}

}  // namespace kr
