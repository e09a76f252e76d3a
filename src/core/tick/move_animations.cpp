// Last of row 9: every walker and flyer near the view gets the movement
// animation its GPU state asks for.
#include "behaviours/move_animations.h"
#include "behaviours/behaviour_switches.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"

namespace kr {

void move_animations_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    MoveAnimationsContext c{.slots = *ent.gpu_slots,
                            .state = ent.move_animations,
                            .creatures = ent.creatures,
                            .play = ent.play_entity_animation,
                            .view_x = t.view.view_x,
                            .view_y = t.view.view_y,
                            .track = behaviour_switches().entity_track};
    run_move_animations(c);
}

}  // namespace kr
