// Row 11, "physics creatures": the creatures whose bodies are rigid bodies fly
// by the forces handed to the physics system, before the area damage.
#include "behaviours/behaviour_switches.h"
#include "behaviours/physics_creature_step.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "physics/rigid_body_table.h"
#include "spells/frame/projectile_state.h"

namespace kr {

// Collects the entity slots, the creatures, the path grid, the rigid bodies and the physics system
// into one context and runs the physics creatures on it. Both the body table and the physics
// system must exist, because the context takes them by dereference. Projectiles are optional:
// without them the shot queue is null and the rest still runs.
void physics_creatures_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots || !t.physics || !t.physics->table || !t.physics->system) return;
    // Stays an empty span when no material records were loaded, so the probe view is built either
    // way.
    std::span<const uint32_t> records;
    if (t.material_records) records = *t.material_records;
    // Designated initialisers must follow the order in which the members are declared, so a new
    // entry cannot go just anywhere.
    PhysicsCreatureContext c{.slots = *ent.gpu_slots,
                             .creatures = ent.creatures,
                             .grid = ent.path_grid,
                             .view = ai_probe_view(t.reads, records, ent.material_danger_bytes),
                             .bodies = *t.physics->table,
                             .physics = *t.physics->system,
                             .rng = ent.rng,
                             .tick = t.frame.clock.tick,
                             .view_x = t.view.view_x,
                             .view_y = t.view.view_y,
                             .shots = t.projectiles ? &t.projectiles->queues.creature_shot_queue : nullptr,
                             .ai_log = behaviour_switches().ai_log,
                             .script_log = entity_switches().script_log,
                             .debug_log = core_switches().physics_ai_debug};
    run_physics_creatures(c);
}

}  // namespace kr
