#pragma once
// One area: the rectangle of one biome on the biome map, turned into its
// terrain picture, spawn colours, composited pixel scenes, background and
// entity spawns.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/image.h"
#include "lua/component_def.h"
#include "lua/spawn_entry.h"

namespace kr {

class Wak;
class MaterialTable;

struct SceneRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Scene grid codes: 0 generated terrain, material index + 1, the terrain of a
// biome-map cell, or a white pixel where there is no biome.
constexpr uint16_t kSceneCellTerrain = 0xE000;
constexpr uint16_t kSceneNoBiome = 0xFFFF;

struct AreaBuild {
    std::string name;
    int32_t rect[4] = {0, 0, 0, 0};
    Image terrain;
    std::set<uint32_t> spawn_colours;
    double origin_x = 0;
    double origin_y = 0;
    std::vector<uint16_t> scene_materials;
    int32_t scene_x = 0, scene_y = 0, scene_w = 0, scene_h = 0;
    int32_t scene_count = 0;
    std::vector<SceneRect> scene_rects;
    std::vector<uint32_t> scene_colours;      // 0xAARRGGBB, 0 where none
    std::vector<uint32_t> scene_backgrounds;  // 0xAARRGGBB, 0 where none
    std::vector<uint32_t> background;         // 0xAARRGGBB
    int32_t background_w = 0, background_h = 0;
    std::vector<SpawnEntry> spawns;
};

// Thrown by a build that its stop test ended (a quit during start-up).
struct AreaBuildStopped {};

// Throws "no biome at that tile" and "cannot read wang template <path>"; with a stop test, the tile
// scripts are skipped once it answers true and the build ends with AreaBuildStopped.
AreaBuild build_area(const Wak& archive, const MaterialTable& materials, int32_t seed, int32_t cx, int32_t cy,
                     bool (*stop)() = nullptr);

}  // namespace kr
