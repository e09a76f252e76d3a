// Entities whose scripts added a SpriteComponent that their GPU record does not
// draw are given a new record: their slot is freed and their spawn set-up runs again.
#include <set>
#include <utility>

#include "behaviours/entity_slot_uploads.h"
#include "core/loop/entity_world_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_state.h"

namespace kr {

namespace {

bool drawable_slot(int slot) { return slot >= 1 && slot < int(kEntitySlots); }

// Serves and empties the queue of entities whose GPU record must show a sprite added at run time.
void respawn_entity_sprites(EntityWorldState& ent, std::set<int>& queue) {
    EntityRuntime& world = *ent.world;
    for (int entity : std::exchange(queue, {})) {
        EntityRecord* e = world.find_entity(entity);
        if (!e || !e->alive) continue;
        if (drawable_slot(e->gpu_slot) && ent.table && ent.table->sprite_index_of(e->gpu_slot) >= 0) continue;
        if (ent.gpu_slots)
            drop_entity_gpu_slot(*ent.gpu_slots, *e);
        else
            e->gpu_slot = -1;
        if (world.callbacks.on_entity_spawned) world.callbacks.on_entity_spawned(entity);
    }
}

}  // namespace

void sprite_respawns_pass(TickContext& tick) {
    if (!tick.projectiles || !tick.entities.world || tick.projectiles->sprite_respawns.empty()) return;
    respawn_entity_sprites(tick.entities, tick.projectiles->sprite_respawns);
}

}  // namespace kr
