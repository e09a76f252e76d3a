// Fog sources: the fog holes and fog radii of the tick into matTables, and
// under the script log the script errors the entity world collected.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "spells/frame/projectile_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"

namespace kr {

void fog_sources_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    if (!ent.world) return;
    const int frame = tick.frame.clock.tick;
    FogSourceWorld w{*ent.world,
                     tick.projectiles ? tick.projectiles->sprites.get() : nullptr,
                     frame,
                     tick.view.view_x,
                     tick.view.view_y,
                     {},
                     tick.materials ? tick.materials->size() : 0};
    GpuContext* g = tick.frame.uploads.context.g;
    if (g && tick.materials)
        w.write_mat_tables = [&upload = tick.frame.uploads.context, g](size_t word, const void* bytes,
                                                                       uint64_t length) {
            gpu_write(upload, g->matTables, uint64_t(word) * 4, bytes, length);
        };
    write_fog_sources(tick.world.fog, w);
    print_script_errors(*ent.world, frame, entity_switches().script_log);
}

}  // namespace kr
