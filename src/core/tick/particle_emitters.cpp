// The tick's emitters row of the game effects: the behaviours' emitter tick
// round the window centre.
#include "behaviours/particle_emitter_tick.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "ui/sprite_hotspots.h"

namespace kr {

namespace {

// Gathers what the behaviours' emitter tick needs and runs it round the centre of the view. The
// view position is its corner, so these offsets are added to it: a view at x 1000 has its centre
// at 1512. Without a world or projectiles nothing runs.
constexpr double kViewCentreX = 512, kViewCentreY = 288;

}  // namespace

void particle_emitters_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    if (!world || !tick.projectiles) return;
    EmitterTick t;
    t.reads = tick.reads;
    t.materials = tick.materials;
    t.wak = tick.wak;
    t.rng = &tick.entities.rng;
    t.player_present = tick.entities.player_present;
    t.flight = tick.ctrl ? tick.ctrl[kCtrlPlayerFlight] : 0.0f;
    t.centre_x = tick.view.view_x + kViewCentreX;
    t.centre_y = tick.view.view_y + kViewCentreY;
    // Without hotspots the callback stays as EmitterTick left it. The frame number is taken once
    // here, so every lookup of this tick uses the same HotspotFrame.
    if (SpriteHotspots* hotspots = tick.entities.hotspots.get())
        t.hotspot_position = [hotspots, world, f = HotspotFrame{tick.reads, world->frame_number()}](
                                 int entity, const std::string& tag, double& x, double& y) {
            return entity_hotspot_position(*hotspots, *world, f, entity, tag, x, y);
        };
    run_particle_emitter_tick(*world, *tick.projectiles, tick.player, tick.entities.game_effects.movement_emitters, t);
}

}  // namespace kr
