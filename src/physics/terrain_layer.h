#pragma once
// One layer of the terrain colliders: per 64 x 64 chunk of the world a static
// body of the CPU world whose fixtures are thin edge quads laid along the
// contours of the layer's cells. Kind 4 is the settled-powder layer (shrunk
// polygons with seam links); kind 1 layers follow the exact cell boundary.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "physics/cpu/geometry.h"
#include "physics/edge_trace.h"

namespace kerva::cpu {
class WorldToi;
}

namespace kr::phys {

inline constexpr int kTerrainChunkSize = 64;  // cells per chunk side
inline constexpr uint16_t kTerrainPowderKind = 4;
inline constexpr uint16_t kTerrainSolidKind = 1;

struct TerrainCoefficients {
    float friction = 0.3f;
    float restitution = 0.2f;
};

// Friction and restitution of the terrain at world cell (x, y).
using TerrainCoefficientLookup = std::function<TerrainCoefficients(int x, int y)>;

// (chunk x << 32) | (32-bit chunk y).
uint64_t terrain_chunk_key(int cx, int cy);
// The chunk holding world cell coordinate v (floor also below zero).
int terrain_chunk_of(int v);

// The edge quad of p0 -> p1 (world units relative to the chunk corner) on a
// layer of `kind`; false when the edge gets none.
bool terrain_edge_quad(uint16_t kind, kerva::cpu::Vec2 p0, kerva::cpu::Vec2 p1, bool link, kerva::cpu::Vec2 quad[4]);

class TerrainLayer {
public:
    TerrainLayer(kerva::cpu::WorldToi& world, uint16_t kind);

    // Builds or rebuilds chunk (cx, cy) from the cells for which `in_layer`
    // holds; returns the number of fixtures made. The chunk's body is made
    // once and reused by rebuilds.
    int build_chunk(const SolidTest& in_layer, const TerrainCoefficientLookup& coefficients, int cx, int cy);
    // Destroys the chunk's body, if it has one.
    void remove_chunk(int cx, int cy);

    int chunk_body(int cx, int cy) const;  // world body index, -1 = none
    uint16_t kind() const { return kind_; }
    size_t chunk_count() const { return bodies_.size(); }

private:
    kerva::cpu::WorldToi* world_;
    uint16_t kind_;
    std::unordered_map<uint64_t, int> bodies_;  // chunk key -> static world body
};

}  // namespace kr::phys
