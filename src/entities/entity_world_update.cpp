/*
 * Centres the update box in the window, so a view at 0, 0 gives 512, 288, then updates the world.
 */
#include "entities/entity_world_update.h"

#include "entities/entity_runtime.h"

namespace kr {

void run_entity_world_update(EntityRuntime& world, int view_x, int view_y, bool no_scripts) {
    if (!no_scripts) world.set_update_area(view_x + 512.0, view_y + 288.0, kUpdateBoxHalfWidth, kUpdateBoxHalfHeight);
    world.update();
}

}  // namespace kr
