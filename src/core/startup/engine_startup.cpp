// The order of start-up. Subsystems that have not joined the engine yet keep
// their place in this order so that they plug in without moving anything.
#include "core/engine_startup.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/engine_state.h"
#include "core/game_location.h"
#include "core/main_window.h"
#include "core/material_effect_tables.h"
#include "core/window_surface.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "platform/program_folder.h"

namespace kr {

namespace {

// GPU Lua: there is no translator in the engine yet, so the switch takes the
// path of a failed translation and the scripts stay on the CPU.
std::vector<uint32_t> start_gpu_lua(const RunOptions& options) {
    if (options.gpu_lua)
        std::fprintf(stderr, "GPU Lua disabled; using Lua: %s%c", "no GPU Lua translator in this build", '\n');
    return {};
}

}  // namespace

void start_engine(Engine& e) {
    // 1. Archive, with the game folder as the root of its loose files.
    e.wak = std::make_unique<Wak>(e.wak_path);
    e.wak->set_loose_root(game_folder(e.wak_path));

    // 2 to 4. Persistent flags, the game profile and the mods come here.

    // 5. Materials.
    start_materials(e);

    // 6. Window and the Vulkan context object.
    e.window = create_main_window("kerva_gpu");
    e.g = std::make_unique<GpuContext>();

    // 7, 8. GPU Lua when asked for, then the device, swapchain and kernels.
    const std::vector<uint32_t> gpu_lua_words = start_gpu_lua(e.options);
    e.g->init(window_surface_source(*e.window), program_folder(), gpu_lua_words);

    // 9, 10. Material tables for the GPU and the window's first cells.
    start_gpu_material_tables(e);

    // 11. The GPU entity table comes here.
    // 12. The generated world around the start tile.
    start_world(e);

    // 13 to 16. The player and the start entities.
    start_entities(e);

    // 17 to 19. Noise and wang tables, view origin, GPU buffers, control record.
    start_gpu_buffers(e);
    start_frame_profiler(e);

    // 20. Frame-loop state.
    e.slot_entities.assign(kGpuEntitySlots, 0);
    if (e.player_present) e.slot_entities[0] = 1;

    // 21 to 26. Gun runtime, status effects, sprites, projectile kinds,
    // inventory, host callbacks and HUD assets come here; the per-material
    // effect rows (22) are the engine's own.
    build_material_effect_tables(*e.materials, e.tables.mat_tables);

    // 27. Remaining uploads and the descriptor sets.
    finish_gpu_uploads(e);

    // 28, 29. Audio and clips come here.

    // 30. Loop clocks.
    e.clock = FrameClock{};
    e.clock.tick_length = e.options.tick_length;
    e.clock.speed = e.options.speed;
    e.clock.debug = e.options.debug;
    e.render_switches = initial_render_switches(e.options.castprobe);
    e.loop_start = e.last_time = e.title_time = std::chrono::steady_clock::now();

    // 31. The first area builds; 32, 33 (orbs, game API) come here.
    start_area_builds(e);
}

}  // namespace kr
