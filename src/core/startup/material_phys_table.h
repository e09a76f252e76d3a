#pragma once
// The CPU physics' view of every material: one MaterialPhys per material
// index, in index order, from the cell type and the flow and solid properties.
#include <vector>

#include "physics/phys_records.h"

namespace kr {

class MaterialTable;

std::vector<phys::MaterialPhys> material_phys_table(const MaterialTable& materials);

}  // namespace kr
