// The cell passes over their tile lists against every tile forced awake: the
// same start windows, run the same ticks, must leave the same cells, ext words
// and layers, while the settled windows let most tiles sleep. Every cell starts
// with its terrain age nearly run out, as in a window that has rested for a
// while: the react phases may let tiles sleep from the first ticks, burn once
// the ages have run out, within 32 ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cell_hash_scenes.h"
#include "gpu/tile_activity.h"

namespace kr::test {
namespace {

// The last list built: the react list after whole ticks, the list of
// movement passes 6 and 7 (column_moves) after movement ticks.
struct LastList {
    uint32_t tiles = 0;
    uint32_t groups = 0;  // of the dispatch over it
};

LastList last_list(CellWorld& w) {
    w.g.copy_now(w.g.work63, uint64_t(kWork63TilesWord) * 4, w.g.cellsRead, 0, 20);
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, w.g.cellsRead.mem, 0, VK_WHOLE_SIZE};
    vkInvalidateMappedMemoryRanges(w.g.dev, 1, &range);
    uint32_t words[5];
    std::memcpy(words, w.mapped.cellsReadPtr, sizeof words);
    return {words[1], words[4]};
}

struct TileRun {
    CellHashes hashes;
    uint32_t react_tiles = 0;     // in the last react list
    LastList movement;            // after one more movement tick
    size_t sand = 0;              // sand cells at the end
};

// Terrain ages that run out within 32 ticks: each cell's material with a
// count of 224 to 255.
void age_out(CellWorld& w) {
    std::vector<uint32_t> plane(w.cells.size());
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = (w.cells[i] & 0xFFFFu) << 16 | (0xE0u + uint32_t(i * 7 % 32));
    w.g.upload_whole(w.g.cellLayerB, plane.data(), plane.size() * 4);
}

// Ticks at each speed of the schedule in turn; between the two halves the
// host paints a block of sand into the window, as a cell upload would.
TileRun run_scene(const std::string& materials, void (*paint)(CellWorld&), const std::vector<int>& speeds,
                  int ticks_each, bool all_awake) {
    CellWorld w(materials);
    paint(w);
    w.upload();
    age_out(w);
    w.inputs.all_tiles_awake = all_awake;
    for (size_t k = 0; k < speeds.size(); ++k) {
        w.speed = speeds[k];
        w.run_ticks(ticks_each, 10);
        if (k == 0 && speeds.size() > 1) {
            w.read_back();
            w.fill(600, 40, 40, 30, "sand");
            w.upload();
        }
    }
    TileRun r;
    r.react_tiles = last_list(w).tiles;
    w.read_back();
    r.sand = w.count("sand");
    r.hashes = hash_window(w);
    w.run_movement_ticks(1, 1);
    r.movement = last_list(w);
    return r;
}

TileRun run_scene(const HashScene& scene, const std::vector<int>& speeds, int ticks_each, bool all_awake) {
    return run_scene(scene_materials(scene), scene.paint, speeds, ticks_each, all_awake);
}

void expect_same(const TileRun& tiles, const TileRun& awake) {
    EXPECT_EQ(tiles.hashes.cells, awake.hashes.cells) << "cell words";
    EXPECT_EQ(tiles.hashes.ext, awake.hashes.ext) << "ext words";
    EXPECT_EQ(tiles.hashes.layer_a, awake.hashes.layer_a) << "layer A";
    EXPECT_EQ(tiles.hashes.layer_b, awake.hashes.layer_b) << "layer B";
    EXPECT_EQ(awake.react_tiles, kTileCount);
    EXPECT_EQ(awake.movement.tiles, kTileCount);
    EXPECT_EQ(awake.movement.groups, kGridW / kColumnMoveColumns);
}

class ActiveTiles : public ::testing::TestWithParam<HashScene> {};

TEST_P(ActiveTiles, MatchEveryTileAwake) {
    const TileRun tiles = run_scene(GetParam(), {1}, 40, false);
    const TileRun awake = run_scene(GetParam(), {1}, 40, true);
    expect_same(tiles, awake);
}

INSTANTIATE_TEST_SUITE_P(Windows, ActiveTiles, ::testing::ValuesIn(kHashScenes),
                         [](const ::testing::TestParamInfo<HashScene>& info) { return std::string(info.param.name); });

// Speed changes make the frame numbers jump, and a host upload changes cells
// behind the kernels' backs: both must wake the tiles.
TEST(ActiveTilesSchedule, SpeedChangesAndUploadsMatchEveryTileAwake) {
    const HashScene& still = kHashScenes[3];
    const TileRun tiles = run_scene(still, {3, 1}, 12, false);
    const TileRun awake = run_scene(still, {3, 1}, 12, true);
    expect_same(tiles, awake);
}

// A reaction whose blob reaches 40 cells, beside rock steps whose corners
// have air only diagonally (their air bits change from step to step): the
// blobs land beyond the tiles that run, so burn runs every tile in their
// steps and the steps' air bits keep their tiles in the react list.
TEST(ActiveTilesWideBlobs, MatchEveryTileAwake) {
    const std::string materials = std::string(kBenchMaterials) + R"(
  <Reaction probability="5" input_cell1="water" input_cell2="sand" output_cell1="water" output_cell2="sand"
            blob_radius2="40" blob_restrict_to_input_material2="0" />
)";
    auto paint = [](CellWorld& w) {
        for (int k = 0; k < 60; ++k) w.fill(40 + 15 * k, 300 + 4 * k, 15, 276 - 4 * k, "rock");
        for (int k = 0; k < 6; ++k) {
            w.fill(120 + 150 * k, 60, 3, 3, "water");
            w.fill(120 + 150 * k, 63, 3, 3, "sand");
        }
    };
    const TileRun tiles = run_scene(materials, paint, {1}, 40, false);
    const TileRun awake = run_scene(materials, paint, {1}, 40, true);
    expect_same(tiles, awake);
    EXPECT_GT(tiles.sand, 5000u) << "no wide blob fired";
}

// Once the still window's heap has settled, most of its tiles sleep in the
// movement passes and in the react phases; an all-air window runs none, and
// column_moves dispatches no group for it.
TEST(ActiveTilesSleep, SettledWindowsListFewTiles) {
    const HashScene& still = kHashScenes[3];
    const TileRun settled = run_scene(still, {1}, 120, false);
    EXPECT_GT(settled.movement.tiles, 0u);
    EXPECT_LT(settled.movement.tiles, kTileCount / 2);
    EXPECT_EQ(settled.movement.groups, kGridW / kColumnMoveColumns);
    EXPECT_LT(settled.react_tiles, kTileCount / 2);
    const HashScene air{"air", false, [](CellWorld&) {}};
    const TileRun empty = run_scene(air, {1}, 6, false);
    EXPECT_EQ(empty.movement.tiles, 0u);
    EXPECT_EQ(empty.movement.groups, 0u);
    EXPECT_EQ(empty.react_tiles, 0u);
}

}  // namespace
}  // namespace kr::test
