/*
 * Answers material queries for single cells by trying an area's scene, then its wang terrain, then
 * the density rules. The terrain views are built on first use and kept per area, while the
 * generator and material table are borrowed and must outlive the object.
 */
#include "world/generated_cell.h"

#include <algorithm>

#include "world/area_generator.h"
#include "world/biome_map.h"
#include "world/world_probes.h"

namespace kr {

namespace {

constexpr uint16_t kSceneCodeTerrain = 0xE000;

// The material a scene chunk of the area names at (x, y), or -1.
int32_t scene_material(const Area& a, int x, int y) {
    const int lx = x - a.scene_x, ly = y - a.scene_y;
    if (lx < 0 || ly < 0 || lx >= a.scene_w || ly >= a.scene_h) return -1;
    // Chunks are numbered row by row; a negative chunk_index entry means that the scene has no
    // chunk there.
    const size_t slot = size_t(ly / kSceneChunkSide) * size_t(a.chunks_x) + size_t(lx / kSceneChunkSide);
    if (slot >= a.chunk_index.size() || a.chunk_index[slot] < 0) return -1;
    const size_t at = size_t(a.chunk_index[slot]) * kSceneChunkSide * kSceneChunkSide +
                      size_t(ly % kSceneChunkSide) * kSceneChunkSide + size_t(lx % kSceneChunkSide);
    const uint32_t code = a.chunk_materials[at];
    // Codes are material + 1, so 5 names material 4; code 0 and codes from 0xE000 up name none and
    // leave the cell to the terrain.
    return code != 0 && code < kSceneCodeTerrain ? int32_t(code) - 1 : -1;
}

}  // namespace

GeneratedCells::GeneratedCells(AreaGenerator& generator, const MaterialTable& materials)
    : generator_(generator), materials_(materials) {
    sampler_.block_at = [&generator](int cx, int cy) {
        return biome_block_at(generator.biome_map(), generator.blocks(), cx, cy);
    };
}

// Keyed by the area's address and holding a pointer to its rules, so an area must stay in place
// and unchanged after its first query.
const WangTerrain& GeneratedCells::terrain_of(const Area& a) {
    auto [it, fresh] = terrains_.try_emplace(&a);
    WangTerrain& t = it->second;
    if (fresh) {
        t.width = a.terrain_w;
        t.height = a.terrain_h;
        t.origin_x = a.origin_x;
        t.origin_y = a.origin_y;
        t.density = a.density;
        t.material.assign(a.materials.begin(), a.materials.end());
        t.materials = &materials_;
        t.rules = &a.rules;
    }
    return t;
}

int32_t GeneratedCells::material_at(int x, int y) {
    const int cx = biome_cell_x(x), cy = biome_cell_y(y);
    const Area* a = generator_.area(cx, cy);
    if (!a) return 0;
    // Material 0 from a scene is a real answer and ends the search; only -1 falls through.
    if (const int32_t s = scene_material(*a, x, y); s >= 0) return s;
    const BiomeBlock* b = sampler_.block_at(cx, cy);
    // A missing biome block does not rule out wang terrain, but the density path below needs one.
    const bool wang = a->terrain_w > 0 && a->terrain_h > 0 && (!b || !(b->flags() & kBlockNoWangTemplate));
    if (wang) {
        const WangSample s = terrain_of(*a).sample(x, y);
        // A solid sample with a negative material answers 0.
        return s.solid ? std::max(s.material, 0) : 0;
    }
    if (!b) return 0;
    const float d = sampler_.density_at(x, y, generator_.seed(), a->cave ? &a->cave->grid : nullptr);
    return a->rules.material_at(d, x, y);
}

}  // namespace kr
