#pragma once
// The entity world's update of a tick: the update box around the view, then
// the world's own update. Without the box (the scripts switched off) the
// update runs no scheduled script, collision trigger or coroutine.
namespace kr {

class EntityRuntime;

// The box reaches 128 cells beyond the 1024 x 576 window on each side.
inline constexpr double kUpdateBoxHalfWidth = 640, kUpdateBoxHalfHeight = 416;

void run_entity_world_update(EntityRuntime& world, int view_x, int view_y, bool no_scripts);

}  // namespace kr
