// Start-up steps 5, 9 and 10: the material table from the game's and the
// mods' files, the mods' callback once it is loaded, its GPU records and
// reaction table, the effect table with the fire palettes, the temperature
// transitions, the material textures and the window's first cells.
#include <cstdio>

#include "core/loop/engine_state.h"
#include "core/startup/material_gpu_setup.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/material_document.h"
#include "data/material_table.h"
#include "data/temperature_transitions.h"
#include "data/wak.h"
#include "gpu/mat_render.h"
#include "gpu/recording.h"
#include "lua/magic_numbers.h"
#include "lua/mod_files.h"
#include "lua/mod_host.h"
#include "world/biome_map.h"

namespace kr {

namespace {

const char kDefaultBiomeMap[] = "data/biome_impl/biome_map.png";

// The two world files that mods may name through their magic numbers.
void take_world_files_from_magic_numbers() {
    const std::string map = magic_number_if_loaded("BIOME_MAP");
    if (!map.empty() && map != kDefaultBiomeMap) set_biome_map_file(map);
    const std::string scenes = magic_number_if_loaded("BIOME_MAP_PIXEL_SCENES");
    if (!scenes.empty()) set_pixel_scenes_list_path(scenes);
}

}  // namespace

void start_materials(Engine& e) {
    // The game's file, then the files the mods added in their init scripts.
    MaterialState& m = e.materials;
    m.table = std::make_unique<MaterialTable>();
    m.table->load(assemble_material_document(*e.wak, mod_material_files()));
    if (e.mods.host) call_mod_callbacks(*e.mods.host, "OnMagicNumbersAndWorldSeedInitialized", {}, true);
    take_world_files_from_magic_numbers();
    m.table->add_loose_variants();
    m.brush_palette = find_required_materials(*m.table);
}

void start_gpu_material_tables(Engine& e, StartupScratch& t) {
    const MaterialTable& table = *e.materials.table;
    std::vector<uint32_t>& records = e.materials.gpu_records;
    records = build_material_gpu_table(table);
    append_material_gpu_tail(table, records);
    t.reactions = build_reaction_table(table);
    e.materials.largest_blob_radius = largest_blob_radius(t.reactions);
    e.materials.reaction_entity_files = t.reactions.entity_files;
    std::printf("%s", reaction_summary_line(t.reactions).c_str());

    // The first frame generates the window from the world; until then it is empty.
    t.cells.assign(size_t(kGridW) * kGridH, 0);
    t.mat_tables.assign(MatTablesLayout{table.size()}.word_count(), 0);
    fill_material_mat_tables(*e.wak, table, build_temperature_transitions(table), t.mat_tables);
    t.textures = load_material_textures(*e.wak, table);
    t.mat_wang = build_mat_wang(table);
    t.mat_render = build_mat_render_words(table);
}

}  // namespace kr
