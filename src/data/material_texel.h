#pragma once
// The colour a cell of a material shows at a world position: its texture's
// texel there when the material has a texture, else its graphics colour, or
// its wang colour when it has none. Pieces cut from the cell world take their
// pixels from it.
#include <cstdint>

#include "data/material_gpu.h"

namespace kr {

struct MaterialDef;

// 0xFF000000 | RGB of the material at world cell (x, y); textures repeat in
// both directions, negative coordinates included.
uint32_t material_cell_pixel(const MaterialDef& material, const MaterialTextures& textures, int32_t x, int32_t y);

}  // namespace kr
