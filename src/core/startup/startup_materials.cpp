// Start-up steps 5, 9 and 10: the material table, its GPU records and
// reaction table, the effect table with the fire palettes, the temperature
// transitions, the material textures and the window's first cells.
#include <cstdio>

#include "core/engine_startup.h"
#include "core/engine_state.h"
#include "core/material_gpu_setup.h"
#include "data/material_document.h"
#include "data/material_table.h"
#include "data/temperature_transitions.h"
#include "data/wak.h"
#include "gpu/mat_render.h"
#include "gpu/recording.h"

namespace kr {

void start_materials(Engine& e) {
    // The game's file, then the files the mods add (none until the mods run).
    const std::vector<std::string> mod_material_files;
    e.materials = std::make_unique<MaterialTable>();
    e.materials->load(assemble_material_document(*e.wak, mod_material_files));
    e.materials->add_loose_variants();
    e.brush_palette = find_required_materials(*e.materials);
}

void start_gpu_material_tables(Engine& e) {
    StartTables& t = e.tables;
    t.mat_records = build_material_gpu_table(*e.materials);
    append_material_gpu_tail(*e.materials, t.mat_records);
    t.reactions = build_reaction_table(*e.materials);
    std::printf("%s", reaction_summary_line(t.reactions).c_str());

    // The first frame generates the window from the world; until then it is empty.
    t.cells.assign(size_t(kGridW) * kGridH, 0);
    t.mat_tables.assign(MatTablesLayout{e.materials->size()}.word_count(), 0);
    fill_material_mat_tables(*e.wak, *e.materials, build_temperature_transitions(*e.materials), t.mat_tables);
    t.textures = load_material_textures(*e.wak, *e.materials);
    t.mat_wang = build_mat_wang(*e.materials);
    t.mat_render = build_mat_render_words(*e.materials);
}

}  // namespace kr
