#pragma once
// TerrainRegion: the demo world's region around a tile planned and packed,
// a buffer table sized for it on the kernel context, the table and the area
// pools uploaded, and whole-window generations through the simulation
// recording. Used by the terrain kernel test and its benchmark.
#include <cstring>
#include <filesystem>
#include <memory>

#include "cell_world_fixture.h"
#include "core/recording/area_pool_uploads.h"
#include "data/material_document.h"
#include "gpu/mat_render.h"
#include "world/area_generator.h"
#include "world/pool_residency.h"
#include "world/region_data.h"

namespace kr::test {

class TerrainRegion {
public:
    static constexpr int W = 1024, H = 576;
    static constexpr uint32_t kSeed = 1729514036u;

    TerrainRegion() {
        materials.load(assemble_material_document(wak, {}));
        materials.add_loose_variants();
        mats = build_material_gpu_table(materials);
        append_material_gpu_tail(materials, mats);
        reactions = build_reaction_table(materials);
        mat_wang = build_mat_wang(materials);
        generator = std::make_unique<AreaGenerator>(wak, materials, kSeed);
    }
    ~TerrainRegion() {
        if (buffers_made) destroy_gpu_buffers(g, mapped);
    }
    TerrainRegion(const TerrainRegion&) = delete;
    TerrainRegion& operator=(const TerrainRegion&) = delete;

    // Plans and packs the region of tile (tx, ty) with radius 1, makes the
    // buffer table for it and uploads the table and the pools.
    void load_region(int tx, int ty) {
        if (buffers_made) destroy_gpu_buffers(g, mapped);
        // A fresh residency for the fresh buffers, so that every range is uploaded.
        residency = std::make_unique<PoolResidency>(1u << 22, 1u << 21, 1u << 20, 256);
        RegionPlan plan;
        generator->plan_region(plan, tx, ty, 1);
        generator->pack_region(region, plan, *residency);
        BufferTableSizes sizes;
        sizes.materials = materials.size();
        sizes.react_index_words = reactions.lookup.size();
        sizes.react_record_words = std::max<size_t>(1, reactions.entries.size());
        sizes.residency = true;
        for (int k = 0; k < kPoolRows; ++k) sizes.area_pool_words[k] = pool_buffer_bytes(residency.get(), k, 4) / 4;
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
        for (const PoolUpload& u : residency->uploads)
            g.upload(area_pool_buffer(g, u.row), uint64_t(u.offset) * 4, u.data, uint64_t(u.words) * 4);
        residency->uploads.clear();
    }

    // One frame's simulation recording without a tick at the view, which
    // moved by the shift; regenerate refills the whole window instead. The
    // recording's own state (the strip of a scroll) stays in `frame`.
    void run_frame(int view_x, int view_y, int shift_x, int shift_y, bool regenerate) {
        SimulationInputs in;
        record_frame(in, view_x, view_y, shift_x, shift_y, regenerate);
    }
    // The same frame with the recording's inputs (a tick, edits, far blocks).
    void record_frame(const SimulationInputs& in, int view_x, int view_y, int shift_x, int shift_y, bool regenerate) {
        pc.gw = W;
        pc.gh = H;
        pc.brush_mat = -1;
        pc.view_x = view_x;
        pc.view_y = view_y;
        pc.shift_x = shift_x;
        pc.shift_y = shift_y;
        frame.regenerate = regenerate;
        submit([&](CommandSink& sink) { record_simulation(sink, g, pc, in, frame); });
        pc.shift_x = pc.shift_y = 0;
    }

    std::vector<uint32_t> window_cells() {
        std::vector<uint32_t> cells(size_t(W) * H);
        read(g.cells, 0, g.cellsRead, mapped.cellsReadPtr, cells.data(), cells.size() * 4);
        return cells;
    }

    std::vector<uint32_t> generate_window(int view_x, int view_y) {
        run_frame(view_x, view_y, 0, 0, true);
        return window_cells();
    }

    template <typename Record>
    void submit(Record record) {
        VulkanCommandSink sink(g, SetRole::simulation);
        record(sink);
        vkEndCommandBuffer(g.cmd);
        VkSubmitInfo si{};
        si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        si.commandBufferCount = 1;
        si.pCommandBuffers = &g.cmd;
        if (vkQueueSubmit(g.queue, 1, &si, VK_NULL_HANDLE) != VK_SUCCESS)
            throw std::runtime_error("TerrainRegion: submit failed");
        vkQueueWaitIdle(g.queue);
    }

    // bytes of src at offset, through the mapped host buffer, into out.
    void read(GpuBuffer& src, uint64_t offset, GpuBuffer& host_buffer, void* host_ptr, void* out, uint64_t bytes) {
        g.copy_now(src, offset, host_buffer, 0, bytes);
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, host_buffer.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(g.dev, 1, &range);
        std::memcpy(out, host_ptr, bytes);
    }

    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    MaterialTable materials;
    std::vector<uint32_t> mats;
    ReactionTable reactions;
    std::vector<float> mat_wang;
    std::unique_ptr<AreaGenerator> generator;
    std::unique_ptr<PoolResidency> residency;
    RegionData region;
    GpuContext& g = cell_world_gpu();
    MappedBuffers mapped;
    SimulationFrame frame;
    bool buffers_made = false;
    PC pc;
};

}  // namespace kr::test
