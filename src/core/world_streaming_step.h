#pragma once
// The frame loop's work for the generated world: the cells that scrolled out
// of the window kept on the host, and per tick the region plans and the
// spawns of the tiles around the player.
namespace kr {

struct Engine;

// Hooks of the region switch over the engine's buffers, read-back and store.
void attach_region_switch(Engine& e);
// The "world store" stage, every frame before the fixed step.
void store_leaving_cells(Engine& e);
// The region step of a due tick: plans, tile spawns and the point ahead.
void run_region_step(Engine& e);

}  // namespace kr
