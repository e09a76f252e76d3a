// One attempt of the wang-map generator on hand-made maps: the path search
// through coffee, reserved marker rectangles, and the repairs of the finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/wang_attempt.h"
#include "world/wang_map.h"

namespace kr {
namespace {

// Rows of letters: . open, # solid, c coffee, m marker, g dark grey.
std::vector<uint8_t> map_of(const std::vector<std::string>& rows) {
    std::vector<uint8_t> rgb;
    for (const std::string& row : rows)
        for (char ch : row) {
            const uint32_t c = ch == '.'   ? kWangOpen
                               : ch == 'c' ? kWangCoffee
                               : ch == 'm' ? 0x00AC6Eu
                               : ch == 'g' ? 0x202020u
                                           : kWangSolid;
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return rgb;
}

std::string row_text(std::vector<uint8_t>& map, int width, int y) {
    std::string s;
    for (int x = 0; x < width; ++x) {
        const uint32_t c = rgb_at(map, width, x, y);
        s += c == kWangOpen ? '.' : c == kWangSolid ? '#' : c == kWangCoffee ? 'c' : '?';
    }
    return s;
}

const std::vector<int32_t> kNoGroups = {0};

TEST(WangAttempt, PathThroughCoffeeOpensOnlyItsRegion) {
    set_wang_module(5, 205);
    // Off the main path (the top row is scanned); the coffee column at x 1 leads down.
    WangAttempt a(map_of({"#c###", "#c#c#", "#c#c#", "#c###"}), 5, 4, false, false, kNoGroups, -15, 16);
    ASSERT_TRUE(a.check());
    a.finish();
    EXPECT_EQ(row_text(a.map(), 5, 0), "#.###");
    EXPECT_EQ(row_text(a.map(), 5, 3), "#.###");
    // The pocket off the path was drawn solid or open as a whole.
    const std::string r1 = row_text(a.map(), 5, 1), r2 = row_text(a.map(), 5, 2);
    EXPECT_EQ(r1[3], r2[3]);
    EXPECT_NE(r1[3], 'c');
}

TEST(WangAttempt, NoPathWithoutAnOpening) {
    set_wang_module(5, 205);
    WangAttempt a(map_of({"#####", "#...#", "#####"}), 5, 3, false, false, kNoGroups, -15, 16);
    EXPECT_FALSE(a.check());
    set_wang_module(5, 2);  // maps taller than the limit pass without a path
    WangAttempt tall(map_of({"#####", "#...#", "#####"}), 5, 3, false, false, kNoGroups, -15, 16);
    EXPECT_TRUE(tall.check());
}

TEST(WangAttempt, MarkerRectanglesAreKeptOpen) {
    set_wang_module(5, 205);
    WangAttempt a(map_of({".m#####", "#..g.##", "#..#.##", "#.#####", "#.#####"}), 7, 5, false, true, kNoGroups, -15,
                  16);
    // The rectangle right-below the marker (open or dark grey pixels) is
    // stamped solid for the path check, then opened by the finish.
    a.check();
    EXPECT_EQ(row_text(a.map(), 7, 1), "#.#####");
    EXPECT_EQ(row_text(a.map(), 7, 2), "#.#####");
    a.finish();
    EXPECT_EQ(row_text(a.map(), 7, 1), "#....##");
    EXPECT_EQ(row_text(a.map(), 7, 2), "#....##");
    EXPECT_EQ(row_text(a.map(), 7, 3), "#.#####");
    EXPECT_EQ(rgb_at(a.map(), 7, 1, 0), 0x00AC6Eu);  // the marker itself stays
}

TEST(WangAttempt, ColourGroupsRecolourWholeRegions) {
    set_wang_module(9, 205);
    const std::vector<int32_t> groups = {1, int32_t(kWangSolid), 2, 0x111111, 0x222222};
    WangAttempt a(map_of({".####", ".#..#", ".####"}), 5, 3, false, false, groups, -15, 16);
    ASSERT_TRUE(a.check());
    a.finish();
    const uint32_t c = rgb_at(a.map(), 5, 1, 0);
    EXPECT_TRUE(c == 0x111111u || c == 0x222222u);
    EXPECT_EQ(rgb_at(a.map(), 5, 4, 2), c);  // the same region, one draw
    EXPECT_EQ(rgb_at(a.map(), 5, 0, 1), kWangOpen);
}

}  // namespace
}  // namespace kr
