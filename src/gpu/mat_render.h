#pragma once
// Per-material words of the render (matRender) and of the wang texturing
// (matWang), built from the material table.
#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

class MaterialTable;

// Liquid class of a material name in bits 16 and up of its matRender word.
uint32_t liquid_class(std::string_view name);

// One word per material, then a zero word: bits 0 to 15 the "gfx_glow"
// clamped to 0..1000, bits 16 and up the liquid class.
std::vector<uint32_t> build_mat_render_words(const MaterialTable& table);

// Two floats per material: "wang_noise_percent" and "wang_curvature".
std::vector<float> build_mat_wang(const MaterialTable& table);

}  // namespace kr
