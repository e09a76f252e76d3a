#pragma once
// A packed region: the word table the terrain kernel reads, the keys of its
// areas in table order and the spawn lists of its non-border areas.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/area_build.h"

namespace kr {

struct RegionData {
    std::vector<uint32_t> words;
    std::vector<std::string> keys;
    std::map<std::string, std::vector<SpawnEntry>> spawns;
};

}  // namespace kr
