/*
 * Builds the GpuSlots object that ties the entity world to the mapped entity records, then points
 * the world's callbacks at it. From then on a spawn sets up a slot, a kill releases it, and
 * changes to components or blinking are written to the slot's record. The callbacks hold
 * references to the slots and to the entity state, so both must stay in place while the world can
 * call them.
 */
#include "core/glue/entity_slot_hooks.h"

#include <algorithm>
#include <memory>

#include "behaviours/gpu_mirror.h"
#include "behaviours/killed_entity_slot.h"
#include "behaviours/slot_effects.h"
#include "behaviours/spawned_entity_slot.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "gpu/gpu_buffers.h"

namespace kr {

namespace {

// The blink-hidden amount of the entity's slot, 0 to 1, in ex10.w.
void set_slot_blink_hidden(GpuSlots& s, int entity, double amount) {
    const EntityRecord* rec = s.world.find_entity(entity);
    // Skips an entity without a slot, a slot at or past the live count, and a slot number that is
    // not an entity slot, so the index below stays in range.
    if (!rec || rec->gpu_slot < 0 || uint32_t(rec->gpu_slot) >= s.live_slots || !is_ent_slot(rec->gpu_slot)) return;
    s.ents[size_t(rec->gpu_slot)].ex10.w = float(std::clamp(amount, 0.0, 1.0));
    // Uploads only the four bytes of w, leaving the rest of the GPU's record alone.
    upload_host_ent(s, rec->gpu_slot, ent_offset::ex10 + ent_offset::lw, 4);
}

}  // namespace

void attach_entity_slot_hooks(EntityWorldState& ent, FrameState& frame, const MappedBuffers& mapped,
                              const std::function<void(int slot)>& make_rigid) {
    if (!ent.world) return;
    EntityRuntime& world = *ent.world;
    // The spans lie directly over the mapped buffers, so the mappings must exist before this call
    // and outlive the slots.
    ent.gpu_slots = std::unique_ptr<GpuSlots>(new GpuSlots{
        .ents = std::span<EntityState, kEntitySlots>(static_cast<EntityState*>(mapped.entReadPtr), kEntitySlots),
        .live_slots = ent.slots,
        .upload = frame.uploads.context,
        .table = *ent.table,
        .slot_entities = ent.slot_entities,
        .kill_marks = ent.kill_marks,
        .slot_hp = ent.slot_hp,
        .attacker = ent.attacker,
        .frame = frame.clock.tick,
        .ctrl = std::span<float, kCtrlWords>(static_cast<float*>(mapped.ctrlPtr), kCtrlWords),
        .world = world,
    });
    // Refers to the object owned by ent.gpu_slots; putting another object there would leave the
    // callbacks below dangling.
    GpuSlots& s = *ent.gpu_slots;
    RuntimeCallbacks& cb = world.callbacks;
    cb.on_entity_spawned = [&s, &ent, &make_rigid](int entity) {
        SpawnedSlotHooks hooks;
        hooks.make_rigid = [&make_rigid](int slot) {
            if (make_rigid) make_rigid(slot);
        };
        hooks.creature_record = [&s, &ent](EntityState& rec) { resolve_ranged_attack(s, ent.ranged_shots, rec); };
        set_up_spawned_entity(ent.spawn_set_up, s, ent.uploads, hooks, entity);
        // Comes after the set-up because the refresh works on an entity that already has its slot.
        // The function is tested at each spawn, as attach_entity_sprite_hooks fills it later.
        if (s.refresh_entity_sprites) s.refresh_entity_sprites(entity, true);
    };
    cb.on_entity_killed = [&s](int entity) { release_killed_entity_slot(s, entity, core_switches().kill_log); };
    cb.on_component_value_changed = [&s](int entity, const std::string& component, const std::string& field) {
        sync_component_value_to_gpu(s, entity, component, field);
    };
    // The callback is told only the entity, not which component was switched, so physics, sprite
    // and light are all brought in step.
    cb.on_component_enabled_changed = [&s](int entity) {
        sync_simple_physics_to_gpu(s, entity);
        sync_sprite_visibility_to_gpu(s, entity);
        sync_light_visibility(s, entity);
    };
    cb.set_blink_hidden = [&s](int entity, double amount) { set_slot_blink_hidden(s, entity, amount); };
    s.reset_speed_state = [&ent](int slot) { reset_slot_speed(ent.game_effects.slots, slot); };
}

}  // namespace kr
