#include "core/engine.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "core/game_location.h"
#include "core/main_window.h"
#include "core/material_gpu_setup.h"
#include "core/material_lookup.h"
#include "core/window_surface.h"
#include "data/material_document.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/reaction_table.h"
#include "data/temperature_transitions.h"
#include "data/wak.h"
#include "gpu/gpu_context.h"
#include "platform/program_folder.h"

namespace kr {

int run_engine(const std::string& wak_path, const RunOptions& options) {
    // Archive, with the game folder as the root of its loose files.
    auto wak = std::make_unique<Wak>(wak_path);
    wak->set_loose_root(game_folder(wak_path));

    // Materials: the game's file, then the files the mods add (none until
    // the mod host runs the mods' init scripts).
    const std::vector<std::string> mod_material_files;
    auto materials = std::make_unique<MaterialTable>();
    materials->load(assemble_material_document(*wak, mod_material_files));
    materials->add_loose_variants();
    find_required_materials(*materials);

    // Window and Vulkan context: device, swapchain and the kernels beside the program.
    std::unique_ptr<Window> window = create_main_window("kerva_gpu");
    auto g = std::make_unique<GpuContext>();
    g->init(window_surface_source(*window), program_folder(), {});

    // Material tables for the GPU.
    std::vector<uint32_t> records = build_material_gpu_table(*materials);
    append_material_gpu_tail(*materials, records);
    const ReactionTable reactions = build_reaction_table(*materials);
    std::printf("%s", reaction_summary_line(reactions).c_str());
    std::vector<uint32_t> mat_tables(MatTablesLayout{materials->size()}.word_count());
    fill_material_mat_tables(*wak, *materials, build_temperature_transitions(*materials), mat_tables);
    load_material_textures(*wak, *materials);

    // The engine stops here for now: the frame loop is not built yet.
    std::printf("castprobe: start-up ends after the GPU material tables; no frames were run\n");
    if (!options.shot.empty()) std::printf("castprobe: no picture written to %s\n", options.shot.c_str());
    std::fflush(stdout);
    vkDeviceWaitIdle(g->dev);
    return 0;
}

}  // namespace kr
