// Every frame: the player's deaths, saving graces and extra lives that the
// entities kernel counted, and the death countdown.
#include <span>

#include "behaviours/player_events.h"
#include "core/hud/hud_context.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"

namespace kr {

void player_events_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    FrameState& f = c.frame;
    if (ent.player_present && c.ctrl) {
        const PlayerEventCounters counters = take_player_event_counters(std::span<float, kCtrlWords>(c.ctrl, kCtrlWords));
        PlayerEventWorld w{ent.world.get(), ent.life, f.clock.tick, core_switches().kill_player.has_value()};
        if (ent.gpu_slots && c.teleport_player)
            w.back_to_spawn = [&c, &ent] {
                const EntityState& player = ent.gpu_slots->ents[0];
                c.teleport_player(player.x.z, player.x.w);
            };
        run_player_events(w, counters);
    }
    if (ent.life.death_countdown > 0 && !f.clock.pause) --ent.life.death_countdown;
}

}  // namespace kr
