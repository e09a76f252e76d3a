#pragma once
// The parts of a worm's turn, which the ordinary worm and the dragon share or
// run in their own order, over one WormTurn: what the step knows of the worm
// this tick.
#include <cstdint>
#include <vector>

#include "behaviours/worm_state.h"
#include "behaviours/worm_step.h"
#include "entities/field_readers.h"

namespace kr {

struct EntityState;

struct WormPoint {
    float x = 0, y = 0;
};

struct WormRepeller {
    float x = 0, y = 0;
    float radius = 0;
};

// The step's attractors and repellers, from WormAttractorComponents and the WORM_ATTRACTOR and
// WORM_DETRACTOR game effects.
struct WormAttractors {
    std::vector<WormPoint> attractors;
    std::vector<WormRepeller> repellers;
};

struct WormTurn {
    int root = 0;   // the head's slot
    int first = 0;  // the first segment's slot
    int count = 0;  // segments
    int entity = 0;
    EntityState& e;  // the head's record
    WormState& s;
    const FieldMap* worm = nullptr;  // the WormComponent, the dragon's BossDragonComponent
    const FieldMap* ai = nullptr;    // the WormAIComponent (null: every default), the dragon's BossDragonComponent
    float head_x = 0, head_y = 0;    // where the head starts the tick
    float new_x = 0, new_y = 0;      // where it ends it
    float vx = 0, vy = 0;            // the move of the tick
    bool grounded = false;           // the head is in solid ground this tick
    int ground_material = 0;         // the solid material found under it
    uint32_t grounded_mask = 0;      // bit i mod 32 for segment i in the ground
    std::vector<float> angles = {};  // per segment
};

// (x, y) / its length; (0, 0) for the zero vector.
WormPoint worm_unit(float x, float y);

// The material of the window cell that holds the point; 0 outside the window.
int worm_cell_material(const WormContext& c, float x, float y);
// The first solid of the three cells 10 apart on the row of the point; false with no solid among them.
bool probe_worm_ground(const WormContext& c, float x, float y, int& material);

WormAttractors collect_worm_attractors(WormContext& c);

// The slot of a live prey (0 for the player), -1 when it is gone, its slot out of the table or freed.
int worm_prey_slot(WormContext& c, int entity);
void drop_lost_prey(WormContext& c, WormTurn& t);
// Clears the target; the first of 20 random points round (x, y) within r on each axis that lies on a
// non-empty cell of the window becomes the wander point; after 20 misses the old one stays.
void pick_wander_point(WormContext& c, WormState& s, float x, float y, double r);
// The prey search of a worm without a target, when its check is due.
void search_worm_prey(WormContext& c, WormTurn& t);
// A hunt that lasted too long inside a small box is given up for a wander point and a pause.
void give_up_worm_hunt(WormContext& c, WormTurn& t);

// The goal of the tick: the prey, the wander point, moved by the repellers and taken by the nearest attractor.
void aim_worm(WormContext& c, WormTurn& t, const WormAttractors& a);
// While hunting: a one-in-21 draw while the heading points steeply up bursts the speed.
void worm_hunt_burst(WormContext& c, WormTurn& t, double speed_hunt);
// The head moves by the tick's velocity; a head that would leave the band 2 cells inside the window stops
// dead instead.
void move_worm_head(WormContext& c, WormTurn& t);

// Mortal creatures of other herds within the radius of the new head take the bite; true when any did.
bool worm_bite(WormContext& c, WormTurn& t, double damage, double radius, bool mark_melee);

// Segment 0 takes the new head with the head's angle; each further one hangs `spacing` behind the one before,
// sagging by `tail_sag` a tick first while out of the ground.
void drag_worm_body(WormTurn& t, float head_angle, float spacing, float tail_sag);
// The head's a and each segment's position and angle into their records, uploaded.
void write_worm_records(WormContext& c, WormTurn& t, bool segment_log);

// Entering or leaving the ground: a screen shake within reach of the player and a spray of the material.
void worm_ground_change(WormContext& c, WormTurn& t, double shake, double shake_distance);
// 20 particles of the material from the new head along the move, into the ground or out of it.
void spray_worm_particles(WormContext& c, const WormTurn& t, int material, bool entering);

// Each enabled CellEaterComponent's eat record at the new head, while the cell-edit list has room.
void eat_at_worm_head(WormContext& c, WormTurn& t, bool dragon);

void run_worm_turn(WormContext& c, WormTurn& t, const WormAttractors& a);
void run_dragon_turn(WormContext& c, WormTurn& t);
// On even ticks of the firing modes, the dragon's volley along its heading.
void dragon_volley(WormContext& c, WormTurn& t, int mode);

}  // namespace kr
