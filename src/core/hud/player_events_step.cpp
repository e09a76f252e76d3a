// Every frame: KR_FRAMESTAT's and KR_PERFLOG's lines, the player's deaths,
// saving graces and extra lives that the entities kernel counted, and the
// death countdown.
#include <cstdio>
#include <span>
#include <string>

#include "behaviours/player_events.h"
#include "core/diagnostics/frame_counters.h"
#include "core/diagnostics/frame_stat_lines.h"
#include "core/hud/hud_context.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "gpu/projectile_table.h"
#include "ui/hud_frame.h"

namespace kr {

namespace {

// Fills only the counts whose source is there; without a world or a projectile read-back the
// others keep their PerfCounts defaults.
PerfCounts perf_counts(const HudContext& c) {
    PerfCounts n;
    n.entity_slots = int(c.entities.slots);
    if (EntityRuntime* world = c.entities.world.get()) {
        n.runtime_entities = world->entities.size();
        n.native_scripts = world->entities_with_tag("").size();
    }
    if (const uint8_t* p = c.reads.projectiles_read())
        n.projectiles = count_live_projectiles(p, kProjectileSlots, kProjectileRecordBytes);
    return n;
}

// The line has to bring its own line end, as fputs adds none.
void print_line(const std::string& line) {
    if (!line.empty()) std::fputs(line.c_str(), stdout);
}

}  // namespace

void player_events_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    FrameState& f = c.frame;
    const CoreSwitches& sw = core_switches();
    if (sw.frame_stat) print_line(slow_frame_line(f.clock.tick, c.times));
    c.hud.frame_ms = c.times.smoothed_frame_ms;
    c.hud.gpu_ms = c.times.gpu_ms;
    if (sw.perf_log) print_line(perf_line(f.clock.tick, c.times, perf_counts(c)));
    // Without a present player or the ctrl record, the counters aren't taken and no player event
    // runs.
    if (ent.player_present && c.ctrl) {
        const PlayerEventCounters counters = take_player_event_counters(std::span<float, kCtrlWords>(c.ctrl, kCtrlWords));
        // The last member only tells whether the kill_player switch is set, not its value.
        PlayerEventWorld w{ent.world.get(), ent.life, f.clock.tick, sw.kill_player.has_value()};
        // Stays empty unless both the slots and a teleport exist. It captures by reference and
        // reads the record in slot 0 when called, not when it is made.
        if (ent.gpu_slots && c.teleport_player)
            w.back_to_spawn = [&c, &ent] {
                const EntityState& player = ent.gpu_slots->ents[0];
                c.teleport_player(player.x.z, player.x.w);
            };
        run_player_events(w, counters);
    }
    // Stands outside the player test, so it runs on without a player; a pause holds it, and it
    // stops at 0.
    if (ent.life.death_countdown > 0 && !f.clock.pause) --ent.life.death_countdown;
}

}  // namespace kr
