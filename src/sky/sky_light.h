#pragma once
// How open to the sky a world position is, estimated from the biome map alone.
namespace kr {

class BiomeMap;

// 0 .. 1/30; 1/30 under open sky, 0 below three solid 64-cell steps.
float sky_light_at(const BiomeMap& map, double x, double y);

}  // namespace kr
