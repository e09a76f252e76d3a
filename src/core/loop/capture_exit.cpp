#include "core/loop/capture_exit.h"

#include <mutex>

#include "core/loop/engine_state.h"
#include "core/startup/startup_steps.h"
#include "lua/shared_state.h"

namespace kr {

void end_capture(Engine& e) {
    // The editor's decode worker and GIF writer hold the recorder's frames: they end first.
    e.capture.editor.reset();
    e.capture.recorder.reset();
    if (!e.capture.world_save) return;
    // The device is idle, so the last simulation's read-back holds the window's final cells.
    if (e.frame.sim.cells_read && e.mapped.cellsReadPtr) {
        const auto* cells = static_cast<const int32_t*>(e.mapped.cellsReadPtr);
        const int x0 = e.frame.sim.readback_x, y0 = e.frame.sim.readback_y;
        for (int y = 0; y < kViewH; ++y)
            for (int x = 0; x < kViewW; ++x) store_world_cell(e.world.store, x0 + x, y0 + y, cells[y * kViewW + x]);
    }
    std::lock_guard lock(shared_state_mutex());
    save_world_at_exit(*e.capture.world_save, int32_t(e.options.world_seed), world_save_targets(e));
    e.capture.world_save.reset();
}

}  // namespace kr
