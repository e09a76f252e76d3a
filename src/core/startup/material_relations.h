#pragma once
// The audio material relations table of the impact sounds: for a material
// name and a second name, a text value, read once at start-up from
// data/audio/material_relations.csv.
#include <string>
#include <string_view>

#include "audio/sounds/impact_sounds.h"

namespace kr {

class Wak;

using MaterialRelations = AudioMaterialRelations;

// Row 0 names the columns; every later row whose first field is not empty
// gives table[field 0][column name] for each column both it and the header have.
MaterialRelations parse_material_relations(std::string_view text);

// Through the archive, else the file under the folder that holds data.wak;
// an empty table when neither has it.
MaterialRelations load_material_relations(const Wak& wak, const std::string& wak_path);

}  // namespace kr
