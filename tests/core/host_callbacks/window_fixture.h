#pragma once
// A window of cells owned by a test: a small material table with its GPU
// records, a read-back buffer of 1024 x 576 words, the view and the
// read-back origins, and the live view the hooks read through.
#include <memory>
#include <string_view>
#include <vector>

#include "core/glue/window_view.h"
#include "core/loop/material_state.h"
#include "core/loop/view_state.h"
#include "core/recording/simulation_recording.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "gpu/gpu_buffers.h"
#include "gpu/recording.h"

namespace kr::test {

// 0 air, 1 rock_static, 2 water, 3 sand, 4 steam, 5 fire, 6 wood_static (burnable).
constexpr std::string_view kWindowMaterials = R"(<Materials>
  <CellData name="air" wang_color="ff000000"/>
  <CellData name="rock_static" cell_type="solid" wang_color="ff707070"/>
  <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8"/>
  <CellData name="sand" cell_type="liquid" liquid_sand="1" wang_color="ffd6ba78"/>
  <CellData name="steam" cell_type="gas" wang_color="ffd8e4ec"/>
  <CellData name="fire" cell_type="fire" wang_color="ffff9020" gfx_glow="1"/>
  <CellData name="wood_static" cell_type="solid" burnable="1" wang_color="807a4e28"/>
</Materials>)";

struct WindowFixture {
    enum WindowMaterial { kAir, kRock, kWater, kSand, kSteam, kFire, kWood };

    MaterialState materials;
    SimulationFrame sim;
    MappedBuffers mapped;
    ViewState view;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kGridW) * kGridH);
    WindowView window{sim, mapped, view, materials};

    explicit WindowFixture(std::string_view materials_xml = kWindowMaterials) {
        materials.table = std::make_unique<MaterialTable>();
        materials.table->load(materials_xml);
        materials.gpu_records = build_material_gpu_table(*materials.table);
        mapped.cellsReadPtr = cells.data();
    }

    // The view and the read-back both at (x, y), the read-back done.
    void look_at(int x, int y) {
        view.view_x = x;
        view.view_y = y;
        sim.cells_read = true;
        sim.readback_x = x;
        sim.readback_y = y;
    }

    // A world cell of the read-back, with some shade bits above the material.
    void put(int x, int y, int material) {
        cells[size_t(y - sim.readback_y) * kGridW + size_t(x - sim.readback_x)] = 0x5A0000u | uint32_t(material);
    }
};

}  // namespace kr::test
