// Start-up steps 17 to 19 and 27: the noise and wang tables, the view origin,
// the GPU buffer table with its start contents and the start region's table,
// the control record, the frame profiler, and the uploads of the tables
// built after the buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/diagnostics/frame_counters.h"
#include "core/loop/engine_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/material_lookup.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "entities/gpu_entity_table.h"
#include "gpu/buffer_table.h"
#include "gpu/recording.h"
#include "world/lattice_noise.h"
#include "world/region_table.h"

namespace kr {

namespace {

constexpr size_t kNoiseTableEntries = 512;  // a 256-entry permutation stored twice

// The host copy of the entity records (entRead) holds the start records until
// the first read-back, and the table may fill what is left of entTex.
void start_entity_mirror(Engine& e) {
    EntityWorldState& ent = e.entities;
    GpuEntityTable& table = *ent.table;
    std::memcpy(e.mapped.entReadPtr, table.ents.data(), table.ents.size() * sizeof(EntityState));
    ent.uploads.atlas_capacity_words = e.g->entTex.size / 4;
    table.capacity.atlas_words = ent.uploads.atlas_capacity_words;
}

}  // namespace

void start_gpu_buffers(Engine& e, StartupScratch& t) {
    const MaterialTable& materials = *e.materials.table;
    PC& pc = e.frame.pc;
    // 17. The terrain kernel's noise permutations and fill materials.
    std::printf("pixel scenes applied: %d\n", t.start_area.scene_count);
    const uint8_t* perlin = lattice_table_b();
    const uint8_t* second = lattice_table_a();
    for (size_t i = 0; i < kNoiseTableEntries; ++i) {
        t.mat_tables[i] = perlin[i];
        t.mat_tables[kNoiseTableEntries + i] = second[i];
    }
    pc.m_rock = material_index_required(materials, "rock_static");
    pc.m_soil = material_index_required(materials, "soil");
    pc.m_sand = material_index_required(materials, "sand_static");
    pc.m_wet = material_index_required(materials, "rock_static_wet");
    set_world_view_origin(e, t);

    // 18. The buffer table.
    BufferTableSizes sizes;
    sizes.materials = materials.size();
    sizes.mat_texel_words = std::max<size_t>(1, t.textures.texels.size());
    sizes.react_index_words = std::max<size_t>(1, t.reactions.lookup.size());
    sizes.react_record_words = std::max<size_t>(1, t.reactions.entries.size());
    // The area pools as the residency lays them out; the region table's
    // buffer leaves room for the larger tables of later regions.
    for (int k = 0; k < kPoolRows; ++k) sizes.area_pool_words[k] = pool_buffer_bytes(e.world.residency.get(), k, 4) / 4;
    sizes.residency = true;
    sizes.tile_map_words = region_table_buffer_words(t.start_region.words.size(), true);
    const GpuEntityTable& table = *e.entities.table;
    sizes.ent_atlas_words = table.atlas.size();
    sizes.ent_instance_words = t.ent_instances.size();
    sizes.ent_aux_words = t.ent_aux.size();
    sizes.sky_words = t.sky.size();
    BufferStartContents start;
    start.cells = t.cells;
    start.mats = e.materials.gpu_records;
    start.react_index = t.reactions.lookup;
    start.react_records = t.reactions.entries;
    start.mat_texels = t.textures.texels;
    start.mat_tex_index = t.textures.index;
    start.mat_tables = t.mat_tables;
    start.mat_wang = t.mat_wang;
    start.mat_render = t.mat_render;
    start.ents = {reinterpret_cast<const uint8_t*>(table.ents.data()), table.ents.size() * sizeof(EntityState)};
    start.ent_atlas = table.atlas;
    start.ent_instances = t.ent_instances;
    start.ent_aux = t.ent_aux;
    start.ent_const = t.ent_const;
    start.sky = t.sky;

    // 19. The control record's start words go in with the buffers.
    start.ctrl.entity_slots = e.entities.slots;
    start.ctrl.player_present = e.entities.player_present;
    start.ctrl.creature_projectile = t.creature_projectile;
    start.ctrl.spawn_x = float(e.options.spawn_x);
    start.ctrl.spawn_y = float(e.options.spawn_y);
    start.ctrl.gravity_scale = e.options.gravity_scale;
    e.mapped = create_gpu_buffers(*e.g, sizes, start);
    e.buffers_made = true;
    start_entity_mirror(e);
    // The far blocks and the restore overlay work on the mapped words.
    FarBlocks& far = e.world.far;
    far.map = static_cast<uint32_t*>(e.mapped.farMapPtr);
    far.read = static_cast<const int32_t*>(e.mapped.farReadPtr);
    far.hold = far_hold_from_text(switch_text(core_switches().far_hold));
    far.log = core_switches().far_log;
    e.world.restore.words = static_cast<int32_t*>(e.mapped.ovrPtr);
    check_region_table_upload(t.start_region.words.size(), e.g->tileMap.size);
    e.g->upload_whole(e.g->tileMap, t.start_region.words.data(), t.start_region.words.size() * 4);
}

void start_frame_profiler(Engine& e) {
    Diagnostics& d = e.diagnostics;
    d.profile.on = core_switches().profile;
    d.profiler = std::make_unique<FrameProfiler>();
    set_up_frame_profiler(*d.profiler, switch_text(core_switches().perf_auto));
}

void finish_gpu_uploads(Engine& e, StartupScratch& t) {
    // The effect rows were written into the host copy after the buffers were made.
    e.g->upload_whole(e.g->matTables, t.mat_tables.data(), t.mat_tables.size() * 4);
    write_buffer_table_sets(*e.g);
}

}  // namespace kr
