// The react phases, each on a pipeline of its own, against the landed react,
// whose one pipeline reads the phase from pass_: every start window of
// cell_hash_scenes.h, run the test's ticks with tile lists and with every
// tile forced awake, must leave the same cells, ext words and layers. ctest
// runs the program at one and at eight lavapipe threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_hash_reference.h"

namespace kr::test {
namespace {

struct PhaseCase {
    HashScene scene;
    bool all_awake;
};

CellHashes run_scene(const PhaseCase& c, const Kernel* react_reference) {
    CellWorld w(scene_materials(c.scene));
    start_hash_scene(w, c.scene);
    w.inputs.all_tiles_awake = c.all_awake;
    w.inputs.react_reference = react_reference;
    w.run_ticks(kHashTestTicks, 10);
    return hash_window(w);
}

class ReactPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(ReactPhases, MatchTheLandedReact) {
    const PhaseCase& c = GetParam();
    const Kernel& react = cell_world_gpu().kernel(KernelId::react);
    ASSERT_EQ(react.pass_pipes.size(), kReactPhases.size()) << "react has no pipeline per phase";
    const Kernel landed = shared_pass_pipeline(react);
    const CellHashes phases = run_scene(c, nullptr);
    const CellHashes reference = run_scene(c, &landed);
    EXPECT_EQ(phases.cells, reference.cells) << "cell words";
    EXPECT_EQ(phases.ext, reference.ext) << "ext words";
    EXPECT_EQ(phases.layer_a, reference.layer_a) << "layer A";
    EXPECT_EQ(phases.layer_b, reference.layer_b) << "layer B";
}

std::vector<PhaseCase> phase_cases() {
    std::vector<PhaseCase> cases;
    for (const HashScene& s : kHashScenes)
        for (bool awake : {false, true}) cases.push_back({s, awake});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, ReactPhases, ::testing::ValuesIn(phase_cases()),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) {
                             return std::string(info.param.scene.name) +
                                    (info.param.all_awake ? "_EveryTileAwake" : "_TileLists");
                         });

}  // namespace
}  // namespace kr::test
