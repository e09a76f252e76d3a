#pragma once
// The teleport game effects: TELEPORTATION and UNSTABLE_TELEPORTATION make
// their entity jump, at random ticks, to a free spot between two distances.
// A destination must be free for the entity's hit box in the current cells,
// loaded, clear of partly loaded pixel scenes, in the player's biome (unless
// the player stands in a temple) and, for a creature, away from the players.
// The cells come from one probe call per attempt.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gpu/cell_probe.h"
#include "world/area_build.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct BiomeInfo;
struct GpuSlots;

// What the search knows of the world beyond the cells.
struct TeleportWorld {
    // Whether the world mask holds the 512-pixel cell (biome-map tile). Empty: no world mask.
    std::function<bool(int tile_x, int tile_y)> mask_set = {};
    // The pixel scenes placed in the area of a tile; null for none. Empty: no area generator.
    std::function<const std::vector<SceneRect>*(int tile_x, int tile_y)> scenes_of = {};
    // The biome record at a world position; null for none. Empty: no biome map.
    std::function<const BiomeInfo*(double x, double y)> biome_at = {};
};

// True when a pixel scene that overlaps the box (ends included) covers a 512-pixel cell that the world mask
// does not hold; false without an area generator or world mask.
bool box_touches_partial_pixel_scene(const TeleportWorld& w, double x0, double y0, double x1, double y1);

// A name starting "temple_altar", or "solid_wall_temple"; false for null.
bool is_temple_biome(const BiomeInfo* biome);

// (draw >> 8) x 2^-24: one 32-bit draw as a float in [0, 1).
float draw_unit_float(std::mt19937& rng);

// Per material: its platform_type (-1 missing or empty) and its class (1 solid, 2 powder or liquid sand,
// 3 static sand, 0 else); rebuilt whenever the material count differs from its size.
struct TeleportBlockTable {
    std::vector<int> platform_type;
    std::vector<uint8_t> kind;
};

// Whether the cell word blocks a teleport; flag_bit1 is bit 1 of the probe's flags.
bool cell_blocks_teleport(TeleportBlockTable& table, const MaterialTable& materials, uint32_t word, bool flag_bit1);

// Answers every probe in place in one call; false when nothing was answered.
using CellProber = std::function<bool(std::vector<CellProbe>& probes)>;

struct TeleportTarget {
    GpuSlots& slots;  // the host copy of the records, their uploads and the entity world
    const MaterialTable& materials;
    TeleportBlockTable& blocks;
    std::mt19937& rng;  // teleport_rng
    TeleportWorld land;
    CellProber probe = {};                                            // empty: every search fails
    std::function<void(double x, double y)> teleport_player = {};     // the player, camera and view moved
    std::function<void(const std::string& event, double x, double y)> play_event = {};  // empty: silent
    bool log = false;                                                 // KR_SCRIPTLOG
};

// The search of up to 20 candidates; on true (x_out, y_out) holds the destination.
bool find_teleport_destination(TeleportTarget& t, int entity, double x, double y, double radius_min,
                               double radius_max, float aim_chance, double& x_out, double& y_out);

// One tick of every teleport effect of the world.
void update_teleportation_effects(TeleportTarget& t);

}  // namespace kr
