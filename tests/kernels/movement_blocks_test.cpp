// The movement passes of a speed step as the engine records them, the
// vertical pairs two passes at a time by column_moves, against every pass by
// intent and apply (SimulationInputs::reference_movement): each start window
// of cell_hash_scenes.h, run for whole ticks at speed 1 and then 3, with
// every tile forced awake and over the tile lists, must leave the same cells,
// ext words and layers, and over the tile lists the same tile stamps. The
// reference runs in this process, the new passes in child processes with 1
// and with 8 lavapipe threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cell_hash_scenes.h"
#include "child_runs.h"
#include "gpu/tile_activity.h"

namespace kr::test {
namespace {

constexpr const char* kOutVar = "KR_MOVEMENT_BLOCKS_OUT";

struct BlockRun {
    CellHashes hashes;
    std::vector<uint32_t> stamps;  // of the tiles, after the last movement pass
};

std::vector<uint32_t> tile_stamps(CellWorld& w) {
    w.g.copy_now(w.g.work63, kWork63TileStampsOffset, w.g.cellsRead, 0, kWork63TileStampsBytes);
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, w.g.cellsRead.mem, 0, VK_WHOLE_SIZE};
    vkInvalidateMappedMemoryRanges(w.g.dev, 1, &range);
    std::vector<uint32_t> stamps(kTileCount);
    std::memcpy(stamps.data(), w.mapped.cellsReadPtr, kWork63TileStampsBytes);
    return stamps;
}

BlockRun run_scene(const HashScene& scene, bool reference, bool all_awake) {
    CellWorld w(scene_materials(scene));
    start_hash_scene(w, scene);
    w.inputs.reference_movement = reference;
    w.inputs.all_tiles_awake = all_awake;
    w.run_ticks(24, 8);
    w.speed = 3;
    w.run_ticks(4, 4);
    return {hash_window(w), tile_stamps(w)};
}

// Both runs of the scene, every tile awake first.
std::vector<char> serialise(const BlockRun (&runs)[2]) {
    std::vector<char> bytes;
    for (const BlockRun& r : runs) {
        const char* h = reinterpret_cast<const char*>(&r.hashes);
        bytes.insert(bytes.end(), h, h + sizeof r.hashes);
        const char* s = reinterpret_cast<const char*>(r.stamps.data());
        bytes.insert(bytes.end(), s, s + r.stamps.size() * 4);
    }
    return bytes;
}

class MovementBlocks : public ::testing::TestWithParam<HashScene> {};

TEST_P(MovementBlocks, MatchTheReferencePasses) {
    const HashScene& scene = GetParam();
    if (!child_out(kOutVar).empty()) {
        const BlockRun runs[2] = {run_scene(scene, false, true), run_scene(scene, false, false)};
        child_writes(kOutVar, serialise(runs));
        return;
    }
    const BlockRun reference[2] = {run_scene(scene, true, true), run_scene(scene, true, false)};
    const std::vector<char> expected = serialise(reference);
    for (int threads : {1, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " lavapipe threads");
        const std::vector<char> got = run_test_in_child(kOutVar, threads, {}, std::to_string(threads));
        ASSERT_EQ(got.size(), expected.size());
        const size_t run_bytes = expected.size() / 2;
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "every tile awake" : "tile lists");
            CellHashes h;
            std::memcpy(&h, got.data() + k * run_bytes, sizeof h);
            EXPECT_EQ(h.cells, reference[k].hashes.cells) << "cell words";
            EXPECT_EQ(h.ext, reference[k].hashes.ext) << "ext words";
            EXPECT_EQ(h.layer_a, reference[k].hashes.layer_a) << "layer A";
            EXPECT_EQ(h.layer_b, reference[k].hashes.layer_b) << "layer B";
            if (k == 1) {
                EXPECT_TRUE(std::memcmp(got.data() + k * run_bytes + sizeof h, reference[k].stamps.data(),
                                        kWork63TileStampsBytes) == 0)
                    << "tile stamps";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MovementBlocks, ::testing::ValuesIn(kHashScenes),
                         [](const ::testing::TestParamInfo<HashScene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kr::test
