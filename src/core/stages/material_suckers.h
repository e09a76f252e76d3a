#pragma once
// Material suckers per tick: an entity with an enabled MaterialSuckerComponent
// that sucks gold or health takes those cells from the 11 x 4 cells below it
// as cell edits, throws sparks, and is paid: money for gold, hit points for
// health. A cell sucked stays untouched for 5 frames.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gpu/edits_record.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct ReadBacks;

// What the suckers keep across ticks.
struct MaterialSuckerState {
    std::map<uint64_t, int> sucked_cells;  // world cell (x << 32 | y, each as 32 bits) -> frame it was sucked
    int gold_suck_count = 0;               // gold cells since the count last returned to 0
    int last_gold_frame = 0;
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

}  // namespace kr
