#pragma once
// The host's answer to "which material does the generated world have at this
// cell": the same choice the terrain kernel makes from a packed region
// (kernels/include/terrain_generate.glsl), taken straight from the
// generator's areas. A pixel scene's material first, then the area's wang
// terrain for biomes with a wang template, else the biome's topology density
// through its material rules. Cells whose map cell has no area answer 0.
#include <cstdint>
#include <map>

#include "world/topology_sampler.h"
#include "world/wang_terrain.h"

namespace kr {

class AreaGenerator;
class MaterialTable;
struct Area;

class GeneratedCells {
public:
    GeneratedCells(AreaGenerator& generator, const MaterialTable& materials);
    int32_t material_at(int x, int y);

private:
    const WangTerrain& terrain_of(const Area& a);

    AreaGenerator& generator_;
    const MaterialTable& materials_;
    TopologySampler sampler_;
    std::map<const Area*, WangTerrain> terrains_;
};

}  // namespace kr
