// The order of start-up. Subsystems that have not joined the engine yet keep
// their place in this order so that they plug in without moving anything.
#include "core/startup/engine_startup.h"

#include <cstdio>
#include <stdexcept>

#include "bodies/host_physics_switches.h"
#include "core/glue/host_callbacks.h"
#include "core/loop/engine_state.h"
#include "core/loop/main_window.h"
#include "core/loop/window_input.h"
#include "core/loop/window_surface.h"
#include "core/startup/core_switches.h"
#include "core/startup/start_step_gate.h"
#include "core/startup/startup_gpu_lua.h"
#include "core/startup/startup_rigid.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "gpu/entity_table.h"
#include "physics/body_material_table.h"
#include "lua/genome_relations.h"
#include "platform/game_folder.h"
#include "platform/program_folder.h"

namespace kr {

bool start_engine(Engine& e) {
    StartupScratch scratch;
    StartTiming& timing = e.diagnostics.start;
    const auto mark = [&timing](const char* step) { mark_start_step(timing, step); };
    const int delay_ms = start_delay_ms(core_switches().start_delay);
    const auto go_on = [delay_ms] { return start_may_go_on(delay_ms); };

    // 1. Archive, with the game folder as the root of its loose files; the herds' relations.
    e.wak = std::make_unique<Wak>(e.wak_path);
    e.wak->set_loose_root(game_folder(e.wak_path));
    load_genome_relations(*e.wak);
    mark("archive");
    if (!go_on()) return false;

    // 2 to 4. Persistent flags, the game profile, the mod host and the mods' init scripts.
    start_profile_and_mods(e);
    mark("profile and mods");
    if (!go_on()) return false;

    // 5. Materials.
    start_materials(e);
    mark("materials");
    if (!go_on()) return false;

    // 6. Window and the Vulkan context object.
    e.window = create_main_window("kerva_gpu");
    e.g = std::make_unique<GpuContext>();
    mark("window");

    // 8. The device, swapchain and kernels. GPU Lua (7), when asked for, is
    // built on a worker once start-up is done (below).
    e.g->init(window_surface_source(*e.window), program_folder(), {});
    mark("GPU device and kernels");
    if (!go_on()) return false;

    // 9, 10. Material tables for the GPU and the window's first cells.
    start_gpu_material_tables(e, scratch);
    mark("material tables");
    if (!go_on()) return false;

    // 11. The GPU entity table.
    start_entity_table(e);
    mark("entity table");
    if (!go_on()) return false;
    // 12. The generated world around the start tile.
    start_world(e, scratch);
    mark("world generation");
    if (!go_on()) return false;

    // 13 to 16. The player and the start entities.
    start_entities(e, scratch);
    mark("entities");
    if (!go_on()) return false;

    // The sky pictures, for the sky buffer of the next step.
    start_sky_atlas(e, scratch);
    mark("sky atlas");
    // 17 to 19. Noise and wang tables, view origin, GPU buffers, control record.
    start_gpu_buffers(e, scratch);
    mark("view and GPU buffers");
    // The rigid-body table over the mapped rigid buffers, the CPU physics and the mode of the run.
    start_rigid_bodies(e.physics, e.mapped, *e.materials.table, core_switches().gpu_rigid);
    e.physics.collider_overlay = host_physics_switches().colliders;
    start_projectile_system(e);
    start_frame_profiler(e);
    mark("rigid bodies and projectiles");
    if (!go_on()) return false;

    // 20. Frame-loop state: the per-slot tables, and the id of every slot whose entity exists.
    start_slot_tables(e.entities);
    if (!go_on()) return false;

    // 21. The gun runtime, the status table and the projectiles' sprite cache.
    start_gun(e);
    start_status_effects(e);
    start_sprite_cache(e);
    // 22. The per-material effect rows, with a projectile type per exploding material.
    start_material_explosions(e, scratch);
    // 23. Projectile kinds; the cast's shots become GPU projectiles.
    start_projectile_kinds(e);
    // 24. The starting inventory.
    start_inventory(e);
    mark("slots, gun and inventory");
    if (!go_on()) return false;

    // 25. The material relations, the bodies' loose-cell materials and textures, and the host callbacks; from
    // here on GPU writes are batched into the frame.
    e.material_relations = load_material_relations(*e.wak, e.wak_path);
    e.physics.loose_targets = build_body_material_table(*e.materials.table);
    e.physics.material_textures = scratch.textures;
    FrameUploads& uploads = e.frame.uploads;
    uploads.context = {&uploads.batching, e.g.get(), &uploads.pending};
    install_host_callbacks(e);
    uploads.batching = true;
    set_up_start_entities(e, scratch);
    mark("host callbacks");
    if (!go_on()) return false;

    // 26. The HUD's assets and canvas.
    start_hud(e);
    mark("HUD");
    if (!go_on()) return false;
    // 27. Remaining uploads and the descriptor sets; the start-only tables go.
    finish_gpu_uploads(e, scratch);
    scratch = StartupScratch{};
    mark("uploads");
    if (!go_on()) return false;

    // 28. The audio host, unless switched off; a host that cannot start leaves the run silent.
    start_audio(e.audio, e.wak_path, e.options.automated());
    mark("audio");
    if (!go_on()) return false;

    // The world file, when the options name one, before the first areas are built.
    start_world_file(e);
    // 29. The clip recorder and its run clock.
    start_clips(e);
    mark("world file and clips");
    if (!go_on()) return false;

    // 30. Loop clocks, and the music's generator.
    FrameState& f = e.frame;
    f.clock = FrameClock{};
    f.clock.tick_length = e.options.tick_length;
    f.clock.speed = e.options.speed;
    e.physics.debug_view = e.options.debug;
    f.render_switches = initial_render_switches(e.options.castprobe);
    f.loop_start = f.last_time = f.title_time = std::chrono::steady_clock::now();
    f.key_source = window_key_source(*e.window, window_input());
    f.arena.switches = arena_switches(core_switches());
    e.audio.music_rng.seed(kMusicSeed);
    if (!go_on()) return false;

    // 31. The first area builds.
    start_area_builds(e);
    mark("first area builds");
    // 32, 33. The orbs found, and the mod host joins the entity world.
    start_game_api(e.mods, e.entities);
    mark("game API");
    if (e.options.gpu_lua) e.gpu_lua_build.start(*e.wak, *e.g, program_folder());
    mark_start_done(timing);
    return go_on();
}

}  // namespace kr
