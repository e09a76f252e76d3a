#pragma once
// The areas near one biome-map cell, listed by a region plan for packing into
// the region word table: those within the radius, and the ring just outside
// it as border areas.
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

struct Area;

struct PlanArea {
    const Area* area = nullptr;
    std::string key;
    bool border = false;  // reached only in the ring at distance r + 1
};

struct RegionPlan {
    int32_t x = 0, y = 0;  // the tile
    int32_t r = 0;
    std::vector<PlanArea> areas;  // by key, bytewise ascending
};

}  // namespace kr
