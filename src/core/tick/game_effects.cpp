// Third of the tick's status work: the entities' game effects summed and
// written into the effect lanes of their creature records, where they changed;
// then, with KR_GPU_LUA_LOG, the GPU-Lua tasks finished since the last tick.
#include "behaviours/behaviour_switches.h"
#include "behaviours/player_state.h"
#include "behaviours/slot_effects.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "spells/frame/gpu_lua_completions.h"
#include "spells/gun_runtime.h"

namespace kr {

void game_effects_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    GameEffectsContext c{.slots = *ent.gpu_slots, .states = ent.game_effects.slots};
    c.statuses = ent.statuses.get();
    c.player_polymorphed = ent.polymorph.player.active;
    if (GunRuntime* gun = t.player.gun.get())
        c.hasten_gun = [gun, frame = t.frame.clock.tick] { gun->hasten_one_frame(frame); };
    c.tag_log = behaviour_switches().tag_log;
    c.script_log = entity_switches().script_log;
    run_game_effects(c);
    print_gpu_lua_completions(ent.game_effects.lua_completions, t.reads.lua_tasks_read(), t.reads.projectiles_read());
}

}  // namespace kr
