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
#include <filesystem>

#include "cell_world_fixture.h"
#include "core/area_pool_uploads.h"
#include "data/material_document.h"
#include "gpu/cell_probe.h"
#include "gpu/far_map.h"
#include "gpu/kernel_id.h"
#include "gpu/mat_render.h"
#include "world/area_generator.h"
#include "world/generated_cell.h"
#include "world/pool_residency.h"
#include "world/region_data.h"

namespace kr {
namespace {

constexpr int W = 1024, H = 576;
constexpr uint32_t kSeed = 1729514036u;

class TerrainKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        materials.load(assemble_material_document(wak, {}));
        materials.add_loose_variants();
        mats = build_material_gpu_table(materials);
        append_material_gpu_tail(materials, mats);
        reactions = build_reaction_table(materials);
        mat_wang = build_mat_wang(materials);
        generator = std::make_unique<AreaGenerator>(wak, materials, kSeed);
        host = std::make_unique<GeneratedCells>(*generator, materials);
    }
    void TearDown() override
    {
        if (buffers_made)
            destroy_gpu_buffers(g, mapped);
    }

    // Plans and packs the region of tile (tx, ty), makes the buffer table
    // for it and uploads the table and the pools.
    void load_region(int tx, int ty)
    {
        RegionPlan plan;
        generator->plan_region(plan, tx, ty, 1);
        generator->pack_region(region, plan, residency);
        BufferTableSizes sizes;
        sizes.materials = materials.size();
        sizes.react_index_words = reactions.lookup.size();
        sizes.react_record_words = std::max<size_t>(1, reactions.entries.size());
        sizes.residency = true;
        for (int k = 0; k < kPoolRows; ++k)
            sizes.area_pool_words[k] = pool_buffer_bytes(&residency, k, 4) / 4;
        sizes.tile_map_words = region.words.size();
        BufferStartContents start;
        start.mats = mats;
        start.react_index = reactions.lookup;
        start.react_records = reactions.entries;
        start.mat_wang = mat_wang;
        mapped = create_gpu_buffers(g, sizes, start);
        buffers_made = true;
        write_buffer_table_sets(g);
        g.upload(g.tileMap, 0, region.words.data(), region.words.size() * 4);
        for (const PoolUpload& u : residency.uploads)
            g.upload(area_pool_buffer(g, u.row), uint64_t(u.offset) * 4, u.data, uint64_t(u.words) * 4);
        residency.uploads.clear();
    }

    // The simulation recording of one frame without a tick, regenerating the window at the view.
    std::vector<uint32_t> generate_window(int view_x, int view_y)
    {
        pc.gw = W;
        pc.gh = H;
        pc.brush_mat = -1;
        pc.view_x = view_x;
        pc.view_y = view_y;
        SimulationInputs in;
        SimulationFrame frame;
        frame.regenerate = true;
        submit([&](CommandSink& sink) { record_simulation(sink, g, pc, in, frame); });
        std::vector<uint32_t> cells(size_t(W) * H);
        read(g.cells, 0, g.cellsRead, mapped.cellsReadPtr, cells.data(), cells.size() * 4);
        return cells;
    }

    template <typename Record>
    void submit(Record record)
    {
        VulkanCommandSink sink(g, SetRole::simulation);
        record(sink);
        vkEndCommandBuffer(g.cmd);
        VkSubmitInfo si{};
        si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        si.commandBufferCount = 1;
        si.pCommandBuffers = &g.cmd;
        ASSERT_EQ(vkQueueSubmit(g.queue, 1, &si, VK_NULL_HANDLE), VK_SUCCESS);
        vkQueueWaitIdle(g.queue);
    }

    void read(GpuBuffer& src, uint64_t offset, GpuBuffer& host_buffer, void* host_ptr, void* out, uint64_t bytes)
    {
        g.copy_now(src, offset, host_buffer, 0, bytes);
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, host_buffer.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(g.dev, 1, &range);
        std::memcpy(out, host_ptr, bytes);
    }

    // Cells whose material differs from the host's, printing the first few.
    size_t mismatches(const uint32_t* cells, int x0, int y0, int w, int h)
    {
        size_t bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int32_t want = host->material_at(x0 + x, y0 + y);
                const int32_t got = int32_t(cells[size_t(y) * w + x] & 0xFFFFu);
                if (want != got && ++bad <= 5)
                    ADD_FAILURE_NOTE(x0 + x, y0 + y, want, got);
            }
        return bad;
    }
    static void ADD_FAILURE_NOTE(int x, int y, int want, int got)
    {
        std::printf("cell (%d, %d): host %d, kernel %d\n", x, y, want, got);
    }

    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    MaterialTable materials;
    std::vector<uint32_t> mats;
    ReactionTable reactions;
    std::vector<float> mat_wang;
    std::unique_ptr<AreaGenerator> generator;
    std::unique_ptr<GeneratedCells> host;
    PoolResidency residency{1u << 22, 1u << 21, 1u << 20, 256};
    RegionData region;
    GpuContext& g = test::cell_world_gpu();
    MappedBuffers mapped;
    bool buffers_made = false;
    PC pc;
};

// The window around the spawn point (meadow surface over rock and the
// caverns) and the glow cave's wang terrain with its pixel scene.
TEST_F(TerrainKernel, WindowMatchesTheHostCellByCell)
{
    struct Case {
        int tile_x, tile_y, view_x, view_y;
    };
    for (const Case c : {Case{35, 15, -256, 472}, Case{35, 18, 0, 2100}}) {
        SCOPED_TRACE(testing::Message() << "tile " << c.tile_x << ", " << c.tile_y);
        if (buffers_made)
            destroy_gpu_buffers(g, mapped);
        region = {};
        load_region(c.tile_x, c.tile_y);
        const std::vector<uint32_t> cells = generate_window(c.view_x, c.view_y);
        std::map<uint32_t, size_t> counts;
        for (uint32_t w : cells)
            ++counts[w & 0xFFFFu];
        EXPECT_GE(counts.size(), 2u);
        EXPECT_GT(counts[0], cells.size() / 20);
        EXPECT_LT(counts[0], cells.size() * 19 / 20);
        const size_t bad = mismatches(cells.data(), c.view_x, c.view_y, W, H);
        std::printf("%zu materials, %zu air, %zu of %zu cells differ\n", counts.size(), counts[0], bad, cells.size());
        EXPECT_LE(bad, cells.size() / 200);
    }
}

// A far block and probes outside the window generate the cells the window
// would have there.
TEST_F(TerrainKernel, FarBlocksAndProbesGenerateLikeTheWindow)
{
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
    for (int i = 0; i < 64; ++i)
        probes.push_back({bx * 64 + i, by * 64 + (i * 7) % 64, 0, 0});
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
