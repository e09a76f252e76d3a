#include "behaviours/spawned_entity_slot.h"

#include <cstdio>

#include "entities/entity_runtime.h"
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

}  // namespace kr
