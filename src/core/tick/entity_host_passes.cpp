// The entity host passes of the tick, after the entity world's update: the
// projectiles the host moves, children following their parents and sprite
// refreshes on the GPU slots, the polymorph effects, wand mana, material
// suckers, and the entity audio with the music.
#include <span>

#include "behaviours/entity_slot_sync.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpu/cell_blocks.h"
#include "spells/frame/host_projectiles.h"
#include "spells/frame/wand_mana.h"

namespace kr {

void entity_host_passes_pass(TickContext& tick) {
    EntityWorldState& entities = tick.entities;
    EntityHostPassState& state = entities.host_passes;
    if (entities.gpu_slots) {
        GpuSlots& slots = *entities.gpu_slots;
        std::span<const uint32_t> records;
        if (tick.material_records) records = *tick.material_records;
        const CellTestView cells = cell_test_view(tick.reads, tick.view.view_x, tick.view.view_y, records);
        move_host_projectiles(slots, cells, tick.materials ? tick.materials->size() : 0);
        follow_parents_on_gpu(slots);
        refresh_queued_sprites(slots, entities.spawn_set_up, state.sprite_refresh_queue);
    }
    if (state.update_polymorph_effects) state.update_polymorph_effects();
    if (EntityRuntime* world = entities.world.get()) {
        charge_wand_mana(*world);
        if (tick.materials) {
            MaterialSuckerWorld suckers{*world,
                                        tick.reads,
                                        *tick.materials,
                                        tick.frame.cell_edits,
                                        entities.rng,
                                        tick.frame.clock.tick,
                                        entity_switches().script_log};
            run_material_suckers(state.suckers, suckers);
        }
    }
    if (state.update_entity_audio) state.update_entity_audio();
    if (state.update_music) state.update_music();
}

}  // namespace kr
