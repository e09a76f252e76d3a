/*
 * Bundles pointers into the mapped read-back buffers with the view origins the simulation noted
 * when it recorded the copies. No data is copied, so the result is valid only while the buffers
 * stay mapped.
 */
#include "core/recording/last_read_backs.h"

#include "core/recording/simulation_recording.h"
#include "gpu/gpu_buffers.h"

namespace kr {

ReadBacks last_read_backs(const MappedBuffers& mapped, const SimulationFrame& sim, uint32_t entity_slots) {
    ReadBacks r;
    r.cells_read = sim.cells_read;
    r.cells = static_cast<const uint32_t*>(mapped.cellsReadPtr);
    r.cells_x = sim.readback_x;
    r.cells_y = sim.readback_y;
    r.bodies = static_cast<const int32_t*>(mapped.bodyReadPtr);
    // Bodies are copied on every fifth tick only, so they keep their own origin.
    r.bodies_x = sim.body_view_x;
    r.bodies_y = sim.body_view_y;
    r.entities = static_cast<const uint8_t*>(mapped.entReadPtr);
    r.entity_slots = entity_slots;
    r.projectiles = static_cast<const uint8_t*>(mapped.fprojReadPtr);
    r.lua_tasks = static_cast<const uint32_t*>(mapped.luaReadPtr);
    return r;
}

}  // namespace kr
