// Start-up steps 21 and 24: the player's gun runtime and the status table, and
// the starting inventory with its first wand equipped.
#include <cstdio>

#include "behaviours/player_inventory.h"
#include "behaviours/status_effects.h"
#include "core/loop/engine_state.h"
#include "core/startup/starting_inventory.h"
#include "core/startup/startup_steps.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "lua/mod_host.h"
#include "spells/gun_runtime.h"

namespace kr {

void start_gun(Engine& e) {
    EntityWorldState& ent = e.entities;
    PlayerState& player = e.player;
    if (!ent.world) return;
    player.gun = std::make_unique<GunRuntime>(*e.wak, *ent.world);
    // The conversion keeps the seed's 32 bits, so seeds above 2147483647 arrive negative:
    // 4294967295 becomes -1.
    player.gun->set_world_seed(int32_t(e.options.world_seed));
    // A failed script is only reported here. The runtime stays in place, so later users must ask
    // ready() as well as test the pointer, as start_inventory does.
    if (!player.gun->ready()) std::fprintf(stderr, "gun.lua failed: %s\n", player.gun->error().c_str());
}

void start_status_effects(Engine& e) {
    EntityWorldState& ent = e.entities;
    if (!ent.world || !e.materials.table) return;
    // Mods are optional: without a host the status table is still built, with a null Lua host.
    ModHost* mods = e.mods.host.get();
    ent.statuses = std::make_unique<StatusEffects>(*e.materials.table, mods ? &mods->lua() : nullptr, *ent.world);
}

void start_inventory(Engine& e) {
    EntityWorldState& ent = e.entities;
    PlayerState& player = e.player;
    if (!ent.world || !player.gun || !ent.player_present || !player.gun->ready()) return;
    give_starting_inventory(*e.wak, *ent.world, *player.gun, ent.world->player, player.inventory);
    // The call above receives the inventory to fill and may leave it empty, so the hook, which
    // dereferences it, is installed only when there is one.
    if (player.inventory) install_reequip_on_wand_change(*player.inventory, *player.gun);
}

}  // namespace kr
