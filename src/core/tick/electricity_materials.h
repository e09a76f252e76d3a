#pragma once
// What the tick's electricity reads of the materials and the window: one
// conduct flag per material, and the window tests of one tick.
#include <cstdint>
#include <vector>

#include "behaviours/electricity.h"

namespace kr {

class MaterialTable;
struct CoreCallbacks;

// 1 for a material whose integer property "electrical_conductivity" (0 when missing) is not 0.
std::vector<uint8_t> conductive_materials(const MaterialTable& table);

// The engine's window tests, with cell_conducts over the read-back cell's material and the flags.
ElectricityCellOps electricity_cell_ops(const CoreCallbacks& callbacks, const std::vector<uint8_t>& conductive);

}  // namespace kr
