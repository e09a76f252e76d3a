/*
 * Gives a newly spawned entity its GPU slot and keeps the table, the entity record and the
 * slot-to-entity map in step. set_up_spawned_entity is the entry point and either sets the entity
 * up or parks a slotless projectile in the deferred set. rerun_deferred_set_ups later sends the
 * parked ones through the world's spawn hook again, with flags that prevent a second deferral and
 * a second preceding hook.
 */
#include "behaviours/spawned_entity_slot.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "behaviours/spawned_entity_sprites.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"

namespace kr {

namespace {

bool field_is_one(const ComponentRecord& c, const char* name) {
    const auto it = c.fields.find(name);
    return it != c.fields.end() && it->second == "1";
}

// The first SpriteComponent (any state) that is both additive and killed after it finished puts the entity on the
// flare queue, once.
void queue_additive_one_shot(SpawnSetUpState& st, EntityRuntime& world, int entity) {
    for (int id : world.get_components(entity, "SpriteComponent", "", true)) {
        const ComponentRecord* c = world.find_component(id);
        if (!c || !field_is_one(*c, "additive") || !field_is_one(*c, "kill_entity_after_finished")) continue;
        if (std::find(st.flare_queue.begin(), st.flare_queue.end(), entity) == st.flare_queue.end())
            st.flare_queue.push_back(entity);
        return;
    }
}

}  // namespace

void give_spawned_entity_gpu_slot(GpuSlots& s, EntityUploads& u, const SpawnedSlotHooks& hooks, int entity) {
    EntityRecord* rec = s.world.find_entity(entity);
    if (!rec || rec->spawned_as_child) return;
    GpuEntityTable& t = s.table;
    // A negative slot has more than one cause; only a grown refusal count shows that the table was
    // full and the message is due.
    const int refused = t.capacity_refusals;
    const int slot = t.spawn_from_xml({rec->filename, rec->x, rec->y, rec->extra_components}, false, true);
    if (slot < 0) {
        if (t.capacity_refusals != refused)
            std::fprintf(stderr, "entity capacity exceeded, %s not shown\n", rec->filename.c_str());
        return;
    }
    rec->gpu_slot = slot;
    s.slot_entities[size_t(slot)] = entity;
    // The hook has to change the record before the upload below, or the GPU would receive it
    // without the change.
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
    // A projectile component counts even when disabled. The preceding hook has already run by now,
    // which is why the rerun suppresses it.
    if (!st.rerun && rec->gpu_slot < 0 && !s.world.get_components(entity, "ProjectileComponent", "", true).empty()) {
        st.deferred_projectiles.insert(entity);
        return;
    }
    queue_additive_one_shot(st, s.world, entity);
    // Taken before the adaptation, because a larger count afterwards is the sign that the sprites
    // changed.
    const size_t extras = rec->extra_components.size();
    adapt_spawned_sprites(s.world, s.table.defs, st.gun, entity);
    // A start entity's record was made from its file before its scripts ran: it keeps that record unless the
    // sprites now differ, and then takes a new one that draws them.
    if (rec->gpu_slot >= 0) {
        if (rec->extra_components.size() == extras) return;
        drop_entity_gpu_slot(s, *rec);
    }
    give_spawned_entity_gpu_slot(s, u, hooks, entity);
}

void rerun_deferred_set_ups(SpawnSetUpState& st, EntityRuntime& world) {
    // The set is emptied before the loop, which walks its own copy, so hooks can touch the member
    // without disturbing the iteration.
    const std::set<int> deferred = std::exchange(st.deferred_projectiles, {});
    const bool rerun = std::exchange(st.rerun, true);
    const bool suppress = std::exchange(st.suppress_preceding, true);
    for (int entity : deferred) {
        // Looked up anew for each entity, since an earlier hook may have killed it or given it a
        // slot.
        const EntityRecord* rec = world.find_entity(entity);
        if (world.callbacks.on_entity_spawned && rec && rec->alive && rec->gpu_slot < 0)
            world.callbacks.on_entity_spawned(entity);
    }
    // Puts back the earlier values, not plain false, so flags the caller had set survive.
    st.rerun = rerun;
    st.suppress_preceding = suppress;
}

}  // namespace kr
