// The overlay upload's staging: flags every frame, a flagged tile's block only
// when it changed, edge tiles padded with zero words, and a new tile grid
// sending every flagged tile again.
#include <gtest/gtest.h>

#include <cstring>

#include "../canvas/canvas_fixture.h"
#include "ui/overlay_staging.h"

namespace kr {
namespace {

struct Upload {
    std::vector<uint8_t> stage = std::vector<uint8_t>(kOverlayBlocksOffset + kOverlayMaxTiles * kOverlayTileBytes, 0);
    OverlayStaging staging;
    std::vector<OverlayCopy> copies;

    void run(const OverlayCanvas& canvas) {
        copies.clear();
        stage_overlay_tiles(canvas, staging, stage.data(), copies);
    }
    uint32_t word(uint64_t at) const {
        uint32_t w;
        std::memcpy(&w, &stage[at], 4);
        return w;
    }
};

TEST(OverlayUpload, OnlyChangedTilesAreStaged) {
    CanvasFixture f(100, 40);  // 4 x 2 tiles
    Upload up;
    f.canvas.put_pixel(40, 3, 0xFFFF0000u);
    up.run(f.canvas);
    ASSERT_EQ(up.copies.size(), 2u);
    EXPECT_EQ(up.copies[0].offset, 0u);
    EXPECT_EQ(up.copies[0].size, 8u * 4);
    EXPECT_EQ(up.word(4), 1u);
    EXPECT_EQ(up.word(0), 0u);
    EXPECT_EQ(up.copies[1].offset, kOverlayBlocksOffset + kOverlayTileBytes);
    EXPECT_EQ(up.word(kOverlayBlocksOffset + kOverlayTileBytes + (3 * 32 + 8) * 4), 0xFFFF0000u);

    // The same drawing again: the flag goes, the block does not.
    f.canvas.clear();
    f.canvas.put_pixel(40, 3, 0xFFFF0000u);
    up.run(f.canvas);
    ASSERT_EQ(up.copies.size(), 1u);
    EXPECT_EQ(up.word(4), 1u);

    // Nothing drawn: one region of the flag words, all 0.
    f.canvas.clear();
    up.run(f.canvas);
    ASSERT_EQ(up.copies.size(), 1u);
    EXPECT_EQ(up.copies[0].size, 8u * 4);
    EXPECT_EQ(up.word(4), 0u);
}

TEST(OverlayUpload, RightEdgeTileIsPaddedWithZeroWords) {
    CanvasFixture f(1000, 40);  // tile 31 covers x 992..999
    Upload up;
    f.canvas.fill_rect(990, 0, 10, 1, 0xFF00FF00u);
    up.run(f.canvas);
    const uint64_t block = kOverlayBlocksOffset + 31 * kOverlayTileBytes;
    for (int x = 0; x < 32; ++x) EXPECT_EQ(up.word(block + uint64_t(x) * 4), x < 8 ? 0xFF00FF00u : 0u) << x;
}

TEST(OverlayUpload, NewTileGridSendsEveryFlaggedTileAgain) {
    CanvasFixture f(64, 32);
    Upload up;
    f.canvas.put_pixel(1, 1, 0xFFFFFFFFu);
    up.run(f.canvas);
    f.canvas.width = 96;
    f.canvas.clear();
    f.canvas.put_pixel(1, 1, 0xFFFFFFFFu);
    up.run(f.canvas);
    EXPECT_EQ(up.copies.size(), 2u);  // the flags and tile 0, though equal to what was sent
}

}  // namespace
}  // namespace kr
