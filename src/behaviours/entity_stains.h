#pragma once
// The tick's stain work: which creatures have the cells around their sprites
// looked at this tick (every 16th tick by id, the player every third), which
// cells their body pixels cover, whether the biome's rain wets them whole, and
// the status game effects kept in step for every creature near the window.
// The stain and ingestion bookkeeping itself is StatusEffects'.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entities/gpu_slots.h"

namespace kr {

class MaterialTable;
class StatusEffects;

struct StainsContext {
    GpuSlots& slots;          // the records, the sprites and atlas of the table, the entity ids, the world, the frame
    StatusEffects* statuses;  // null: nothing runs
    // The material of a world cell from the last read-back; 0 outside it or before the first.
    std::function<int(int x, int y)> material_at = {};
    // The random_water_stains_chance of the biome at a point; empty: 0 everywhere.
    std::function<int(double x, double y)> water_chance = {};
    const MaterialTable* materials = nullptr;  // for the water and KR_STAIN's material; null: neither
    std::mt19937& rng;                         // the engine's shared generator
    int window_x = 0, window_y = 0;            // the view origin
    std::string_view stain = {};               // KR_STAIN: "material:amount:kind" at frame 20; empty: none
    bool script_log = false;                   // KR_SCRIPTLOG: the player's statuses every 60th frame
};

// Whether the slot's stains are looked at on this frame: (id XOR frame) & 15 is 0, or slot 0 on a multiple of 3.
bool stains_due(int slot, int entity, int frame);

// The world cells of the slot's opaque sprite pixels (alpha at least 128), appended; a mirrored record
// (st.y < 0) turns each image about its origin.
void append_body_pixels(const GpuSlots& s, int slot, const std::vector<int>& sprites,
                        std::vector<std::pair<int, int>>& out);

// The rain material of one look: 0, unless the chance is above 0, a draw % 6 is 1 and the chance is at
// least a second draw % 100 + 1; then water. The generator is drawn only for a chance above 0.
int random_water_of(std::mt19937& rng, int chance, int water);

// The whole step; nothing before frame 6, without StatusEffects or with an empty status table.
void run_stains(StainsContext& c);

}  // namespace kr
