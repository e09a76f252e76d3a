// Row 10: the creature AI with its navigation grid, between the torches' row
// and the special creatures.
#include "behaviours/behaviour_switches.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/npc_held_items.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "spells/frame/projectile_state.h"
#include "spells/gun_runtime.h"
#include "ui/sprite_animations.h"

namespace kr {

// Gathers what the creature AI needs from the tick into one context and runs it once over the
// entity slots. It does nothing when the AI is switched off or when the world, the slots, the
// materials or the read-back cells are missing. Projectiles, animations and the player's gun are
// optional: their pointers stay null or their callbacks empty. The context and its callbacks refer
// to locals and tick state, so they are valid for this call and must not be kept.
void creature_ai_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (core_switches().no_ai || !ent.world || !ent.gpu_slots || !t.materials || !t.reads.cells_if_read()) return;
    // Stays an empty span when there are no material records.
    std::span<const uint32_t> records;
    if (t.material_records) records = *t.material_records;
    CreatureAiContext c{.slots = *ent.gpu_slots,
                        .creatures = ent.creatures,
                        .grid = ent.path_grid,
                        .danger = ent.material_danger_bytes,
                        .materials = *t.materials,
                        .view = ai_probe_view(t.reads, records, ent.material_danger_bytes),
                        .rng = ent.rng,
                        .play = ent.play_entity_animation,
                        .tick = t.frame.clock.tick,
                        .view_x = t.view.view_x,
                        .view_y = t.view.view_y,
                        .log = behaviour_switches().ai_log,
                        .projectiles = t.reads.projectiles_read(),
                        .particles = t.projectiles ? t.projectiles->fx.requests : nullptr,
                        .cell_edits = &t.frame.cell_edits,
                        .shots = t.projectiles ? &t.projectiles->queues.creature_shot_queue : nullptr};
    const CoreSwitches& sw = core_switches();
    c.slow_log = sw.ai_slow;
    c.path_log = sw.path_log;
    c.steer_log = sw.ai_steer;
    c.wander_depth = sw.ai_depth;
    // Both callbacks are set together or not at all, since each needs the animation store.
    if (SpriteAnimations* animations = ent.animations.get()) {
        EntityRuntime& world = *ent.world;
        c.animation = [animations, &world](int entity, const std::string& name) {
            return entity_animation(*animations, world, entity, name);
        };
        c.fire_events = [animations, &world](int entity, int slot, const std::string& name) {
            fire_animation_events(*animations, world, entity, slot, name);
        };
    }
    // The empty third member is make_gun, filled in below when the player's gun and the data
    // archive both exist.
    NpcItemServices npc{ent.npc_held_items, ent.release_item_to_world, {}, t.player.spawn_shot};
    if (t.player.gun && t.wak)
        npc.make_gun = [wak = t.wak, &world = *ent.world, seed = ent.seed.world_seed](int id) {
            auto gun = std::make_unique<GunRuntime>(*wak, world);
            // Mixes the entity id into the world seed, so two creatures get different seeds while
            // the same id and world give the same one. The sum is unsigned because it may wrap:
            // 4294967295 + 2 becomes 1, where a signed sum could overflow.
            gun->set_world_seed(int32_t(uint32_t(seed) + uint32_t(id)));
            return gun;
        };
    // Points at a local, which therefore has to be declared outside any inner block and live until
    // the run ends.
    c.npc_items = &npc;
    run_creature_ai(c);
}

}  // namespace kr
