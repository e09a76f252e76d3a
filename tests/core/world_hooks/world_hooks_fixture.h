#pragma once
// The world hooks installed over a test window: the cell hooks and the
// world-cell hooks of an entity world whose Lua host has the game family, a
// GPU context of fake buffers whose batched writes are recorded, the world
// store and cut list, and the particle requests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/glue/cell_hooks.h"
#include "core/glue/world_cell_hooks.h"
#include "core/host_callbacks/window_fixture.h"
#include "core/loop/frame_state.h"
#include "core/loop/world_state.h"
#include "entities/entity_api/entity_api_fixture.h"
#include "gpu/gpu_context.h"
#include "spells/particle_request.h"

namespace kr::test {

// 0 air, 1 rock_static, 2 water, 3 sand, 4 glass_static (not stainable).
constexpr std::string_view kCutMaterials = R"(<Materials>
  <CellData name="air" wang_color="ff000000"/>
  <CellData name="rock_static" cell_type="solid" wang_color="ff707070"/>
  <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8"/>
  <CellData name="sand" cell_type="liquid" liquid_sand="1" wang_color="ffd6ba78"/>
  <CellData name="glass_static" cell_type="solid" stainable="0" wang_color="ffa0d0e0"/>
</Materials>)";

struct WorldHooksFixture : ::testing::Test, WindowFixture {
    enum CutMaterial { kCutAir, kCutRock, kCutWater, kCutSand, kCutGlass, kCutCount };

    FrameState frame;
    WorldState world;
    GpuContext g;
    std::mt19937 rng{99};
    std::unique_ptr<ParticleRequests> requests = std::make_unique<ParticleRequests>();
    ApiHost api;
    EntityHostHooks& hooks = api.world.hooks;

    WorldHooksFixture() : WindowFixture(kCutMaterials) {
        fake(g.cells, uint64_t(kGridW) * kGridH * 4);
        fake(g.cellsExt, uint64_t(kGridW) * kGridH * 8);
        fake(g.worldCuts, world_cuts_bytes(kCutsStartCapacity));
        frame.uploads.batching = true;
        frame.uploads.context = {&frame.uploads.batching, &g, &frame.uploads.pending};
        *requests = {};
        mapped.partReqPtr = requests.get();
        attach_cell_hooks(window, world, frame.cell_edits, hooks, api.world.callbacks);
        attach_world_cell_hooks({frame, view, world, materials, g, mapped, rng}, api.world);
        // The camera hooks' window bounds: the view origin and the window's size.
        api.world.callbacks.camera_bounds = [this](double& x, double& y, double& w, double& h) {
            x = view.view_x;
            y = view.view_y;
            w = kGridW;
            h = kGridH;
        };
    }

    // A buffer no write reaches: batched writes only check their range.
    static void fake(GpuBuffer& b, uint64_t size) {
        b.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
        b.size = size;
    }
    uint32_t& cell(int x, int y) { return cells[size_t(y - sim.readback_y) * kGridW + size_t(x - sim.readback_x)]; }
    std::vector<PendingUpload>& pending() { return frame.uploads.pending; }
};

// The 32-bit word of a recorded upload.
inline uint32_t word_of(const PendingUpload& p) {
    uint32_t w = 0;
    std::memcpy(&w, p.bytes.data(), 4);
    return w;
}

}  // namespace kr::test
