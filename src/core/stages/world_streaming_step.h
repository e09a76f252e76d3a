#pragma once
// The frame loop's work for the generated world: the cells that scrolled out
// of the window kept on the host and brought back when they return, the
// far-block slots handed back, the report of window tiles without areas,
// and per tick the region plans and the spawns of the tiles around the
// player.
#include <optional>

namespace kr {

struct Engine;

// Hooks of the region switch over the engine's buffers, read-back and store.
void attach_region_switch(Engine& e);
// The "world store" stage, every frame before the fixed step.
void run_world_store_stage(Engine& e);
// Every 30th frame before the camera step: the window's tiles that have a
// biome but no loaded area, printed when the list changed.
void report_window_tiles(Engine& e);
// After the camera moved the view: stored cells of the cells that came into
// view (or of the whole window on a refill) into the restore overlay.
void restore_stored_cells(Engine& e, int shift_x, int shift_y);
// A synchronous region switch to the tile of (x, y); the player, the camera
// and the view move there when the tile has areas.
void teleport_player(Engine& e, double x, double y);
// The region step of a due tick: test hops, plans, tile spawns and the
// region around the point ahead.
void run_region_step(Engine& e);

// KR_HOP: the sideways jump of this frame, when one is due. Every `every`-th
// frame after frame 0 the player jumps 512 cells right, or with `back` left
// on even multiples and right on odd ones.
std::optional<double> hop_distance(int frame, int every, bool back);

}  // namespace kr
