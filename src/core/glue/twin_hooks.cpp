/*
 * Fills the services the CPU twins work through and hangs the twin code on the entity world's
 * callbacks. Most services are pointers or references to live state, so the projectile, entity and
 * frame states must stay at their addresses. Field changes, script queries and added components
 * then arrive through the hooks and act on the same TwinServices or projectile state.
 */
#include "core/glue/twin_hooks.h"

#include <algorithm>

#include "core/glue/window_view.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "gpu/window_cells.h"
#include "spells/frame/projectile_state.h"
#include "spells/lazy_twins.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

int window_material_or_air(const CellTestView& view, int32_t x, int32_t y) {
    // Negative results become 0: -1 gives 0, while 7 stays 7.
    return std::max(0, window_material(view, x, y));
}

void attach_twin_hooks(ProjectileState& p, EntityWorldState& ent, FrameState& frame, const MappedBuffers& mapped,
                       GpuContext& g, const WindowView& window) {
    if (!ent.world) return;
    EntityRuntime& world = *ent.world;
    TwinServices& ts = p.twin_services;
    ts.world = &world;
    ts.twins = &p.twins;
    ts.read = static_cast<const FProj*>(mapped.fprojReadPtr);
    // A pointer to the flag, not its value, so the services see when the read-back becomes valid.
    ts.read_ready = &frame.sim.cells_read;
    ts.write_fx_state = [&upload = frame.uploads.context, &g](uint64_t offset, const void* bytes, size_t size) {
        gpu_write(upload, g.fxState, offset, bytes, size);
    };
    ts.slot_entities = &ent.slot_entities;
    ts.slot_count = &ent.slots;
    // The WindowView is copied, but it holds references, and now() runs on each lookup.
    ts.window_material = [window](int x, int y) { return window_material_or_air(window.now(), x, y); };
    // The system pointer is taken once; without a system kind_of_type and the lazy-twin callback
    // are not set here.
    ProjectileSystem* system = p.system.get();
    if (system) ts.kind_of_type = [system](int type) { return system->types().kind_of_type(type); };
    ts.push_particle = [&fx = p.fx](const ParticleLaunch& particle) { push_particle_request(fx.requests, particle); };
    ts.rng = &ent.rng;

    if (ent.gpu_slots)
        ent.gpu_slots->sync_twin_field = [&ts](int entity, const std::string& component, const std::string& field) {
            return mirror_twin_field_change(ts, entity, component, field);
        };
    p.lazy.generated_world = true;  // every run plays the generated castprobe world
    if (system)
        world.callbacks.materialize_projectile_twins = [&p, system](const std::string& tag, double x, double y,
                                                                    double radius) {
            // Refreshed on each query, so a change to the kinds after attaching counts; no kinds
            // means off.
            p.lazy.gpu_lua_on = p.kinds && p.kinds->gpu_lua_enabled;
            make_lazy_twins(p.lazy, p.twin_services, *system, tag, x, y, radius);
        };
    // The table pointer is taken here, so a table made later would not be seen by this callback.
    world.callbacks.on_component_added = [&world, &p, table = ent.table.get()](int entity, int component) {
        refresh_twin_sprite(world, table, p.sprite_respawns, entity, component);
    };
}

}  // namespace kr
