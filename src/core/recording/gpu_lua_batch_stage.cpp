/*
 * Decides per frame whether the GPU Lua batch may run. The stage first replays the neighbour runs
 * if their domain changed, then looks for a changed source, and sends the header and fields last.
 * A changed source ends the stage early: GPU Lua goes off, CPU scripts come back, and the
 * cancelled callbacks run on the CPU.
 */
#include "core/recording/gpu_lua_batch_stage.h"

#include <cstdint>
#include <cstdio>

#include "spells/frame/projectile_state.h"
#include "gpulua/gpu_lua_handoff.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpulua/gpu_lua_program_set.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

void restore_cpu_scripts(ProjectileState& p) {
    if (p.system) {
        // Both flags are set just around make_lazy_twins and are false afterwards, whatever they
        // were before.
        p.lazy.gpu_lua_on = true;
        p.lazy.gpu_programs_only = true;
        make_lazy_twins(p.lazy, p.twin_services, *p.system, "", 0, 0, -1);
        p.lazy.gpu_programs_only = false;
        p.lazy.gpu_lua_on = false;
        p.system->types().disable_gpu_lua();
    }
    if (p.kinds) p.kinds->fall_back_to_cpu_scripts();
}

namespace {

void switch_gpu_lua_off(GpuLuaHandoff& h, const GpuLuaSource& source, const std::function<void()>& restore_cpu) {
    h.on = false;
    if (restore_cpu) restore_cpu();
    const bool log = entity_switches().script_log;
    if (h.world) {
        EntityRuntime& world = *h.world;
        // The hook declines from now on, so every cancelled run goes to the CPU once.
        const std::vector<GpuLuaBatchEntry> cancelled = std::move(h.batch);
        for (const GpuLuaBatchEntry& entry : cancelled) {
            // Checked right before each run, because a script replayed earlier in this loop may
            // have killed the entity or disabled the component.
            if (!world.is_alive(entry.entity) || !world.is_component_enabled(entry.component)) continue;
            world.run_script(entry.entity, entry.component, entry.file, "", {});
            if (log)
                std::printf("GPU Lua replayed cancelled callback entity %d %s%c", entry.entity, entry.file.c_str(),
                            '\n');
        }
    }
    // Without a world the batch was not moved out, so it is emptied here in either case.
    h.batch.clear();
    h.fields.clear();
    std::fprintf(stderr, "GPU Lua source changed; restored CPU twins for %s%c", source.path.c_str(), '\n');
}

}  // namespace

void run_gpu_lua_batch_stage(GpuLuaHandoff& h, int tick, const std::function<void()>& restore_cpu) {
    if (!h.on) return;
    if (!h.fields.empty() && !projectile_twins_in_sync(h, true)) {
        if (entity_switches().script_log)
            std::printf("GPU Lua neighbor domain changed; replaying %zu fields on CPU%c", h.fields.size(), '\n');
        replay_neighbor_batch_on_cpu(h);
    }
    if (const GpuLuaSource* changed = changed_gpu_lua_source(h)) {
        switch_gpu_lua_off(h, *changed, restore_cpu);
        return;
    }
    if (!h.write_tasks) return;
    // Sent even with no fields, so that a count from an earlier frame does not stay in the buffer.
    const uint32_t header[4] = {uint32_t(h.fields.size()), uint32_t(tick), 0, 0};
    h.write_tasks(lua_tasks::kHeaderOffset, header, sizeof header);
    if (!h.fields.empty())
        h.write_tasks(lua_tasks::kFieldsOffset, h.fields.data(), h.fields.size() * sizeof(lua_tasks::NeighborField));
}

}  // namespace kr
