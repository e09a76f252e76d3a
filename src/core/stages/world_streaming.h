#pragma once
// The frame loop's work for the generated world: the cells that scrolled out
// of the window kept on the host and brought back when they return, the
// far-block slots handed back, the report of window tiles without areas,
// and the teleport that switches the region synchronously.
#include <cstdint>

namespace kr {

struct WorldState;
struct ViewState;
struct SimulationFrame;
struct FrameClock;
struct RunOptions;
class EntityRuntime;

// The "world store" stage, every frame before the fixed step: the strip of
// cells the last scroll pushed out goes into the world store (unless
// no_store), the far slots are settled and the restore overlay is cleared.
void run_world_store_stage(WorldState& world, SimulationFrame& sim, const ViewState& view, const int32_t* strip_words,
                           const RunOptions& options, bool no_store);
// Every 30th frame before the camera stage: the window's tiles that have a
// biome but no loaded area, printed when the list changed.
void report_window_tiles(WorldState& world, const ViewState& view, const FrameClock& clock, const RunOptions& options);
// After the camera moved the view: stored cells of the cells that came into
// view (or of the whole window on a refill) into the restore overlay.
void restore_stored_cells(WorldState& world, const ViewState& view, const SimulationFrame& sim,
                          const RunOptions& options);

// What a teleport moves besides the region: the player's control-block
// position and entity, the camera and the view; the view jumps, so the
// whole window is generated again.
struct TeleportTargets {
    ViewState& view;
    SimulationFrame& sim;
    float* ctrl;              // the mapped control record
    EntityRuntime* entities;  // null without an entity world
};

// A synchronous region switch to the tile of (x, y); the player, the camera
// and the view move there when the tile has areas. Every teleport restarts
// the portal cooldown.
void teleport_player(WorldState& world, const TeleportTargets& targets, double x, double y);

}  // namespace kr
