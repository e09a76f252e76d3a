#include "behaviours/spawned_entity_slot.h"

#include <cstdio>
#include <utility>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"

namespace kr {

void give_spawned_entity_gpu_slot(GpuSlots& s, EntityUploads& u, const SpawnedSlotHooks& hooks, int entity) {
    EntityRecord* rec = s.world.find_entity(entity);
    if (!rec || rec->spawned_as_child) return;
    GpuEntityTable& t = s.table;
    const int refused = t.capacity_refusals;
    const int slot = t.spawn_from_xml({rec->filename, rec->x, rec->y, rec->extra_components}, false, true);
    if (slot < 0) {
        if (t.capacity_refusals != refused)
            std::fprintf(stderr, "entity capacity exceeded, %s not shown\n", rec->filename.c_str());
        return;
    }
    rec->gpu_slot = slot;
    s.slot_entities[size_t(slot)] = entity;
    if (hooks.creature_record) hooks.creature_record(t.ents[size_t(slot)]);
    upload_new_entity_slots(s, u, slot);
    if (hooks.make_rigid) hooks.make_rigid(slot);
}

void set_up_spawned_entity(SpawnSetUpState& st, GpuSlots& s, EntityUploads& u, const SpawnedSlotHooks& hooks,
                           int entity) {
    if (st.preceding_hook && !st.suppress_preceding) st.preceding_hook(entity);
    EntityRecord* rec = s.world.find_entity(entity);
    if (entity_switches().kill_trace)
        std::fprintf(stderr, "on_spawned %d %s%c", entity, rec ? rec->filename.c_str() : "?", '\n');
    if (!rec) return;
    if (!st.rerun && rec->gpu_slot < 0 && !s.world.get_components(entity, "ProjectileComponent", "", true).empty()) {
        st.deferred_projectiles.insert(entity);
        return;
    }
    give_spawned_entity_gpu_slot(s, u, hooks, entity);
}

void rerun_deferred_set_ups(SpawnSetUpState& st, EntityRuntime& world) {
    const std::set<int> deferred = std::exchange(st.deferred_projectiles, {});
    const bool rerun = std::exchange(st.rerun, true);
    const bool suppress = std::exchange(st.suppress_preceding, true);
    for (int entity : deferred) {
        const EntityRecord* rec = world.find_entity(entity);
        if (world.callbacks.on_entity_spawned && rec && rec->alive && rec->gpu_slot < 0)
            world.callbacks.on_entity_spawned(entity);
    }
    st.rerun = rerun;
    st.suppress_preceding = suppress;
}

}  // namespace kr
