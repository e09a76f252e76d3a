/*
 * Builds one PoseFrame from the system's body list, joins each snapshot with the record table and
 * the caller's lookups, and trims the history.
 */
#include "physics/pose_history.h"

#include "gpu/entity_table.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

void record_physics_poses(PoseHistory& history, int frame, const phys::PhysSystem& system, const RigidBodyTable& table,
                          const PoseLookups& lookups) {
    PoseFrame entry;
    entry.frame = frame;
    for (const phys::BodySnapshot& snap : system.list_bodies()) {
        PoseRow row;
        row.snap = snap;
        row.conversion = system.get_conversion(snap.body);
        // Terrain (-1), an index past the count or an unbound table leaves the row's defaults in
        // place.
        if (snap.body >= 0 && table.count && snap.body < *table.count) {
            const RigidBodyRecord& r = table.record(snap.body);
            row.slot = r.owner;
            row.flags = r.flags;
            if (lookups.body_material) row.material = lookups.body_material(snap.body);
            if (r.owner >= 0 && r.owner < int(kEntitySlots) && lookups.slot_entity)
                row.entity = lookups.slot_entity(r.owner);
            // Depends on the entity found just above; 0 means none, so no file is asked for.
            if (row.entity != 0 && lookups.entity_file) row.file = lookups.entity_file(row.entity);
        }
        entry.rows.push_back(std::move(row));
    }
    // Appending first means that tick 181 pushes out the oldest one.
    history.push_back(std::move(entry));
    while (history.size() > kPoseHistoryTicks) history.pop_front();
}

}  // namespace kr
