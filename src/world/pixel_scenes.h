#pragma once
// The pixel scenes of one area build: scenes recorded by tile scripts and the
// spliced scenes of the scene lists, their markers and scene entities,
// composited into the area's scene grid.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "data/image.h"
#include "world/area_build.h"

namespace kr {

class Wak;
class MaterialTable;
class BiomeMap;
struct SpawnRecord;
struct XmlElement;

struct PlacedScene {
    Image material;
    Image colours;
    Image background;
    int32_t x = 0, y = 0;
};

using PlacementKey = std::tuple<int32_t, int32_t, std::string>;  // y, x, file

// What the steps of one build share; owned by build_area.
struct SceneContext {
    const Wak& archive;
    const MaterialTable& materials;
    const BiomeMap& map;
    int32_t seed = 0;
    AreaBuild& out;
    int32_t box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;  // x1, y1 exclusive
    std::unordered_map<uint32_t, int32_t> wang_colours{};
    int32_t air = -1;  // index of "air"
    std::set<PlacementKey> spawn_keys{};
    std::set<PlacementKey> scene_keys{};
    std::vector<PlacedScene> scenes{};

    bool in_box(int64_t x, int64_t y) const { return x >= box_x0 && x < box_x1 && y >= box_y0 && y < box_y1; }
};

// Appends an entity spawn unless one of that file is already at the floored place.
void add_area_spawn(SceneContext& ctx, const std::string& file, double x, double y,
                    const std::vector<ComponentDef>& overrides);
void accept_recorded_scene(SceneContext& ctx, const SpawnRecord& record);
bool place_scene_entity(SceneContext& ctx, const XmlElement& scene, int32_t x, int32_t y);
void splice_listed_scenes(SceneContext& ctx);
void composite_scenes(SceneContext& ctx);
void fill_outside(SceneContext& ctx);

}  // namespace kr
