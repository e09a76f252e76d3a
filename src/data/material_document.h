#pragma once
// Joins data/materials.xml and the mods' material files into one <Materials> document.
#include <string>
#include <vector>

namespace kr {

class Wak;

// The game's file first, then the mods' files in the order they were added. A mod
// file that cannot be read, or whose <Materials ...> ... </Materials> frame is
// incomplete, adds nothing. Throws "data/materials.xml not in archive".
std::string assemble_material_document(const Wak& wak, const std::vector<std::string>& mod_material_files);

}  // namespace kr
