#pragma once
// Material suckers per tick: an entity with an enabled MaterialSuckerComponent
// that sucks gold or health takes those cells from the 11 x 4 cells below it
// as cell edits, throws sparks, and is paid: money for gold, hit points for
// health. A cell sucked stays untouched for 5 frames. Flasks suck liquids:
// the one in the hand at its mouth, lying ones above themselves.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "gpu/edits_record.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct EntityState;
struct FlaskSuckerWorld;
struct ReadBacks;

// What the suckers keep across ticks.
struct MaterialSuckerState {
    std::map<uint64_t, int> sucked_cells;  // world cell (x << 32 | y, each as 32 bits) -> frame it was sucked
    int gold_suck_count = 0;               // gold cells since the count last returned to 0
    int last_gold_frame = 0;
    std::unordered_set<uint32_t> flask_claims;  // window cells the flasks took this tick
};

// One spark thrown from a sucked cell: at the cell centre, per-frame velocity, no gravity.
struct SuckerSpark {
    double x = 0, y = 0, vx = 0, vy = 0;
    double lifetime = 0;   // frames
    std::string material;  // "spark_yellow" for gold, "spark_green" for health
};

struct MaterialSuckerWorld {
    EntityRuntime& world;
    const ReadBacks& reads;          // last frame's cells at their origin, and the entity records
    const MaterialTable& materials;  // the sucked materials by name
    std::vector<EditRecord>& edits;  // the frame's cell edits
    std::mt19937& rng;               // the engine's shared generator
    int frame = 0;
    bool script_log = false;  // KR_SCRIPTLOG
    // Takes a spark into the frame's particles. Empty: the spark is dropped, its draws still taken.
    std::function<void(const SuckerSpark&)> push_spark = {};
};

// The cell-edit list takes no sucked cell from this many records on.
inline constexpr size_t kSuckerEditCap = 60;

// Forgets cells sucked 5 or more frames ago, runs every sucker over the read-back (nothing before the
// first), then lets the gold count return to 0 after more than 20 frames without gold.
void run_material_suckers(MaterialSuckerState& state, MaterialSuckerWorld& w);

// What the flasks' suction reads of the tick.
struct FlaskSuctionInputs {
    bool controllable = false;  // a player and no free camera
    bool fire_held = false;     // the fire button pours instead
    int held_item = 0;          // the item in the hand, 0 for none
    bool mouse_known = false;
    double target_x = 0, target_y = 0;  // the mouse's world position
    std::array<int, 4> item_slots{};
    std::span<const EntityState> ents;  // the host copy of the GPU entity records; slot 0 is the player
    std::span<const int> slot_entities;
    uint32_t slots = 0;  // slots in use
};

// The flask in the hand (while the fire button is not held) sucks at its mouth, then every potion that lies in the
// world with a live GPU record sucks 3 cells above it; radius 3 each. The claimed cells are emptied first.
void run_flask_suction(MaterialSuckerState& state, FlaskSuckerWorld& w, const FlaskSuctionInputs& in);

}  // namespace kr
