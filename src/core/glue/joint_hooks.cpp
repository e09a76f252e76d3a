/*
 * Removes joints from both places that keep them: the physics system drops its own in the box,
 * then the record table clears nails and partners there. Whether each exists is tested at the
 * call, so either may appear after the hook is attached.
 */
#include "core/glue/joint_hooks.h"

#include "bodies/physics_state.h"
#include "entities/runtime_callbacks.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

void remove_record_joints_in_box(RigidBodyTable& table, double x0, double y0, double x1, double y1) {
    if (!table.count || !table.records) return;
    for (int i = 0; i < *table.count; ++i) {
        RigidBodyRecord& r = table.record(i);
        // Written as a negated inside test so that a NaN position counts as outside; the edges
        // count as inside.
        if (!(x0 <= double(r.x) && double(r.x) <= x1 && y0 <= double(r.y) && double(r.y) <= y1)) continue;
        r.flags &= ~rigid_flag::nailed;
        for (int32_t& partner : r.joint_partner) partner = -1;
    }
}

void attach_joint_hooks(PhysicsState& physics, RuntimeCallbacks& callbacks) {
    callbacks.remove_joints_in_box = [&physics](double x0, double y0, double x1, double y1) {
        if (physics.system) physics.system->remove_joints_in_rect(x0, y0, x1, y1);
        if (physics.table) remove_record_joints_in_box(*physics.table, x0, y0, x1, y1);
    };
}

}  // namespace kr
