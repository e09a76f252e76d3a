// The scripts' cell functions over the installed hooks: loaded boxes, material
// conversion in a box through the read-back and the GPU window, single cell
// writes and debug marks.
#include <cstring>
#include <string>
#include <vector>

#include "world_hooks_fixture.h"

namespace kr {
namespace {

constexpr int kRx = 3000, kRy = -200;  // the read-back origin

using LuaWorldHooksCells = test::WorldHooksFixture;

std::string box(int x0, int y0, int x1, int y1) {
    return "DoesWorldExistAt(" + std::to_string(x0) + ", " + std::to_string(y0) + ", " + std::to_string(x1) + ", " +
           std::to_string(y1) + ")";
}

TEST_F(LuaWorldHooksCells, DoesWorldExistAtFollowsTheReadBack) {
    EXPECT_EQ(api.show(box(0, 0, 1, 1)), "false");
    look_at(kRx, kRy);
    view.view_x = kRx + 40;  // the view has moved on since the read-back
    struct Case {
        int x0, y0, x1, y1;
        const char* exists;
    };
    for (const Case& c : std::vector<Case>{{kRx, kRy, kRx + 1023, kRy + 575, "true"},
                                           {kRx, kRy, kRx + 1024, kRy, "false"},
                                           {kRx - 1, kRy, kRx, kRy, "false"},
                                           {kRx, kRy, kRx, kRy + 576, "false"}})
        EXPECT_EQ(api.show(box(c.x0, c.y0, c.x1, c.y1)), c.exists) << c.x0 << ", " << c.x1;
}

TEST_F(LuaWorldHooksCells, ConversionWritesTheReadBackAndTheGpuWindow) {
    api.run("ConvertMaterialOnAreaInstantly(0, 0, 10, 10, 0, 1)");  // no read-back yet
    EXPECT_TRUE(pending().empty());

    look_at(kRx, kRy);
    put(kRx + 5, kRy + 7, kCutWater);
    put(kRx + 6, kRy + 7, kCutWater);
    put(kRx + 7, kRy + 7, kCutSand);
    api.run("ConvertMaterialOnAreaInstantly(" + std::to_string(kRx + 5) + ", " + std::to_string(kRy + 7) +
            ", 3, 1, 2, 1)");
    EXPECT_EQ(cell(kRx + 5, kRy + 7), 0x5A0000u | kCutRock);  // the shade stays
    EXPECT_EQ(cell(kRx + 7, kRy + 7), 0x5A0000u | kCutSand);
    ASSERT_EQ(pending().size(), 4u);
    const uint64_t k = 7 * 1024 + 5;
    EXPECT_EQ(pending()[0].dst, &g.cells);
    EXPECT_EQ(pending()[0].offset, k * 4);
    EXPECT_EQ(test::word_of(pending()[0]), 0x5A0000u | kCutRock);
    EXPECT_EQ(pending()[1].dst, &g.cellsExt);
    EXPECT_EQ(pending()[1].offset, k * 8);
    EXPECT_EQ(pending()[1].bytes, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(pending()[2].offset, (k + 1) * 4);

    // After a scroll, a read-back cell left of the view changes on the host only; material -1 matches the
    // cells right of the read-back that the GPU window holds, which get a new shade.
    pending().clear();
    view.view_x = kRx + 10;
    api.run("ConvertMaterialOnAreaInstantly(" + std::to_string(kRx + 5) + ", " + std::to_string(kRy + 7) +
            ", 1, 1, 1, 2)");
    EXPECT_EQ(cell(kRx + 5, kRy + 7), 0x5A0000u | kCutWater);
    EXPECT_TRUE(pending().empty());
    api.run("ConvertMaterialOnAreaInstantly(" + std::to_string(kRx + 1020) + ", " + std::to_string(kRy) +
            ", 20, 1, -1, 3)");
    ASSERT_EQ(pending().size(), 2u * 10);  // columns kRx + 1024 to kRx + 1033
    for (size_t i = 0; i < pending().size(); i += 2) {
        const uint32_t w = test::word_of(pending()[i]);
        EXPECT_EQ(pending()[i].offset, (1014 + i / 2) * 4);
        EXPECT_EQ(w & 0xff00ffffu, uint32_t(kCutSand));
        EXPECT_LT(w >> 16, 255u);
    }
}

TEST_F(LuaWorldHooksCells, CellWritesAndTheirBounds) {
    look_at(kRx, kRy);
    put(kRx, kRy, kCutWater);
    hooks.set_cell(kRx, kRy, 0);  // air clears the shade too
    EXPECT_EQ(cell(kRx, kRy), 0u);
    put(kRx, kRy, kCutWater);
    for (int bad : {-1, int(kCutCount)}) hooks.set_cell(kRx, kRy, bad);
    EXPECT_EQ(cell(kRx, kRy), 0x5A0000u | kCutWater);
    pending().clear();

    // A box over the whole int range walks only the windows' cells and finds nothing to change.
    api.run("ConvertMaterialOnAreaInstantly(-2147483648, -2147483648, 2147483647, 2147483647, 4, 1)");
    EXPECT_TRUE(pending().empty());
    api.run("ConvertMaterialOnAreaInstantly(" + std::to_string(kRx) + ", " + std::to_string(kRy) + ", 0, 5, 2, 1)");
    EXPECT_EQ(cell(kRx, kRy), 0x5A0000u | kCutWater);
}

TEST_F(LuaWorldHooksCells, DebugMarksTakeClampedColoursForOneFrame) {
    api.run("DEBUG_MARK(1.5, 2, '', 2, -1, 0.5)");
    api.run("DEBUG_MARK(3, 4, 'here')");
    api.run("DEBUG_MARK(0, 0, 'nan', 0/0, 1, 0)");
    ASSERT_EQ(frame.debug_marks.size(), 3u);
    EXPECT_EQ(frame.debug_marks[0].x, 1.5);
    EXPECT_EQ(frame.debug_marks[0].text, "x");
    EXPECT_EQ(frame.debug_marks[0].colour, 0xFFFF007Fu);
    EXPECT_EQ(frame.debug_marks[1].text, "here");
    EXPECT_EQ(frame.debug_marks[1].colour, 0xFFFF0000u);  // red by default
    EXPECT_EQ(frame.debug_marks[2].colour, 0xFF00FF00u);
}

}  // namespace
}  // namespace kr
