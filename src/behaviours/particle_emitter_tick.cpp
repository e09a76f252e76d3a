/*
 * Gathers a tick's read-backs, random source, materials and projectile state into the structures
 * the emitter passes work with, then runs the passes. These reach the single-emitter update
 * through a callback that shares one set of targets, so the targets are filled in before the
 * passes start.
 */
#include "behaviours/particle_emitter_tick.h"

#include "behaviours/item_component_active.h"
#include "behaviours/player_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "spells/emitter_passes.h"
#include "spells/frame/projectile_state.h"
#include "spells/particle_emitters.h"

namespace kr {

void run_particle_emitter_tick(EntityRuntime& world, ProjectileState& projectiles, const PlayerState& player,
                               MovementEmitterState& state, const EmitterTick& tick) {
    const ReadBacks reads = tick.reads;
    const int held = held_item(player);
    EntityRuntime* entities = &world;

    EmitterTargets t;
    t.world = entities;
    t.materials = tick.materials;
    t.wak = tick.wak;
    t.list = projectiles.fx.requests;
    t.rng = tick.rng;
    t.images = &projectiles.fx.emitter_images;
    t.frame = world.frame_number();
    // Returns false with the outputs untouched when the entity, its slot or its record is missing.
    // The sign test comes before the cast, which would turn -1 into a huge index.
    t.slot_position = [entities, reads](int entity, double& x, double& y, bool& facing_left) {
        const EntityRecord* e = entities->find_entity(entity);
        const EntityState* record = e && e->gpu_slot >= 0 ? read_back_record(reads, uint32_t(e->gpu_slot)) : nullptr;
        if (!record) return false;
        x = record->a.x;
        y = record->a.y;
        facing_left = record->st.y < 0;
        return true;
    };
    t.hotspot_position = tick.hotspot_position;
    t.component_active = [entities, held](int component) { return item_component_active(*entities, component, held); };

    // The player's record is null when no player is present. The callback refers to the local
    // targets, so this object must not outlive the call.
    const EmitterPassWorld w{
        world,
        projectiles.twins,
        tick.player_present ? read_back_record(reads, 0) : nullptr,
        tick.flight,
        tick.centre_x,
        tick.centre_y,
        [&t](int owner, int emitter, bool twin) { update_particle_emitter(t, owner, emitter, twin); }};
    run_emitter_passes(state, w);
}

}  // namespace kr
