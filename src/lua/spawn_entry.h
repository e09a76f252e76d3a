#pragma once
// One queued spawn of the world generator: an entity file at a position with
// the component overrides its scene or script gave it.
#include <string>
#include <vector>

#include "lua/component_def.h"

namespace kr {

struct SpawnEntry {
    std::string file;  // an entity file, or "#tile_scripts" for a deferred run of a tile's scripts
    double x = 0;
    double y = 0;
    std::vector<ComponentDef> overrides;
};

}  // namespace kr
