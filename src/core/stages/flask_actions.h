#pragma once
// The flask in the player's hand: its nozzle at the aim, pouring its contents
// as liquid drops, drinking it, throwing the whole flask; and the ranged
// attack of the creature a polymorphed player became.
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gpu/cell_blocks.h"
#include "gpu/edits_record.h"
#include "spells/component_projectiles.h"

namespace kr {

class EntityDefCache;
class EntityRuntime;
class MaterialTable;
class PlayerInventory;
class RigidBodyTable;
struct EntityState;

// The cell-edit list holds at most this many records when drops are added.
inline constexpr size_t kFlaskDropRecords = 60;

struct FlaskActionState {
    bool right_before = false;  // the right button on the previous tick
};

// What one tick's flask actions read.
struct FlaskInputs {
    int frame = 0;
    bool controllable = false;  // the player exists and the free camera is off
    int held_item = 0;          // the entity of the held item slot; 0: none held
    int held_item_slot = -1;
    bool mouse_known = false;           // the mouse's world cell is known
    double target_x = 0, target_y = 0;  // the mouse's world position
    double player_x = 0, player_y = 0;
    int facing = 1;          // +1 or -1, the player record's facing sign
    bool fire_held = false;  // the cast's fire button: held, no brush, closed inventory, not on the interface
    bool polymorphed = false;
    bool inventory_open = false;
    bool brush_mode = false;
    bool drinking = false;    // Q held in the foreground window, or KR_DRINK's 60 frames
    bool right_held = false;  // the right button, or KR_THROW's frame in an automated run
    bool q_pressed = false;   // the one-shot Q of this tick
};

// What the flask actions change.
struct FlaskWorld {
    EntityRuntime& world;
    PlayerInventory& inventory;
    const MaterialTable& materials;
    CellTestView cells;
    std::vector<EditRecord>& cell_edits;
    std::mt19937& rng;  // the engine's shared twister
    // The status system's ingestion of a drunk portion by the player; empty: nothing is drunk.
    std::function<void(int material, double amount)> ingest = {};
    // The thrown flask's rigid bodies get the velocity; empty: none.
    std::function<void(int flask, double vx, double vy)> launch = {};
};

struct FlaskAim {
    double dir_x = 1, dir_y = 0;
    double distance = 0;
    double nozzle_x = 0, nozzle_y = 0;
};

// The aim from (player x, player y - 5) to the target and the nozzle 6 along it, stepped back up to six times
// while its cell blocks.
FlaskAim flask_aim(const FlaskInputs& in, const CellTestView& cells);

// Steps 1 to 6 of a tick: pour, drink, throw. The held item slot is cleared by a throw.
void run_flask_actions(FlaskActionState& state, const FlaskInputs& in, FlaskWorld& w, int& held_item_slot);

// Every live rigid-body record of the GPU slot gets the velocity, a random spin, and wakes what lies within 2.
void launch_slot_bodies(RigidBodyTable& bodies, int slot, double vx, double vy, std::mt19937& rng);

// What the polymorphed attack reads.
struct PolymorphAttackInputs {
    int frame = 0;
    bool pressed = false;  // the polymorphed fire input went down this tick
    bool mouse_known = false;
    double target_x = 0, target_y = 0;
    int body = 0;                         // the polymorph body
    const EntityState* record = nullptr;  // the body's GPU record
    bool log = false;                     // KR_SCRIPTLOG
};

// The creature's ranged attack into the shot queue when due; the next-shot frame moves on.
void run_polymorph_attack(const PolymorphAttackInputs& in, EntityRuntime& world, EntityDefCache* defs,
                          std::mt19937& rng, int& next_shot_frame, std::vector<PendingShot>& queue);

}  // namespace kr
