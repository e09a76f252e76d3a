// The first pass of every tick: scripts and the entity world see the tick as
// their frame number.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"

namespace kr {

void entity_frame_pass(TickContext& tick) {
    if (tick.entities.world) tick.entities.world->set_frame(tick.frame.clock.tick);
}

}  // namespace kr
