// Start-up steps of the capture subsystem: the world file before the first
// areas are built (step 26), the clip recorder, the clip editor (closed) and
// the run clock (step 29).
#include <mutex>

#include "capture/capture_switches.h"
#include "core/loop/engine_state.h"
#include "core/startup/startup_steps.h"
#include "lua/shared_state.h"

namespace kr {

WorldSaveTargets world_save_targets(Engine& e) {
    return {e.world.store.chunks, *e.materials.table, e.world.conversions, shared_globals};
}

void start_world_file(Engine& e) {
    if (e.options.world_file.empty()) return;
    std::lock_guard lock(shared_state_mutex());
    e.capture.world_save = load_world_at_start(e.options.world_file, int32_t(e.options.world_seed), world_save_targets(e));
}

void start_clips(Engine& e) {
    const CaptureSwitches& sw = capture_switches();
    if (wants_clip_recorder(e.options.automated(), sw.clip_on, sw.no_clip))
        e.capture.recorder = std::make_unique<ClipRecorder>(sw.clip_frames, sw.clip_budget);
    e.capture.editor = std::make_unique<ClipEditor>();
    e.capture.run_clock = std::chrono::steady_clock::now();
}

}  // namespace kr
