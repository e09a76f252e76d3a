#pragma once
// What the worm step keeps of one worm or dragon between ticks: its heading
// and speeds, the points it steers at, its prey and the timers of its hunt,
// the dragon's fight phase, and the positions of its segments. A state is
// made with these values and made again when its segment count changes.
#include <vector>

namespace kr {

struct WormState {
    bool initialized = false;  // set up for the current segment count
    float dir_x = 0, dir_y = 0;  // heading, steered and not kept at unit length
    float fall_speed = 0;        // extra downward speed out of the ground, pixels a tick
    float speed = 0;             // pixels a tick
    float target_speed = 0;
    float goal_x = 0, goal_y = 0;      // steered at this tick
    float turn_rate = 1.0f;            // steering factor
    float wander_x = 0, wander_y = 0;  // the current wander point
    float hunt_x = 0, hunt_y = 0;      // the dragon's last prey position
    float spacing = 2.0f;              // the dragon's segment spacing while it unrolls
    int phase = 0, phase_end = 0;      // the dragon's fight phase and the tick it ends
    bool in_ground = false;            // the head was in solid ground last tick
    int ground_material = 0;           // the last solid material found under the head
    int next_bite = 0;
    int target = 0;  // the hunted entity, 0 none
    int next_hunt_check = 0;
    int hunt_pause_until = 0;  // no prey search before this tick
    int hunt_start = 0;        // tick the hunt (or search) started
    // The head's positions since the box was last reset (the give-up test).
    int box_min_x = 0, box_min_y = 0, box_max_x = 0, box_max_y = 0;
    std::vector<float> part_x, part_y;  // segment positions, index 0 the head
};

}  // namespace kr
