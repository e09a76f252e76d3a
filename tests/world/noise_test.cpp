/*
 * Checks the 2D noise functions where their value is known exactly, within their bounds over
 * thousands of samples, and for equal results in two runs of a probe process. The permutation
 * tables are tested on their own and also serve to work out the value noise expected at lattice
 * points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "world/lattice_noise.h"
#include "world/topology_noise.h"
#include "world/world_hashes.h"

namespace kr {
namespace {

TEST(Noise, ZeroAtTheOriginAndAtLatticePoints) {
    EXPECT_EQ(noise2_simplex(0, 0), 0.0f);
    EXPECT_EQ(simplex_noise_2d(0, 0), 0.0);
    const uint8_t* A = lattice_table_a();
    for (int i = -300; i <= 300; i += 37)
        for (int j = -260; j <= 260; j += 29) {
            EXPECT_EQ(noise2_perlin(float(i), float(j)), 0.0f) << i << "," << j;
            // The cast wraps modulo 256, so -300 becomes entry 212.
            const uint8_t ci = uint8_t(i), cj = uint8_t(j);
            // The inner sum reaches 510, which is why the table is stored twice in a row.
            EXPECT_FLOAT_EQ(noise2_value(float(i), float(j)), 2.0f * (float(A[A[ci] + cj]) / 255.0f - 0.5f));
        }
}

TEST(Noise, PermutationTables) {
    const uint8_t* a = lattice_table_a();
    const uint8_t* b = lattice_table_b();
    EXPECT_EQ((std::vector<int>{a[0], a[1], a[2]}), (std::vector<int>{23, 125, 161}));
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2]}), (std::vector<int>{151, 160, 137}));
    bool seen_a[256] = {}, seen_b[256] = {};
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(a[i], a[i + 256]);
        EXPECT_EQ(b[i], b[i + 256]);
        seen_a[a[i]] = seen_b[b[i]] = true;
    }
    // 256 entries that reach all 256 values hold each value exactly once.
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(seen_a[i] && seen_b[i]) << i;
}

TEST(Noise, RangesAndNegativeCoordinates) {
    for (int i = 0; i < 4000; ++i) {
        // x falls from 3.1 to about -2920 and y climbs from -900 to about 608, so both signs are
        // covered.
        const float x = float(i) * -0.731f + 3.1f, y = float(i) * 0.377f - 900.0f;
        EXPECT_LE(std::fabs(noise2_value(x, y)), 1.0f);
        EXPECT_LE(std::fabs(noise2_perlin(x, y)), 1.1f);
        EXPECT_LE(std::fabs(noise2_simplex(x, y)), 1.1f);
        EXPECT_LE(std::fabs(simplex_noise_2d(x, y)), 1.01);
        const float v = value_noise_2d(float(i), 0.3f, 0.7f);
        EXPECT_TRUE(v >= 0.0f && v < 1.0f);
    }
}

TEST(Noise, SeedOffsetAndTypes) {
    // Types 0, 4 and 9 give exactly 0 instead of an error.
    EXPECT_EQ(noise_by_type(0, 1.3f, 2.7f), 0.0f);
    EXPECT_EQ(noise_by_type(4, 1.3f, 2.7f), 0.0f);
    EXPECT_EQ(noise_by_type(9, 1.3f, 2.7f), 0.0f);
    EXPECT_EQ(noise_by_type(6, 1.3f, 2.7f), noise2_perlin(1.3f, 2.7f));
    const float o = seed_noise_offset(0xffffffffu);
    EXPECT_TRUE(o >= -100000.0f && o <= 100000.0f);
    EXPECT_NE(seed_noise_offset(1), seed_noise_offset(2));
}

TEST(Noise, GridHashIsTheSameInTwoProcesses) {
    char line[64];
    std::snprintf(line, sizeof line, "noise %016llx\n", (unsigned long long)test::noise_grid_hash());
    const std::string first = test::run_hash_probe(), second = test::run_hash_probe();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The line has 23 characters: "noise ", 16 hex digits and the newline.
    EXPECT_EQ(first.substr(0, 23), std::string(line));
}

}  // namespace
}  // namespace kr
