// Row 8's "worms": the worms and the dragons move on the host over last
// frame's cells, between the loose ground and its cut regions.
#include "behaviours/worm_step.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "spells/frame/projectile_state.h"
#include "ui/sprite_animations.h"

namespace kr {

// Gathers the tick's state into one context and leaves the moving to run_worms. Cell edits and
// shots are handed over as pointers to the tick's own queues, so nothing has to be copied back
// afterwards.
void worms_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    // The cells are required here, while material records, projectiles and animations may be
    // absent.
    if (!ent.world || !ent.gpu_slots || !t.materials || !t.reads.cells_if_read()) return;
    // Stays empty without material records; the probe view is built either way.
    std::span<const uint32_t> records;
    if (t.material_records) records = *t.material_records;
    WormContext c{.slots = *ent.gpu_slots,
                  .creatures = ent.creatures,
                  .materials = *t.materials,
                  .view = ai_probe_view(t.reads, records, ent.material_danger_bytes),
                  .rng = ent.rng,
                  .tick = t.frame.clock.tick,
                  .view_x = t.view.view_x,
                  .view_y = t.view.view_y,
                  .log = entity_switches().worm_log,
                  .script_log = entity_switches().script_log,
                  .particles = t.projectiles ? t.projectiles->fx.requests : nullptr,
                  .cell_edits = &t.frame.cell_edits,
                  .shots = t.projectiles ? &t.projectiles->queues.creature_shot_queue : nullptr};
    // Without sprite animations the callback stays unset. It holds the entity world by reference,
    // and the context carrying it ends with this pass.
    if (SpriteAnimations* animations = ent.animations.get())
        c.fire_events = [animations, &world = *ent.world](int entity, int slot, const std::string& name) {
            fire_animation_events(*animations, world, entity, slot, name);
        };
    run_worms(c);
}

}  // namespace kr
