#pragma once
// The start window of the cell bench: the full 1024 x 576 window filled with
// sand and water, shared by the timings and by the hash of their results.
#include <string_view>

#include "cell_world_fixture.h"

namespace kr::bench {

inline constexpr std::string_view kBenchMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" />
  <CellData name="water" cell_type="liquid" density="2" liquid_viscosity="40" />
)";

// Dense: sand over water over sand, a rock floor, a little air to move into.
inline void paint_bench_window(kr::test::CellWorld& w) {
    using kr::test::CellWorld;
    w.fill_random(0, 0, CellWorld::W, CellWorld::H / 2, {"sand", "sand", "water", "air"}, 1);
    w.fill_random(0, CellWorld::H / 2, CellWorld::W, CellWorld::H / 2, {"water", "water", "sand"}, 2);
    w.fill(0, CellWorld::H - 4, CellWorld::W, 4, "rock");
}

}  // namespace kr::bench
