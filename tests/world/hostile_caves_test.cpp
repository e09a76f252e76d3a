/*
 * Feeds the cave reader and the cave generator numbers far outside any sensible range and checks
 * that they refuse or clamp them. The reader is tested on biome text put together from chosen
 * attributes, and an integer that does not fit 32 bits must end in an error naming file and
 * attribute. The generator is tested on a small configuration with single fields pushed to
 * extremes, and its standard error is captured so that the warning can be compared word for word.
 * Stamps with extreme centres and radii are also applied directly to a tiny grid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "world/caves.h"
#include "world/world_fixture.h"

namespace kr {
namespace {

using test::ScratchArchive;

// Both arguments are pasted in as they are, so they must hold complete name="value" pairs. An
// empty one leaves its element without those attributes, and the text has one structure either
// way.
std::string biome_with(const std::string& caves_attrs, const std::string& structure_attrs = "") {
    return "<Biome><Topology><BitmapCaves " + caves_attrs + "><structures><CaveStructure image_file=\"s.png\" " +
           structure_attrs + "/></structures></BitmapCaves></Topology></Biome>";
}

TEST(HostileCaves, IntegersOutsideTheirRangeAreRefused) {
    struct Case {
        std::string caves, structure, attribute;
    };
    // The first value is one below the smallest int32_t and the third one above the largest. The
    // second does not fit 64 bits either, and the last is 2^32, which would turn into 0 if it were
    // cut to 32 bits.
    const Case cases[] = {
        {"mountain_count_max=\"-2147483649\"", "", "mountain_count_max"},
        {"size_x=\"99999999999999999999999\"", "", "size_x"},
        {"cave_childs_min=\"2147483648\"", "", "cave_childs_min"},
        {"", "count_max=\"4294967296\"", "count_max"},
    };
    for (const Case& c : cases) {
        ScratchArchive a({{"data/biome/bad.xml", test::bytes_of(biome_with(c.caves, c.structure))}});
        BitmapCavesConfig config;
        bool enemies = false, items = false;
        try {
            read_bitmap_caves(a.wak(), "data/biome/bad.xml", config, enemies, items);
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << c.attribute << " was accepted";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            // The message has to lead to the faulty spot, so it must contain the path as well as
            // the attribute.
            EXPECT_NE(text.find("data/biome/bad.xml"), std::string::npos) << text;
            EXPECT_NE(text.find(c.attribute), std::string::npos) << text;
        }
    }

    // The two limits themselves are valid and must arrive unchanged.
    ScratchArchive a({{"data/biome/edge.xml",
                       test::bytes_of(biome_with("mountain_count_min=\"-2147483648\" mountain_count_max=\"2147483647\"",
                                                 "count_max=\"12abc\""))}});
    BitmapCavesConfig config;
    bool enemies = false, items = false;
    ASSERT_TRUE(read_bitmap_caves(a.wak(), "data/biome/edge.xml", config, enemies, items));
    EXPECT_EQ(config.mountain_count_min, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(config.mountain_count_max, std::numeric_limits<int32_t>::max());
    ASSERT_EQ(config.structures.size(), 1u);
    EXPECT_EQ(config.structures[0].count_max, 12) << "the leading digits are the value, as before";
    EXPECT_EQ(config.source, "data/biome/edge.xml");
}

// The grid has 48 * 32 = 1536 cells, the number quoted in the clamping warning, and source is the
// path the warning starts with. Changing any of them changes the expected text.
BitmapCavesConfig small_grid() {
    BitmapCavesConfig c;
    c.source = "data/biome/hostile.xml";
    c.size_x = 48;
    c.size_y = 32;
    return c;
}

// Generates and returns what went to standard error.
std::string generate(const BitmapCavesConfig& c, CaveGrid& grid) {
    // Capturing only around this call keeps the output of one run apart from the next. The seed is
    // the same each time, so runs differ by their configuration alone.
    testing::internal::CaptureStderr();
    generate_caves(grid, c, CaveSeed{cave_seed(9), 9, true, true}, nullptr, nullptr);
    return testing::internal::GetCapturedStderr();
}

// Counts line ends, so text without a closing newline would count as no line.
int lines_in(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST(HostileCaves, CountsBeyondTheGridAreClampedWithOneWarning) {
    // These must stay constexpr: the lambdas below become plain function pointers, so they cannot
    // capture and may only use constants.
    constexpr int32_t kLots = 100000000;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        void (*set)(BitmapCavesConfig&);
    };
    const Case cases[] = {
        {"caves", [](BitmapCavesConfig& c) { c.cave_count_min = c.cave_count_max = kLots; }},
        {"mountains", [](BitmapCavesConfig& c) { c.mountain_count_min = c.mountain_count_max = kLots; }},
        {"blobs", [](BitmapCavesConfig& c) { c.blob_caves_count_min = c.blob_caves_count_max = kLots; }},
        {"children",
         [](BitmapCavesConfig& c) {
             c.cave_childs_min = c.cave_childs_max = kLots;
             c.surface_cave_childs_min = c.surface_cave_childs_max = kMax;
         }},
        {"widest span",
         [](BitmapCavesConfig& c) {
             // From kMin to kMax is a distance of 4294967295, which a signed 32-bit subtraction
             // cannot hold.
             c.mountain_count_min = kMin;
             c.mountain_count_max = kMax;
             c.cave_count_min = kMin;
             c.cave_count_max = kMax;
         }},
    };
    for (const Case& k : cases) {
        BitmapCavesConfig c = small_grid();
        k.set(c);
        CaveGrid grid;
        const std::string err = generate(c, grid);
        // Clamping the counts must leave the grid at its full size.
        ASSERT_EQ(grid.values.size(), 48u * 32u) << k.what;
        if (lines_in(err) == 0) continue;  // the widest span may draw a count inside the grid
        EXPECT_EQ(lines_in(err), 1) << k.what << ": " << err;
        EXPECT_EQ(err, "warning: data/biome/hostile.xml: BitmapCaves counts beyond the grid's 1536 cells are clamped\n")
            << k.what;
    }

    BitmapCavesConfig c = small_grid();
    // The loop lets a silent run pass in any case. Here minimum and maximum are equal, so the
    // count is certain and the warning has to appear.
    c.cave_count_min = c.cave_count_max = kLots;
    CaveGrid grid;
    EXPECT_EQ(lines_in(generate(c, grid)), 1) << "a count of caves beyond the grid always warns";
    // An unchanged configuration is the control: it shows that the warning comes from the counts
    // and not from the grid.
    CaveGrid plain;
    EXPECT_EQ(generate(small_grid(), plain), "") << "ordinary counts say nothing";
}

TEST(HostileCaves, HugeSizesAndStampsStayInsideTheGrid) {
    BitmapCavesConfig c = small_grid();
    // Only the width is beyond the limit, so the height must stay at 16 and the grid holds 4096 *
    // 16 = 65536 values.
    c.size_x = 60000;
    c.size_y = 16;
    CaveGrid grid;
    std::string err = generate(c, grid);
    EXPECT_EQ(grid.width, kCaveSideMax);
    EXPECT_EQ(grid.height, 16);
    EXPECT_EQ(grid.values.size(), size_t(kCaveSideMax) * 16u);
    EXPECT_EQ(err, "warning: data/biome/hostile.xml: BitmapCaves size 60000 x 16 clamped to 4096 x 16\n");

    // Radii far beyond the grid touch each cell once per stamp, without overflow.
    c = small_grid();
    // Radii this large do not fit an int, and converting such a float to int is undefined, so they
    // have to be limited to the grid first.
    c.blob_caves_radius_min = 1e9f;
    c.blob_caves_radius_max = 1e18f;
    c.mountain_size_min = c.mountain_size_max = 1e18f;
    err = generate(c, grid);
    EXPECT_EQ(err, "");
    // Arithmetic on huge radii can end in infinity minus infinity or zero times infinity, which
    // would leave NaN in the cells.
    for (float v : grid.values) ASSERT_FALSE(std::isnan(v));

    CaveGrid g{4, 4, std::vector<float>(16, 1.0f)};
    // The left edge would be at -3000000000, below what int32_t holds, and the right edge is near
    // -1000000000, so no cell of the grid is reached.
    g.stamp_blend(-2000000000, 2, 1e9f, 0.0f);
    g.stamp_min(1, 1, std::numeric_limits<float>::quiet_NaN(), 0.0f, false);
    EXPECT_EQ(g.at(1, 1), 0.0f) << "a NaN radius stamps the centre cell only";
    // The cell keeps its starting 1 only if neither of the two stamps touched it.
    EXPECT_EQ(g.at(2, 2), 1.0f);
}

}  // namespace
}  // namespace kr
