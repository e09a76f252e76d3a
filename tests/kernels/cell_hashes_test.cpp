// The cell kernels against their committed reference: each start window of
// cell_hash_scenes.h, run for the test's tick count, must leave the cells,
// ext words and layers whose hashes cell_hash_reference.h holds.
#include <gtest/gtest.h>

#include <string>

#include "cell_hash_reference.h"

namespace kr::test {
namespace {

class CellWorldHashes : public ::testing::TestWithParam<HashScene> {};

TEST_P(CellWorldHashes, MatchTheReference) {
    const HashScene& scene = GetParam();
    const CellHashes* ref = reference_hashes(scene.name, kHashTestTicks);
    ASSERT_NE(ref, nullptr) << "no reference for " << scene.name;
    const CellHashes h = run_hash_scene(scene, kHashTestTicks);
    EXPECT_EQ(h.cells, ref->cells) << "cell words";
    EXPECT_EQ(h.ext, ref->ext) << "ext words";
    EXPECT_EQ(h.layer_a, ref->layer_a) << "layer A";
    EXPECT_EQ(h.layer_b, ref->layer_b) << "layer B";
}

INSTANTIATE_TEST_SUITE_P(Windows, CellWorldHashes, ::testing::ValuesIn(kHashScenes),
                         [](const ::testing::TestParamInfo<HashScene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kr::test
