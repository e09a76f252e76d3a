/*
 * Packs one opaque pixel: four index words per material locate its texels, and a material failing
 * a size or bounds check falls back to a flat colour.
 */
#include "data/material_texel.h"

#include "data/material_table.h"

namespace kr {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kRgb = 0x00FFFFFFu;

// The % operator keeps the sign of v, so -1 % 16 is -1; adding n makes it 15.
int64_t wrap(int64_t v, int64_t n) { return ((v % n) + n) % n; }

}  // namespace

uint32_t material_cell_pixel(const MaterialDef& material, const MaterialTextures& textures, int32_t x, int32_t y) {
    const size_t at = size_t(material.index) * 4;
    if (material.index >= 0 && at + 2 < textures.index.size()) {
        const uint32_t offset = textures.index[at], tw = textures.index[at + 1], th = textures.index[at + 2];
        if (tw != 0 && th != 0) {
            const uint64_t texel = offset + uint64_t(wrap(y, th)) * tw + uint64_t(wrap(x, tw));
            if (texel < textures.texels.size()) return kOpaque | (textures.texels[texel] & kRgb);
        }
    }
    return kOpaque | ((material.graphics_color ? material.graphics_color : material.wang_color) & kRgb);
}

}  // namespace kr
