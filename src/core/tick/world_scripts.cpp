// The world callbacks of the game's and the mods' scripts around the entity
// world's update: once per run OnWorldInitialized and OnPlayerSpawned, then
// every tick OnWorldPreUpdate and OnWorldPostUpdate.
#include "core/loop/entity_world_state.h"
#include "core/loop/mod_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "lua/mod_host.h"

namespace kr {

void world_scripts_pass(TickContext& tick) {
    if (!tick.mods || !tick.mods->host) return;
    ModHost& mods = *tick.mods->host;
    if (!tick.mods->world_initialized) {
        tick.mods->world_initialized = true;
        call_mod_callbacks(mods, "OnWorldInitialized", {}, true);
        const int player = tick.entities.world ? tick.entities.world->player : 0;
        if (player != 0) call_mod_callbacks(mods, "OnPlayerSpawned", {LVal::number(player)}, true);
    }
    call_mod_callbacks(mods, "OnWorldPreUpdate", {}, true);
    // The entity world's update joins here with the entity runtime's scripts.
    call_mod_callbacks(mods, "OnWorldPostUpdate", {}, true);
}

}  // namespace kr
