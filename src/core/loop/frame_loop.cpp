#include "core/frame_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/camera_stage.h"
#include "core/cpu_busy.h"
#include "core/engine_state.h"
#include "core/far_blocks_stage.h"
#include "core/frame_counters.h"
#include "core/frame_reads.h"
#include "core/main_window.h"
#include "core/perf_report_due.h"
#include "core/window_input.h"
#include "core/world_streaming_step.h"
#include "entities/entity_runtime.h"
#include "gpu/command_sink.h"
#include "gpu/ctrl_record.h"
#include "gpu/recording.h"
#include "gpu/timestamps.h"
#include "gpu/vk_check.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The profiler stages of the frame, each label looked up once.
struct Stages {
    ProfiledStage messages{"window messages"};
    ProfiledStage wait_gpu{"wait for the GPU + swap image"};
    ProfiledStage frame_start{"frame start (clip, editor)"};
    ProfiledStage input_camera{"input + camera"};
    ProfiledStage world_store{"world store"};
    ProfiledStage game_logic{"game logic (other)"};
    ProfiledStage hud_drawing{"HUD drawing"};
    ProfiledStage recording_other{"command recording (other)"};
    ProfiledStage far_blocks{"far blocks"};
    ProfiledStage simulation{"queued uploads + simulation recording"};
    ProfiledStage last_render{"wait for the last render"};
    ProfiledStage sky{"sky, lights, sky exposure"};
    ProfiledStage submit{"submit + present"};
};

// Clip saves and the clip editor toggle have no recorder to serve yet; the
// requests are consumed so that they do not pile up.
void serve_clip_requests(WindowInput& in) {
    in.clip_save_request = false;
    in.clip_editor_toggle_request = false;
    in.editor_keys.clear();
    in.editor_left_clicks = in.editor_right_clicks = in.editor_wheel = 0;
}

// The render keys F4 to F7.
void serve_render_toggles(Engine& e, WindowInput& in) {
    const std::pair<bool*, RenderToggle> keys[] = {{&in.lighting_toggle_request, RenderToggle::lighting},
                                                   {&in.sky_debug_toggle_request, RenderToggle::sky_debug},
                                                   {&in.fog_toggle_request, RenderToggle::fog_of_war},
                                                   {&in.glow_toggle_request, RenderToggle::glow}};
    for (const auto& [request, which] : keys) {
        if (*request) toggle_render_switch(e.render_switches, which);
        *request = false;
    }
}

// Last frame's GPU timestamps into the profiler, from the third tick on; the
// GPU time of the latest finished frame from the second.
void read_last_gpu_stamps(Engine& e) {
    GpuContext& g = *e.g;
    std::array<uint64_t, kPassStampsWritten> s{};
    GpuStampsRead read;
    read.main = read_timestamps(g, g.passStamps, 0, 9, s.data()) && read_timestamps(g, g.passStamps, 17, 1, &s[17]);
    read.render = read.main && read_timestamps(g, g.passStamps, 14, 3, &s[14]);
    read.fx = read.main && read_timestamps(g, g.passStamps, 9, 5, &s[9]);
    if (e.clock.tick > 2) {
        const GpuIntervals intervals = gpu_intervals(s, g.timestampPeriod);
        store_gpu_sections(*e.profiler, intervals, read, true);
        if (read.main && e.profile.on) add_gpu_sample(e.profile, intervals);
    }
    if (e.clock.tick > 1) {
        std::array<uint64_t, 2> frame_stamps{};
        const bool frame_read = read_timestamps(g, g.frameStamps, 0, 2, frame_stamps.data());
        if (const auto total = gpu_frame_total(read.main ? &s : nullptr, frame_read ? &frame_stamps : nullptr,
                                               g.timestampPeriod)) {
            e.profiler->set_gpu_total(*total);
            smooth_sample(e.profile.smoothed_gpu_ms, *total);
        }
    }
}

// The 1024 x 576 cell window scaled to cover the output, centred on it.
void update_window_scale(Engine& e) {
    const double w = e.out_w, h = e.out_h;
    e.scale = std::max({w / 427.0, h / 242.0, w / kGridW, h / kGridH});
    e.crop_x = (kGridW * e.scale - w) / 2;
    e.crop_y = (kGridH * e.scale - h) / 2;
}

void fixed_step(Engine& e, WindowInput& in) {
    apply_speed_request(e.clock, in.speed_request);
    in.speed_request = 0;

    const Clock::time_point now = Clock::now();
    StepFrame f;
    f.elapsed = seconds_between(e.last_time, now);
    e.last_time = now;
    f.automated = e.options.automated();
    f.pause_request = in.pause_request;
    in.pause_request = false;
    static const std::optional<double> alpha = render_alpha_override(std::getenv("KR_RENDER_ALPHA"));
    f.render_alpha_override = alpha;
    advance_fixed_step(e.clock, f);

    const double limit = e.options.run_seconds;
    if (limit > 0 && !e.time_limit_passed && seconds_between(e.loop_start, now) > limit) {
        std::printf("%.1f s: %d frames drawn, %d simulation ticks (%.1f fps, %.1f ticks/s)%c", limit,
                    e.clock.frames_drawn, e.clock.tick, e.clock.frames_drawn / limit, e.clock.tick / limit, '\n');
        if (e.profile.on) print_run_profile(e.profile, false, stdout);
        in.quit = true;
        e.time_limit_passed = true;
    }
}

void fill_frame_pc(Engine& e) {
    PC& pc = e.pc;
    pc.gw = kGridW;
    pc.gh = kGridH;
    pc.ow = e.out_w;
    pc.oh = e.out_h;
    pc.scale = int32_t(std::lround(e.scale * 16.0));
    pc.frame = e.clock.tick;
    pc.seed = int32_t(e.options.world_seed);
    pc.view_x = e.view_x;
    pc.view_y = e.view_y;
    pc.brush_mat = -1;
    pc.shift_x = e.camera_move.gpu_shift_x;
    pc.shift_y = e.camera_move.gpu_shift_y;
}

void record_and_submit(Engine& e, Stages& st) {
    GpuContext& g = *e.g;
    SimulationInputs sim;
    st.far_blocks.enter(*e.profiler);
    run_far_blocks_stage(e, sim);
    st.simulation.enter(*e.profiler);
    fill_frame_pc(e);
    sim.tick_due = e.clock.tick_due && !e.clock.no_game_step;
    sim.tick = e.clock.tick;
    sim.speed = e.clock.speed;
    sim.entity_slots = e.entity_slots;
    static const bool gpu_rigid = std::getenv("KR_GPU_RIGID") != nullptr;
    sim.gpu_rigid = gpu_rigid;
    {
        VulkanCommandSink sink(g, SetRole::simulation);
        record_simulation(sink, g, e.pc, sim, e.sim_frame);
    }
    st.last_render.enter(*e.profiler);
    g.submit_simulation();

    st.sky.enter(*e.profiler);
    RenderInputs ri;
    ri.tick_due = e.clock.tick_due;
    ri.tick = e.clock.tick;
    ri.paused = e.clock.pause;
    ri.player = e.player_present;
    ri.entity_slots = e.entity_slots;
    ri.zoom = float(e.scale);
    ri.flags = render_flags(e.render_switches, false, std::nullopt);
    ri.swapchain_image = g.images[g.image_index];
    ri.shot = e.options.shot;
    if (e.options.automated()) ri.frames = e.options.frames;
    ri.run_time_over = e.time_limit_passed;
    ri.view_x = e.view_x;
    ri.view_y = e.view_y;
    {
        VulkanCommandSink sink(g, SetRole::render);
        record_render(sink, g, e.pc, ri, e.render_frame);
    }

    st.submit.enter(*e.profiler);
    take_cpu_stamp(e.profile, 4);
    FrameCounters counters;
    counters.entity_slots = int(e.entity_slots);
    counters.runtime_entities = e.entity_world ? int(e.entity_world->entities.size()) : 0;
    counters.projectiles = e.sim_frame.cells_read ? count_live_projectiles(e.mapped.fprojReadPtr, 32768, 96) : 0;
    counters.sprite_instances = e.pc.ent_count;
    counters.tick_ran = e.clock.tick_due;
    store_frame_counters(*e.profiler, counters);
    PerfSituation situation;
    situation.seed = e.options.world_seed;
    situation.frame = e.clock.tick;
    if (e.player_present) {
        const auto* ctrl = static_cast<const float*>(e.mapped.ctrlPtr);
        situation.player = std::array<float, 2>{ctrl[kCtrlPlayerX], ctrl[kCtrlPlayerY]};
    }
    situation.view_x = e.view_x;
    situation.view_y = e.view_y;
    situation.width = e.out_w;
    situation.height = e.out_h;
    situation.speed = e.clock.speed;
    situation.paused = e.clock.pause;
    WindowInput& in = window_input();
    e.perf_request = e.perf_request || in.perf_report_request;
    in.perf_report_request = false;
    static const std::optional<int> perf_at = perf_report_frame(std::getenv("KR_PERF_AT"));
    serve_perf_report(*e.profiler, e.perf_request, perf_at, situation);
    g.submit_render();
    g.present(e.clock.tick);
    add_cpu_spans(e.profile, e.clock.tick);
}

void update_title(Engine& e) {
    const Clock::time_point now = Clock::now();
    const double elapsed = seconds_between(e.title_time, now);
    if (elapsed < 1.0) return;
    char title[128];
    std::snprintf(title, sizeof title, "kerva_gpu | %.0f fps | cell simulation x%d (+/- to change)",
                  e.clock.title_frames / elapsed, e.clock.speed);
    e.window->set_title(title);
    e.clock.title_frames = 0;
    e.title_time = now;
}

}  // namespace

void frame_loop(Engine& e) {
    GpuContext& g = *e.g;
    WindowInput& in = window_input();
    Stages st;
    CpuBusyLoad busy = cpu_busy_load_from(std::getenv("KR_CPU_BUSY"));
    e.out_w = int(g.extent.width);
    e.out_h = int(g.extent.height);
    uint64_t parity = 0;
    Clock::time_point last_pass = Clock::now();

    while (!in.quit) {
        const Clock::time_point pass_start = Clock::now();
        smooth_sample(e.profile.smoothed_frame_ms, seconds_between(last_pass, pass_start) * 1000.0);
        last_pass = pass_start;
        e.profiler->begin_frame(e.clock.tick);

        st.messages.enter(*e.profiler);
        pump_main_window(*e.window);
        if (in.quit) break;
        if (e.window->minimized()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        if (!e.options.automated() && in.client_width > 0 &&
            (uint32_t(in.client_width) != g.extent.width || uint32_t(in.client_height) != g.extent.height)) {
            KR_VK(vkDeviceWaitIdle(g.dev));
            g.recreate_swapchain();
            e.out_w = int(g.extent.width);
            e.out_h = int(g.extent.height);
        }

        st.wait_gpu.enter(*e.profiler);
        const Clock::time_point wait_start = Clock::now();
        if (!g.begin_frame(++parity)) break;
        // The last frame's simulation is done: the region tables it read no
        // longer hold their pool ranges.
        if (e.residency) e.residency->frame_done(parity - 1);
        const double wait_ms = seconds_between(wait_start, Clock::now()) * 1000.0;
        e.profiler->add_wait(float(wait_ms));

        st.frame_start.enter(*e.profiler);
        const CpuBusyStep load = run_cpu_busy_step(busy);
        in.perf_report_request = in.perf_report_request || load.request_report;
        in.quit = in.quit || load.quit;
        serve_clip_requests(in);
        take_cpu_stamp(e.profile, 0);

        st.input_camera.enter(*e.profiler);
        read_last_gpu_stamps(e);
        update_window_scale(e);
        serve_render_toggles(e, in);

        st.world_store.enter(*e.profiler);
        run_world_store_stage(e);
        run_free_camera_controls(e, in);
        fixed_step(e, in);
        report_window_tiles(e);
        run_camera_step(e, in, wait_ms);

        take_cpu_stamp(e.profile, 1);
        st.game_logic.enter(*e.profiler);
        if (e.entity_world && e.player_present && !e.clock.no_game_step) e.entity_world->set_frame(e.clock.tick);
        if (e.clock.tick_due && !e.clock.no_game_step) run_region_step(e);

        take_cpu_stamp(e.profile, 2);
        st.hud_drawing.enter(*e.profiler);
        take_cpu_stamp(e.profile, 3);
        st.recording_other.enter(*e.profiler);
        record_and_submit(e, st);
        if (e.residency) e.residency->frame_submitted(parity);

        if (finish_frame_reads(e)) break;
        end_frame(e.clock, false);
        update_title(e);
    }
}

void shut_down(Engine& e) {
    if (!e.g) return;
    GpuContext& g = *e.g;
    KR_VK(vkDeviceWaitIdle(g.dev));
    if (e.buffers_made) destroy_gpu_buffers(g, e.mapped);
    e.buffers_made = false;
}

}  // namespace kr
