// A script's cell write reaches the GPU window on lavapipe: the cell word and
// its eight companion bytes, read back from the device buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/glue/cell_hooks.h"
#include "core/glue/world_cell_hooks.h"
#include "core/loop/frame_state.h"
#include "core/loop/material_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "entities/entity_api/entity_api_fixture.h"
#include "gpu/buffer_table/table_fixture.h"

namespace kr {
namespace {

// Bytes [offset, offset + size) of a device buffer, through a host buffer.
std::vector<uint8_t> device_bytes(GpuContext& g, GpuBuffer& src, uint64_t offset, uint64_t size) {
    GpuBuffer host;
    g.make_buffer(host, size, kUseDst, kMemHost);
    g.copy_now(src, offset, host, 0, size);
    void* p = nullptr;
    vkMapMemory(g.dev, host.mem, 0, VK_WHOLE_SIZE, 0, &p);
    std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
    vkUnmapMemory(g.dev, host.mem);
    g.destroy_buffer(host);
    return out;
}

TEST(LuaWorldHooksGpu, SetCellReachesTheWindow) {
    test::DemoTable& t = test::demo_table();
    GpuContext& g = t.g;
    MaterialState materials;
    materials.table = std::make_unique<MaterialTable>(test::demo_materials());
    materials.gpu_records = t.mats;
    SimulationFrame sim;
    ViewState view;
    FrameState frame;
    WorldState world;
    std::mt19937 rng{99};
    frame.uploads.batching = false;  // written at once, as before the frame loop batches
    frame.uploads.context = {&frame.uploads.batching, &g, &frame.uploads.pending};
    test::ApiHost api;
    const WindowView window{sim, t.mapped, view, materials};
    attach_cell_hooks(window, world, frame.cell_edits, api.world.hooks, api.world.callbacks);
    attach_world_cell_hooks({frame, view, world, materials, g, t.mapped, rng}, api.world);

    // The read-back and the view at (-100, 40); the cell's companion bytes set beforehand.
    sim.cells_read = true;
    sim.readback_x = view.view_x = -100;
    sim.readback_y = view.view_y = 40;
    const int x = -100 + 37, y = 40 + 12;
    const uint64_t k = 12 * 1024 + 37;
    auto* read = static_cast<uint32_t*>(t.mapped.cellsReadPtr);
    read[k] = 0x00330000u;
    const std::vector<uint8_t> ones(8, 0xFF);
    g.upload(g.cellsExt, k * 8, ones.data(), ones.size());

    const int gold = materials.table->find("gold")->index;
    api.world.hooks.set_cell(x, y, gold);
    const uint32_t expected = 0x00330000u | uint32_t(gold);
    EXPECT_EQ(read[k], expected);
    const std::vector<uint8_t> word = device_bytes(g, g.cells, k * 4, 4);
    uint32_t got = 0;
    std::memcpy(&got, word.data(), 4);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(device_bytes(g, g.cellsExt, k * 8, 8), std::vector<uint8_t>(8, 0));
}

// The 65th cut outgrows the first buffer; before the next frame's recording the buffer is made anew with all
// 65 records.
TEST(LuaWorldHooksGpu, TheCutListRegrowsBeforeTheNextFrame) {
    test::DemoTable& t = test::demo_table();
    GpuContext& g = t.g;
    MaterialState materials;
    materials.table = std::make_unique<MaterialTable>(test::demo_materials());
    SimulationFrame sim;
    ViewState view;
    FrameState frame;
    WorldState world;
    std::mt19937 rng{99};
    frame.uploads.batching = true;
    frame.uploads.context = {&frame.uploads.batching, &g, &frame.uploads.pending};
    test::ApiHost api;
    attach_cell_hooks({sim, t.mapped, view, materials}, world, frame.cell_edits, api.world.hooks, api.world.callbacks);
    attach_world_cell_hooks({frame, view, world, materials, g, t.mapped, rng}, api.world);
    for (int i = 0; i < 65; ++i) api.world.hooks.cut_through_world_vertical(10 * i, 0, 8, 2, 1);
    ASSERT_TRUE(world.cuts.regrowth_requested());
    EXPECT_TRUE(world.cuts.regrow_if_requested(g, frame.uploads.pending));
    flush_gpu_writes(frame.uploads.context);
    ASSERT_GE(g.worldCuts.size, world_cuts_bytes(65));
    std::vector<uint32_t> words(world_cuts_bytes(65) / 4);
    const std::vector<uint8_t> bytes = device_bytes(g, g.worldCuts, 0, words.size() * 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    EXPECT_EQ(words[0], 65u);
    EXPECT_EQ(int32_t(words[4 + 64 * 12]), 640);  // the last record's x
}

}  // namespace
}  // namespace kr
