#pragma once
// What start-up builds only to hand on: the host copies of the GPU tables
// uploaded once, the start tile's area, the start region and
// its spawn list. It lives until the uploads are done and is freed before the
// first frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/material_gpu.h"
#include "data/reaction_table.h"
#include "world/area_build.h"
#include "world/region_data.h"

namespace kr {

struct StartupScratch {
    std::vector<uint32_t> cells;  // 1024 x 576 window cells
    ReactionTable reactions;
    std::vector<uint32_t> mat_tables;  // the effect table (matTables)
    MaterialTextures textures;
    std::vector<float> mat_wang;
    std::vector<uint32_t> mat_render;
    AreaBuild start_area;
    RegionData start_region;           // its table goes into tileMap with the buffers
    std::vector<size_t> start_spawns;  // indices into the world's deferred spawns
    // The GPU entity table's arrays as the buffers take them.
    std::vector<uint32_t> ent_instances;  // 16 words per sprite instance
    std::vector<uint32_t> ent_aux;        // the creature projectiles
    std::vector<uint32_t> ent_const;
    int32_t creature_projectile = -1;  // index of the default creature projectile
    std::vector<uint32_t> sky;         // the sky buffer: the atlas and the per-frame block
};

}  // namespace kr
