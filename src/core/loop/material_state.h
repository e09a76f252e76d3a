#pragma once
// The material table of the run and what the frame loop keeps of its GPU side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/material_lookup.h"

namespace kr {

class MaterialTable;

struct MaterialState {
    std::unique_ptr<MaterialTable> table;
    RequiredMaterials brush_palette;    // keys 1 to 8 and the overlay colours
    std::vector<uint32_t> gpu_records;  // the material records and their tail, as uploaded
    uint32_t largest_blob_radius = 0;   // of the reaction table's entries
    std::vector<std::string> reaction_entity_files;  // the entities reactions spawn, by index + 1 in their records
};

}  // namespace kr
