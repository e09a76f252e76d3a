#pragma once
// The area builder's small world, with bitmap caves in the biome that writes
// a global (a plain solid biome) and in the wang biome (which must not carve
// them), and the two materials its terrain uses.
#include <string>
#include <vector>

#include "area_world_fixture.h"
#include "data/fixtures/final_material_table.h"

namespace kr::test {

inline const MaterialTable& generator_materials() {
    static const MaterialTable table = final_material_table(
        R"(<CellData name="air" wang_color="ff0a0a0a" /><CellData name="rock" cell_type="solid" wang_color="ff808080" />)");
    return table;
}

inline std::vector<WakFile> generator_world_files() {
    std::vector<WakFile> files = area_world_files();
    const std::string caves = R"(<BitmapCaves size_x="24" size_y="12" cave_count_min="2" cave_count_max="3"/>)";
    for (WakFile& f : files) {
        if (f.path == "data/biome/globals.xml")
            f.bytes =
                bytes_of("<Biome><Topology type=\"BIOME_SOLID\" lua_script=\"data/scripts/globals.lua\">" + caves +
                         "</Topology><Materials><MaterialComponent material_name=\"rock\" "
                         "material_min=\"0\" material_max=\"1\"/></Materials></Biome>");
        if (f.path == "data/biome/wangland.xml")
            f.bytes =
                bytes_of(topology("type=\"BIOME_WANG_TILE\" wang_template_file=\"data/wang/wangland.png\" "
                                  "lua_script=\"data/scripts/wangland.lua\" background_image=\"data/bg.png\"",
                                  caves));
    }
    return files;
}

}  // namespace kr::test
