/*
 * Switches the GPU Lua hand-off on when its pipeline and the projectile kinds both exist, fills it
 * with the services it needs, and routes component script runs through it. The hand-off is
 * captured by reference and must outlive the world's callback.
 */
#include "core/glue/gpu_lua_hooks.h"

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "gpulua/gpu_lua_handoff.h"
#include "spells/frame/projectile_state.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

void attach_gpu_lua_hooks(GpuLuaHandoff& h, GpuLuaProgramSet& programs, ProjectileState& p, EntityWorldState& ent,
                          FrameState& frame, GpuContext& g, const Wak& wak) {
    h.on = g.gpuLua && p.kinds;
    // When off, the other fields of the hand-off are left as they were, so a reader must check on
    // first.
    if (!h.on) return;
    p.kinds->gpu_lua_enabled = true;
    if (p.system) p.system->types().enable_gpu_lua();
    h.world = ent.world.get();
    h.programs = &programs;
    h.wak = &wak;
    h.twins = &p.twin_services;
    // Stays null without a projectile system, even though the hand-off is on.
    h.types = p.system ? &p.system->types() : nullptr;
    h.write_tasks = [&upload = frame.uploads.context, &g](uint64_t offset, const void* bytes, size_t size) {
        gpu_write(upload, g.LuaTasks, offset, bytes, size);
    };
    // Without an entity world the hand-off is still filled, but no script run is offered to it.
    if (!ent.world) return;
    ent.world->callbacks.run_script_on_gpu = [&h](int entity, int component, const std::string& file,
                                                  const std::string& function, const std::vector<LVal>& args) {
        return run_component_script_hook(h, entity, component, file, function, args);
    };
}

}  // namespace kr
