// Row 11, after the area damage: the gold request the world store took from
// the G key or KR_GOLDSPAM spawns its nugget over the player.
#include "behaviours/gold_request.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"

namespace kr {

void gold_request_pass(TickContext& t) {
    if (t.entities.world) serve_gold_request(t.frame.gold_request, *t.entities.world);
}

}  // namespace kr
