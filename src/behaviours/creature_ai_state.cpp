/*
 * Switches a creature's state; asking for the state already held moves only its end tick, keeping
 * path and start.
 */
#include "behaviours/creature_ai_state.h"

namespace kr {

void set_ai_state(CreatureAiState& s, int state, int duration, int tick) {
    if (state != s.state) {
        s.previous_state = s.state;
        s.state = state;
        s.state_start = tick;
        s.clear_path();
        s.next_search = tick;
    }
    s.state_end = duration > 0 ? tick + duration : 0;
}

}  // namespace kr
