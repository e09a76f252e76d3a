/*
 * Drives the run frame by frame until a quit request, a finished picture or a lost surface ends
 * it, then takes the GPU side down. A pass pumps the window's messages, waits for the GPU, steps
 * the clock, runs the input, camera and tick stages, draws the HUD, and then records and submits a
 * simulation and a render. FrameState carries requests, uploads and the clock from step to step,
 * while the mapped control record exchanges player and camera values with the GPU. The new
 * simulation goes out only after the last render has finished, so what the stages read back before
 * that belongs to the previous simulation.
 */
#include "core/loop/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "behaviours/bleeding.h"
#include "behaviours/gold_request.h"
#include "capture/capture_switches.h"
#include "core/diagnostics/cpu_busy.h"
#include "core/diagnostics/frame_counters.h"
#include "core/diagnostics/perf_report_due.h"
#include "core/glue/gpu_lua_hooks.h"
#include "core/hud/hud_steps.h"
#include "core/loop/capture_exit.h"
#include "core/loop/clip_editor_stage.h"
#include "core/loop/engine_state.h"
#include "core/loop/gpu_events_stage.h"
#include "core/loop/main_window.h"
#include "core/loop/physics_stages.h"
#include "core/loop/player_stages.h"
#include "core/loop/window_input.h"
#include "core/recording/far_blocks_stage.h"
#include "core/recording/gpu_lua_batch_stage.h"
#include "core/recording/last_read_backs.h"
#include "core/recording/picture_readback.h"
#include "core/stages/camera_stage.h"
#include "core/stages/cell_edits.h"
#include "core/stages/frame_reads.h"
#include "core/stages/particle_requests.h"
#include "core/stages/sky_stage.h"
#include "core/stages/world_streaming.h"
#include "core/startup/core_switches.h"
#include "core/testing/late_switches.h"
#include "core/testing/test_switch_plan.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_lights.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/read_back_record.h"
#include "gpu/command_sink.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_switches.h"
#include "gpu/projectile_table.h"
#include "gpu/read_backs.h"
#include "gpu/recording.h"
#include "gpu/timestamps.h"
#include "gpulua/gpu_lua_program_set.h"
#include "physics/rigid_body_table.h"
#include "platform/virtual_keys.h"
#include "sky/sky_switches.h"
#include "spells/frame/hit_liquid_policies.h"
#include "spells/frame/projectile_lights.h"
#include "spells/particle_request.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The profiler stages of the frame, each label looked up once.
struct Stages {
    ProfiledStage messages{"window messages"};
    ProfiledStage wait_gpu{"wait for the GPU + swap image"};
    ProfiledStage frame_start{"frame start (clip, editor)"};
    ProfiledStage input_camera{"input + camera"};
    ProfiledStage world_store{"world store"};
    ProfiledStage game_logic{label(TickSection::game_logic)};
    ProfiledStage recording_other{"command recording (other)"};
    ProfiledStage sky_probes{"sky probes"};
    ProfiledStage far_blocks{"far blocks"};
    ProfiledStage simulation{"queued uploads + simulation recording"};
    ProfiledStage last_render{"wait for the last render"};
    ProfiledStage sky{"sky, lights, sky exposure"};
    ProfiledStage submit{"submit + present"};
    TickRunner tick;
    HudRunner hud;
    PhysicsStages physics;
};

// Switches of the loop parsed once, before the first frame.
struct LoopSwitches {
    std::optional<double> render_alpha;
    std::optional<int> perf_at;
    std::optional<ShotSequence> shot_sequence;
    SkySwitches sky;
};

LoopSwitches loop_switches(const CoreSwitches& sw) {
    LoopSwitches l;
    // Text that holds no number leaves this empty, and the clock then works out its own blend from
    // the accumulator.
    l.render_alpha = render_alpha_override(switch_text(sw.render_alpha));
    l.perf_at = perf_report_frame(switch_text(sw.perf_at));
    l.shot_sequence = shot_sequence_from_text(switch_text(sw.shot_sequence));
    l.sky = sky_switches();
    return l;
}

// The clip captured by the last render, whose fence submit_simulation waited for.
void submit_pending_clip(CaptureState& capture, PendingClip& clip, const MappedBuffers& mapped) {
    // Without a recorder the pending mark stays as it is. Otherwise it is cleared before the
    // hand-over, so that one captured picture is submitted once.
    if (!clip.pending || !capture.recorder) return;
    clip.pending = false;
    std::atomic<uint8_t>& busy = capture.clip_busy[clip.index];
    // Set before the hand-over, because the recorder gets the flag's address together with the
    // pixels and a later store here could overwrite what it wrote. record_and_submit reads the
    // same flags as clip_in_use.
    busy = 1;
    capture.recorder->submit_frame(static_cast<const uint8_t*>(mapped.clipPtr[clip.index]), int(clip.width),
                                   int(clip.height), clip.info, &busy);
}

// The render keys F4 to F7.
void serve_render_toggles(RenderSwitches& switches, WindowInput& in) {
    // Each request flag is paired with the switch it flips. The flag is cleared after it was
    // looked at, so one request flips its switch once.
    const std::pair<bool*, RenderToggle> keys[] = {{&in.lighting_toggle_request, RenderToggle::lighting},
                                                   {&in.sky_debug_toggle_request, RenderToggle::sky_debug},
                                                   {&in.fog_toggle_request, RenderToggle::fog_of_war},
                                                   {&in.glow_toggle_request, RenderToggle::glow}};
    for (const auto& [request, which] : keys) {
        if (*request) toggle_render_switch(switches, which);
        *request = false;
    }
}

// Last frame's GPU timestamps into the profiler, from the third tick on; the
// GPU time of the latest finished frame from the second. Read between the
// last render and the new simulation: lavapipe answers a query only once the
// device is idle, which it is only there now that the next frame begins while
// the last one is still drawn.
void read_last_gpu_stamps(GpuContext& g, const FrameClock& clock, Diagnostics& d) {
    // Filled in place by stamp index. Stamps that were not read stay zero, so the success flags in
    // `read` have to travel with the array.
    std::array<uint64_t, kPassStampsWritten> s{};
    // Reads the stamps from `first` to `last`, both included.
    const auto read_range = [&g, &s](PassStamp first, PassStamp last) {
        // Indices 3 to 5, for example, give n = 3 and land in s[3], s[4] and s[5].
        const uint32_t a = stamp_index(first), n = stamp_index(last) - a + 1;
        return read_timestamps(g, g.passStamps, a, n, &s[a]);
    };
    GpuStampsRead read;
    // The render and effect ranges are asked for only when the main ranges came back, so a failed
    // main read marks all three as unread.
    read.main = read_range(PassStamp::cell_movement, PassStamp::render_end) &&
                read_range(PassStamp::simulation_end, PassStamp::simulation_end);
    read.render = read.main && read_range(PassStamp::render_world, PassStamp::window_pixels);
    read.fx = read.main && read_range(PassStamp::projectile_spawn, PassStamp::particles);
    if (clock.tick > 2) {
        const GpuIntervals intervals = gpu_intervals(s, g.timestampPeriod);
        store_gpu_sections(*d.profiler, intervals, read, true);
        if (read.main && d.profile.on) add_gpu_sample(d.profile, intervals);
    }
    if (clock.tick > 1) {
        std::array<uint64_t, 2> frame_stamps{};
        const bool frame_read = read_timestamps(g, g.frameStamps, 0, 2, frame_stamps.data());
        // A null pointer stands for a source that could not be read. When no total comes out, the
        // profiler, the HUD time and the smoothed value keep what they had.
        if (const auto total =
                gpu_frame_total(read.main ? &s : nullptr, frame_read ? &frame_stamps : nullptr, g.timestampPeriod)) {
            d.profiler->set_gpu_total(*total);
            d.profile.gpu_ms = *total;
            smooth_sample(d.profile.smoothed_gpu_ms, *total);
        }
    }
}

// The 1024 x 576 cell window scaled to cover the output, centred on it.
void update_window_scale(ViewState& v) {
    const double w = v.out_w, h = v.out_h;
    // The largest ratio wins, so at most 427 x 242 cells are in view and the window leaves no edge
    // of the output bare. At 1280 x 720 the ratios are 2.998, 2.975, 1.25 and 1.25, which makes
    // the scale 2.998; the crop is then about 895 pixels left and right and 503 at the top and
    // bottom.
    v.scale = std::max({w / 427.0, h / 242.0, w / kGridW, h / kGridH});
    v.crop_x = (kGridW * v.scale - w) / 2;
    v.crop_y = (kGridH * v.scale - h) / 2;
}

// Moves the speed and pause requests out of the window input into the clock and clears them, so
// that each acts in one frame. The stages after it rely on the tick_due, no_game_step and
// render_alpha it sets.
void fixed_step(FrameState& f, const RunOptions& options, const RunProfile& profile, const std::optional<double>& alpha,
                bool clip_editor_open, WindowInput& in) {
    apply_speed_request(f.clock, in.speed_request);
    in.speed_request = 0;

    const Clock::time_point now = Clock::now();
    StepFrame step;
    // Measured from the previous call. Passes skipped while the window is minimized make no call,
    // so their time arrives as one long step, which the clock cuts to kMaxFrameSeconds.
    step.elapsed = seconds_between(f.last_time, now);
    f.last_time = now;
    step.automated = options.automated();
    step.clip_editor_open = clip_editor_open;
    step.pause_request = in.pause_request;
    in.pause_request = false;
    step.render_alpha_override = alpha;
    step.new_wand_dialog_open = f.modal.new_wand_dialog;
    advance_fixed_step(f.clock, step);

    const double limit = options.run_seconds;
    // A limit of zero or less means none. The frame that crosses it still goes on after this
    // function, since the loop looks at in.quit again only at its top; time_limit_passed keeps the
    // summary to one print and tells the render that the run time is over.
    if (limit > 0 && !f.time_limit_passed && seconds_between(f.loop_start, now) > limit) {
        // The rates divide by the limit and not by the measured time: 600 frames at a limit of 10
        // s print as 60.0 fps.
        std::printf("%.1f s: %d frames drawn, %d simulation ticks (%.1f fps, %.1f ticks/s)%c", limit,
                    f.clock.frames_drawn, f.clock.tick, f.clock.frames_drawn / limit, f.clock.tick / limit, '\n');
        if (profile.on) print_run_profile(profile, false, stdout);
        in.quit = true;
        f.time_limit_passed = true;
    }
}

// Gives -1, 0 or 1: opposite directions held together cancel out, and two keys for the same
// direction count once.
int key_axis(const Window& w, int minus_a, int minus_b, int plus_a, int plus_b) {
    const bool minus = w.key_held_now(minus_a) || w.key_held_now(minus_b);
    const bool plus = w.key_held_now(plus_a) || w.key_held_now(plus_b);
    return int(plus) - int(minus);
}

// The camera stage with what it reads of the window and the control record,
// then the render offset into the control record and the stored cells that
// came into view.
void camera_stage(Engine& e, const WindowInput& in, double wait_ms) {
    CameraSources src;
    src.castprobe = e.options.castprobe;
    src.automated = e.options.automated();
    src.player_present = e.entities.player_present;
    auto* ctrl = static_cast<float*>(e.mapped.ctrlPtr);
    src.player_x = ctrl[kCtrlPlayerX];
    src.player_y = ctrl[kCtrlPlayerY];
    src.foreground = e.window->is_foreground();
    // The keyboard is asked only while the window is in front, so keys typed into another program
    // do not move the camera.
    if (src.foreground) {
        src.horizontal = key_axis(*e.window, vk::Left, 'A', vk::Right, 'D');
        src.vertical = key_axis(*e.window, vk::Up, 'W', vk::Down, 'S');
    }
    src.wait_ms = wait_ms;
    src.trace = core_switches().camera_trace;
    run_camera_stage(e.view, e.frame, in, src);
    // These offsets come out of run_camera_stage, so they are written after it. The stored cells
    // are restored last because that step works on the view the camera stage leaves behind.
    ctrl[kCtrlCamOffsetX] = float(e.view.camera.render_dx);
    ctrl[kCtrlCamOffsetY] = float(e.view.camera.render_dy);
    restore_stored_cells(e.world, e.view, e.frame.sim, e.options);
}

// Bundles what a teleport touches beyond the world itself. It is built anew for each call, and its
// entity world pointer is null while there is no entity world.
TeleportTargets teleport_targets(Engine& e) {
    return {e.view, e.frame.sim, static_cast<float*>(e.mapped.ctrlPtr), e.entities.world.get()};
}

void fill_frame_pc(PC& pc, const ViewState& v, const FrameClock& clock, const RunOptions& options,
                   const BrushStroke& brush, size_t sprite_instances) {
    pc.gw = kGridW;
    pc.gh = kGridH;
    pc.ow = v.out_w;
    pc.oh = v.out_h;
    // The scale travels as a whole number of sixteenths, rounded to the nearest: 2.998 becomes 48.
    // take_swapchain_size has to use the same conversion.
    pc.scale = int32_t(std::lround(v.scale * 16.0));
    pc.frame = clock.tick;
    pc.seed = int32_t(options.world_seed);
    pc.view_x = v.view_x;
    pc.view_y = v.view_y;
    pc.brush_x = brush.x;
    pc.brush_y = brush.y;
    pc.brush_r = brush.radius;
    pc.brush_mat = brush.material;
    pc.shift_x = v.camera_move.gpu_shift_x;
    pc.shift_y = v.camera_move.gpu_shift_y;
    // Counts the packed sprite instances and not the entity slots; the slot count goes to the
    // kernels through the control record.
    pc.ent_count = int32_t(sprite_instances);
}

// A swapchain replaced while its image was acquired has a size of its own:
// the render of this frame draws at that size.
void take_swapchain_size(ViewState& v, PC& pc, const GpuContext& g) {
    if (uint32_t(v.out_w) == g.extent.width && uint32_t(v.out_h) == g.extent.height) return;
    v.out_w = int(g.extent.width);
    v.out_h = int(g.extent.height);
    // The push constants were filled before the image was taken, so the scale, which depends on
    // the output size, and the copies in pc must follow the new size together.
    update_window_scale(v);
    pc.ow = v.out_w;
    pc.oh = v.out_h;
    pc.scale = int32_t(std::lround(v.scale * 16.0));
}

// False when the surface stays out of date, which ends the run like a closed window.
bool record_and_submit(Engine& e, Stages& st, const LoopSwitches& loop, const ReadBacks& reads) {
    // The order is the point here: gather and record the simulation, wait for the last render,
    // submit the simulation, then take the swap image and record the render at that image's size.
    // The render's inputs read state that the steps before it have settled.
    GpuContext& g = *e.g;
    FrameState& f = e.frame;
    FrameProfiler& profiler = *e.diagnostics.profiler;
    const CoreSwitches& sw = core_switches();
    SimulationInputs sim;
    st.sky_probes.enter(profiler);
    // Runs before fill_frame_pc, so f.pc has not yet been given this frame's view and tick.
    sky_probes_stage(e.sky, g, e.mapped.probePtr, f.pc, e.world.store, e.materials);
    st.far_blocks.enter(profiler);
    run_far_blocks_stage(e.world, e.view.view_x, e.view.view_y, f.clock.tick, reads, sim);
    GpuLuaHandoff& gpu_lua = e.gpu_lua_handoff;
    run_gpu_lua_batch_stage(gpu_lua, f.clock.tick, [&p = e.projectiles] { restore_cpu_scripts(p); });
    // Without a material table an empty HitLiquidFrame goes in, and without a projectile system
    // the type list is null.
    write_hit_liquid_policies(e.mapped.hitLiquidPtr, e.entities.slots,
                              e.materials.table ? hit_liquid_frame(*e.materials.table, e.entities.gore,
                                                                   e.entities.world.get(), e.entities.slot_entities)
                                                : HitLiquidFrame{},
                              e.projectiles.system ? &e.projectiles.system->types() : nullptr);
    st.simulation.enter(profiler);
    fill_frame_pc(f.pc, e.view, f.clock, e.options, f.brush, e.entities.uploads.packed_instances);
    // A pause or the new-wand dialog holds the simulation back even when the clock has a tick due.
    // The render below gets the plain tick_due together with its own paused flag.
    sim.tick_due = f.clock.tick_due && !f.clock.no_game_step;
    sim.tick = f.clock.tick;
    sim.speed = f.clock.speed;
    sim.entity_slots = e.entities.slots;
    // The kernels bound their per-slot work by the slots in use, spawns of this frame included.
    static_cast<uint32_t*>(e.mapped.ctrlPtr)[kCtrlEntitySlots] = e.entities.slots;
    // GPU Lua runs while its pipeline exists and the projectile kinds still hand scripts to it.
    sim.gpu_lua = g.gpuLua && e.projectiles.kinds && e.projectiles.kinds->gpu_lua_enabled;
    // A callback and not a clear on the spot: the scripts stay in the hand-over until the
    // recording reports them as sent.
    sim.gpu_lua_sent = [&gpu_lua] {
        gpu_lua.batch.clear();
        gpu_lua.fields.clear();
    };
    sim.gpu_rigid = sw.gpu_rigid;
    // The floor at 0 keeps a negative count from turning into a huge unsigned number.
    sim.rigid_count = e.physics.table ? uint32_t(std::max(*e.physics.table->count, 0)) : 0;
    sim.no_displace = sw.no_displace;
    sim.all_tiles_awake = sw.all_tiles_awake;
    sim.largest_blob_radius = e.materials.largest_blob_radius;
    sim.part_dump = gpu_switches().part_dump;
    sim.uploads = &f.uploads.context;
    // The count this call returns is dropped, because edit_count is taken from the second call
    // below; the two have to stay in this order.
    move_cell_edits(f.cell_edits, e.mapped.editsPtr, f.clock.tick, false);
    // The corpses' conversion circles follow the frame's own edits, within the same 256.
    sim.edit_count =
        move_cell_edits(e.physics.corpses.material_conversion_circles, e.mapped.editsPtr, f.clock.tick, sw.edit_log);
    // A missing projectile system, like a missing request buffer on the next line, counts as zero
    // requests.
    sim.spawn_requests = e.projectiles.system ? e.projectiles.system->requests_of_tick(f.clock.tick) : 0;
    sim.particle_requests = e.mapped.partReqPtr ? static_cast<const ParticleRequests*>(e.mapped.partReqPtr)->count : 0;
    // A cut list that outgrew its buffer gets a larger one before the queued uploads are recorded.
    e.world.cuts.regrow_if_requested(g, f.uploads.pending);
    // Decided once for both recordings, so that the simulation and the render write their stamps
    // in the same frames.
    const bool pass_stamps = pass_stamps_due(sw.profile || sw.perf_at || sw.perf_auto, f.clock.frames_drawn);
    {
        VulkanCommandSink sink(g, SetRole::simulation);
        sink.set_pass_stamps(pass_stamps);
        record_simulation(sink, g, f.pc, sim, f.sim);
    }
    st.last_render.enter(profiler);
    g.wait_last_render();
    read_last_gpu_stamps(g, f.clock, e.diagnostics);
    g.submit_simulation();
    // Must come before record_render, which is given the same f.render that holds the pending
    // clip.
    submit_pending_clip(e.capture, f.render.clip, e.mapped);

    st.sky.enter(profiler);
    RenderInputs ri;
    ri.tick_due = f.clock.tick_due;
    ri.tick = f.clock.tick;
    ri.paused = f.clock.pause;
    ri.player = e.entities.player_present;
    ri.entity_slots = e.entities.slots;
    ri.zoom = float(e.view.scale);
    ri.flags = render_flags(f.render_switches, false, std::nullopt);
    // The simulation has already been submitted here. A false return therefore leaves work on the
    // device, and shut_down waits for it before it frees the buffers.
    if (!g.take_image()) return false;
    take_swapchain_size(e.view, f.pc, g);
    ri.swapchain_image = g.images[g.image_index];
    ri.shot = e.options.shot;
    if (e.options.automated()) ri.frames = e.options.frames;
    ri.run_time_over = f.time_limit_passed;
    ri.shot_sequence = loop.shot_sequence;
    if (e.capture.recorder) {
        ri.clip_recorder = true;
        // Read after submit_pending_clip, so a buffer handed over in this frame counts as in use
        // unless its flag has been cleared since.
        for (size_t k = 0; k < kClipBuffers; ++k) ri.clip_in_use[k] = e.capture.clip_busy[k].load() != 0;
        ri.clip_ms = e.capture.clip_ms();
        ri.clip_log = capture_switches().clip_log;
        if (ri.clip_log) {
            ri.clip_ring_frames = e.capture.recorder->frame_count();
            ri.clip_ring_bytes = e.capture.recorder->stored_bytes();
        }
    }
    if (e.entities.player_present) {
        const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
        ri.player_pos = std::array<float, 2>{ctrl[kCtrlPlayerX], ctrl[kCtrlPlayerY]};
    }
    ri.view_x = e.view.view_x;
    ri.view_y = e.view.view_y;
    // Entity lights come first and projectile lights are appended. The list has to be complete
    // before it goes into the render inputs.
    std::vector<LightSource> lights = entity_light_sources(e.entities.table->lights, reads);
    if (e.projectiles.system) add_projectile_lights(reads.projectiles_read(), *e.projectiles.system->tables, lights);
    ri.lights = lights;
    ri.slot_freed = [&reads](uint32_t slot) { return read_back_slot_freed(reads, slot); };
    sky_stage(e.sky, f.clock, reads, e.materials, e.entities, e.wak.get(), loop.sky, ri);
    {
        VulkanCommandSink sink(g, SetRole::render);
        sink.set_pass_stamps(pass_stamps);
        record_render(sink, g, f.pc, ri, f.render);
    }

    st.submit.enter(profiler);
    // The last of five stamps; frame_loop takes 0 to 3. add_cpu_spans evaluates them after the
    // present, when the set is complete.
    take_cpu_stamp(e.diagnostics.profile, 4);
    FrameCounters counters;
    counters.entity_slots = int(e.entities.slots);
    counters.runtime_entities = e.entities.world ? int(e.entities.world->entities.size()) : 0;
    // Until the simulation state has cells_read set, the projectile records are not looked at and
    // the count is 0.
    counters.projectiles =
        f.sim.cells_read ? count_live_projectiles(reads.projectiles, kProjectileSlots, kProjectileRecordBytes) : 0;
    counters.sprite_instances = f.pc.ent_count;
    counters.tick_ran = f.clock.tick_due;
    store_frame_counters(profiler, counters);
    PerfSituation situation;
    situation.seed = e.options.world_seed;
    situation.frame = f.clock.tick;
    if (e.entities.player_present) {
        const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
        situation.player = std::array<float, 2>{ctrl[kCtrlPlayerX], ctrl[kCtrlPlayerY]};
    }
    situation.view_x = e.view.view_x;
    situation.view_y = e.view.view_y;
    situation.width = e.view.out_w;
    situation.height = e.view.out_h;
    situation.speed = f.clock.speed;
    situation.paused = f.clock.pause;
    WindowInput& in = window_input();
    // Joined with OR, so a frame without a key press does not drop a request that is still
    // waiting.
    f.perf_request = f.perf_request || in.perf_report_request;
    in.perf_report_request = false;
    serve_perf_report(profiler, f.perf_request, loop.perf_at, situation);
    g.submit_render();
    g.present(f.clock.tick);
    add_cpu_spans(e.diagnostics.profile, f.clock.tick);
    return true;
}

// The picture frames' dumps and pictures, after both fences of the frame.
bool finish_frame(Engine& e, const ReadBacks& reads) {
    // Frames without a picture leave here, because waiting for both fences would make the CPU
    // stand still until the GPU has finished this very frame. A true result ends the loop.
    if (!e.frame.render.picture.any()) return false;
    GpuContext& g = *e.g;
    wait_for_both_fences(g);
    const CoreSwitches& sw = core_switches();
    FrameReadSources src{e.options,
                         e.materials,
                         reads,
                         e.diagnostics.profile,
                         e.entities.world.get(),
                         switch_text(sw.column),
                         switch_text(sw.cells),
                         switch_text(sw.material_histogram),
                         e.sky.weather.time_of_day};
    const int w = e.view.out_w, h = e.view.out_h;
    // Passed as a function, so the pixels are fetched only if the reads ask for them.
    return finish_frame_reads(e.frame, e.view, src, [&g, w, h] { return picture_rgb(g, w, h); });
}

void update_title(FrameState& f, Window& window) {
    const Clock::time_point now = Clock::now();
    const double elapsed = seconds_between(f.title_time, now);
    // The rate is an average since the last title, which is at least a second old: 90 frames in
    // 1.5 s show as 60 fps. The frame count and the time restart together, or the next average
    // would mix two spans.
    if (elapsed < 1.0) return;
    char title[128];
    std::snprintf(title, sizeof title, "kerva_gpu | %.0f fps | cell simulation x%d (+/- to change)",
                  f.clock.title_frames / elapsed, f.clock.speed);
    window.set_title(title);
    f.clock.title_frames = 0;
    f.title_time = now;
}

}  // namespace

void frame_loop(Engine& e) {
    GpuContext& g = *e.g;
    WindowInput& in = window_input();
    FrameState& f = e.frame;
    Diagnostics& d = e.diagnostics;
    Stages st;
    const LoopSwitches loop = loop_switches(core_switches());
    const TestSwitchPlan tests = parse_test_switches(core_switches());
    CpuBusyLoad busy = cpu_busy_load_from(switch_text(core_switches().cpu_busy));
    e.view.out_w = int(g.extent.width);
    e.view.out_h = int(g.extent.height);
    // Numbers the frames begun, from 1, for begin_frame and the region tables. Pass 7 reports
    // frame 6 as done and later marks 7 as submitted; a minimized pass uses up no number.
    uint64_t parity = 0;
    Clock::time_point last_pass = Clock::now();

    while (!in.quit) {
        const Clock::time_point pass_start = Clock::now();
        // Taken from the start of one pass to the start of the next, so it includes the waits for
        // the GPU and the sleeps of a minimized window.
        const double frame_ms = seconds_between(last_pass, pass_start) * 1000.0;
        smooth_sample(d.profile.smoothed_frame_ms, frame_ms);
        last_pass = pass_start;
        d.profiler->begin_frame(f.clock.tick);

        st.messages.enter(*d.profiler);
        pump_main_window(*e.window);
        // The message pump can set quit; leaving here avoids starting a frame for a window that is
        // closing.
        if (in.quit) break;
        // No frame is begun for a minimized window, so the tick number stands still as well. The
        // sleep keeps the loop from spinning.
        if (e.window->minimized()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        // Automated runs skip this and keep their size. A client width of 0 does not count as a
        // new size. The device has to be idle first, because the last frame may still be using the
        // old images.
        if (!e.options.automated() && in.client_width > 0 &&
            (uint32_t(in.client_width) != g.extent.width || uint32_t(in.client_height) != g.extent.height)) {
            g.wait_idle();
            g.recreate_swapchain();
            e.view.out_w = int(g.extent.width);
            e.view.out_h = int(g.extent.height);
        }

        st.wait_gpu.enter(*d.profiler);
        const Clock::time_point wait_start = Clock::now();
        g.begin_frame(++parity);
        mark_frame_done(d.start, d.profile.on ? stdout : nullptr);
        // The last frame's simulation is done: the region tables it read no
        // longer hold their pool ranges.
        if (e.world.residency) e.world.residency->frame_done(parity - 1);
        start_particle_requests(e.mapped);
        // GPU Lua comes on at the first frame that finds its build done.
        if (std::unique_ptr<GpuLuaProgramSet> programs = e.gpu_lua_build.take(false)) {
            // Moved into the engine before the hooks are attached, since they are given the object
            // that the engine owns.
            e.gpu_lua = std::move(programs);
            attach_gpu_lua_hooks(e.gpu_lua_handoff, *e.gpu_lua, e.projectiles, e.entities, f, g, *e.wak);
        }
        const double wait_ms = seconds_between(wait_start, Clock::now()) * 1000.0;
        d.profiler->add_wait(float(wait_ms));

        st.frame_start.enter(*d.profiler);
        const CpuBusyPass load = run_cpu_busy(busy);
        // Joined with OR, so the test load can add a report or a quit request but cannot cancel
        // one from the window.
        in.perf_report_request = in.perf_report_request || load.request_report;
        in.quit = in.quit || load.quit;
        // Asked before fixed_step, which needs the answer: an open editor empties the accumulator
        // and holds the tick back.
        const bool editor_open = clip_editor_stage(e, in);
        take_cpu_stamp(d.profile, 0);

        st.input_camera.enter(*d.profiler);
        update_window_scale(e.view);
        serve_render_toggles(f.render_switches, in);

        st.world_store.enter(*d.profiler);
        run_world_store_stage(e.world, f.sim, e.view, static_cast<const int32_t*>(e.mapped.stripPtr), e.options,
                              core_switches().no_store);
        take_gold_request(f.gold_request, in.gold_request, core_switches().gold_spam, f.clock.tick);
        if (const std::optional<TeleportRequest> teleport =
                run_free_camera_controls(e.view, f.clock, in, e.options, e.entities.player_present,
                                         f.screen_messages))
            teleport_player(e.world, teleport_targets(e), teleport->x, teleport->y);
        fixed_step(f, e.options, d.profile, loop.render_alpha, editor_open, in);
        // A press is kept in the frame state, because a drawn frame may have no tick due and the
        // request would otherwise be lost with the input flag.
        f.interact_request = f.interact_request || in.interact_request;
        in.interact_request = false;
        // One view of the last simulation's results, shared by the stages up to the submit.
        // finish_frame gets a fresh one, because recording the new simulation is handed f.sim and
        // may change it.
        const ReadBacks reads = last_read_backs(e.mapped, f.sim, e.entities.slots);
        physics_dump_stage(e, in);
        player_control_stage(e.frame, e.entities, e.view, e.options, *e.materials.table,
                             static_cast<uint32_t*>(e.mapped.ctrlPtr), in, reads, e.audio.client,
                             e.physics.table.get());
        report_window_tiles(e.world, e.view, f.clock, e.options);
        camera_stage(e, in, wait_ms);
        brush_and_arena_stage(e, in, reads);

        take_cpu_stamp(d.profile, 1);
        st.game_logic.enter(*d.profiler);
        // Cleared each frame, so the HUD does not show the region times of an earlier tick when no
        // tick runs.
        e.world.region_times = {};
        // Without a step the frame still goes on to the HUD, the simulation recording and the
        // render; only the game logic is left out.
        if (e.entities.world && e.entities.player_present && !f.clock.no_game_step) {
            TickContext tick{e.options,
                             e.wak.get(),
                             e.entities,
                             e.player,
                             e.world,
                             e.view,
                             f,
                             static_cast<float*>(e.mapped.ctrlPtr),
                             reads,
                             &e.materials.gpu_records};
            tick.materials = e.materials.table.get();
            tick.projectiles = &e.projectiles;
            tick.test_switches = &tests;
            tick.gpu_events = &e.gpu_events;
            tick.mods = &e.mods;
            tick.physics = &e.physics;
            tick.window_cells = static_cast<uint32_t*>(e.mapped.cellsReadPtr);
            tick.profiler = d.profiler.get();
            tick.callbacks = &e.callbacks;
            tick.audio = &e.audio;
            tick.input = &in;
            tick.hud = &e.hud;
            st.tick.run(tick, *d.profiler);
        }

        take_cpu_stamp(d.profile, 2);
        HudContext hud{f.hud,   e.hud,          e.entities, e.player, e.view, f,  e.physics,
                       &e.projectiles, reads, in,
                       static_cast<float*>(e.mapped.ctrlPtr), static_cast<uint8_t*>(e.mapped.overlayStagePtr),
                       [&e](double x, double y) { teleport_player(e.world, teleport_targets(e), x, y); }};
        // Set only while the editor is open this frame; the HUD context otherwise keeps its
        // default.
        if (editor_open) hud.clip_editor = e.capture.editor.get();
        hud.wak = e.wak.get();
        hud.materials = e.materials.table.get();
        hud.fx_words = static_cast<uint32_t*>(e.mapped.fxTexPtr);
        hud.material_records = e.materials.gpu_records;
        hud.castprobe = e.options.castprobe;
        hud.times = {frame_ms, d.profile.smoothed_frame_ms, d.profile.gpu_ms, e.world.region_times.region_step_ms,
                     e.world.region_times.spawns_ms};
        st.hud.run(hud, *d.profiler);
        // Passed on after the HUD has run, so the window procedure works with the panel state this
        // frame ended up with when the next messages are pumped.
        window_proc_context().panel_open = f.modal.panel_open();
        window_proc_context().text_field_active = f.modal.spell_text_input;
        take_cpu_stamp(d.profile, 3);
        st.recording_other.enter(*d.profiler);
        gpu_events_stage(e);
        physics_stage(e, st.physics);
        // Breaking here skips end_frame, so the frame counts neither as a tick nor as drawn.
        if (!record_and_submit(e, st, loop, reads)) break;
        mark_frame_submitted(d.start);
        if (e.world.residency) e.world.residency->frame_submitted(parity);

        // The dumps and pictures read what this frame's simulation copies back.
        if (finish_frame(e, last_read_backs(e.mapped, f.sim, e.entities.slots))) break;
        run_late_switches({tests, f.clock.tick, e.options.automated(), e.entities,
                           static_cast<const float*>(e.mapped.ctrlPtr), reads,
                           [&e](double x, double y) { teleport_player(e.world, teleport_targets(e), x, y); },
                           e.physics.table.get(), e.materials.table.get()});
        // Comes after the stages so that they all see one tick number. The dialog is asked about
        // again, since it may have opened after fixed_step read it; the number then stays where it
        // is.
        end_frame(f.clock, f.modal.new_wand_dialog);
        update_title(f, *e.window);
    }
}

void shut_down(Engine& e) {
    // Start-up can stop before there is a device, and then there is nothing here to take down.
    if (!e.g) return;
    GpuContext& g = *e.g;
    // A build still running ends first; it only reports how it went.
    e.gpu_lua_build.take(true);
    // The buffers may go only when the device no longer uses them. The capture ends before that,
    // because the recorder is given pointers into the mapped clip buffers.
    g.wait_idle();
    end_capture(e);
    if (e.buffers_made) destroy_gpu_buffers(g, e.mapped);
    // Cleared so that a second call would not destroy the same buffers again.
    e.buffers_made = false;
}

}  // namespace kr
