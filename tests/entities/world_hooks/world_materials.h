#pragma once
// The materials of the world-hook tests, by index.
#include <memory>
#include <string_view>

#include "data/material_table.h"

namespace kr::test {

// 0 air, 1 water, 2 gold, 3 oil, 4 gold_static, 5 blood.
constexpr std::string_view kWorldHookMaterials = R"(<Materials>
  <CellData name="air" wang_color="ff000000"/>
  <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8"/>
  <CellData name="gold" cell_type="liquid" liquid_sand="1" wang_color="ffffd700"/>
  <CellData name="oil" cell_type="liquid" wang_color="ff3d2b1f"/>
  <CellData name="gold_static" cell_type="solid" wang_color="ffc8a000"/>
  <CellData name="blood" cell_type="liquid" wang_color="ff830000"/>
</Materials>)";

inline std::unique_ptr<MaterialTable> world_hook_materials() {
    auto t = std::make_unique<MaterialTable>();
    t->load(kWorldHookMaterials);
    return t;
}

}  // namespace kr::test
