/*
 * Keeps the streamed world window in step with the store of saved cells. Cells that scrolled out
 * are saved and their slots released, far read-backs are settled, and stored cells are laid over
 * the window again after a regeneration or a scroll. Apart from the teleport, the stages do
 * nothing unless the castprobe option is on.
 */
#include "core/stages/world_streaming.h"

#include "core/glue/region_hooks.h"
#include "core/loop/frame_clock.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/run_options.h"

namespace kr {

namespace {

constexpr int kWindowReportEvery = 30;
constexpr int kPortalCooldownTicks = 60;

}  // namespace

void teleport_player(WorldState& world, const TeleportTargets& targets, double x, double y) {
    // The cooldown starts even when the checks below stop the teleport.
    world.portal_cooldown = kPortalCooldownTicks;
    if (!world.area_gen || !world.residency) return;
    teleport_to(world.streaming, teleport_hooks_over(world, targets), x, y);
}

void run_world_store_stage(WorldState& world, SimulationFrame& sim, const ViewState& view, const int32_t* strip_words,
                           const RunOptions& options, bool no_store) {
    if (!options.castprobe) return;
    StripPending& strip = sim.strip;
    if (strip.pending && !no_store) {
        // The cells are stored before their slots are released, while the strip still describes
        // the same view and shift.
        store_strip_cells(world.store, strip_words, strip.view_x, strip.view_y, strip.shift_x, strip.shift_y);
        release_strip_slots(world.far, strip.view_x, strip.view_y, strip.shift_x, strip.shift_y);
    }
    // Cleared even when storing is off, so an old strip is not handled on a later frame.
    strip.pending = false;
    settle_far_readbacks(world.far, world.store, view.view_x, view.view_y);
    reset_restore_overlay(world.restore);
}

void report_window_tiles(WorldState& world, const ViewState& view, const FrameClock& clock, const RunOptions& options) {
    // Reports on ticks 0, 30, 60 and so on.
    if (!options.castprobe || !world.area_gen || clock.tick % kWindowReportEvery != 0) return;
    const BiomeMap& map = world.area_gen->biome_map();
    report_unloaded_tiles(world.window_report, world.streaming.current_table, view.view_x, view.view_y,
                          [&map](int tx, int ty) { return map.biome_at(tx, ty) != nullptr; });
}

void restore_stored_cells(WorldState& world, const ViewState& view, const SimulationFrame& sim,
                          const RunOptions& options) {
    if (!options.castprobe || !world.restore.words || world.store.chunks.empty()) return;
    const int shift_x = view.camera_move.gpu_shift_x, shift_y = view.camera_move.gpu_shift_y;
    // A regenerated window has lost all its restored cells, so the whole of it is laid over again;
    // a scroll needs only the part its shift brought in, and a still view needs nothing.
    if (sim.regenerate)
        restore_window(world.restore, world.store.chunks, view.view_x, view.view_y);
    else if (shift_x != 0 || shift_y != 0)
        restore_scrolled(world.restore, world.store.chunks, view.view_x, view.view_y, shift_x, shift_y);
}

}  // namespace kr
