// The world callbacks of the game's and the mods' scripts around the entity
// world's update: once per run OnWorldInitialized and OnPlayerSpawned, then
// every tick OnWorldPreUpdate, the update inside its box, OnWorldPostUpdate.
#include "core/loop/entity_world_state.h"
#include "core/loop/mod_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_world_update.h"
#include "lua/mod_host.h"

namespace kr {

void world_scripts_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    ModHost* mods = tick.mods ? tick.mods->host.get() : nullptr;
    if (mods && !tick.mods->world_initialized) {
        tick.mods->world_initialized = true;
        call_mod_callbacks(*mods, "OnWorldInitialized", {}, true);
        const int player = world ? world->player : 0;
        if (player != 0) call_mod_callbacks(*mods, "OnPlayerSpawned", {LVal::number(player)}, true);
    }
    if (mods) call_mod_callbacks(*mods, "OnWorldPreUpdate", {}, true);
    if (world) run_entity_world_update(*world, tick.view.view_x, tick.view.view_y, core_switches().no_scripts);
    if (mods) call_mod_callbacks(*mods, "OnWorldPostUpdate", {}, true);
}

}  // namespace kr
