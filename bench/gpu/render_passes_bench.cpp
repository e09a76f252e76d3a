// The render of one frame through the engine's render recording on the
// device: sky, fog and glow, lights and the world at one pixel per cell, and
// the window pixels, each timed by the recording's own pass stamps, for the
// usual window sizes over a full window of cells in broad bands below 200 rows of air, with
// 128 lights, with the sky drawn from the demo game's sky atlas or, without
// one, the plain gradient, and with the clouds still (the sky layer drawn
// once) or drifting a cell every frame (drawn anew each frame, as while the
// view or the weather moves). Lavapipe shares the processor with everything
// else running, so each stage is also given in window copy passes measured
// alongside (bench/copy_pass_timer.h).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "copy_pass_timer.h"
#include "sky/sky_buffer.h"

#include "core/recording/render_recording.h"
#include "core/startup/material_gpu_setup.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "gpu/buffer_table.h"
#include "gpu/command_sink.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpu/mat_render.h"
#include "sky/sky_atlas.h"

namespace {

using namespace kr;

constexpr const char* kMaterials = R"(<Materials>
  <CellData name="air" cell_type="liquid" liquid_static="1" />
  <CellData name="rock" cell_type="liquid" liquid_static="1" wang_color="ff6a5a4e" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" wang_color="ffd6ba78" />
  <CellData name="water" cell_type="liquid" wang_color="a02f60c0" />
  <CellData name="fire" cell_type="fire" wang_color="ffff9020" gfx_glow="600" />
</Materials>)";

struct RenderBench {
    GpuContext g;
    MaterialTable table;
    std::vector<uint32_t> mats, mat_tables, mat_render, cells, sky;
    std::vector<LightSource> lights;
    MappedBuffers mapped;
    std::unique_ptr<bench::CopyPassTimer> copy;
    float cloud_drift = 0;  // weather 0, moved on by a drifting frame

    RenderBench() {
        g.init_compute(KR_BENCH_BIN_DIR, {});
        table.load(kMaterials);
        mats = build_material_gpu_table(table);
        append_material_gpu_tail(table, mats);
        mat_tables.assign(MatTablesLayout{table.size()}.word_count(), 0);
        mat_render = build_mat_render_words(table);
        cells.resize(std::size_t(kGridW) * kGridH);
        for (int y = 0; y < kGridH; ++y)
            for (int x = 0; x < kGridW; ++x)
                cells[std::size_t(y) * kGridW + std::size_t(x)] =
                    y < 200 ? 0u : uint32_t((x / 64 + y / 48) % 5) | (uint32_t(x * 7 + y * 3) % 40) << 16;
        sky = sky_buffer_words(load_sky_textures(Wak(std::filesystem::path(KR_BENCH_GAME_DIR) / "data" / "data.wak")));
        BufferTableSizes sizes;
        sizes.materials = table.size();
        sizes.sky_words = sky.size();
        BufferStartContents start;
        start.cells = cells;
        start.mats = mats;
        start.mat_tables = mat_tables;
        start.mat_render = mat_render;
        mapped = create_gpu_buffers(g, sizes, start);
        write_buffer_table_sets(g);
        g.zero_now(g.overlay, 0, g.overlay.size);
        g.copy_now(g.ctrl, 0, g.ctrlR, 0, g.ctrlR.size);
        copy = std::make_unique<bench::CopyPassTimer>(g);
        for (int i = 0; i < int(kMaxLights); ++i)
            lights.push_back(LightSource{0, float(200 + (i * 37) % 620), float(150 + (i * 53) % 300), 30.0f, 1, 0.8f,
                                         0.6f});
    }

    // The atlas in the sky buffer, or a buffer of zeros: no pictures.
    void use_atlas(bool on) {
        if (on)
            g.upload_whole(g.sky, sky.data(), sky.size() * 4);
        else
            g.zero_now(g.sky, 0, VK_WHOLE_SIZE);
    }

    // Milliseconds of the three render stages: sky/fog/glow, lights and
    // world, window pixels.
    std::array<double, 3> frame(int ow, int oh, int scale, bool drifting) {
        PC pc;
        pc.gw = kGridW;
        pc.gh = kGridH;
        pc.ow = ow;
        pc.oh = oh;
        pc.scale = scale;
        RenderInputs in;
        in.zoom = float(scale) / 16.0f;
        in.flags = 1 | 4;  // lighting and glow on, fog of war off
        in.lights = lights;
        in.entity_slots = 1;
        if (drifting) cloud_drift += 1;
        in.weather[0] = cloud_drift;
        RenderFrame rf;
        g.one_shot([&](VkCommandBuffer cb) {
            vkCmdResetQueryPool(cb, g.passStamps, 0, 24);
            VulkanCommandSink sink(g, SetRole::render);
            record_render(sink, g, pc, in, rf);
        });
        std::array<uint64_t, 24> st{};
        vkGetQueryPoolResults(g.dev, g.passStamps, 0, 17, sizeof st, st.data(), 8,
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
        const double ms = g.timestampPeriod * 1e-6;
        return {double(st[14] - st[7]) * ms, double(st[16] - st[14]) * ms, double(st[15] - st[16]) * ms};
    }
};

RenderBench& bench() {
    static RenderBench* b = new RenderBench;
    return *b;
}

void BM_RenderFrame(benchmark::State& state) {
    RenderBench& b = bench();
    const int ow = int(state.range(0)), oh = int(state.range(1)), scale = int(state.range(2));
    const bool drifting = state.range(4) != 0;
    b.use_atlas(state.range(3) != 0);
    b.frame(ow, oh, scale, drifting);  // pipelines warm
    std::array<double, 3> sum{};
    for (auto _ : state) {
        const auto t = b.frame(ow, oh, scale, drifting);
        state.SetIterationTime((t[0] + t[1] + t[2]) / 1000.0);
        for (int k = 0; k < 3; ++k) sum[k] += t[k];
    }
    const double n = double(state.iterations());
    state.counters["sky_fog_glow_ms"] = sum[0] / n;
    state.counters["lights_world_ms"] = sum[1] / n;
    state.counters["window_pixels_ms"] = sum[2] / n;
    PC pc;
    pc.gw = kGridW;
    pc.gh = kGridH;
    const double copy_ms = b.copy->pass_ms(pc);
    state.counters["sky_fog_glow_copies"] = sum[0] / n / copy_ms;
    state.counters["lights_world_copies"] = sum[1] / n / copy_ms;
    state.counters["window_pixels_copies"] = sum[2] / n / copy_ms;
}

}  // namespace

// 1280 x 720 at its window scale (48 sixteenths), the 1024 x 576 window at
// one pixel per cell, and the largest picture; atlas 1 draws the sky from
// the atlas, 0 the plain gradient; drift 1 moves the clouds every frame.
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"ow", "oh", "scale", "atlas", "drift"})
    ->Args({1280, 720, 48, 1, 0})
    ->Args({1280, 720, 48, 0, 0})
    ->Args({1024, 576, 16, 1, 0})
    ->Args({1024, 576, 16, 0, 0})
    ->Args({2560, 1440, 96, 1, 0})
    ->Args({1280, 720, 48, 1, 1})
    ->Args({1024, 576, 16, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
