/*
 * Retires the GPU slot of an entity that was just killed.
 */
#include "behaviours/killed_entity_slot.h"

#include <cstdio>

#include "behaviours/entity_slot_uploads.h"
#include "entities/entity_runtime.h"

namespace kr {

void release_killed_entity_slot(GpuSlots& s, int entity, bool log) {
    const EntityRecord* rec = s.world.find_entity(entity);
    if (!rec) return;
    // Read once, so that the marks below go to the very slot that was freed.
    const int slot = rec->gpu_slot;
    if (log)
        std::printf("frame %d: entity %d %s killed (slot %d)%c", s.world.frame_number(), entity, rec->filename.c_str(),
                    slot, '\n');
    free_entity_gpu_slot(s, slot);
    // Without this test a missing slot would index outside the mark arrays.
    if (!is_ent_slot(slot)) return;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 1;
}

}  // namespace kr
