// The twins' window lookup reads the last read-back cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/glue/twin_hooks.h"
#include "gpu/cell_blocks.h"
#include "gpu/recording.h"

namespace kr {
namespace {

TEST(TwinHooksWindow, TheTwinsWindowLookupReadsTheLastCellAndAirBeyond) {
    std::vector<uint32_t> cells(size_t(kGridW) * kGridH, 0);
    cells.back() = 0x0A000007u;  // material 7 with flag bits above
    cells[kGridW - 1] = 5;
    CellTestView view;
    view.cells = cells.data();
    view.cells_x = 100;
    view.cells_y = 200;
    EXPECT_EQ(window_material_or_air(view, 100 + 1023, 200 + 575), 7);
    EXPECT_EQ(window_material_or_air(view, 100 + 1023, 200), 5);
    EXPECT_EQ(window_material_or_air(view, 100 + 1024, 200), 0);
    EXPECT_EQ(window_material_or_air(view, 99, 200), 0);
    view.cells = nullptr;
    EXPECT_EQ(window_material_or_air(view, 100, 200), 0);
}

}  // namespace
}  // namespace kr
