/*
 * Checks the path from a biome file's Topology attributes to a rock density. The attributes are
 * packed into a block of 32 words, and a sampler asks its block_at callback for the block of a map
 * cell and works out gradient, inside noise and density from it. Most gradient cases turn the
 * added noise off so that results can be compared exactly. The last test looks blocks up through a
 * table laid over the biome map instead of a callback.
 */
#include <gtest/gtest.h>

#include "switch_guard.h"
#include "world/biome_block.h"
#include "world/biome_map.h"
#include "world/caves.h"
#include "world/topology_sampler.h"
#include "world/world_fixture.h"
#include "world/world_probes.h"
#include "world/world_switches.h"

namespace kr {
namespace {

using test::ScratchArchive;
using test::topology;

// Goes through a real archive, so XML reading and word packing are tested together; the block is
// returned by value and outlives the archive.
BiomeBlock block_of(const std::string& body) {
    ScratchArchive a({{"data/biome/b.xml", test::bytes_of(body)}});
    return BiomeBlock::from_words(build_biome_block(a.wak(), "data/biome/b.xml"));
}

TEST(Topology, MissingFileGivesTheDefaultBlock) {
    ScratchArchive a({});
    std::vector<uint32_t> w = build_biome_block(a.wak(), "data/biome/none.xml");
    ASSERT_EQ(w.size(), 32u);
    EXPECT_EQ(w[0], 0x15002u);
    EXPECT_EQ(int32_t(w[18]), -1);
    EXPECT_EQ(w[20], 3u);
    BiomeBlock b = BiomeBlock::from_words(w);
    EXPECT_EQ(b.f(kWordGradientStartY), -512.0f);
    EXPECT_EQ(b.f(kWordGradientEndY), 512.0f);
    EXPECT_EQ(b.f(kWordGradientNoiseScale), 0.01f);
    EXPECT_EQ(block_of("<Biome/>").words[0], 0x15002u) << "no Topology: the same defaults";
    // Bit 0 is set only when a Topology element is there but names no template; with no element at
    // all it stays clear.
    EXPECT_EQ(block_of("<Biome><Topology/></Biome>").words[0], 0x15003u) << "no wang_template_file attribute";

    std::vector<uint32_t> nb;
    {
        // The switch acts while the words are built, so it must be on around this call; word 20
        // then drops from 3 to 0.
        test::SwitchGuard no_border(world_switches().no_border, true);
        nb = build_biome_block(a.wak(), "data/biome/none.xml");
    }
    EXPECT_EQ(nb[20], 0u);
}

TEST(Topology, FlagWordsFromAttributes) {
    BiomeBlock b = block_of(topology(
        "wang_template_file=\"x.png\" mInsideNoiseFBM=\"0\" mInsidePerlinSquared=\"1\" mInsidePerlinScaled=\"2\" "
        "noise_type=\"SIN_CAPPED_SIMPLEX\" mInsideNoiseType=\"STB_Perlin\" mGradientAddNoise=\"19\" "
        "fat_biome_edges=\"1\" big_noise_biome_edges=\"0\" mInsideAddValue=\"0.25\""));
    // The sum is 0x36314. The 19 is too wide for its field and comes out as 3, its low bits;
    // unmasked it would spill into bit 20.
    EXPECT_EQ(b.words[0], (1u << 2) | (1u << 4) | (3u << 8) | (6u << 12) | (3u << 16));
    // Compared with the default 3, the big noise bit is gone and the fat edge bit is added.
    EXPECT_EQ(b.words[20], 1u | 4u);
    EXPECT_EQ(b.f(kWordInsideAddValue), 0.25f);
    EXPECT_EQ(block_of(topology("mInsideNoiseType=\"7\"")).inside_noise_type(), 7);
}

// The callback captures this, so a copy or move would leave the sampler pointing at the old
// object's block.
struct OneBlock {
    BiomeBlock block;
    TopologySampler sampler;
    explicit OneBlock(const std::string& attrs) : block(block_of(topology(attrs))) {
        sampler.block_at = [this](int, int) { return &block; };
    }
};

TEST(Topology, GradientBetweenItsLines) {
    OneBlock one("mGradientAddNoise=\"0\" mGradientStartY=\"100\" mGradientEndY=\"300\"");
    EXPECT_EQ(one.sampler.gradient_at(77, 100, 5), 0.0f);
    EXPECT_EQ(one.sampler.gradient_at(77, 300, 5), 1.0f);
    // (200 - 100) / (300 - 100) = 0.5; outside the two lines the result is clamped to 0 or 1.
    EXPECT_EQ(one.sampler.gradient_at(77, 200, 5), 0.5f);
    EXPECT_EQ(one.sampler.gradient_at(77, 99, 5), 0.0f);

    OneBlock flat("mGradientAddNoise=\"0\" mGradientStartY=\"50\" mGradientEndY=\"50\"");
    // Equal lines would divide by zero, so the gradient becomes a step right after the line.
    EXPECT_EQ(flat.sampler.gradient_at(0, 50, 0), 0.0f);
    EXPECT_EQ(flat.sampler.gradient_at(0, 51, 0), 1.0f);

    OneBlock slope(
        "mGradientAddNoise=\"3\" mGradientStartY=\"0\" mGradientEndY=\"100\" "
        "mGradientSlopeStartX=\"10\" mGradientSlopeDelta=\"0.5\"");
    // The shift is (110 - 10) * 0.5 = 50, which puts the band at y 50 .. 150.
    EXPECT_EQ(slope.sampler.gradient_at(110, 50, 0), 0.0f) << "the band moved down by 50";
    EXPECT_EQ(slope.sampler.gradient_at(110, 150, 0), 1.0f);
}

TEST(Topology, SurfaceBlendsWithTheLeftNeighbour) {
    BiomeBlock own = block_of(topology("mGradientAddNoise=\"0\" mGradientStartY=\"0\" mGradientEndY=\"200\""));
    BiomeBlock left = block_of(topology("mGradientAddNoise=\"0\" mGradientStartY=\"100\" mGradientEndY=\"300\""));
    TopologySampler s;
    // World x 0 begins map cell 35, so the cell to its left gets the other block.
    s.block_at = [&](int cx, int) { return cx == 35 ? &own : &left; };
    // The heights tell the blocks apart: at y 200 the cell's own lines would give 1, and at y 100
    // the neighbour's would give 0.
    EXPECT_EQ(s.gradient_at(0, 200, 0), 0.5f) << "x & 511 = 0 takes the neighbour's lines";
    EXPECT_EQ(s.gradient_at(41, 100, 0), 0.5f) << "41 is the cell's own";
    EXPECT_EQ(s.gradient_at(42, 100, 0), 0.5f);
    EXPECT_EQ(s.gradient_at(0, 390, 0), 1.0f);
}

TEST(Topology, DensityAndInsideNoise) {
    OneBlock off("mGradientAddNoise=\"0\" mGradientStartY=\"0\" mGradientEndY=\"100\" mMultiplierPerlin=\"0\"");
    EXPECT_FLOAT_EQ(off.sampler.density_at(5, 50, 1, nullptr), 0.5f) << "no inside noise without the multiplier";
    OneBlock none("mInsideNoiseType=\"3\"");
    EXPECT_EQ(none.sampler.inside_noise_at(123, 456, 9), 0.0f);
    OneBlock scaled(
        "mInsideNoiseType=\"6\" mInsidePerlinScaled=\"1\" mInsidePerlinScaleMin=\"2\" "
        "mInsidePerlinScaleMax=\"4\"");
    // Takes 21 samples up to x 1940, over four map cells; the bounds leave 0.1 of slack around 2
    // .. 4.
    for (int x = 0; x < 2000; x += 97) {
        const float n = scaled.sampler.inside_noise_at(x, x / 3, 0);
        EXPECT_TRUE(n >= 1.9f && n <= 4.1f) << n;
    }
    TopologySampler empty;
    empty.block_at = [](int, int) { return nullptr; };
    EXPECT_EQ(empty.density_at(1, 2, 3, nullptr), 0.0f);
    // All zeros is fully carved. The same point gave 0.5 without a grid and may now reach 0.2475
    // at most.
    CaveGrid carved{2, 2, {0.0f, 0.0f, 0.0f, 0.0f}};
    EXPECT_LE(off.sampler.density_at(5, 50, 1, &carved), 0.5f * 0.495f) << "carved rock keeps at most the edge noise";
}

TEST(Topology, BlockTableLookupWrapsAndClamps) {
    ScratchArchive a(test::world_files({{"data/biome/b.xml", 0x808080, "<Biome/>"}},
                                       test::map_png(4, 3, [](int x, int) { return x == 1 ? 0x808080u : 0u; })));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    BiomeBlockTable table;
    table.biome_blocks.push_back(BiomeBlock::from_words(build_biome_block(a.wak(), "data/biome/b.xml")));
    // One entry for each cell of the 4 x 3 map, row by row; -1 means no block.
    table.cell_blocks.assign(12, -1);
    for (int y = 0; y < 3; ++y) table.cell_blocks[size_t(y) * 4 + 1] = 0;
    EXPECT_EQ(biome_block_at(map, table, 1, 1), &table.biome_blocks[0]);
    // x wraps, 5 to 1 and below -3 to 1, while y is held to rows 0 .. 2.
    EXPECT_EQ(biome_block_at(map, table, 5, -10), &table.biome_blocks[0]);
    EXPECT_EQ(biome_block_at(map, table, -3, 99), &table.biome_blocks[0]);
    EXPECT_EQ(biome_block_at(map, table, 2, 1), nullptr);
}

}  // namespace
}  // namespace kr
