#pragma once
// The engine's part of the material GPU data: the 8 words after the material
// records and the material regions of matTables.
#include <cstdint>
#include <vector>

namespace kr {

class MaterialTable;
class Wak;

// spark, 0, 0, 0, fire, smoke, steam, material count (0 for a name not known).
void append_material_gpu_tail(const MaterialTable& table, std::vector<uint32_t>& records);

// Fills the fire, fire-glow and lava palettes, the fire colour indices and the
// temperature transitions into matTables, which must hold 12n + 68736 words.
void fill_material_mat_tables(const Wak& wak, const MaterialTable& table, const std::vector<uint32_t>& transitions,
                              std::vector<uint32_t>& mat_tables);

}  // namespace kr
