// The terrain kernel against the host's generated-world cells on the demo
// world: a region packed around a tile, its pools uploaded, the window
// generated (mode 0), a far block (mode 3) and probes (mode 2) outside the
// window.
//
// Tolerance: the kernel runs the double-precision simplex noise and the cave
// coordinates in single precision, and its sine hash (the value noise of the
// densest topology) follows the device's sine, so a cell right on a material
// threshold may come out on the other side. At most 0.5% of a window's cells
// may differ; everything else must match exactly.
#include <cstring>

#include "gpu/cell_probe.h"
#include "gpu/far_map.h"
#include "gpu/kernel_id.h"
#include "terrain_region.h"
#include "world/generated_cell.h"

namespace kr {
namespace {

constexpr int W = test::TerrainRegion::W, H = test::TerrainRegion::H;

class TerrainKernel : public ::testing::Test, public test::TerrainRegion {
protected:
    // Cells whose material differs from the host's, printing the first few.
    size_t mismatches(const uint32_t* cells, int x0, int y0, int w, int h) {
        size_t bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int32_t want = host.material_at(x0 + x, y0 + y);
                const int32_t got = int32_t(cells[size_t(y) * w + x] & 0xFFFFu);
                if (want != got && ++bad <= 5)
                    std::printf("cell (%d, %d): host %d, kernel %d\n", x0 + x, y0 + y, want, got);
            }
        return bad;
    }

    GeneratedCells host{*generator, materials};
};

// The window around the spawn point (meadow surface over rock and the
// caverns) and the glow cave's wang terrain with its pixel scene.
TEST_F(TerrainKernel, WindowMatchesTheHostCellByCell) {
    struct Case {
        int tile_x, tile_y, view_x, view_y;
    };
    for (const Case c : {Case{35, 15, -256, 472}, Case{35, 18, 0, 2100}}) {
        SCOPED_TRACE(testing::Message() << "tile " << c.tile_x << ", " << c.tile_y);
        load_region(c.tile_x, c.tile_y);
        const std::vector<uint32_t> cells = generate_window(c.view_x, c.view_y);
        std::map<uint32_t, size_t> counts;
        for (uint32_t w : cells) ++counts[w & 0xFFFFu];
        EXPECT_GE(counts.size(), 2u);
        EXPECT_GT(counts[0], cells.size() / 20);
        EXPECT_LT(counts[0], cells.size() * 19 / 20);
        const size_t bad = mismatches(cells.data(), c.view_x, c.view_y, W, H);
        std::printf("%zu materials, %zu air, %zu of %zu cells differ\n", counts.size(), counts[0], bad, cells.size());
        EXPECT_LE(bad, cells.size() / 200);
    }
}

// A scroll keeps the overlap and generates the cells that come into view,
// so the window equals a full refill at the new view, word for word.
TEST_F(TerrainKernel, ScrollGeneratesTheCellsComingIntoView) {
    load_region(35, 15);
    for (const auto& [sx, sy] : {std::pair{40, 0}, std::pair{-3, 20}}) {
        SCOPED_TRACE(testing::Message() << "shift " << sx << ", " << sy);
        generate_window(-256, 472);
        run_frame(-256 + sx, 472 + sy, sx, sy, false);
        const std::vector<uint32_t> scrolled = window_cells();
        const std::vector<uint32_t> fresh = generate_window(-256 + sx, 472 + sy);
        size_t differ = 0;
        for (size_t k = 0; k < fresh.size(); ++k) differ += fresh[k] != scrolled[k];
        EXPECT_EQ(differ, 0u);
    }
}

// Cells the host restored from the world store come back instead of the
// generated ones, on a full refill and in the columns a scroll brings in; a
// word of all ones leaves the cell to generation.
TEST_F(TerrainKernel, RestoredCellsWinOverGeneration) {
    load_region(35, 15);
    auto* ovr = static_cast<uint32_t*>(mapped.ovrPtr);
    const uint32_t stored = 0x00420003u;
    const std::vector<uint32_t> generated = generate_window(-256, 472);

    const uint32_t refill_at[] = {0, 5 * W + 7, uint32_t(W * H - 1)};
    for (uint32_t i : refill_at) ovr[i] = stored;
    std::vector<uint32_t> cells = generate_window(-256, 472);
    for (uint32_t i : refill_at) {
        EXPECT_EQ(cells[i], stored) << i;
        ovr[i] = ~0u;
    }
    cells[0] = generated[0], cells[5 * W + 7] = generated[5 * W + 7], cells[W * H - 1] = generated[W * H - 1];
    EXPECT_EQ(cells, generated);

    // Scroll right by 8: columns 1016..1023 come into view.
    const uint32_t entering = 10 * W + 1020, kept = 10 * W + 500;
    ovr[entering] = stored;
    ovr[kept] = stored;  // only cells that are generated look at the overlay
    run_frame(-256 + 8, 472, 8, 0, false);
    cells = window_cells();
    EXPECT_EQ(cells[entering], stored);
    EXPECT_EQ(cells[kept], generated[kept + 8]);
    ovr[entering] = ovr[kept] = ~0u;
}

// A far block and probes outside the window generate the cells the window
// would have there.
TEST_F(TerrainKernel, FarBlocksAndProbesGenerateLikeTheWindow) {
    load_region(35, 15);
    pc.view_x = -256;
    pc.view_y = 472;
    const int bx = 14, by = 10;  // world (896, 640): right of the window
    auto* map = static_cast<uint32_t*>(mapped.farMapPtr);
    map[kFarMapNewCount] = 2;
    const uint32_t records[8] = {7, uint32_t(bx), uint32_t(by), 0, 8, uint32_t(bx + 1), uint32_t(by), 1};
    std::memcpy(map + kFarMapNewRecords, records, sizeof records);
    std::vector<uint32_t> marker(kFarBlockCells * kFarBlockCells, 0xABCDu);
    g.upload(g.farCells, 8 * kFarBlockBytes, marker.data(), kFarBlockBytes);
    submit([&](CommandSink& sink) {
        sink.begin();
        PC far = pc;
        far.shift_mode = 3;
        sink.bind(KernelId::terrain);
        sink.push(far);
        sink.dispatch(8, 8, 2);
        sink.barrier(BarrierKind::pass);
    });
    std::vector<uint32_t> block(kFarBlockCells * kFarBlockCells), stored(block.size());
    read(g.farCells, 7 * kFarBlockBytes, g.farRead, mapped.farReadPtr, block.data(), kFarBlockBytes);
    read(g.farCells, 8 * kFarBlockBytes, g.farRead, mapped.farReadPtr, stored.data(), kFarBlockBytes);
    EXPECT_EQ(stored, marker);  // a block with stored cells keeps them
    EXPECT_LE(mismatches(block.data(), bx * 64, by * 64, 64, 64), block.size() / 200);

    std::vector<CellProbe> probes;
    for (int i = 0; i < 64; ++i) probes.push_back({bx * 64 + i, by * 64 + (i * 7) % 64, 0, 0});
    probes.push_back({0, 600, 0, 0});  // inside the window
    const StoredCellLookup none = [](int32_t, int32_t, uint32_t&) { return false; };
    ASSERT_TRUE(probe_cells(mapped.probePtr, g.kernel(KernelId::terrain), g, pc, none, probes));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(probes[i].flags, kProbeAnswered) << i;
        EXPECT_EQ(uint32_t(probes[i].value), block[size_t(probes[i].y - by * 64) * 64 + size_t(i)]) << i;
    }
    EXPECT_EQ(probes[64].flags, kProbeAnswered | kProbeLive);
}

}  // namespace
}  // namespace kr
