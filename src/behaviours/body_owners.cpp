/*
 * Walks the body records and sets the free flag on each whose owner or origin slot is marked
 * freed.
 */
#include "behaviours/body_owners.h"

#include <cmath>

#include "behaviours/entity_slot_uploads.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

bool dead_slot(const GpuSlots& s, int slot) {
    // Range checks come first, so an owner of -1 counts as not dead instead of indexing the table.
    return slot >= 0 && uint32_t(slot) < s.live_slots && is_ent_slot(slot) &&
           (s.ents[size_t(slot)].st.w & ent_flag::freed) != 0;
}

}  // namespace

void free_bodies_of_dead_owners(RigidBodyTable& bodies, GpuSlots& s) {
    if (!bodies.count || !bodies.records) return;
    for (int i = 0; i < *bodies.count; ++i) {
        RigidBodyRecord& r = bodies.record(i);
        if (!bodies.is_free(i) && dead_slot(s, r.owner)) r.flags |= rigid_flag::free_record;
        // The float holds slot + 1: 3.0 names slot 2, and 0 skips the origin test.
        if (!(r.origin_plus_one > 0.5f)) continue;
        const int origin = int(std::lround(r.origin_plus_one)) - 1;
        if (bodies.is_free(i) || !dead_slot(s, origin)) continue;
        r.flags |= rigid_flag::free_record;
        if (r.owner != origin && is_ent_slot(r.owner) && uint32_t(r.owner) < s.live_slots &&
            s.slot_entities[size_t(r.owner)] == 0)
            free_entity_gpu_slot(s, r.owner);
    }
}

}  // namespace kr
